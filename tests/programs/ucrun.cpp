// oxle-uc-run: runs a test program on unicorn's Cortex-R5F model (big-endian, BE-32
// image), with the device page of the stand-in framework as MMIO (console byte at
// 0xFFF00000, exit word at 0xFFF00004), to confirm the programs' expected output
// independently of this processor. Unicorn takes no exceptions, so --irq N enters the
// IRQ exception here, before the N-th instruction, if CPSR.I is clear at that moment
// (the request is dropped otherwise, as the runner's processor does).
//
//   oxle-uc-run [--irq N] [--steps N] [--stats | --fast] program.elf
//
// --stats prints the number of instructions executed and of memory writes (an STM of
// four registers makes four) on stderr; --fast runs without
// the per-instruction hook (no --irq, no --steps), as the speed benchmark times it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "common/Oracle.h"
#include "oxle-host/Models.h"

namespace {

// The runner's RAM: the programs' stacks lie at its top.
constexpr uint64_t RamSize = 0x10000000;

struct Machine {
  std::string console;
  bool exited = false;
  uint32_t exitValue = 0;
  uint64_t steps = 0;
  uint64_t stores = 0;
  uint64_t irqAt = 0;
  bool irqPending = false;
  bool irqDue = false;
};

// IRQ entry as the architecture takes it with SCTLR.V = 0, TE = 0, EE = 1, before the
// instruction at nextPc.
void enterIrq(oracle::Machine& uc, uint32_t nextPc) {
  const uint32_t cpsr = uc.cpsr();
  const uint32_t entered = (cpsr & 0xF80F0000u & ~0x06000000u) | 0x200 | 0x180 | (cpsr & 0x40) | 0x12;
  uc.setCpsr(entered);
  uc.setSpsr(cpsr);
  uc.setR(14, nextPc + 4);
  uc.setR(15, 0x18);
}

int usage() {
  std::fprintf(stderr, "usage: oxle-uc-run [--irq N] [--steps N] [--stats | --fast] program.elf\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Machine m;
  uint64_t limit = 100000000;
  bool limited = false, stats = false, fast = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--irq") && i + 1 < argc) {
      m.irqAt = std::strtoull(argv[++i], nullptr, 0);
      m.irqPending = true;
    } else if (!std::strcmp(argv[i], "--steps") && i + 1 < argc) {
      limit = std::strtoull(argv[++i], nullptr, 0);
      limited = true;
    } else if (!std::strcmp(argv[i], "--stats")) {
      stats = true;
    } else if (!std::strcmp(argv[i], "--fast")) {
      fast = true;
    } else if (!path && argv[i][0] != '-') {
      path = argv[i];
    } else {
      return usage();
    }
  }
  if (!path || (fast && (stats || limited || m.irqPending))) return usage();

  oxle::host::Image image;
  std::string err;
  if (!oxle::host::readElf(path, &image, &err)) {
    std::fprintf(stderr, "oxle-uc-run: %s\n", err.c_str());
    return 2;
  }
  try {
    oracle::Machine uc(true);
    uc.map(0, RamSize);
    uc.mapDevice(oxle::host::DevicePage, 0x1000, [&](uint64_t offset, uint64_t value) {
      if (offset == 0) {
        m.console += static_cast<char>(value & 0xFF);
      } else if (offset == 4) {
        m.exited = true;
        m.exitValue = static_cast<uint32_t>(value);
        uc.stop();
      }
    });
    std::vector<uint8_t> bytes;
    for (auto& seg : image.segments) {
      if (seg.addr + seg.memSize > RamSize) {
        std::fprintf(stderr, "oxle-uc-run: segment at 0x%llx outside RAM\n",
                     static_cast<unsigned long long>(seg.addr));
        return 2;
      }
      if (!oxle::host::readSegment(image, seg, &bytes, &err)) {
        std::fprintf(stderr, "oxle-uc-run: %s\n", err.c_str());
        return 2;
      }
      uc.write(seg.addr, bytes.data(), bytes.size());
    }
    // Stops the run before the instruction at which the IRQ is due; the loop below enters it.
    if (!fast)
      uc.onInstruction([&](uint32_t) {
        if (m.irqPending && m.steps >= m.irqAt) {
          m.irqPending = false;
          m.irqDue = true;
          uc.stop();
          return;
        }
        ++m.steps;
      });
    if (stats) uc.onAccess([&](bool write, uint32_t, int) { m.stores += write; });
    // Supervisor mode, IRQ and FIQ masked, big-endian data; CPACR grants cp10 and cp11
    // as the processor's reset value does.
    uc.set(UC_ARM_REG_C1_C0_2, 0x00F00000);
    uc.setCpsr(0x1D3 | 0x200 | ((image.entry & 1) ? 0x20 : 0));
    uint64_t pc = image.entry;
    uc_err e;
    for (;;) {
      e = uc.run(pc, 0xFFFFFFFF, fast ? 0 : limit > m.steps ? limit - m.steps : 1);
      if (!m.irqDue || m.exited || e != UC_ERR_OK) break;
      m.irqDue = false;
      if (!(uc.cpsr() & 0x80)) enterIrq(uc, uc.r(15));
      pc = uc.r(15) | (uc.cpsr() & 0x20 ? 1 : 0);
    }
    std::fwrite(m.console.data(), 1, m.console.size(), stdout);
    if (stats)
      std::fprintf(stderr, "stats: %llu steps, %llu stores\n", static_cast<unsigned long long>(m.steps),
                   static_cast<unsigned long long>(m.stores));
    if (!m.exited) {
      std::fprintf(stderr, "oxle-uc-run: stopped without exit (%s) at pc 0x%.8x after %llu instructions\n",
                   uc_strerror(e), uc.r(15), static_cast<unsigned long long>(m.steps));
      return 1;
    }
  } catch (const std::runtime_error& x) {
    std::fprintf(stderr, "oxle-uc-run: %s\n", x.what());
    return 2;
  }
  return static_cast<int>(m.exitValue & 0xFF);
}
