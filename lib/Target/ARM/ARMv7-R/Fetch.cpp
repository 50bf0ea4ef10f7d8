// Instruction fetch outside the interpreter loop (which fetches inline).
#include "Target/ARM/Intrinsics.h"

extern "C" uint32_t emu__fetchInst_a32Isa(cpu_t* cpu) {
  return emu__memory_fetch(cpu, emu__getCurrentAtc(cpu), emu__getPc(cpu));
}
