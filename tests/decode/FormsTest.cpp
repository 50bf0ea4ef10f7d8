// The encoding forms: the catalogue's shape, and the decoder's result for the words of every
// form under every condition.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "DecodeSupport.h"
#include "LogFixtures.h"
#include "oxle-host/Host.h"

using namespace decodetest;

namespace {

using QuietDecode = QuietDecodeTest;

}  // namespace

// The A32 forms open the catalogue in identity order; the condition kind shows in bits 31:28.
TEST(Forms, CatalogueShape) {
  const uint32_t a32 = formCount("a32");
  EXPECT_EQ(emu_H_undefined_a32, a32);
  std::set<std::string> names;
  for (size_t i = 0; i < kFormCount; ++i) {
    const auto& f = cat::kForms[i];
    EXPECT_EQ(isA32(f), i < a32) << f.name;
    if (!isA32(f)) continue;
    EXPECT_EQ(f.id, i) << f.name;
    EXPECT_STREQ(oxle::arm::isa::handlerNames[f.id], f.name);
    EXPECT_TRUE(names.insert(f.name).second) << f.name;
    EXPECT_EQ(f.encoding & f.fieldBits, 0u) << f.name;
    EXPECT_EQ(f.mask & (f.ignored | f.fieldBits), 0u) << f.name;
    EXPECT_EQ(f.mask | f.ignored | f.fieldBits, 0xFFFFFFFFu) << f.name;
    const std::string k = f.cond;
    const uint32_t top = f.mask >> 28 == 0xF ? f.value >> 28 : 0x10;
    EXPECT_EQ(top, k == "cond" ? 0x10u : k == "uncond" ? 0xFu : 0xEu) << f.name << " " << k;
    EXPECT_TRUE(f.family && *f.family) << f.name;
    EXPECT_TRUE(!f.notImplementedText || f.notImplemented) << f.name;
  }
  EXPECT_EQ(primaryDecoderMask, 0xFFF00060u);
}

// Every form's words decode to it under each condition it takes, whatever its operand fields
// and the bits the decoder does not test hold.
TEST_F(QuietDecode, EveryFormUnderEveryCondition) {
  std::mt19937 rng(1234);
  for (const auto& f : cat::kForms) {
    if (!isA32(f)) continue;
    for (uint32_t c = firstCond(f); c <= lastCond(f); ++c)
      for (int k = 0; k < 6; ++k) {
        uint32_t w = sampleWord(f, c, rng);
        ASSERT_TRUE(inForm(f, w)) << f.name;
        ASSERT_EQ(resultName(emu__decodeInstr_a32Isa(w)), f.name) << std::hex << w << " (" << f.source << ")";
      }
  }
}

// A word that differs from a form's word in one tested fixed bit is not that form, and a form
// never decodes under a condition it does not take.
TEST_F(QuietDecode, FixedBitsAndConditionsMatter) {
  std::mt19937 rng(99);
  for (const auto& f : cat::kForms) {
    if (!isA32(f)) continue;
    for (int k = 0; k < 6; ++k) {
      uint32_t c = firstCond(f) + rng() % (lastCond(f) - firstCond(f) + 1);
      uint32_t w = sampleWord(f, c, rng);
      for (int b = 0; b < 28; ++b) {
        if (f.mask >> b & 1) {
          EXPECT_NE(resultName(emu__decodeInstr_a32Isa(w ^ (1u << b))), f.name)
              << std::hex << w << " bit " << std::dec << b;
        }
      }
      for (uint32_t other = 0; other < 16; ++other) {
        if (other < firstCond(f) || other > lastCond(f)) {
          EXPECT_NE(resultName(emu__decodeInstr_a32Isa((w & 0x0FFFFFFFu) | other << 28)), f.name)
              << std::hex << w << " condition " << other;
        }
      }
    }
  }
}
