// The A32 instruction lookup and disassembler: a word to its instruction-definition record, and
// to one line of text that the assembler reads back as the same instruction.
#ifndef OXLE_LIB_TARGET_ARM_ARMV7R_ARMDISASSEMBLER_H
#define OXLE_LIB_TARGET_ARM_ARMV7R_ARMDISASSEMBLER_H

#include <cstdint>
#include <string>

#include "Target/ARM/ARMv7-R/ARMAssembler.h"

namespace oxle::arm {

// The record of the form that the A32 decoder gives the word; nullptr when no form takes it.
[[gnu::visibility("default")]] const InstDef* asmLookup(uint32_t word);

// The text of an A32 word: its record's template with the fields read from the word, a blank
// after the mnemonic and between two operands that are not literals, and the condition as a
// mnemonic suffix when it is not AL. Empty for a word that no form takes.
[[gnu::visibility("default")]] std::string disassemble(uint32_t word);

// Supports no Thumb code: always "<<thumb not supported>>"; the halfwords are not read.
[[gnu::visibility("default")]] std::string disassembleThumb(const uint16_t* halfwords);

}  // namespace oxle::arm

#endif
