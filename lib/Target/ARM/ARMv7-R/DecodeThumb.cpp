// The Thumb length rule and the decoder that picks the 16-bit or the 32-bit tree.
#include "Target/ARM/ARMv7-R/DecodeThumb.h"

extern "C" uint32_t emu__decodeInstrLength_thumbIsa(uint32_t insn) { return oxle::arm::isThumb32(insn) ? 2 : 1; }

extern "C" emu_HandlerId emu__decodeInstr_thumbIsa(uint32_t insn) {
  return oxle::arm::isThumb32(insn) ? emu__decodeInstr_thumbIsa_1(insn) : emu__decodeInstr_thumbIsa_0(insn);
}
