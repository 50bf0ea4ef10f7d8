// Trace hooks and the hooks that do nothing.
#include <cstdlib>

#include "Target/ARM/IntrinsicsContract.h"

extern "C" {

// These three messages keep their established format texts, "%0.8x" included: -Wformat warns
// that the precision voids the 0 flag, which changes nothing in the output.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
void emu__logInstructionEntry(cpu_t* cpu, uint32_t instr) {
  // The disassembly text is released with std::free below, and a null result is logged as an empty
  // text.
  char* text = oxle_disassemble(cpu, instr);
  oxle_logInfo(cpu, "enter: @ %0.8x : inst %0.8x = '%s'", cpu->GPRs[15], instr, text ? text : "");
  std::free(text);
}

void emu__tracePoint(cpu_t* cpu, const char* str) {
  // Without a processor record there are no counters, CPSR or pc to report, so only the message is
  // logged.
  if (!cpu) {
    oxle_logDebugFunc(nullptr, "trace: %s", str);
    return;
  }
  // The counters are cast to unsigned long to match %lu; GPRs[15] is reported as the pc.
  oxle_logDebugFunc(cpu, "trace: %s (cycles = %lu, steps = %lu, cpsr = %0.8x, state = %d, %%pc = %0.8x)", str,
                    static_cast<unsigned long>(cpu->Super.Cycles), static_cast<unsigned long>(cpu->Super.Steps),
                    cpu->Cpsr, static_cast<int>(cpu->Super.State), cpu->GPRs[15]);
}

void emu__tracePoint_id(cpu_t* cpu, uint32_t id, uint32_t val) {
  if (!cpu) {
    oxle_logDebugFunc(nullptr, "trace: %u %.8x", id, val);
    return;
  }
  oxle_logDebugFunc(cpu, "trace: %u : %0.8x (cycles = %lu, steps = %lu, %%psr = %0.8x, state = %d, %%pc = %0.8x)", id,
                    val, static_cast<unsigned long>(cpu->Super.Cycles), static_cast<unsigned long>(cpu->Super.Steps),
                    cpu->Cpsr, static_cast<int>(cpu->Super.State), cpu->GPRs[15]);
}
#pragma GCC diagnostic pop

void emu__traceInstrEntry(cpu_t* cpu, const char* str, uint32_t pc, uint32_t instr) {
  oxle_logDebugFunc(cpu, "instr entry: %s @ %.8x = %.8x", str, pc, instr);
}

// These hooks take their arguments and have no effect.
void emu__incInstClassCounter(cpu_t*, uint32_t) {}
void emu__setFpuRoundingMode(uint32_t) {}
void emu__branching_annullDelaySlot(void) {}
void emu__branching_displacement(uint32_t) {}

// Both jump hooks ignore the cache and the target they are given, and only move GPRs[15] forward
// by 4.
void emu__jumpTo_i30(cpu_t* cpu, oxle_Atc*, uint32_t) { cpu->GPRs[15] += 4; }
void emu__jumpTo_i32(cpu_t* cpu, oxle_Atc*, uint32_t) { cpu->GPRs[15] += 4; }

}  // extern "C"
