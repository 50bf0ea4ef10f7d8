// The board: one processor, RAM, the device page, a PMSA-cp15 object and an interrupt-
// controller double, wired, loaded and run under the board's watch.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Runner.h"
#include "oxle-c/Target/ARM.h"
#include "oxle-c/Target/Cpu.h"
#include "oxle-host/Host.h"
#include "oxle-host/Models.h"

namespace oxle::runner {
namespace {

using namespace oxle::host;

// The coprocessor's "cpu" reference: an object property, or a reference to the processor.
bool setCpuReference(void* cp15, void* cpu, std::string* err) {
  const PropertyInfo* p = classOf(cp15)->findProperty("cpu");
  if (p && p->type == oxPT_IfaceRef) return connect(cp15, "cpu", 0, cpu, "CpuIface", err);
  return setObjectProperty(cp15, "cpu", 0, cpu, err);
}

// The board's watch, an event of the run, every WatchPeriod cycles: it ends the run when a
// signal has come (at the run's first event check for one taken before the run began,
// whose early exit the run's start cleared) or when the processor idles with no interrupt
// to come. WatchPeriod bounds the cycles between a signal and the run's end; a running
// processor meets the watch too rarely for its cost to show. An idling processor jumps from
// event to event: there the watch comes after the next other event rather than adding
// jumps of its own.
constexpr int64_t WatchPeriod = int64_t{1} << 20;

// Idling with no interrupt to come: nothing will wake the processor.
bool idleForGood(void* cpu, void* dbl) {
  return reinterpret_cast<oxle_Cpu*>(cpu)->State == oxCS_Idling && irq::quiet(dbl);
}

struct Watch {
  int64_t id = 0;
  void* dbl = nullptr;
  const oxle_EventIface* events = nullptr;
  void (*stop)(void*) = nullptr;  // the processor's forceEarlyExit
};
Watch watch;

void watchEvent(oxle_Event* event) {
  void* cpu = event->Object;
  auto* header = static_cast<oxle_Cpu*>(cpu);
  if (interrupted() || idleForGood(cpu, watch.dbl)) {
    watch.stop(cpu);
    return;
  }
  int64_t from = header->Cycles;
  if (header->State == oxCS_Idling) from = std::max(from, oxle_eventGetFirstTime(header->Queue));
  watch.events->postAbsolute(cpu, watch.id, from < INT64_MAX - WatchPeriod ? from + WatchPeriod : INT64_MAX);
}

}  // namespace

bool readProgram(const Settings& s, Program* p, std::string* err) {
  if (!s.program.empty()) {
    if (!readElf(s.program, &p->images.emplace_back(), err)) return false;
    p->entry = p->images.back().entry;
  }
  for (auto& spec : s.load) {
    std::string file, addrText;
    uint64_t addr;
    if (!split(spec, '@', &file, &addrText)) {
      *err = "--load wants FILE@ADDR: " + spec;
      return false;
    }
    if (!parseNumber("--load", addrText, AddressSpace - 1, &addr, err)) return false;
    if (p->images.empty()) p->entry = addr;
    if (!readRaw(file, addr, &p->images.emplace_back(), err)) return false;
  }
  return true;
}

Machine::~Machine() {
  for (oxle_Object* obj : {dbl, cpu, cp15, dev, ram})
    if (obj) destroyObject(obj);
}

bool buildBoard(const Settings& s, Machine* m, std::string* err) {
  m->cpu = createObject("ARMv7-R", "cpu");
  m->ram = createObject("RAM", "ram");
  m->dev = createObject("Devices", "devices");
  m->dbl = createObject("IrqDouble", "irq");
  if (!m->cpu || !m->ram || !m->dev || !m->dbl) {
    *err = "cannot create the machine's objects";
    return false;
  }
  for (auto& r : s.ranges) ram::addRange(m->ram, r.base, r.size);

  bool ok = connect(m->ram, "devices", 0, m->dev, "MemAccessIface", err);
  oxle_Object* memory = m->ram;
  if (ok && !s.noCp15) {
    if (!findClass("PMSA-cp15")) {
      std::fprintf(stderr, "oxle-run: class PMSA-cp15 is not registered; running without it\n");
    } else {
      m->cp15 = createObject("PMSA-cp15", "cp15");
      ok = m->cp15 && connect(m->cp15, "memAccess", 0, m->ram, "MemAccessIface", err) &&
           connect(m->cp15, "memory", 0, m->ram, "MemoryIface", err) && setCpuReference(m->cp15, m->cpu, err) &&
           connect(m->cpu, "coproc", 15, m->cp15, "CoprocIface", err);
      memory = m->cp15;
    }
  }
  ok = ok && connect(m->cpu, "memAccess", 0, memory, "MemAccessIface", err) &&
       connect(m->cpu, "memory", 0, memory, "MemoryIface", err) &&
       connectPort(m->cpu, "irqClient", m->dbl, "IrqClientIface", "cpuIrq", err);
  if (!ok) *err = "wiring: " + *err;
  return ok;
}

// Resets and powers the processor, writes the images into RAM and sets the processor's
// state and PC from the entry.
bool loadProgram(const Machine& m, const Program& p, std::string* err) {
  void* cpu = m.cpu;
  if (!checkEntry(m.ram, p.entry, err)) return false;
  if (auto* reset = getInterfaceAs<oxle_ResetIface>(cpu, "ResetIface"); reset && reset->reset) reset->reset(cpu, 0);
  if (auto* power = getInterfaceAs<oxle_PowerIface>(cpu, "PowerIface"); power && power->powerOn) power->powerOn(cpu);
  for (auto& img : p.images)
    if (!loadImage(m.ram, img, err, interrupted)) return false;

  // An entry with bit 0 set starts in Thumb state at the address with bit 0 clear.
  if (p.entry & 1) {
    auto* arm = getInterfaceAs<oxle_ARMCpuIface>(cpu, "ArmIface");
    if (arm && arm->setExecMode)
      arm->setExecMode(cpu, oxARM_Thumb);
    else
      setRegister(cpu, "cpsr.t", 1);
  }
  const uint64_t pc = p.entry & ~uint64_t{1};
  if (auto* core = getInterfaceAs<oxle_CpuIface>(cpu, "CpuIface"); core && core->setPc)
    core->setPc(cpu, pc);
  else
    setProperty(cpu, "gprs", 15, pc);
  return true;
}

Outcome runBoard(const Settings& s, const Machine& m) {
  void* cpu = m.cpu;
  auto* core = getInterfaceAs<oxle_CpuIface>(cpu, "CpuIface");
  auto* header = reinterpret_cast<oxle_Cpu*>(cpu);
  if (s.irqCycle) irq::raiseAt(m.dbl, static_cast<int64_t>(*s.irqCycle), 0);
  if (s.fiqCycle) irq::raiseAt(m.dbl, static_cast<int64_t>(*s.fiqCycle), 1);

  watch.id = oxle_eventPublish("runner.watch", cpu, watchEvent);
  watch.dbl = m.dbl;
  watch.events = getInterfaceAs<oxle_EventIface>(cpu, "EventIface");
  watch.stop = core ? core->forceEarlyExit : nullptr;
  if (watch.stop && watch.events && watch.events->postAbsolute) watch.events->postAbsolute(cpu, watch.id, header->Cycles);
  Outcome out;
  auto start = std::chrono::steady_clock::now();
  if (interrupted()) {
    // Nothing ran.
  } else if (core && s.cycles) {
    uint64_t now = static_cast<uint64_t>(header->Cycles);
    uint64_t until = *s.cycles > UINT64_MAX - now ? UINT64_MAX : now + *s.cycles;
    if (s.steps && core->stepUntil)
      out.reason = core->stepUntil(cpu, s.steps, until);
    else if (!s.steps && core->run)
      out.reason = core->run(cpu, *s.cycles);
  } else if (core && core->step) {
    out.reason = core->step(cpu, s.steps);
  }
  out.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  oxle_eventDeschedule(watch.id);
  // Whatever ended the run.
  out.idle = !interrupted() && idleForGood(cpu, m.dbl);
  return out;
}

}  // namespace oxle::runner
