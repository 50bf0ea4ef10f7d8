// Text given back to the assembler: random words of every form disassemble to a text that
// assembles to the same instruction: the same record (or an earlier one of the same mnemonic
// with an identical template), the same operand fields and the same condition. Where the
// template claims every operand, the text gives back the word itself.
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "Target/ARM/ARMv7-R/ARMDisassembler.h"
#include "common/Regex.h"
#include "decode/DecodeSupport.h"

using namespace decodetest;
using namespace oxle::arm;

namespace {

bool sameElement(const AsmTable& a, const AsmTable& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == AsmTable::Literal) return std::strcmp(a.text, b.text) == 0;
  return a.regClass == b.regClass && a.shift == b.shift && a.mask == b.mask;
}

bool sameTemplate(const InstDef& a, const InstDef& b) {
  if (a.asmTemplate.size() != b.asmTemplate.size()) return false;
  for (size_t i = 0; i < a.asmTemplate.size(); ++i)
    if (!sameElement(a.asmTemplate[i], b.asmTemplate[i])) return false;
  return true;
}

// Why the word w does not come back from its text, or "" when it does.
std::string roundTripFault(uint32_t w) {
  const InstDef* d = asmLookup(w);
  std::ostringstream why;
  why << std::hex << w << std::dec;
  if (!d) return why.str() + ": no record";
  std::string text = disassemble(w);
  why << " " << d->name << " '" << text << "': ";
  if (text.empty()) return why.str() + "empty text";
  uint32_t back = assemble(text);
  const InstDef* e = asmLookup(back);
  if (!e) return why.str() + "assembles to a word of no form";
  if (e != d && !(std::strcmp(e->name, d->name) < 0 && sameTemplate(*e, *d)))
    return why.str() + "assembles to " + e->name;
  for (const AsmTable& f : d->asmTemplate)
    if (f.kind != AsmTable::Literal && decodeField(f, back) != decodeField(f, w)) {
      why << "field at bit " << f.shift << " comes back as " << decodeField(f, back);
      return why.str();
    }
  if ((d->encoding & 0xF0000000u) == 0 && (back ^ w) >> 28) return why.str() + "condition differs";
  return "";
}

TEST(RoundTrip, EveryRecord) {
  std::mt19937 rng(1218);
  size_t faults = 0, words = 0;
  for (const auto& f : cat::kForms) {
    if (!isA32(f)) continue;
    for (int k = 0; k < 300; ++k) {
      uint32_t cond = firstCond(f) + rng() % (lastCond(f) - firstCond(f) + 1);
      uint32_t w = sampleWord(f, cond, rng);
      ++words;
      const InstDef* d = asmLookup(w);
      ASSERT_NE(d, nullptr) << std::hex << w;
      ASSERT_STREQ(d->name, f.name) << std::hex << w;
      std::string fault = roundTripFault(w);
      if (!fault.empty() && ++faults <= 30) ADD_FAILURE() << fault;
    }
  }
  EXPECT_EQ(faults, 0u) << "of " << words << " words";
}

// A template that holds a placeholder ("<reglist>", "cps<effect>"; "<c>" is the condition,
// which the text carries as a suffix) claims no value for some field, and so does the
// mnemonic alone, unless the form has no operand field but the condition (NOP, CLREX).
bool claimsItsOperands(const InstDef& d, const cat::Form& f) {
  if (d.asmTemplate.size() < 2) return (f.fieldBits & 0x0FFFFFFFu) == 0;
  for (const AsmTable& e : d.asmTemplate) {
    if (e.kind != AsmTable::Literal) continue;
    std::string t = e.text;
    for (size_t at; (at = t.find("<c>")) != std::string::npos;) t.erase(at, 3);
    if (t.find('<') != std::string::npos) return false;
  }
  return true;
}

// Records whose template claims some operands only, as the tables give it: their words come
// back with those operands and the others 0.
struct Shorthand {
  const char* forms;  // a regular expression over the whole form name
  const char* reason;
};
const Shorthand Shorthands[] = {
    {"(and|eor|sub|rsb|add|adc|sbc|rsc|orr|mov|bic|mvn)s?(imm|reg)sh(lsl|lsr|asr|ror)|"
     "(tst|teq|cmp|cmn)(imm|reg)sh(lsl|lsr|asr|ror)",
     "data processing carries the shift only: Rd, Rn and Rm are no operands"},
    {"muls?", "bits 15:12 of MUL are should-be-zero, not an operand"},
    {"umlal|umulls", "the mnemonic and a number that is not encoded: the four registers are no operands"},
};

const Shorthand* shorthandOf(const char* name) {
  for (const Shorthand& s : Shorthands)
    if (std::regex_match(name, std::regex(s.forms))) return &s;
  return nullptr;
}

TEST(RoundTrip, TemplatesThatClaimTheirOperandsGiveBackTheWord) {
  std::mt19937 rng(2028);
  size_t records = 0, words = 0;
  std::map<const Shorthand*, size_t> shorthandFaults;
  for (const auto& f : cat::kForms) {
    if (!isA32(f)) continue;
    const Shorthand* shorthand = shorthandOf(f.name);
    bool checked = false;
    size_t faults = 0;
    for (int k = 0; k < 500; ++k) {
      uint32_t cond = firstCond(f) + rng() % (lastCond(f) - firstCond(f) + 1);
      uint32_t w = sampleWord(f, cond, rng);
      const InstDef* d = asmLookup(w);
      ASSERT_NE(d, nullptr) << std::hex << w;
      ASSERT_STREQ(d->name, f.name) << std::hex << w;
      if (!claimsItsOperands(*d, f)) {
        EXPECT_EQ(shorthand, nullptr) << f.name << " is no such record";
        break;
      }
      checked = true;
      ++words;
      std::string text = disassemble(w);
      uint32_t back = assemble(text);
      if (((back ^ w) & ~f.ignored) == 0) continue;
      ++faults;
      if (!shorthand && faults <= 3)
        ADD_FAILURE() << f.name << ": 0x" << std::hex << w << " '" << text << "' gives back 0x" << back;
    }
    records += checked;
    if (shorthand) shorthandFaults[shorthand] += faults;
  }
  for (const Shorthand& s : Shorthands)
    EXPECT_GT(shorthandFaults[&s], 0u) << "'" << s.forms << "' give back their words: no shorthand";
  std::cout << records << " records, " << words << " words\n";
}

}  // namespace
