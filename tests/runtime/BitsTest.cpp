// Modified immediates, the shifter, saturation, VFP immediates, the bit
// utilities and the bit-field extractors.
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>

#include "RuntimeFixture.h"
#include "Target/Common/IntrinsicFieldGetters.h"
#include "common/Oracle.h"
#include "oxle-c/Support/Bitmanip.h"

namespace rttest {
namespace {

using BitsTest = RuntimeTest;

// CPSR.C. In the oracle's flag argument NZCV sits in bits 3:0, as the condition test pairs it with
// nzcv << 28, so C is bit 1 there.
constexpr uint32_t CarryBit = 1u << 29;

// Runs MOVS r0, #imm12 on the oracle for all 4096 encodings and both carry-in values. The
// runtime's expansion and carry-out must match; CPSR 0x1D3 is Supervisor mode in ARM state.
TEST_F(BitsTest, ArmModifiedImmediateAgainstTheOracle) {
  oracle::OneInstruction uc(false);
  for (uint32_t c = 0; c < 2; ++c) {
    cpu->Cpsr = 0x1D3 | (c ? CarryBit : 0);
    for (uint32_t imm12 = 0; imm12 < 4096; ++imm12) {
      // MOVS r0, #<imm12>
      const auto r = uc.run(0xE3B00000u | imm12, 4, {0, 0, 0, 0}, c << 1);
      ASSERT_EQ(emu__arm_expandImmediate(imm12), r.r0) << std::hex << imm12;
      ASSERT_EQ(emu__arm_getExpandedImm12_C(cpu, imm12), (r.cpsr & CarryBit) != 0) << std::hex << imm12;
    }
  }
  // The top four bits give twice the right rotation of the low byte. So 0xF01 rotates 1 right by
  // 30 to 4, 0x8FF rotates 0xFF by 16, 0x4FF rotates it by 8, and 0x0AB is unrotated.
  const struct {
    uint32_t imm12, value;
  } cases[] = {{0xF01, 0x00000004}, {0x8FF, 0x00FF0000}, {0x4FF, 0xFF000000}, {0x0AB, 0x000000AB}};
  for (const auto& k : cases) EXPECT_EQ(emu__arm_expandImmediate(k.imm12), k.value);
}

// The same check for Thumb MOVS.W; CPSR 0x1F3 sets the T bit.
TEST_F(BitsTest, ThumbModifiedImmediateAgainstTheOracle) {
  oracle::OneInstruction uc(true);
  for (uint32_t c = 0; c < 2; ++c) {
    cpu->Cpsr = 0x1F3 | (c ? CarryBit : 0);
    for (uint32_t imm12 = 0; imm12 < 4096; ++imm12) {
      // MOVS.W r0, #<const>: i in hw1 bit 10, imm3 in hw2 bits 14:12, imm8 in hw2 bits 7:0
      const uint32_t instr = 0xF05F0000u | ((imm12 & 0x800) << 15) | ((imm12 & 0x700) << 4) | (imm12 & 0xFF);
      // For example, imm12 0x1AB encodes as 0xF05F10AB before the halves are swapped.
      const auto r = uc.run(instr >> 16 | instr << 16, 4, {0, 0, 0, 0}, c << 1);  // hw1 in bits 15:0
      ASSERT_EQ(emu__thumb_expandImmediate(imm12), r.r0) << std::hex << imm12;
      ASSERT_EQ(emu__thumb_getExpandedImm12_C(cpu, imm12), (r.cpsr & CarryBit) != 0) << std::hex << imm12;
    }
  }
  // Bits 11:8 below 4 replicate the byte: 1 as 00XY00XY, 2 as XY00XY00, 3 into every byte, and a
  // zero byte gives 0. From 4 on, bits 11:7 rotate 1bcdefgh right, so 0x400 rotates 0x80 by 8 to
  // 0x80000000 and 0xFFF rotates 0xFF by 31 to 0x1FE.
  const struct {
    uint32_t imm12, value;
  } cases[] = {{0x1AB, 0x00AB00AB}, {0x2AB, 0xAB00AB00}, {0x3AB, 0xABABABAB},
               {0x100, 0x00000000}, {0x400, 0x80000000}, {0xFFF, 0x000001FE}};
  for (const auto& k : cases) EXPECT_EQ(emu__thumb_expandImmediate(k.imm12), k.value);
}

// Tests all four shift types, every imm5, nine values with boundary bits and both carries against
// MOVS r0, r1, <type> #imm5. An imm5 of 0 encodes LSR and ASR by 32, and ROR as RRX.
TEST_F(BitsTest, ImmediateShiftsAgainstTheOracle) {
  oracle::OneInstruction uc(false);
  const uint32_t values[] = {0, 1, 2, 0x80000000, 0x7FFFFFFF, 0xFFFFFFFF, 0x12345678, 0x87654321, 0x90000003};
  for (uint32_t c = 0; c < 2; ++c) {
    cpu->Cpsr = 0x1D3 | (c ? CarryBit : 0);
    for (uint32_t type = 0; type < 4; ++type)
      for (uint32_t imm5 = 0; imm5 < 32; ++imm5)
        for (uint32_t x : values) {
          // MOVS r0, r1, <type> #<imm5>
          const auto r = uc.run(0xE1B00001u | (imm5 << 7) | (type << 5), 4, {0, x, 0, 0}, c << 1);
          // The result is in bits 31:0 and the carry-out in bit 32. The two 32-bit forms must give
          // the same result.
          const uint64_t packed = emu__thumb_computeShifted64(cpu, type, x, imm5);
          SCOPED_TRACE(::testing::Message() << "type " << type << " imm5 " << imm5 << " x " << std::hex << x);
          ASSERT_EQ(static_cast<uint32_t>(packed), r.r0);
          ASSERT_EQ((packed >> 32) & 1, (r.cpsr & CarryBit) != 0 ? 1u : 0u);
          ASSERT_EQ(emu__arm_computeShifted(cpu, type, x, imm5), r.r0);
          ASSERT_EQ(emu__thumb_computeShifted(cpu, type, x, imm5), r.r0);
        }
  }
  cpu->Cpsr = 0x1D3 | CarryBit;
  // With C set, RRX of 1 shifts C into bit 31 and bit 0 out, giving 0x80000000 with carry 1,
  // packed as 0x180000000.
  EXPECT_EQ(emu__thumb_computeShifted64(cpu, 3, 0x00000001, 0), 0x180000000ull);
  // LSR #32 of 0x80000000 gives 0 and carries out bit 31; only the low 33 bits are compared.
  EXPECT_EQ(emu__thumb_computeShifted64(cpu, 1, 0x80000000, 0) & 0x1FFFFFFFFull, 0x100000000ull);
}

// The exported copies, reached through pointers so that nothing inlines them, shift as the
// interpreter does and stop on a shift type above 3, which the interpreter never decodes.
TEST_F(BitsTest, ExportedShiftsRefuseAnInvalidType) {
  uint32_t (*volatile arm)(cpu_t*, uint32_t, uint32_t, uint32_t) = emu__arm_computeShifted;
  uint32_t (*volatile thumb)(cpu_t*, uint32_t, uint32_t, uint32_t) = emu__thumb_computeShifted;
  uint64_t (*volatile thumb64)(cpu_t*, uint32_t, uint32_t, uint32_t) = emu__thumb_computeShifted64;
  cpu->Cpsr = 0x1D3 | CarryBit;
  // Through the pointers, the valid types 0 to 3 must still match direct calls.
  for (uint32_t type = 0; type < 4; ++type) {
    EXPECT_EQ(arm(cpu, type, 0x90000003, 0), emu__arm_computeShifted(cpu, type, 0x90000003, 0)) << type;
    EXPECT_EQ(thumb(cpu, type, 0x90000003, 4), emu__thumb_computeShifted(cpu, type, 0x90000003, 4)) << type;
    EXPECT_EQ(thumb64(cpu, type, 0x90000003, 1), emu__thumb_computeShifted64(cpu, type, 0x90000003, 1)) << type;
  }
  // Each operation is wrapped to take only the type, so one loop feeds all three the invalid types
  // 4, 7 and 0xFFFFFFFF.
  const std::function<uint64_t(uint32_t)> calls[] = {
      [&](uint32_t type) { return arm(cpu, type, 0x90000003, 1); },
      [&](uint32_t type) { return thumb(cpu, type, 0x90000003, 1); },
      [&](uint32_t type) { return thumb64(cpu, type, 0x90000003, 1); },
  };
  for (size_t k = 0; k < std::size(calls); ++k)
    for (uint32_t type : {4u, 7u, 0xFFFFFFFFu}) {
      SCOPED_TRACE(::testing::Message() << "operation " << k << " type " << type);
      try {
        calls[k](type);
        ADD_FAILURE() << "no stop";
      } catch (const Fatal& f) {
        // The type appears in decimal, so 0xFFFFFFFF reads "shift type 4294967295".
        EXPECT_EQ(std::string(f.what()), "invalid case: shift type " + std::to_string(type));
      }
    }
  // The refused calls must leave CPSR, carry included, as it was.
  EXPECT_EQ(cpu->Cpsr, 0x1D3 | CarryBit);
}

TEST_F(BitsTest, ShiftPrimitiveAmounts) {
  // x = 0x90000003 with CPSR.C clear; imm forms use the five-bit field, reg forms the amount modulo 32.
  const uint32_t x = 0x90000003;
  // Amounts 32, 33 and 255 must match 0, 1 and 31 in every row.
  const uint32_t amounts[] = {0, 1, 31, 32, 33, 255};
  struct Row {
    const char* what;
    uint32_t (*op)(cpu_t*, uint32_t, uint32_t);
    uint32_t expected[6];
  };
  // Rows differ only at amount 0. lsr_imm and asr_imm treat it as a shift by 32 (0 and
  // 0xFFFFFFFF), and both ror forms as RRX (0x48000001). lsl and the lsr and asr register forms
  // return x. Wrappers drop cpu for shifts that take none.
  const Row rows[] = {
      {"lsl_imm",
       [](cpu_t*, uint32_t v, uint32_t n) { return emu__arm_lsl_imm(v, n); },
       {0x90000003, 0x20000006, 0x80000000, 0x90000003, 0x20000006, 0x80000000}},
      {"lsr_imm",
       [](cpu_t*, uint32_t v, uint32_t n) { return emu__arm_lsr_imm(v, n); },
       {0x00000000, 0x48000001, 0x00000001, 0x00000000, 0x48000001, 0x00000001}},
      {"asr_imm",
       [](cpu_t*, uint32_t v, uint32_t n) { return emu__arm_asr_imm(static_cast<int32_t>(v), n); },
       {0xFFFFFFFF, 0xC8000001, 0xFFFFFFFF, 0xFFFFFFFF, 0xC8000001, 0xFFFFFFFF}},
      {"ror_imm", emu__arm_ror_imm, {0x48000001, 0xC8000001, 0x20000007, 0x48000001, 0xC8000001, 0x20000007}},
      {"lsl_reg",
       [](cpu_t*, uint32_t v, uint32_t n) { return emu__arm_lsl_reg(v, n); },
       {0x90000003, 0x20000006, 0x80000000, 0x90000003, 0x20000006, 0x80000000}},
      {"lsr_reg",
       [](cpu_t*, uint32_t v, uint32_t n) { return emu__arm_lsr_reg(v, n); },
       {0x90000003, 0x48000001, 0x00000001, 0x90000003, 0x48000001, 0x00000001}},
      {"asr_reg",
       [](cpu_t*, uint32_t v, uint32_t n) { return emu__arm_asr_reg(static_cast<int32_t>(v), n); },
       {0x90000003, 0xC8000001, 0xFFFFFFFF, 0x90000003, 0xC8000001, 0xFFFFFFFF}},
      {"ror_reg", emu__arm_ror_reg, {0x48000001, 0xC8000001, 0x20000007, 0x48000001, 0xC8000001, 0x20000007}},
      {"rotCarry", [](cpu_t*, uint32_t v, uint32_t n) { return uint32_t{emu_arm_rotCarry(v, n)}; }, {1, 1, 0, 1, 1, 0}},
  };
  // C is clear, so RRX shifts in 0. rotCarry must yield bit 0 of x (1) for amounts 0 and 1, and
  // clear bit 30 for 31.
  cpu->Cpsr = 0x1D3;
  for (const Row& r : rows)
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r.op(cpu, x, amounts[i]), r.expected[i]) << r.what << " by " << amounts[i];
  cpu->Cpsr = 0x1D3 | CarryBit;  // RRX shifts the carry in
  // RRX of 2 with C set: 2 >> 1 = 1, plus C in bit 31, gives 0x80000001. The register form reaches
  // it with 64, which reduces to 0.
  EXPECT_EQ(emu__arm_ror_imm(cpu, 2, 0), 0x80000001u);
  EXPECT_EQ(emu__arm_ror_reg(cpu, 2, 64), 0x80000001u);
}

TEST_F(BitsTest, SaturationBoundaries) {
  struct Row {
    const char* what;
    uint64_t (*op)(int64_t);
    int64_t in;
    uint64_t out;
  };
  // The low 32 bits hold the result and bit 32 is set exactly in the saturating rows. sQ16 of
  // 0x8000 clamps to 0x7FFF and yields 0x100007FFF, while −0x8000 fits and yields 0xFFFF8000.
  // Negative saturations also set every higher bit.
  const Row rows[] = {
      {"sQ32", emu__arm_signedSatQ32, 0x7FFFFFFF, 0x7FFFFFFF},
      {"sQ32", emu__arm_signedSatQ32, 0x80000000, 0x17FFFFFFFull},
      {"sQ32", emu__arm_signedSatQ32, -0x80000000ll, 0x80000000},
      {"sQ32", emu__arm_signedSatQ32, -0x80000001ll, 0xFFFFFFFF80000000ull},
      {"sQ32", emu__arm_signedSatQ32, INT64_MAX, 0x17FFFFFFFull},
      {"sQ32", emu__arm_signedSatQ32, INT64_MIN, 0xFFFFFFFF80000000ull},
      {"sQ16", emu__arm_signedSatQ16, 0x7FFF, 0x7FFF},
      {"sQ16", emu__arm_signedSatQ16, 0x8000, 0x100007FFFull},
      {"sQ16", emu__arm_signedSatQ16, -0x8000, 0xFFFF8000},
      {"sQ16", emu__arm_signedSatQ16, -0x8001, 0xFFFFFFFFFFFF8000ull},
      {"sQ8", emu__arm_signedSatQ8, 127, 127},
      {"sQ8", emu__arm_signedSatQ8, 128, 0x10000007Full},
      {"sQ8", emu__arm_signedSatQ8, -128, 0xFFFFFF80},
      {"sQ8", emu__arm_signedSatQ8, -129, 0xFFFFFFFFFFFFFF80ull},
      {"uQ32", emu__arm_unsignedSatQ32, 0xFFFFFFFF, 0xFFFFFFFF},
      {"uQ32", emu__arm_unsignedSatQ32, 0x100000000ll, 0x1FFFFFFFFull},
      {"uQ32", emu__arm_unsignedSatQ32, -1, 0x100000000ull},
      {"uQ16", emu__arm_unsignedSatQ16, 0xFFFF, 0xFFFF},
      {"uQ16", emu__arm_unsignedSatQ16, 0x10000, 0x10000FFFFull},
      {"uQ16", emu__arm_unsignedSatQ16, 0, 0},
      {"uQ8", emu__arm_unsignedSatQ8, 255, 255},
      {"uQ8", emu__arm_unsignedSatQ8, 256, 0x1000000FFull},
      {"uQ8", emu__arm_unsignedSatQ8, -1, 0x100000000ull},
      {"uQ8", emu__arm_unsignedSatQ8, INT64_MIN, 0x100000000ull},
  };
  for (const Row& r : rows) EXPECT_EQ(r.op(r.in), r.out) << r.what << " of " << r.in;

  // Signed saturation to sat bits: at 8 bits, 200 and −200 clamp to 127 and −128, and 1 bit allows
  // only −1 and 0. Widths outside 1..32 are pinned too: 0 gives 0, −7 gives −1, and 64 clamps like
  // 32.
  const struct {
    int64_t val, sat, out;
  } ssat[] = {{0x7FFFFFFF, 32, 0x7FFFFFFF},
              {-0x80000000ll, 32, -0x80000000ll},
              {0x80000000, 32, 0x7FFFFFFF},
              {5, 1, 0},
              {-5, 1, -1},
              {200, 8, 127},
              {-200, 8, -128},
              {127, 8, 127},
              {100, 0, 0},
              {-100, -7, -1},
              {1ll << 40, 64, 0x7FFFFFFF}};
  for (const auto& s : ssat) EXPECT_EQ(emu__arm_signedSat(s.val, s.sat), s.out) << s.val << " sat " << s.sat;
  // Unsigned saturation to 0..2^sat − 1: 300 at 8 bits becomes 255 and negatives become 0. Width 0
  // gives 0, and widths 31 and 99 both cap at 0x7FFFFFFF.
  const struct {
    int64_t val;
    uint64_t sat, out;
  } usat[] = {{5, 0, 0},
              {-5, 0, 0},
              {300, 8, 255},
              {255, 8, 255},
              {-1, 8, 0},
              {0x7FFFFFFF, 31, 0x7FFFFFFF},
              {0x80000000, 31, 0x7FFFFFFF},
              {1ll << 40, 99, 0x7FFFFFFF}};
  for (const auto& u : usat) EXPECT_EQ(emu__arm_unsignedSat(u.val, u.sat), u.out) << u.val << " sat " << u.sat;
}

// 0x70 expands to 1.0, 0x00 to 2.0, 0x80 to −2.0, 0x30 to 16.0 and 0x7F to 1.9375.
TEST_F(BitsTest, VfpImmediates) {
  const struct {
    uint32_t imm8;
    uint32_t single;
  } singles[] = {{0x70, 0x3F800000}, {0x00, 0x40000000}, {0x80, 0xC0000000}, {0x30, 0x41800000}, {0x7F, 0x3FF80000}};
  for (const auto& s : singles) EXPECT_EQ(emu__arm_vfpExpandImm32(s.imm8), s.single) << std::hex << s.imm8;
  EXPECT_EQ(emu__arm_vfpExpandImm64(0x70), 0x3FF0000000000000ull);
  EXPECT_EQ(emu__arm_vfpExpandImm64(0x00), 0x4000000000000000ull);
  EXPECT_EQ(emu__arm_vfpExpandImm64(0x60), 0x3FE0000000000000ull);
  // Every imm8 is +-(16 + efgh)/16 * 2^r, r = cd + 1 (b clear) or cd - 3 (b set).
  for (uint32_t imm8 = 0; imm8 < 256; ++imm8) {
    const int cd = (imm8 >> 4) & 3;
    const int r = (imm8 & 0x40) ? cd - 3 : cd + 1;
    // For 0x7F, b is set and cd is 3, so r is 0 and the value is 31/16. Every value lies between
    // 0.125 and 31 with at most five significant bits, so float and double are exact and their bit
    // patterns can be compared.
    const double v = std::ldexp((16 + (imm8 & 15)) / 16.0, r) * ((imm8 & 0x80) ? -1 : 1);
    const float f = static_cast<float>(v);
    uint32_t fbits;
    uint64_t dbits;
    std::memcpy(&fbits, &f, 4);
    std::memcpy(&dbits, &v, 8);
    EXPECT_EQ(emu__arm_vfpExpandImm32(imm8), fbits) << imm8;
    EXPECT_EQ(emu__arm_vfpExpandImm64(imm8), dbits) << imm8;
  }
}

TEST_F(BitsTest, BitUtilities) {
  // A zero input gives 32 for both counts.
  EXPECT_EQ(oxle_clz32(0), 32);
  EXPECT_EQ(oxle_ctz32(0), 32);
  EXPECT_EQ(oxle_clz32(1), 31);
  EXPECT_EQ(oxle_ctz32(0x80000000), 31);
  EXPECT_EQ(oxle_swap16(0x1234), 0x3412);
  EXPECT_EQ(oxle_swap32(0x12345678), 0x78563412u);
  // Bit b moves to bit 31 − b.
  EXPECT_EQ(oxle_bitreverse32(0x12345678), 0x1E6A2C48u);
  uint32_t w = 0x9E3779B9;
  // 500 pseudo-random words, each shifted right by i % 32 to vary the leading-zero count, checked
  // against references built one bit at a time.
  for (int i = 0; i < 500; ++i, w = w * 1664525u + 1013904223u) {
    const uint32_t word = w >> (i % 32);
    int clz = 0, ctz = 0, pop = 0;
    uint32_t rev = 0;
    while (clz < 32 && !(word & (0x80000000u >> clz))) ++clz;
    while (ctz < 32 && !(word & (1u << ctz))) ++ctz;
    for (int b = 0; b < 32; ++b) {
      pop += (word >> b) & 1;
      rev |= ((word >> b) & 1) << (31 - b);
    }
    ASSERT_EQ(oxle_clz32(word), clz) << word;
    ASSERT_EQ(oxle_ctz32(word), ctz) << word;
    ASSERT_EQ(oxle_popcount32(word), pop) << word;
    ASSERT_EQ(oxle_bitreverse32(word), rev) << word;
  }
}

TEST_F(BitsTest, FieldExtractors) {
  // Gathers the bits under a contiguous mask down to bit 0.
  EXPECT_EQ(emu__getField_u(0xABCD1234, 0x0000FF00), 0x12u);
  EXPECT_EQ(emu__getField_u(0xABCD1234, 0xFFFFFFFF), 0xABCD1234u);
  // Signed forms sign-extend from the mask's top bit: 0xF under 0xF000 is −1 and 0x7 is 7. A full
  // mask on 0x80000000 gives INT32_MIN.
  EXPECT_EQ(emu__getField_s(0x0000F000, 0x0000F000), -1);
  EXPECT_EQ(emu__getField_s(0x00007000, 0x0000F000), 7);
  EXPECT_EQ(emu__getField_s(static_cast<int32_t>(0x80000000), 0xFFFFFFFF), INT32_MIN);
  // Split masks concatenate their groups, the higher group more significant. 0xA and 0x5 give
  // 0xA5, which is −91 as a signed eight-bit value, and bits 31 and 0 give binary 11.
  EXPECT_EQ(emu__getSplitField_u(0x000A0005, 0x000F000F), 0xA5u);
  EXPECT_EQ(emu__getSplitField_s(0x000A0005, 0x000F000F), -91);
  EXPECT_EQ(emu__getSplitField_u(0x80000001, 0x80000001), 3u);
  EXPECT_EQ(emu__getSplitField_s(0x00000001, 0x00000003), 1);
  // An empty mask extracts nothing.
  EXPECT_EQ(emu__getField_u(0xFFFFFFFF, 0), 0u);
  EXPECT_EQ(emu__getField_s(-1, 0), 0);
  EXPECT_EQ(emu__getSplitField_u(0xFFFFFFFF, 0), 0u);
  EXPECT_EQ(emu__getSplitField_s(-1, 0), 0);
}

// For each of 15 conditions and 16 flag values, whether the oracle's MOV<cond> r0, #1 sets r0
// decides pass or fail. testCond, the named test and the Thumb test must all agree.
TEST_F(BitsTest, ConditionsAgainstTheOracle) {
  oracle::OneInstruction uc(false);
  using Named = bool (*)(cpu_t*);
  // Ordered by condition encoding, from EQ = 0 to AL = 14.
  const Named named[15] = {emu__arm_testCondEQ, emu__arm_testCondNE, emu__arm_testCondCS, emu__arm_testCondCC,
                           emu__arm_testCondMI, emu__arm_testCondPL, emu__arm_testCondVS, emu__arm_testCondVC,
                           emu__arm_testCondHI, emu__arm_testCondLS, emu__arm_testCondGE, emu__arm_testCondLT,
                           emu__arm_testCondGT, emu__arm_testCondLE, emu__arm_testCondAL};
  for (uint32_t cond = 0; cond < 15; ++cond)
    for (uint32_t nzcv = 0; nzcv < 16; ++nzcv) {
      SCOPED_TRACE(::testing::Message() << "cond " << cond << " nzcv " << nzcv);
      // MOV<cond> r0, #1
      const bool passes = uc.run((cond << 28) | 0x03A00001u, 4, {0, 0, 0, 0}, nzcv).r0 == 1;
      // Writing the whole CPSR leaves ITSTATE zero, and 0x1F3 selects Thumb state.
      cpu->Cpsr = (nzcv << 28) | 0x1F3;
      EXPECT_EQ(emu__arm_testCond(cpu, cond), passes);
      EXPECT_EQ(named[cond](cpu), passes);
      // ITSTATE takes the condition in bits 7:4 and mask 1000 for a one-instruction block, so the
      // Thumb test evaluates cond.
      emu__arm_setCpsr_it(cpu, (cond << 4) | 0x8);
      EXPECT_EQ(emu__thumb_testCond(cpu), passes);
    }
  // Outside an IT block and in a condition-15 block every flag value passes.
  for (uint32_t nzcv = 0; nzcv < 16; ++nzcv) {
    cpu->Cpsr = (nzcv << 28) | 0x1F3;
    EXPECT_TRUE(emu__thumb_testCond(cpu));
    // Condition 15 in bits 7:4.
    emu__arm_setCpsr_it(cpu, 0xF1);
    EXPECT_TRUE(emu__thumb_testCond(cpu));
  }
}

}  // namespace
}  // namespace rttest
