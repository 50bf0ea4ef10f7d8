// oxle-uc-run: runs a test program on unicorn's Cortex-R5F model (big-endian, BE-32
// image), with the device page of the stand-in framework as MMIO (console byte at
// 0xFFF00000, exit word at 0xFFF00004), to confirm the programs' expected output
// independently of this processor. Unicorn takes no exceptions, so --irq N enters the
// IRQ exception here, before the N-th instruction, if CPSR.I is clear at that moment
// (the request is dropped otherwise, as the runner's processor does).
//
//   oxle-uc-run [--irq N] [--steps N] [--stats | --fast] program.elf
//
// --stats prints the number of instructions executed on stderr; --fast runs without
// the per-instruction hook (no --irq, no --steps), as the speed benchmark times it.
#include <unicorn/unicorn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "oxle-host/Models.h"

namespace {

constexpr uint64_t RamSize = 0x00200000;

struct Machine {
  uc_engine* uc = nullptr;
  std::string console;
  bool exited = false;
  uint32_t exitValue = 0;
  uint64_t steps = 0;
  uint64_t irqAt = 0;
  bool irqPending = false;
  bool irqDue = false;
};

uint64_t deviceRead(uc_engine*, uint64_t, unsigned, void*) { return 0; }

void deviceWrite(uc_engine* uc, uint64_t offset, unsigned, uint64_t value, void* user) {
  auto* m = static_cast<Machine*>(user);
  if (offset == 0) {
    m->console += static_cast<char>(value & 0xFF);
  } else if (offset == 4) {
    m->exited = true;
    m->exitValue = static_cast<uint32_t>(value);
    uc_emu_stop(uc);
  }
}

uint32_t reg(uc_engine* uc, int id) {
  uint32_t v = 0;
  uc_reg_read(uc, id, &v);
  return v;
}

void setReg(uc_engine* uc, int id, uint32_t v) { uc_reg_write(uc, id, &v); }

// IRQ entry as the architecture takes it with SCTLR.V = 0, TE = 0, EE = 1, before the
// instruction at nextPc.
void enterIrq(uc_engine* uc, uint32_t nextPc) {
  const uint32_t cpsr = reg(uc, UC_ARM_REG_CPSR);
  const uint32_t entered = (cpsr & 0xF80F0000u & ~0x06000000u) | 0x200 | 0x180 | (cpsr & 0x40) | 0x12;
  setReg(uc, UC_ARM_REG_CPSR, entered);
  setReg(uc, UC_ARM_REG_SPSR, cpsr);
  setReg(uc, UC_ARM_REG_LR, nextPc + 4);
  setReg(uc, UC_ARM_REG_PC, 0x18);
}

// Stops the run before the instruction at which the IRQ is due; main() enters it.
void onCode(uc_engine* uc, uint64_t, uint32_t, void* user) {
  auto* m = static_cast<Machine*>(user);
  if (m->irqPending && m->steps >= m->irqAt) {
    m->irqPending = false;
    m->irqDue = true;
    uc_emu_stop(uc);
    return;
  }
  ++m->steps;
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
  if (uc_open(UC_ARCH_ARM, static_cast<uc_mode>(UC_MODE_ARM | UC_MODE_BIG_ENDIAN), &m.uc) != UC_ERR_OK ||
      uc_ctl_set_cpu_model(m.uc, UC_CPU_ARM_CORTEX_R5F) != UC_ERR_OK ||
      uc_mem_map(m.uc, 0, RamSize, UC_PROT_ALL) != UC_ERR_OK ||
      uc_mmio_map(m.uc, oxle::host::DevicePage, 0x1000, deviceRead, &m, deviceWrite, &m) != UC_ERR_OK) {
    std::fprintf(stderr, "oxle-uc-run: unicorn setup failed\n");
    return 2;
  }
  for (auto& seg : image.segments) {
    if (seg.addr + seg.memSize > RamSize) {
      std::fprintf(stderr, "oxle-uc-run: segment at 0x%llx outside RAM\n", static_cast<unsigned long long>(seg.addr));
      return 2;
    }
    uc_mem_write(m.uc, seg.addr, seg.bytes.data(), seg.bytes.size());
  }
  uc_hook hook;
  if (!fast) uc_hook_add(m.uc, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&onCode), &m, 1, 0);
  // Supervisor mode, IRQ and FIQ masked, big-endian data; CPACR grants cp10 and cp11
  // as the processor's reset value does.
  setReg(m.uc, UC_ARM_REG_C1_C0_2, 0x00F00000);
  setReg(m.uc, UC_ARM_REG_CPSR, 0x1D3 | 0x200 | ((image.entry & 1) ? 0x20 : 0));
  uint64_t pc = image.entry;
  uc_err e;
  for (;;) {
    e = uc_emu_start(m.uc, pc, 0xFFFFFFFF, 0, fast ? 0 : limit > m.steps ? limit - m.steps : 1);
    if (!m.irqDue || m.exited || e != UC_ERR_OK) break;
    m.irqDue = false;
    if (!(reg(m.uc, UC_ARM_REG_CPSR) & 0x80)) enterIrq(m.uc, reg(m.uc, UC_ARM_REG_PC));
    pc = reg(m.uc, UC_ARM_REG_PC) | (reg(m.uc, UC_ARM_REG_CPSR) & 0x20 ? 1 : 0);
  }
  std::fwrite(m.console.data(), 1, m.console.size(), stdout);
  if (stats) std::fprintf(stderr, "stats: %llu steps\n", static_cast<unsigned long long>(m.steps));
  if (!m.exited) {
    std::fprintf(stderr, "oxle-uc-run: stopped without exit (%s) at pc 0x%.8x after %llu instructions\n",
                 uc_strerror(e), reg(m.uc, UC_ARM_REG_PC), static_cast<unsigned long long>(m.steps));
    return 1;
  }
  uc_close(m.uc);
  return static_cast<int>(m.exitValue & 0xFF);
}
