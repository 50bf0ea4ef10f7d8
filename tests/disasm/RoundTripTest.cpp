// Text given back to the assembler: random words of every form disassemble to a text that
// assembles to the same instruction: the same record (or an earlier one of the same mnemonic
// with an identical template), the same operand fields and the same condition.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>

#include "Target/ARM/ARMv7-R/ARMDisassembler.h"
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

}  // namespace
