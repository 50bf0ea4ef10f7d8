// The register classes and instruction-definition records that the A32 assembler and the
// disassembler share, and the assembler's entry points.
#ifndef OXLE_LIB_TARGET_ARM_ARMV7R_ARMASSEMBLER_H
#define OXLE_LIB_TARGET_ARM_ARMV7R_ARMASSEMBLER_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace oxle::arm {

// One named register; the disassembler prints its first name.
struct Register {
  int32_t id;
  std::vector<const char*> names;
};

// Which bit of a register number the lone bit of a split field holds (a field of a four-bit
// group and one more bit): the lowest (Vd:D, single precision) or the highest (D:Vd, double).
enum class LoneBit : uint8_t { None, Low, High };

// The registers that one kind of operand field names, or a name table: the names of the values
// of a field (a value without a name is named by its number).
struct RegClass {
  const char* name;
  LoneBit loneBit;
  std::map<std::string, const Register*> byName;
  std::map<int, const Register*> byId;
};

// One element of an operand template.
struct AsmTable {
  enum Kind : uint32_t { Literal = 0, RegField = 1, ImmField = 2 };
  Kind kind;
  const char* text;          // Literal: matched and printed as it stands
  const RegClass* regClass;  // RegField
  uint32_t shift;            // RegField, ImmField: the field's lowest bit; 32 when not encoded
  uint32_t mask;             // the field's bits after the shift; 0 when not encoded
  bool isSigned;             // ImmField: takes negative numbers
};

// The record of one A32 encoding form: its name, its fixed bits (operand fields 0) and its
// template, whose first element is the mnemonic.
struct InstDef {
  const char* name;
  uint32_t encoding;
  std::vector<AsmTable> asmTemplate;
};

// The records are numbered by form index: the position of the form's name among all A32 form
// names in ascending byte order.
inline constexpr unsigned InstDefCount = 814;

// The record of a form index; nullptr when index >= InstDefCount.
const InstDef* instDefAt(unsigned index);

// Mnemonic -> records, each mnemonic's records in ascending byte order of form name.
using MnemonicTable = std::multimap<std::string, const InstDef*>;
const MnemonicTable& instDefs();

// Class name -> register class.
const std::map<std::string, const RegClass*>& regClasses();

// The bits that a RegField or ImmField element gives a word for the field value (a register
// number or a number of the field's width); 0 for a field that is not encoded. A value spreads
// over the mask's bits from the lowest up, a split register field as its class says.
uint32_t encodeField(const AsmTable& element, uint32_t value);
// The field value that a word holds under the element, the inverse of encodeField.
uint32_t decodeField(const AsmTable& element, uint32_t word);

// One line of A32 text to its instruction word. An unknown mnemonic, or a line that no record
// of the mnemonic matches, writes one line to the framework's error stream and gives 0. A record
// matches only a text whose word is a word of its own form.
[[gnu::visibility("default")]] uint32_t assemble(const std::string& text);
// Supports no Thumb text: answers 0xFFFFFFFF and leaves *word alone.
[[gnu::visibility("default")]] uint32_t assembleThumb(const std::string& text, uint32_t* word);

}  // namespace oxle::arm

#endif
