// A processor wired to a recording memory model and an interrupt-controller
// double, with test events in its own queue.
#ifndef OXLE_TESTS_LOOP_LOOPFIXTURE_H
#define OXLE_TESTS_LOOP_LOOPFIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "Target/ARM/IntrinsicsContract.h"
#include "Target/Common/Cpu.h"
#include "common/TestProcessor.h"
#include "oxle-host/Host.h"

namespace looptest {

using oxle::host::LogLevel;

using testcommon::Fatal;

// An unallocated A32 word: every execution is an undefined-instruction exception
// (one step, four cycles).
constexpr uint32_t Unallocated = 0xF0000000u;

constexpr uint32_t ModeUsr = 0x10, ModeFiq = 0x11, ModeIrq = 0x12, ModeSvc = 0x13, ModeAbt = 0x17,
                   ModeUnd = 0x1B;

// Memory in the target image; records every transaction. Fetches of the addresses
// in abortFetch are refused through the processor's InvalidMemAccessIface.
struct FakeMemory {
  enum Op { Fetch, Read, Write };
  struct Call {
    Op op;
    uint32_t addr;
    uint8_t size;
    uint64_t value;
    uint32_t pcAtCall;     // GPRs[15] when the transaction arrived
    int64_t stepsAtCall;   // Steps when the transaction arrived
  };

  std::vector<Call> calls;
  std::map<uint32_t, std::unique_ptr<uint64_t[]>> pages;
  uint64_t cost = 0;
  bool givePage = true;
  std::set<uint32_t> abortFetch;
  std::function<void()> onWrite;  // a device's side effect, run as each write arrives
  cpu_t* cpu = nullptr;

  uint8_t* page(uint32_t addr) {
    auto& p = pages[addr & 0xFFFFF000u];
    if (!p) p = std::make_unique<uint64_t[]>(512);
    return reinterpret_cast<uint8_t*>(p.get());
  }
  void poke32(uint32_t addr, uint32_t v) { std::memcpy(page(addr) + (addr & 0xFFF), &v, 4); }
  uint32_t peek32(uint32_t addr) {
    uint32_t v;
    std::memcpy(&v, page(addr) + (addr & 0xFFF), 4);
    return v;
  }
  void poke8(uint32_t addr, uint8_t v) { page(addr)[(addr & 0xFFF) ^ 3] = v; }
  uint8_t peek8(uint32_t addr) { return page(addr)[(addr & 0xFFF) ^ 3]; }

  void serve(Op op, oxle_MemTransaction* t) {
    const uint32_t a = static_cast<uint32_t>(t->Va);
    calls.push_back({op, a, t->Size, t->Value, cpu->GPRs[15], cpu->Super.Steps});
    if (op == Write && onWrite) onWrite();
    if (op == Fetch && abortFetch.count(a)) {
      auto* inv = oxle::host::getInterfaceAs<oxle_MemAccessIface>(cpu, "InvalidMemAccessIface");
      inv->fetch(cpu, t);
    }
    uint8_t* p = page(a);
    const uint32_t o = a & 0xFFF;
    uint64_t v = 0;
    switch (t->Size) {
      case 0:
        if (op == Write) p[o ^ 3] = static_cast<uint8_t>(t->Value);
        v = p[o ^ 3];
        break;
      case 1:
        if (op == Write) std::memcpy(p + (o ^ 2), &t->Value, 2);
        std::memcpy(&v, p + (o ^ 2), 2);
        break;
      case 2:
        if (op == Write) std::memcpy(p + o, &t->Value, 4);
        std::memcpy(&v, p + o, 4);
        break;
      default:
        if (op == Write) std::memcpy(p + o, &t->Value, 8);
        std::memcpy(&v, p + o, 8);
        break;
    }
    if (op != Write) t->Value = v;
    t->Page = givePage ? p : nullptr;
    t->Cycles = cost;
  }

  static FakeMemory* self(void* obj) { return static_cast<FakeMemory*>(obj); }
  static void fetch(void* o, oxle_MemTransaction* t) { self(o)->serve(Fetch, t); }
  static void read(void* o, oxle_MemTransaction* t) { self(o)->serve(Read, t); }
  static void write(void* o, oxle_MemTransaction* t) { self(o)->serve(Write, t); }
  static void exchange(void* o, oxle_MemTransaction* t) { self(o)->serve(Write, t); }
  static constexpr oxle_MemAccessIface Iface = {fetch, read, write, exchange, nullptr};
};

// The interrupt controller's side: acknowledgements and updates.
struct FakeController {
  std::vector<uint8_t> acks;
  int updates = 0;
  std::function<void()> onUpdate;  // a controller's side effect, run at each update
  static FakeController* self(void* o) { return static_cast<FakeController*>(o); }
  static void ack(void* o, uint8_t line) { self(o)->acks.push_back(line); }
  static void update(void* o) {
    ++self(o)->updates;
    if (self(o)->onUpdate) self(o)->onUpdate();
  }
  static constexpr oxle_IrqClientIface Iface = {ack, update};
};

class LoopFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    cpu = testcommon::createTestProcessor("loopcpu");
    ASSERT_NE(cpu, nullptr);
    mem.cpu = cpu;
    cpu->memaccess = {&mem, &FakeMemory::Iface};
    cpu->IrqClient = {&irq, &FakeController::Iface};
    core = oxle::host::getInterfaceAs<oxle_CpuIface>(cpu, "CpuIface");
    clock = oxle::host::getInterfaceAs<oxle_ClockIface>(cpu, "ClockIface");
    emu__arm_setCpsr(cpu, 0x1D3);  // Supervisor, IRQ and FIQ masked, A32
    for (uint32_t a = 0; a < 0x20; a += 4) mem.poke32(a, Unallocated);
    mem.poke32(0x8000, Unallocated);
    cpu->GPRs[15] = 0x8000;
  }

  void TearDown() override {
    testcommon::destroyTestProcessor(cpu);
    oxle::host::clearLogs();
  }

  // A test event in the processor's queue, running action when it fires.
  int64_t event(std::function<void()> action) {
    actions.push_back(std::make_unique<std::function<void()>>(std::move(action)));
    return oxle_eventPublish("test.event", actions.back().get(), [](oxle_Event* e) {
      (*static_cast<std::function<void()>*>(e->Object))();
    });
  }
  void postAt(int64_t cycle, std::function<void()> action) {
    oxle::cpu::postAbsolute(cpu, event(std::move(action)), cycle);
  }

  int emulate(uint64_t limit) { return emu__emulate(cpu, limit); }
  int64_t steps() const { return cpu->Super.Steps; }
  int64_t cycles() const { return cpu->Super.Cycles; }
  uint32_t mode() const { return cpu->Cpsr & 0x1F; }
  size_t logs(LogLevel level) const { return oxle::host::countLogs(level); }
  bool logged(LogLevel level, const std::string& text) const {
    for (auto& r : oxle::host::logRecords())
      if (r.level == level && r.text.find(text) != std::string::npos) return true;
    return false;
  }
  // Banked link register of a mode.
  uint32_t lr(uint32_t m) const { return emu__arm_getRegInMode(cpu, 14, m); }

  cpu_t* cpu = nullptr;
  const oxle_CpuIface* core = nullptr;
  const oxle_ClockIface* clock = nullptr;
  FakeMemory mem;
  FakeController irq;
  std::vector<std::unique_ptr<std::function<void()>>> actions;
};

}  // namespace looptest

#endif
