// Interface operations of the ARMv7-R processor class.
#include "Target/ARM/ARMv7-R/CpuIfaceOps.h"

#include <iterator>

#include "Target/ARM/ARMv7-R/ARMAssembler.h"
#include "Target/ARM/Intrinsics.h"
#include "Target/ARM/IntrinsicsExceptions.h"
#include "Target/Common/Cpu.h"
#include "Target/Common/Slots.h"

extern "C" {
const uint32_t isaVersion = 7;
const uint32_t pageSize = uint32_t{1} << oxATC_PageBits;
}

namespace oxle::arm {
namespace {

cpu_t* asArm(void* obj) { return static_cast<cpu_t*>(obj); }

// getTrapName's numbering is its own, not the trap numbers raiseTrap takes: the order of the
// exception vectors (offset / 4), in which 5 is the vector this processor does not use.
const char* const TrapNames[] = {"reset",      "undefined_instruction", "software_interrupt", "prefetch_abort",
                                 "data_abort", nullptr,                 "irq",                "fiq"};

// Whether one of the pages address + i * 4096 (0 <= i < pages, 64-bit arithmetic) lands on the
// entry in this slot: the loop over the pages, without iterating.
bool pageRangeHits(uint64_t addr, uint64_t pages, unsigned slot, uint32_t tag) {
  if (((tag >> oxATC_PageBits) & (oxATC_Slots - 1)) != slot) return false;
  const uint64_t delta = uint64_t{tag} - addr;
  return (delta & ((uint64_t{1} << oxATC_PageBits) - 1)) == 0 && (delta >> oxATC_PageBits) < pages;
}

}  // namespace

namespace iface {

const oxle_CpuInfo CpuInfo = {"armv7-r", "tms570", {32, 32, 4, 4, 16, 32, 1, 1, 2}};

// ---- Entering the loop from outside.

void raiseTrap(void* obj, int32_t trap) {
  cpu_t* cpu = asArm(obj);
  if (trap < 0 || static_cast<uint32_t>(trap) >= TrapCount) {
    oxle_logError(cpu, "invalid trap number %d", trap);
    return;
  }
  oxle::cpu::entered(&cpu->Super, [&] { emu__raiseTrap_nojmp(cpu, static_cast<uint32_t>(trap)); });
  if (oxle::cpu::unwindTo(&cpu->Super)) emu__longjmp(&cpu->Super.jmpbuf, rt::ReenterAfterRaiseTrap);
}

void enterIdleMode(void* obj) {
  cpu_t* cpu = asArm(obj);
  if (cpu->Super.State == oxCS_Nominal) {
    cpu->Super.State = oxCS_Idling;
    cpu->Super.NextEvent = cpu->Super.Cycles;
    return;
  }
  // Halted or idling: back to the state dispatch, which counts and fetches nothing.
  if (oxle::cpu::unwindTo(&cpu->Super)) emu__longjmp(&cpu->Super.jmpbuf, rt::ReenterState);
}

void leaveEmuCore(void* obj, oxle_CpuExitReason reason) {
  cpu_t* cpu = asArm(obj);
  if (!oxle::cpu::unwindTo(&cpu->Super)) {
    oxle_logError(cpu, "leaveEmuCore(%d) outside a run", static_cast<int>(reason));
    return;
  }
  emu__longjmp(&cpu->Super.jmpbuf, static_cast<int>(reason));
}

// ---- Registers.

// Aligned as the current instruction set aligns it: a halfword with CPSR.T, a word without.
void setPc(void* obj, uint64_t pc) {
  cpu_t* cpu = asArm(obj);
  cpu->GPRs[15] = static_cast<uint32_t>(pc) & (emu__arm_getCpsr_t(cpu) ? ~1u : ~3u);
}

uint64_t getPc(void* obj) { return asArm(obj)->GPRs[15]; }

void setGpr(void* obj, int32_t reg, uint64_t value) {
  cpu_t* cpu = asArm(obj);
  if (reg < 0 || reg > 15) {
    oxle_logError(cpu, "invalid register number %d", reg);
    return;
  }
  *cpu->CurrentRegisterMap[reg] = static_cast<uint32_t>(value);
}

uint64_t getGpr(void* obj, uint32_t reg) {
  cpu_t* cpu = asArm(obj);
  if (reg > 15) {
    oxle_logError(cpu, "invalid register number %u", reg);
    return 0;
  }
  return *cpu->CurrentRegisterMap[reg];
}

void setFpr32(void* obj, uint32_t reg, uint32_t value) {
  cpu_t* cpu = asArm(obj);
  if (reg > 63) {
    oxle_logError(cpu, "invalid floating-point register word %u", reg);
    return;
  }
  cpu->FPRegs[reg] = value;
}

uint32_t getFpr32(void* obj, uint32_t reg) {
  cpu_t* cpu = asArm(obj);
  if (reg > 63) {
    oxle_logError(cpu, "invalid floating-point register word %u", reg);
    return 0;
  }
  return cpu->FPRegs[reg];
}

void setFpr64(void* obj, uint32_t reg, uint64_t value) {
  cpu_t* cpu = asArm(obj);
  if (reg > 31) {
    oxle_logError(cpu, "invalid double-precision register %u", reg);
    return;
  }
  cpu->FPRegs[2 * reg] = static_cast<uint32_t>(value);
  cpu->FPRegs[2 * reg + 1] = static_cast<uint32_t>(value >> 32);
}

uint64_t getFpr64(void* obj, uint32_t reg) {
  cpu_t* cpu = asArm(obj);
  if (reg > 31) {
    oxle_logError(cpu, "invalid double-precision register %u", reg);
    return 0;
  }
  return uint64_t{cpu->FPRegs[2 * reg + 1]} << 32 | cpu->FPRegs[2 * reg];
}

namespace {

// Special registers by number; CPSR is a plain word here.
uint32_t* sprOf(cpu_t* cpu, uint32_t num) {
  switch (num) {
    case 0: return &cpu->Sctlr;
    case 1: return &cpu->Cpsr;
    case 2: return &cpu->ELR_hyp;
    case 3: return &cpu->HVBAR;
    case 4: return &cpu->HSCTLR;
    case 5: return &cpu->HSR;
    case 6: return &cpu->SCR;
    default: return nullptr;
  }
}

}  // namespace

bool psrModeAccepted(const cpu_t* cpu, const char* psr, uint32_t value) {
  const uint32_t mode = value & rt::CpsrMode;
  if (rt::isProcessorMode(mode)) return true;
  oxle_logError(cpu, "%s.M 0x%x is not a mode of this processor: refused", psr, mode);
  return false;
}

void setSpr(void* obj, uint32_t num, uint64_t value) {
  cpu_t* cpu = asArm(obj);
  uint32_t* reg = sprOf(cpu, num);
  if (!reg) {
    oxle_logError(cpu, "unknown spr");
    return;
  }
  if (reg == &cpu->Cpsr && !psrModeAccepted(cpu, "CPSR", static_cast<uint32_t>(value))) return;
  *reg = static_cast<uint32_t>(value);
}

uint64_t getSpr(void* obj, uint32_t num) {
  cpu_t* cpu = asArm(obj);
  const uint32_t* reg = sprOf(cpu, num);
  if (!reg) {
    oxle_logError(cpu, "unknown spr %u", num);
    return 0;
  }
  return *reg;
}

// ---- Text (disassemble is defined beside the disassembler).

// A null text counts as an empty one.
uint32_t assemble(void*, const char* text) { return oxle::arm::assemble(text ? text : ""); }

// ---- Interrupt masks, caches, addresses.

void enableTraps(void* obj) {
  cpu_t* cpu = asArm(obj);
  oxle::cpu::entered(&cpu->Super, [&] {
    emu__arm_setCpsr_i(cpu, 0);
    emu__arm_setCpsr_f(cpu, 0);
  });
}

void disableTraps(void* obj) {
  cpu_t* cpu = asArm(obj);
  oxle::cpu::entered(&cpu->Super, [&] {
    emu__arm_setCpsr_i(cpu, 1);
    emu__arm_setCpsr_f(cpu, 1);
  });
}

// Flags 0 empties the user and privileged caches; otherwise bits 0-2 pick the fetch, read and
// write tables and bits 3-4 the user and privileged caches, and only entries of the given pages
// are emptied. The hypervisor cache is never touched.
void invalidateAtc(void* obj, uint64_t addr, uint64_t pages, uint32_t flags) {
  cpu_t* cpu = asArm(obj);
  if (flags == 0) {
    for (int atc : {armv7_AtcUser, armv7_AtcPriv})
      for (auto& table : cpu->Atc[atc])
        for (oxle_AtcEntry& e : table) e = EmptyAtcEntry;
    return;
  }
  for (int atc : {armv7_AtcUser, armv7_AtcPriv}) {
    if (!(flags & (atc == armv7_AtcUser ? 0x08u : 0x10u))) continue;
    for (unsigned kind = 0; kind < oxATC_Kinds; ++kind) {
      if (!(flags & (1u << kind))) continue;
      for (unsigned slot = 0; slot < oxATC_Slots; ++slot) {
        oxle_AtcEntry& e = cpu->Atc[atc][kind][slot];
        if (pageRangeHits(addr, pages, slot, e.Tag)) e = EmptyAtcEntry;
      }
    }
  }
}

uint64_t translateAddress(void*, uint64_t addr, uint32_t* flags) {
  if (flags) *flags = 0;
  return addr;
}

// ---- Notifications.

namespace {

// Enabling again takes the notification published the first time.
void enable(cpu_t* cpu, int which, const char* name) {
  int64_t& id = cpu->Published[which];
  if (!id) id = oxle_publishNotification(name, cpu);
  cpu->Events[which] = id;
}

}  // namespace

void enableTrapEvents(void* obj) {
  cpu_t* cpu = asArm(obj);
  enable(cpu, 0, "oxle.cpuTrapEntry");
  enable(cpu, 2, "oxle.cpuTrapExit");
}

void disableTrapEvents(void* obj) {
  cpu_t* cpu = asArm(obj);
  cpu->Events[0] = cpu->Events[2] = 0;
}

void enableErrorModeEvents(void* obj) { enable(asArm(obj), 1, "oxle.cpuErrorMode"); }

void disableErrorModeEvents(void* obj) { asArm(obj)->Events[1] = 0; }

// ---- Traps.

int32_t raiseTrapNoJmp(void* obj, int32_t trap) {
  cpu_t* cpu = asArm(obj);
  if (trap < 0 || static_cast<uint32_t>(trap) >= TrapCount) {
    oxle_logError(cpu, "invalid trap number %d", trap);
    return -1;
  }
  return oxle::cpu::entered(&cpu->Super, [&] { return emu__raiseTrap_nojmp(cpu, static_cast<uint32_t>(trap)); });
}

const char* getTrapName(void*, int32_t num) {
  return num >= 0 && num < static_cast<int32_t>(std::size(TrapNames)) ? TrapNames[num] : nullptr;
}

const oxle_CpuInfo* getCpuInfo(void*) { return &CpuInfo; }

// ---- ArmIface.

namespace {

uint32_t getBankedRegister(void* obj, oxle_ARMMode mode, uint32_t reg) {
  cpu_t* cpu = asArm(obj);
  const auto row = static_cast<uint32_t>(mode);
  if (row >= oxARM_ModeCount || reg > 15) {
    oxle_logError(cpu, "invalid banked register r%u of mode %u", reg, row);
    return 0;
  }
  return *cpu->RegisterMap[row][reg];
}

// Monitor and Hyp are no modes of this processor (rt::isProcessorMode): a CPSR.M that names
// one is as impossible to answer as a value that names no mode.
oxle_ARMMode getMode(void* obj) {
  cpu_t* cpu = asArm(obj);
  const uint32_t mode = cpu->Cpsr & rt::CpsrMode;
  if (!rt::isProcessorMode(mode)) oxle_logFatal(cpu, "panic! invalid mode");
  return static_cast<oxle_ARMMode>(rt::modeRow(mode));
}

oxle_ARMExecMode getExecMode(void* obj) { return static_cast<oxle_ARMExecMode>(emu__getISA(asArm(obj))); }

// Writes J and T only: no register-map row or interrupt controller is touched.
void setExecMode(void* obj, oxle_ARMExecMode mode) {
  using oxle::arm::rt::CpsrJ;
  using oxle::arm::rt::CpsrT;
  cpu_t* cpu = asArm(obj);
  const auto m = static_cast<uint32_t>(mode);
  if (m > oxARM_ThumbEE) return;
  cpu->Cpsr = (cpu->Cpsr & ~(CpsrJ | CpsrT)) | (m & 2 ? CpsrJ : 0) | (m & 1 ? CpsrT : 0);
}

uint32_t getAPSR(void* obj) { return asArm(obj)->Cpsr; }

// N, Z, C, V, Q and GE from the value; everything else kept.
void setAPSR(void* obj, uint32_t value) {
  cpu_t* cpu = asArm(obj);
  cpu->Cpsr = (value & rt::CpsrApsr) | (cpu->Cpsr & ~rt::CpsrApsr);
}

uint32_t getFpscr(void* obj) { return asArm(obj)->Fpscr; }
void setFpscr(void* obj, uint32_t value) { asArm(obj)->Fpscr = value; }
uint32_t getFpexc(void* obj) { return asArm(obj)->Fpexc; }
void setFpexc(void* obj, uint32_t value) { asArm(obj)->Fpexc = value; }

// Indexes 0 and 1 name FPINST, 2 FPINST2.
uint32_t* fpinstOf(cpu_t* cpu, int32_t index) {
  switch (index) {
    case 0:
    case 1: return &cpu->Fpinst;
    case 2: return &cpu->Fpinst2;
    default: oxle_logError(cpu, "invalid fpinst index %d", index); return nullptr;
  }
}

uint32_t getFpinst(void* obj, int32_t index) {
  const uint32_t* reg = fpinstOf(asArm(obj), index);
  return reg ? *reg : 0;
}

void setFpinst(void* obj, int32_t index, uint32_t value) {
  if (uint32_t* reg = fpinstOf(asArm(obj), index)) *reg = value;
}

// ---- IrqIface.

void raiseInterrupt(void* obj, uint8_t line) {
  cpu_t* cpu = asArm(obj);
  switch (line) {
    case 0:
      if (emu__arm_getCpsr_i(cpu)) return;
      cpu->Irq |= 1;
      cpu->Super.NextEvent = cpu->Super.Cycles;
      if (cpu->Super.State == oxCS_Idling) cpu->Super.State = oxCS_Nominal;
      return;
    case 1:
      if (emu__arm_getCpsr_f(cpu)) return;
      cpu->Irq |= 2;
      cpu->Super.NextEvent = cpu->Super.Cycles;
      return;
    default:
      oxle_logError(cpu, "only supports irq=0 (ARM IRQ) and irq=1 (ARM FIQ)");
  }
}

using oxle::cpu::missing;

// ---- MemoryIface: byte blocks straight to the "memory" reference.

int readBytes(void* obj, void* dst, uint64_t addr, uint32_t size, int flags) {
  if (size && missing(obj, dst, "readBytes")) return -1;
  const oxle_MemoryIfaceRef& mem = asArm(obj)->memory;
  if (!mem.Iface || !mem.Iface->readBytes) return -1;
  return mem.Iface->readBytes(mem.Obj, dst, addr, size, flags);
}

int writeBytes(void* obj, uint64_t addr, uint32_t size, const void* src, int flags) {
  if (size && missing(obj, src, "writeBytes")) return -1;
  const oxle_MemoryIfaceRef& mem = asArm(obj)->memory;
  if (!mem.Iface || !mem.Iface->writeBytes) return -1;
  return mem.Iface->writeBytes(mem.Obj, addr, size, src, flags);
}

// ---- InvalidMemAccessIface: accesses that memory cannot serve. In a run they leave the
// memory model by the jump of the exception; outside one they enter it and return.

void enterAbort(cpu_t* cpu, uint32_t trap) {
  if (oxle::cpu::unwindTo(&cpu->Super)) emu__raiseTrap(cpu, trap);
  oxle::cpu::entered(&cpu->Super, [&] { emu__raiseTrap_nojmp(cpu, trap); });
}

void invalidFetch(void* obj, oxle_MemTransaction* t) {
  cpu_t* cpu = asArm(obj);
  if (missing(cpu, t, "invalidFetch")) return;
  oxle_logError(cpu, "prefetch abort due to invalid fetch from 0x%.8x", static_cast<uint32_t>(t->Pa));
  enterAbort(cpu, TrapPrefetchAbort);
}

void invalidRead(void* obj, oxle_MemTransaction* t) {
  cpu_t* cpu = asArm(obj);
  if (missing(cpu, t, "invalidRead")) return;
  oxle_logError(cpu, "data abort due to invalid read from 0x%.8x, pc = 0x%.8x", static_cast<uint32_t>(t->Pa),
                cpu->GPRs[15]);
  enterAbort(cpu, TrapDataAbort);
}

void invalidWrite(void* obj, oxle_MemTransaction* t) {
  cpu_t* cpu = asArm(obj);
  if (missing(cpu, t, "invalidWrite")) return;
  oxle_logError(cpu, "data abort due to invalid write to 0x%.8x, pc = 0x%.8x", static_cast<uint32_t>(t->Pa),
                cpu->GPRs[15]);
  enterAbort(cpu, TrapDataAbort);
}

void invalidExchange(void* obj, oxle_MemTransaction*) { enterAbort(asArm(obj), TrapDataAbort); }

}  // namespace

const oxle_ARMCpuIface ArmIface = {
    OXLE_SLOT(getBankedRegister),
    OXLE_SLOT(getMode),
    OXLE_SLOT(getExecMode),
    OXLE_SLOT(setExecMode),
    OXLE_SLOT(getAPSR),
    OXLE_SLOT(setAPSR),
    OXLE_SLOT(getFpscr),
    OXLE_SLOT(setFpscr),
    OXLE_SLOT(getFpexc),
    OXLE_SLOT(setFpexc),
    OXLE_SLOT(getFpinst),
    OXLE_SLOT(setFpinst),
};

const oxle_IrqCtrlIface IrqControllerIface = {
    OXLE_SLOT(raiseInterrupt),
    nullptr,
};

const oxle_MemoryIface MemoryIface = {
    OXLE_SLOT(readBytes),
    OXLE_SLOT(writeBytes),
};

const oxle_MemAccessIface InvalidMemAccessIface = {
    OXLE_SLOT(invalidFetch),
    OXLE_SLOT(invalidRead),
    OXLE_SLOT(invalidWrite),
    OXLE_SLOT(invalidExchange),
    nullptr,
};

}  // namespace iface
}  // namespace oxle::arm

uint32_t& oxle::cpu::entries(oxle_Cpu* cpu) { return reinterpret_cast<cpu_t*>(cpu)->Entries; }

void oxle::cpu::leaveDisposedRun(oxle_Cpu* cpu) {
  if (inLoopItself(cpu) && unwindTo(cpu)) emu__longjmp(&cpu->jmpbuf, oxle::arm::rt::ReenterEarly);
}
