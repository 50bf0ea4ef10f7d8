// Thumb length rule, decoder and exported fetch.
#ifndef OXLE_LIB_TARGET_ARM_ARMV7R_DECODETHUMB_H
#define OXLE_LIB_TARGET_ARM_ARMV7R_DECODETHUMB_H

#include <cstdint>

#include "ARMv7-R/isa/Handlers.h"
#include "Target/ARM/arm.h"

extern "C" {
// 2 when bits 15:11 (the first halfword) start a 32-bit instruction, else 1.
uint32_t emu__decodeInstrLength_thumbIsa(uint32_t insn);
// The 16-bit or the 32-bit tree, by the length rule.
emu_HandlerId emu__decodeInstr_thumbIsa(uint32_t insn);
// The Thumb instruction at the program counter: hw1 in bits 15:0, hw2 (if any) in bits 31:16.
uint32_t emu__fetchInst_thumbIsa(cpu_t* cpu);
}

#endif
