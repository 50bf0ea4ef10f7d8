// The first-level decode tables that the interpreter tries before the decoders: where an
// entry names a handler, the tree gives that handler for every word with that index;
// the words the tables do not serve are left to the tree.
#include <gtest/gtest.h>

#include <random>

#include "ARMv7-R/isa/FirstLevel.h"
#include "ARMv7-R/isa/Handlers.h"
#include "DecodeSupport.h"
#include "LogFixtures.h"

using namespace decodetest;
namespace isa = oxle::arm::isa;

namespace {

class FirstLevel : public QuietDecodeTest {};

// Every 16-bit halfword.
TEST_F(FirstLevel, SixteenBitThumbTableAgreesWithTheTreeOnEveryHalfword) {
  int served = 0;
  for (uint32_t h = 0; h < 0x10000; ++h) {
    const emu_HandlerId id = isa::firstLevelT16(h);
    if (id == emu_H_count) continue;
    ++served;
    ASSERT_EQ(resultName(id), resultName(emu__decodeInstr_thumbIsa_0(h))) << std::hex << h;
  }
  // The table serves the common words: nearly all that are 16-bit instructions.
  EXPECT_GT(served, 0xE000 * 9 / 10);
}

// Every index of the A32 table under random conditions 0000 to 1110 and random other bits;
// condition 1111 always goes to the tree.
TEST_F(FirstLevel, A32TableAgreesWithTheTreeOnEveryIndex) {
  std::mt19937 rng(32);
  for (uint32_t key = 0; key < 0x10000; ++key) {
    const uint32_t fixed = (key >> 4) << 16 | (key & 0xF) << 4;
    for (int i = 0; i < 4; ++i) {
      const uint32_t other = static_cast<uint32_t>(rng()) & 0x0000FF0Fu;
      const uint32_t cond = static_cast<uint32_t>(rng() % 15);
      const uint32_t w = cond << 28 | fixed | other;
      const emu_HandlerId id = isa::firstLevelA32(w);
      ASSERT_EQ(isa::firstLevelA32(0xF0000000u | fixed | other), emu_H_count);
      if (id == emu_H_count) continue;
      ASSERT_EQ(resultName(id), resultName(emu__decodeInstr_a32Isa(w))) << std::hex << w;
      // The same word under condition 1110 takes the same entry.
      ASSERT_EQ(isa::firstLevelA32(0xE0000000u | fixed | other), id) << std::hex << w;
    }
  }
  // Words the table sends to the tree: the condition-1110-only UDF, a push of one register.
  EXPECT_EQ(isa::firstLevelA32(0xE7F000F0u), emu_H_count);
  EXPECT_EQ(isa::firstLevelA32(0xE52D0004u), emu_H_count);
  EXPECT_EQ(resultName(isa::firstLevelA32(0xE0800001u)), "addimmshlsl");
}

// Random 32-bit Thumb words (first halfword in bits 15:0), half of them with the second
// halfword's register fields at 1111 where the special forms live: a word the table serves
// gets the tree's handler, and the table serves most words.
TEST_F(FirstLevel, ThirtyTwoBitThumbTableAgreesWithTheTree) {
  std::mt19937 rng(33);
  constexpr uint32_t kFirst[] = {0xE800, 0xF000, 0xF800};
  int served = 0;
  constexpr int kWords = 1 << 22;
  for (int i = 0; i < kWords; ++i) {
    uint32_t w = (static_cast<uint32_t>(rng()) & ~0xF800u) | kFirst[rng() % 3];
    if (i & 1) w |= 0x000F0000u << (4 * (rng() % 4)) | (rng() & 1 ? 0xFu : 0u);
    const emu_HandlerId id = isa::firstLevelT32(w);
    if (id == emu_H_count) continue;
    ++served;
    ASSERT_EQ(resultName(id), resultName(emu__decodeInstr_thumbIsa_1(w))) << std::hex << w;
  }
  EXPECT_GT(served, kWords / 5);
  // Second-level entries: a load and its literal form (Rn = 1111), VFP data processing
  // told apart by the first halfword's bits 3:0 (VMOV, VNEG, VCMP).
  EXPECT_EQ(resultName(isa::firstLevelT32(0x7F04F850u)), "ldr_imm_puw_t4");
  EXPECT_EQ(resultName(isa::firstLevelT32(0x7F04F85Fu)), "ldr_lit_t2");
  EXPECT_EQ(resultName(isa::firstLevelT32(0x0B02EE31u)), "vadd_f64_thumb");
  for (uint32_t w : {0x0B42EEB0u, 0x0B42EEB1u, 0x0B42EEB4u})
    EXPECT_EQ(resultName(isa::firstLevelT32(w)), resultName(emu__decodeInstr_thumbIsa_1(w))) << std::hex << w;
}

// The interpreter dispatches on every entry as it stands, with no test of its range: each
// entry is a handler or one of its own table's codes, and a second-level entry is no block.
TEST_F(FirstLevel, EveryEntryIsAHandlerOrOneOfItsTablesCodes) {
  const auto within = [](const auto& table, uint32_t first, uint32_t end) {
    for (uint32_t e : table)
      if (e >= emu_H_count && (e < first || e >= end)) return false;
    return true;
  };
  EXPECT_TRUE(within(isa::firstLevel_a32, isa::firstLevelTreeA32, isa::firstLevelTreeT16));
  EXPECT_TRUE(within(isa::firstLevel_t16, isa::firstLevelTreeT16, isa::firstLevelTreeT32));
  EXPECT_TRUE(within(isa::firstLevel_t32, isa::firstLevelTreeT32, isa::firstLevelCodeCount));
  for (uint32_t e : isa::firstLevel_t32_second)
    ASSERT_TRUE(e < emu_H_count || e == isa::firstLevelTreeT32 ||
                (e >= isa::firstLevelChecksT32 && e < isa::firstLevelCodeCount))
        << e;
}

}  // namespace
