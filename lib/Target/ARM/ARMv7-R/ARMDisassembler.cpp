// The A32 disassembler: the generated lookup finds a word's record, and its template, walked
// with the fields read from the word, gives the text.
#include "Target/ARM/ARMv7-R/ARMDisassembler.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "ARMv7-R/isa/AsmLookup.h"
#include "Target/ARM/ARMv7-R/CpuIfaceOps.h"

namespace oxle::arm {
namespace {

constexpr uint32_t CondBits = 0xF0000000u;
constexpr uint32_t CondAlways = 0xE;

// Condition suffixes of the values 0 to 13, two letters each.
constexpr std::string_view CondSuffixes = "eqnecsccmiplvsvchilsgeltgtle";

// A conditional form stores 0000 in the condition field; its template may carry the field
// as an operand, and then the suffix is not printed.
bool printsCondition(const InstDef& d) {
  if (d.encoding & CondBits) return false;
  for (const AsmTable& e : d.asmTemplate)
    if (e.kind != AsmTable::Literal && e.mask && (e.mask << e.shift & CondBits)) return false;
  return true;
}

}  // namespace

const InstDef* asmLookup(uint32_t word) {
  int index = asmLookupIndex(word);
  return index < 0 ? nullptr : instDefAt(static_cast<unsigned>(index));
}

std::string disassemble(uint32_t word) {
  const InstDef* d = asmLookup(word);
  if (!d) return {};
  std::string text = d->asmTemplate.front().text;
  uint32_t cond = word >> 28;
  if (cond != CondAlways && printsCondition(*d)) {
    size_t dot = text.find('.');
    text.insert(dot == std::string::npos ? text.size() : dot, CondSuffixes.substr(2 * cond, 2));
  }
  bool afterOperand = false;  // the previous element was a register or a number
  for (size_t i = 1; i < d->asmTemplate.size(); ++i) {
    const AsmTable& e = d->asmTemplate[i];
    bool operand = e.kind != AsmTable::Literal;
    if (i == 1 || (operand && afterOperand)) text += ' ';
    afterOperand = operand;
    switch (e.kind) {
      case AsmTable::Literal:
        text += e.text;
        break;
      case AsmTable::RegField: {
        auto r = e.regClass->byId.find(static_cast<int>(decodeField(e, word)));
        if (r == e.regClass->byId.end()) return {};
        text += r->second->names.front();
        break;
      }
      case AsmTable::ImmField:
        text += std::to_string(decodeField(e, word));
        break;
    }
  }
  return text;
}

std::string disassembleThumb(const uint16_t*) { return "<<thumb not supported>>"; }

namespace iface {

char* disassemble(void*, uint32_t word) {
  std::string text = oxle::arm::disassemble(word);
  char* out = static_cast<char*>(std::calloc(text.size() + 1, 1));
  if (out) std::memcpy(out, text.data(), text.size());
  return out;
}

}  // namespace iface
}  // namespace oxle::arm
