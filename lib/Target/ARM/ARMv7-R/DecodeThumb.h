// Thumb length rule, decoder and exported fetch.
#ifndef OXLE_LIB_TARGET_ARM_ARMV7R_DECODETHUMB_H
#define OXLE_LIB_TARGET_ARM_ARMV7R_DECODETHUMB_H

#include <cstdint>

#include "ARMv7-R/isa/Handlers.h"
#include "Target/ARM/arm.h"

namespace oxle::arm {
// The length rule: bits 15:11 of the first halfword at 11101, 11110 or 11111 start a
// 32-bit instruction, which are the halfwords from 0xE800 up; bits 31:16 are ignored.
constexpr bool isThumb32(uint32_t insn) { return (insn & 0xFFFFu) >= 0xE800u; }
}  // namespace oxle::arm

extern "C" {
#pragma GCC visibility push(default)  // exported from the plug-in
// 2 when bits 15:11 (the first halfword) start a 32-bit instruction, else 1.
uint32_t emu__decodeInstrLength_thumbIsa(uint32_t insn);
// The 16-bit or the 32-bit tree, by the length rule.
emu_HandlerId emu__decodeInstr_thumbIsa(uint32_t insn);
// The Thumb instruction at the program counter: hw1 in bits 15:0, hw2 (if any) in bits 31:16.
uint32_t emu__fetchInst_thumbIsa(cpu_t* cpu);
// The A32 instruction at the program counter.
uint32_t emu__fetchInst_a32Isa(cpu_t* cpu);
#pragma GCC visibility pop
}

#endif
