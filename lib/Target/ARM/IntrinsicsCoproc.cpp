// Coprocessor routing, hints, barriers, SETEND and the local exclusive monitor.
#include "Target/ARM/IntrinsicsContract.h"

namespace {

// The CP15 register key of a transfer word, or -1 when the form is refused.
int cp15Key(uint32_t instr) {
  const uint32_t cond = instr >> 28;
  // Two-register transfers: only the unconditional form, keyed by CRm.
  if (((instr >> 21) & 0x7F) == 0x62) return cond == 0xF ? static_cast<int>(instr & 0xF) : -1;
  // MCR/MRC, conditional form only, keyed by CRn; Rt = r15 is refused.
  if (cond != 0xF && ((instr >> 24) & 0xF) == 0xE && (instr & 0x10)) {
    if (((instr >> 12) & 0xF) == 15) return -1;
    return static_cast<int>((instr >> 16) & 0xF);
  }
  return -1;
}

bool slotAccepts(cpu_t* cpu, uint32_t cp, uint32_t instr) {
  const oxle_ARMCoProcessorIfaceRef& slot = cpu->CP[cp];
  return slot.Iface && oxle::cpu::callModel(&cpu->Super, [&] { return slot.Iface->accepts(slot.Obj, cp, instr); }) != 0;
}

const oxle_ARMCoProcessorIfaceRef& connectedSlot(cpu_t* cpu, uint32_t cp) {
  assert(cp < 16);
  assert(cpu->CP[cp].Iface != ((void*)0) && "unimplemented coproc");
  return cpu->CP[cp];
}

}  // namespace

extern "C" {

bool emu__arm_coprocAccepted(cpu_t* cpu, uint32_t cp, uint32_t instr) {
  assert(cp != 10 && cp != 11);
  if (cp == 14) oxle_logFatal(cpu, "cp14 not yet supported");
  if (cp == 15) {
    const int key = cp15Key(instr);
    if (key < 0 || key == 4) return false;
    return slotAccepts(cpu, cp, instr);
  }
  if (cp > 15) return false;
  switch ((cpu->CPACR >> (2 * cp)) & 3) {
    case 1:
      if (!emu__arm_currentModeIsNotUser(cpu)) return false;
      break;
    case 3:
      break;
    default:
      return false;
  }
  return slotAccepts(cpu, cp, instr);
}

uint32_t emu__arm_coprocGetOneWord(cpu_t* cpu, uint32_t cp, uint32_t instr) {
  const oxle_ARMCoProcessorIfaceRef& slot = connectedSlot(cpu, cp);
  return oxle::cpu::callModel(&cpu->Super, [&] { return slot.Iface->getOneWord(slot.Obj, cp, instr); });
}

uint64_t emu__arm_coprocGetTwoWords(cpu_t* cpu, uint32_t cp, uint32_t instr) {
  const oxle_ARMCoProcessorIfaceRef& slot = connectedSlot(cpu, cp);
  return oxle::cpu::callModel(&cpu->Super, [&] { return slot.Iface->getTwoWords(slot.Obj, cp, instr); });
}

void emu__arm_coprocSendOneWord(cpu_t* cpu, uint32_t t, uint32_t cp, uint32_t instr) {
  const oxle_ARMCoProcessorIfaceRef& slot = connectedSlot(cpu, cp);
  oxle::cpu::callModel(&cpu->Super, [&] { slot.Iface->sendOneWord(slot.Obj, t, cp, instr); });
}

void emu__arm_coprocSendTwoWords(cpu_t* cpu, uint32_t t2, uint32_t t, uint32_t cp, uint32_t instr) {
  const oxle_ARMCoProcessorIfaceRef& slot = connectedSlot(cpu, cp);
  oxle::cpu::callModel(&cpu->Super, [&] { slot.Iface->sendTwoWords(slot.Obj, t2, t, cp, instr); });
}

// No handler calls these: coprocessor registers are reached through the coprocessor interface.
uint32_t emu__arm_getCPReg(cpu_t* cpu, uint32_t cp, uint32_t reg) {
  oxle_logError(cpu, "coprocessor register read (cp%u, register %u) not supported", cp, reg);
  return 0;
}

void emu__arm_setCPReg(cpu_t* cpu, uint32_t cp, uint32_t reg, uint32_t) {
  oxle_logError(cpu, "coprocessor register write (cp%u, register %u) not supported", cp, reg);
}

void emu__arm_cdp(cpu_t* cpu, uint32_t) { oxle_logFatal(cpu, "cdp not implemented"); }

void emu__arm_yield(cpu_t*) {}
void emu__arm_wfe(cpu_t*) {}
void emu__arm_sendEvent(cpu_t*) {}
void emu__arm_wfi(cpu_t*) {}

void emu__arm_dataMemoryBarrier(cpu_t*, uint32_t, uint32_t) {}
void emu__arm_dataSyncBarrier(cpu_t*, uint32_t, uint32_t) {}
void emu__arm_instructionSyncBarrier(cpu_t*, uint32_t, uint32_t) {}

// The message keeps its established format text, "%0.8x" included: -Wformat warns that the
// precision voids the 0 flag, which changes nothing in the output.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
void emu__arm_debugHint(cpu_t* cpu, uint32_t pc, uint32_t option) {
  oxle_logInfo(cpu, "debug hint @ 0x%0.8x option = %u", pc, option);
}
#pragma GCC diagnostic pop

void emu__arm_setEndianess(cpu_t* cpu, bool E) {
  oxle_logInfo(cpu, "switch endianess to %d (not supported)", E ? 1 : 0);
}

void emu__arm_setExclusiveMonitor(cpu_t* cpu, uint32_t addr, uint32_t len) {
  cpu->ExclusiveAddr = addr;
  cpu->ExclusiveSize = len;
  cpu->ExclusiveValid = 1;
}

bool emu__arm_getExclusiveMonitor(cpu_t* cpu, uint32_t addr, uint32_t len) {
  const bool pass = cpu->ExclusiveValid && cpu->ExclusiveAddr == addr && cpu->ExclusiveSize == len;
  cpu->ExclusiveValid = 0;
  return pass;
}

void emu__arm_clrex(cpu_t* cpu) { cpu->ExclusiveValid = 0; }

}  // extern "C"
