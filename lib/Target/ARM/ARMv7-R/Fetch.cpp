// Instruction fetch outside the interpreter loop (which fetches inline).
#include "Target/ARM/ARMv7-R/DecodeThumb.h"
#include "Target/ARM/Intrinsics.h"

extern "C" uint32_t emu__fetchInst_a32Isa(cpu_t* cpu) {
  return emu__memory_fetch(cpu, emu__getCurrentAtc(cpu), emu__getPc(cpu));
}

// One halfword, or two by the length rule; the second may lie on the next page.
extern "C" uint32_t emu__fetchInst_thumbIsa(cpu_t* cpu) {
  const uint32_t pc = emu__getPc(cpu);
  oxle_Atc* atc = emu__getCurrentAtc(cpu);
  const uint32_t first = emu__memory_fetch_16(cpu, atc, pc) & 0xFFFFu;
  if (!oxle::arm::isThumb32(first)) return first;
  return (emu__memory_fetch_16(cpu, atc, pc + 2) & 0xFFFFu) << 16 | first;
}
