// Hand-checked cases of the provider: the ARM NaN rules, tininess before rounding, overflow
// by rounding mode, exceptional operands, integer conversion limits and the fixed-point
// conversions.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "Fpu/fixed_point.h"
#include "Fpu/softfloat.h"
#include "fpu/Formats.h"

using namespace fputest;

namespace {

// Expected flag byte for a result that is tiny and also rounded. The tables use it wherever the
// rounded value differs from the exact one below the normal range.
constexpr uint8_t kUfIx = kUnderflow | kInexact;
constexpr uint8_t kOfIx = kOverflow | kInexact;

// binary32 and binary64 patterns.
constexpr uint32_t kOne32 = 0x3F800000, kTwo32 = 0x40000000, kInf32 = 0x7F800000;
// The quiet bit (bit 22) is set, and the two signs are opposite. The expected result's sign and
// payload therefore show which operand the provider propagated.
constexpr uint32_t kQNaN32 = 0x7FC00011, kQNaN32b = 0xFFC00022;  // payloads 0x11, 0x22
// The quiet bit is clear and the fraction is nonzero. Quieting sets bit 22 and keeps everything
// else, so 0x7F800033 becomes 0x7FC00033 and 0xFF800044 becomes 0xFFC00044, as the tables expect.
constexpr uint32_t kSNaN32 = 0x7F800033, kSNaN32b = 0xFF800044;
constexpr uint64_t kOne64 = 0x3FF0000000000000, kInf64 = 0x7FF0000000000000;
// kSNaN64 has its sign bit set. Setting bit 51 to quiet it gives 0xFFF8000000000033, the pattern
// expected wherever it is the chosen NaN.
constexpr uint64_t kQNaN64 = 0x7FF8000000000011, kSNaN64 = 0xFFF0000000000033;

// Selects the provider entry point in run32 and run64. Div sits in the default branch, so any
// value other than Add, Sub or Mul divides.
enum Op { Add, Sub, Mul, Div };

// One row of the binary32 table: the operation, two operand bit patterns, the rounding mode, the
// exact expected bit pattern and the exact expected flag byte.
struct Case32 {
  Op op;
  uint32_t a, b;
  // Stored into the context's rounding mode. As the rows show, 0 rounds to nearest even, 1 toward
  // +infinity, 2 toward -infinity and 3 toward zero. For example, 1 - 1 gives -0 only in mode 2.
  int mode;
  uint32_t result;
  // Compared for equality, so an extra flag fails the row just as a missing one does.
  uint8_t flags;
};

// Maps an Op to the matching binary32 call. The result and the context's flags come straight from
// the provider.
uint32_t run32(Op op, sf_ctxt_t* c, uint32_t a, uint32_t b) {
  switch (op) {
    case Add: return f32_add(c, a, b);
    case Sub: return f32_sub(c, a, b);
    case Mul: return f32_mul(c, a, b);
    default: return f32_div(c, a, b);
  }
}

// The binary64 counterpart of Case32, with the same field meanings.
struct Case64 {
  Op op;
  uint64_t a, b;
  int mode;
  uint64_t result;
  uint8_t flags;
};

// Maps an Op to the matching binary64 call in the same way as run32.
uint64_t run64(Op op, sf_ctxt_t* c, uint64_t a, uint64_t b) {
  switch (op) {
    case Add: return f64_add(c, a, b);
    case Sub: return f64_sub(c, a, b);
    case Mul: return f64_mul(c, a, b);
    default: return f64_div(c, a, b);
  }
}

}  // namespace

// Each row gets its own context with flags cleared, so a flag raised by one row can never satisfy
// the check of a later row.
TEST(FpuTable, Binary32) {
  // Example of a tie row: 1.0 + 2^-24 lies exactly halfway between 1.0 and 1.0 + 2^-23. Mode 0
  // keeps the even significand 0x3F800000, while starting from 0x3F800001 it rounds up to
  // 0x3F800002.
  const Case32 cases[] = {
      // NaN operands: first signalling NaN, else first quiet NaN; quieted, sign and payload kept.
      {Add, kQNaN32, kSNaN32b, 0, 0xFFC00044, kInvalid},
      {Add, kQNaN32, kQNaN32b, 0, kQNaN32, 0},
      {Add, kQNaN32b, kQNaN32, 0, kQNaN32b, 0},
      {Add, kSNaN32, kSNaN32b, 0, 0x7FC00033, kInvalid},
      {Mul, kOne32, kSNaN32b, 0, 0xFFC00044, kInvalid},
      {Sub, kOne32, kQNaN32, 0, kQNaN32, 0},  // the NaN's sign is not flipped
      {Sub, kOne32, kQNaN32b, 0, kQNaN32b, 0},
      {Mul, 0, kQNaN32, 0, kQNaN32, 0},  // NaN before the invalid 0 x inf test
      {Mul, kInf32, kSNaN32, 0, 0x7FC00033, kInvalid},
      {Div, kQNaN32b, 0, 0, kQNaN32b, 0},  // no division by zero either
      // Invalid operations give the positive default NaN.
      {Mul, 0x80000000, kInf32, 0, 0x7FC00000, kInvalid},
      {Add, kInf32, 0xFF800000, 0, 0x7FC00000, kInvalid},
      {Sub, 0xFF800000, 0xFF800000, 0, 0x7FC00000, kInvalid},
      {Div, 0, 0x80000000, 0, 0x7FC00000, kInvalid},
      {Div, 0xFF800000, kInf32, 0, 0x7FC00000, kInvalid},
      // Division by zero, infinities, zeros.
      {Div, kOne32, 0x80000000, 0, 0xFF800000, kDivByZero},
      {Div, 0x80000001, 0, 0, 0xFF800000, kDivByZero},
      {Div, kInf32, 0, 0, kInf32, 0},
      {Div, kOne32, 0xFF800000, 0, 0x80000000, 0},
      {Add, 0x80000000, 0x80000000, 0, 0x80000000, 0},
      {Add, 0, 0x80000000, 0, 0, 0},
      {Add, 0, 0x80000000, 2, 0x80000000, 0},
      {Sub, kOne32, kOne32, 0, 0, 0},
      {Sub, kOne32, kOne32, 1, 0, 0},
      {Sub, kOne32, kOne32, 2, 0x80000000, 0},
      {Sub, kOne32, kOne32, 3, 0, 0},
      {Add, 0x00000001, 0x80000000, 0, 0x00000001, 0},
      // 1.0 + 2^-24: a tie, to even, and the directed modes.
      {Add, kOne32, 0x33800000, 0, kOne32, kInexact},
      {Add, kOne32, 0x33800000, 1, 0x3F800001, kInexact},
      {Add, kOne32, 0x33800000, 2, kOne32, kInexact},
      {Add, kOne32, 0x33800000, 3, kOne32, kInexact},
      {Add, 0x3F800001, 0x33800000, 0, 0x3F800002, kInexact},
      {Sub, kOne32, 0x33800000, 2, 0x3F7FFFFF, 0},     // 1 - 2^-24 is exact
      {Sub, kOne32, 0x33000000, 0, kOne32, kInexact},  // 1 - 2^-25: a tie
      {Sub, kOne32, 0x33000000, 2, 0x3F7FFFFF, kInexact},
      // Overflow by mode and sign.
      {Mul, 0x7F7FFFFF, kTwo32, 0, kInf32, kOfIx},
      {Mul, 0x7F7FFFFF, kTwo32, 1, kInf32, kOfIx},
      {Mul, 0x7F7FFFFF, kTwo32, 2, 0x7F7FFFFF, kOfIx},
      {Mul, 0x7F7FFFFF, kTwo32, 3, 0x7F7FFFFF, kOfIx},
      {Mul, 0xFF7FFFFF, kTwo32, 1, 0xFF7FFFFF, kOfIx},
      {Mul, 0xFF7FFFFF, kTwo32, 2, 0xFF800000, kOfIx},
      {Add, 0x7F7FFFFF, 0x73000000, 0, kInf32, kOfIx},         // rounds up to 2^128
      {Add, 0x7F7FFFFF, 0x72FFFFFF, 0, 0x7F7FFFFF, kInexact},  // just below the tie
      {Div, 0x7F000000, 0x3E800000, 3, 0x7F7FFFFF, kOfIx},
      // Tininess before rounding: these round to the smallest normal but still underflow.
      {Mul, 0x00800000, 0x3F7FFFFF, 0, 0x00800000, kUfIx},
      {Mul, 0x3A918E00, 0x05612000, 0, 0x00800000, kUfIx},
      {Mul, 0x00800000, 0x3F7FFFFF, 1, 0x00800000, kUfIx},
      {Mul, 0x00800000, 0x3F7FFFFF, 3, 0x007FFFFF, kUfIx},
      {Mul, 0x80800000, 0x3F7FFFFF, 2, 0x80800000, kUfIx},
      // Exact tiny results raise nothing; inexact ones underflow.
      {Mul, 0x00800000, 0x3F000000, 0, 0x00400000, 0},
      {Mul, 0x00000003, 0x3F000000, 0, 0x00000002, kUfIx},
      {Mul, 0x00000003, 0x3F000000, 1, 0x00000002, kUfIx},
      {Mul, 0x00000001, 0x3F000000, 0, 0, kUfIx},
      {Mul, 0x00000001, 0x3F000000, 1, 0x00000001, kUfIx},
      {Mul, 0x80000001, 0x3F000000, 2, 0x80000001, kUfIx},
      {Div, 0x00000001, 0x4B800000, 3, 0, kUfIx},
      {Sub, 0x00800000, 0x00000001, 0, 0x007FFFFF, 0},
      {Add, 0x00400000, 0x00400000, 0, 0x00800000, 0},
  };
  // Checks every row; a failure in one row does not stop the remaining rows.
  for (const Case32& c : cases) {
    // The aggregate order is flags then rounding mode, so this starts with no flags set and the
    // row's mode selected.
    sf_ctxt_t ctx{0, uint8_t(c.mode)};
    uint32_t r = run32(c.op, &ctx, c.a, c.b);
    // Printed in hex so a failure shows the operands as bit patterns; the op appears as its enum
    // number.
    EXPECT_EQ(r, c.result) << std::hex << "op " << c.op << " " << c.a << ", " << c.b << " mode "
                           << c.mode;
    // Checked separately from the result, so a right value with wrong flags is still reported.
    EXPECT_EQ(ctx.exceptionFlags, c.flags)
        << std::hex << "op " << c.op << " " << c.a << ", " << c.b << " mode " << c.mode;
  }
}

// Same scheme for binary64. Fewer rows are needed because the NaN selection and rounding rules are
// the ones already covered for binary32.
TEST(FpuTable, Binary64) {
  // Worked example for the tininess rows: 0x0010000000000000 × (1 - 2^-53) is just below the
  // smallest normal. It rounds up to exactly the smallest normal, yet still raises underflow
  // because tininess is judged before rounding.
  const Case64 cases[] = {
      {Add, kQNaN64, kSNaN64, 0, 0xFFF8000000000033, kInvalid},
      {Add, kSNaN64, kQNaN64, 0, 0xFFF8000000000033, kInvalid},
      {Mul, kQNaN64, 0xFFF8000000000022, 0, kQNaN64, 0},
      {Sub, kOne64, kSNaN64, 0, 0xFFF8000000000033, kInvalid},
      {Mul, 0, kInf64, 0, 0x7FF8000000000000, kInvalid},
      {Div, kInf64, 0xFFF0000000000000, 0, 0x7FF8000000000000, kInvalid},
      {Sub, kInf64, kInf64, 0, 0x7FF8000000000000, kInvalid},
      {Div, 0x8000000000000001, 0, 0, 0xFFF0000000000000, kDivByZero},
      {Add, kOne64, 0x3CA0000000000000, 0, kOne64, kInexact},  // 1 + 2^-53: tie to even
      {Add, 0x3FF0000000000001, 0x3CA0000000000000, 0, 0x3FF0000000000002, kInexact},
      {Add, kOne64, 0x3CA0000000000000, 1, 0x3FF0000000000001, kInexact},
      {Mul, 0x7FEFFFFFFFFFFFFF, 0x4000000000000000, 0, kInf64, kOfIx},
      {Mul, 0x7FEFFFFFFFFFFFFF, 0x4000000000000000, 3, 0x7FEFFFFFFFFFFFFF, kOfIx},
      {Mul, 0xFFEFFFFFFFFFFFFF, 0x4000000000000000, 1, 0xFFEFFFFFFFFFFFFF, kOfIx},
      // Tininess before rounding.
      {Mul, 0x3F95555AAAAC0000, 0x0067FFFA00000000, 0, 0x0010000000000000, kUfIx},
      {Mul, 0x0010000000000000, 0x3FEFFFFFFFFFFFFF, 0, 0x0010000000000000, kUfIx},
      {Mul, 0x0010000000000000, 0x3FEFFFFFFFFFFFFF, 3, 0x000FFFFFFFFFFFFF, kUfIx},
      {Mul, 0x0000000000000001, 0x3FE0000000000000, 0, 0, kUfIx},
      {Mul, 0x0000000000000001, 0x3FE0000000000000, 1, 1, kUfIx},
      {Mul, 0x0010000000000000, 0x3FE0000000000000, 0, 0x0008000000000000, 0},
  };
  // Fresh context per row, as in the binary32 loop.
  for (const Case64& c : cases) {
    sf_ctxt_t ctx{0, uint8_t(c.mode)};
    uint64_t r = run64(c.op, &ctx, c.a, c.b);
    EXPECT_EQ(r, c.result) << std::hex << "op " << c.op << " " << c.a << ", " << c.b << " mode "
                           << c.mode;
    EXPECT_EQ(ctx.exceptionFlags, c.flags)
        << std::hex << "op " << c.op << " " << c.a << ", " << c.b << " mode " << c.mode;
  }
}

// All square-root cases run in mode 0. The sign rules come first: -0 is kept, and any other
// negative operand, even a negative subnormal, is invalid and gives the default NaN.
TEST(FpuTable, SquareRoot) {
  // Rows are operand, expected bit pattern and exact flag byte.
  struct {
    uint32_t a, result;
    uint8_t flags;
  } const cases32[] = {
      {0x80000000, 0x80000000, 0},  // sqrt(-0) = -0
      {0, 0, 0},
      {0xBF800000, 0x7FC00000, kInvalid},  // sqrt(-1)
      {0xFF800000, 0x7FC00000, kInvalid},
      {0x80000001, 0x7FC00000, kInvalid},
      {kInf32, kInf32, 0},
      {kSNaN32b, 0xFFC00044, kInvalid},
      {kQNaN32b, kQNaN32b, 0},
      {0x40800000, kTwo32, 0},             // sqrt(4) = 2
      {0x00000001, 0x1A3504F3, kInexact},  // sqrt(2^-149), no underflow
      {0x40000000, 0x3FB504F3, kInexact},
  };
  // Mode 0 and cleared flags for each row. The smallest-subnormal row shows that a normal, inexact
  // root raises only inexact.
  for (const auto& c : cases32) {
    sf_ctxt_t ctx{0, 0};
    EXPECT_EQ(f32_sqrt(&ctx, c.a), c.result) << std::hex << c.a;
    EXPECT_EQ(ctx.exceptionFlags, c.flags) << std::hex << c.a;
  }
  // Binary64 rows. The signalling NaN keeps its sign and payload after quieting, as with binary32.
  struct {
    uint64_t a, result;
    uint8_t flags;
  } const cases64[] = {
      {0x8000000000000000, 0x8000000000000000, 0},
      {0xBFF0000000000000, 0x7FF8000000000000, kInvalid},
      {kSNaN64, 0xFFF8000000000033, kInvalid},
      {0x4010000000000000, 0x4000000000000000, 0},
      {0x4000000000000000, 0x3FF6A09E667F3BCD, kInexact},
  };
  // Fresh context per row, so each flag check sees one call.
  for (const auto& c : cases64) {
    sf_ctxt_t ctx{0, 0};
    EXPECT_EQ(f64_sqrt(&ctx, c.a), c.result) << std::hex << c.a;
    EXPECT_EQ(ctx.exceptionFlags, c.flags) << std::hex << c.a;
  }
}

// One context is shared, and it is reset before each flag check that must see only the calls after
// the reset.
TEST(FpuTable, Comparisons) {
  sf_ctxt_t c{0, 0};
  // An ordered comparison with any NaN operand, even a quiet one, raises invalid and returns
  // false.
  EXPECT_FALSE(f32_lt(&c, kQNaN32, kOne32));
  EXPECT_EQ(c.exceptionFlags, kInvalid);
  c = {0, 0};
  // The quiet form returns false on a quiet NaN without raising a flag.
  EXPECT_FALSE(f32_lt_quiet(&c, kQNaN32, kOne32));
  EXPECT_FALSE(f32_eq(&c, kOne32, kQNaN32));
  EXPECT_EQ(c.exceptionFlags, 0);
  // Equality stays quiet for quiet NaNs but raises invalid for a signalling NaN.
  EXPECT_FALSE(f32_eq(&c, kOne32, kSNaN32));
  EXPECT_EQ(c.exceptionFlags, kInvalid);
  c = {0, 0};
  // The signalling equality raises invalid even when both operands are quiet NaNs.
  EXPECT_FALSE(f32_eq_signaling(&c, kQNaN32, kQNaN32));
  EXPECT_EQ(c.exceptionFlags, kInvalid);
  c = {0, 0};
  // Zeros compare equal whatever their sign, and -0 is not less than +0.
  EXPECT_TRUE(f32_eq(&c, 0, 0x80000000));  // +0 == -0
  EXPECT_FALSE(f32_lt(&c, 0x80000000, 0));
  EXPECT_TRUE(f32_lt(&c, 0xBF800000, 0x80000000));
  // -infinity orders below the most negative finite value.
  EXPECT_TRUE(f32_lt(&c, 0xFF800000, 0xFF7FFFFF));
  // A negative subnormal is below +0.
  EXPECT_TRUE(f64_lt_quiet(&c, 0x8000000000000001, 0));
  EXPECT_TRUE(f64_eq_signaling(&c, 0x8000000000000000, 0));
  // None of the non-NaN comparisons since the reset raised a flag.
  EXPECT_EQ(c.exceptionFlags, 0);
  // This form takes a bare flag byte rather than a context, and raises invalid the same way.
  uint8_t flags = 0;
  EXPECT_FALSE(float64_lt(&flags, kQNaN64, kOne64));
  EXPECT_EQ(flags, kInvalid);
}

// Widening is checked in mode 2 because every binary32 value is exact in binary64, so the rounding
// mode must not change any widened result.
TEST(FpuTable, FormatConversions) {
  // Worked example of NaN widening: the fraction 0x44 shifted left by 52 - 23 = 29 bits gives
  // 0x880000000. Setting quiet bit 51 and keeping the sign gives 0xFFF8000880000000.
  struct {
    uint32_t a;
    uint64_t result;
    uint8_t flags;
  } const widen[] = {
      {kSNaN32b, 0xFFF8000880000000, kInvalid},  // payload moved to the top of the fraction
      {0x7FFFFFFF, 0x7FFFFFFFE0000000, 0},
      {0x00000001, 0x36A0000000000000, 0},  // subnormal becomes normal
      {0x80000000, 0x8000000000000000, 0},
      {0xFF800000, 0xFFF0000000000000, 0},
  };
  // Only a signalling NaN operand should raise a flag here.
  for (const auto& c : widen) {
    sf_ctxt_t ctx{0, 2};
    EXPECT_EQ(f32_to_f64(&ctx, c.a), c.result) << std::hex << c.a;
    EXPECT_EQ(ctx.exceptionFlags, c.flags) << std::hex << c.a;
  }
  // Worked example of NaN narrowing: the fraction 0x4000020000000 shifted right by 29 gives
  // 0x200001. The quiet bit 0x400000 and the sign then give 0xFFE00001. Payload bits below bit 29
  // are dropped.
  struct {
    uint64_t a;
    int mode;
    uint32_t result;
    uint8_t flags;
  } const narrow[] = {
      {0x7FF0000000000001, 0, 0x7FC00000, kInvalid},  // low payload bits are lost
      {0xFFF4000020000000, 0, 0xFFE00001, kInvalid},
      {0x7FF8000000000000, 0, 0x7FC00000, 0},
      {0x47EFFFFFF0000000, 0, kInf32, kOfIx},         // rounds up to 2^128
      {0x47EFFFFFF0000000, 3, 0x7F7FFFFF, kInexact},  // no overflow when rounding down
      {0x47EFFFFFE0000000, 0, 0x7F7FFFFF, 0},
      {0x380FFFFFF0000000, 0, 0x00800000, kUfIx},  // tiny before rounding
      {0x380FFFFFF0000000, 3, 0x007FFFFF, kUfIx},
      {0x36A0000000000000, 0, 0x00000001, 0},  // smallest subnormal, exact
      {0x3690000000000000, 0, 0, kUfIx},       // half of it: tie to even
      {0x3690000000000001, 0, 0x00000001, kUfIx},
      {0xB690000000000000, 2, 0x80000001, kUfIx},
      {0x0000000000000001, 1, 0x00000001, kUfIx},
      {0x8000000000000001, 3, 0x80000000, kUfIx},
  };
  // The mode comes from each row, because overflow and the tiny cases depend on the direction of
  // rounding.
  for (const auto& c : narrow) {
    sf_ctxt_t ctx{0, uint8_t(c.mode)};
    EXPECT_EQ(f64_to_f32(&ctx, c.a), c.result) << std::hex << c.a << " mode " << c.mode;
    EXPECT_EQ(ctx.exceptionFlags, c.flags) << std::hex << c.a << " mode " << c.mode;
  }
}

// Conversion limits in every mode: {operand, mode, result, flags} per entry point.
TEST(FpuTable, IntegerConversions) {
  // Each row checks both the signed and the unsigned conversion of one operand in one mode. For
  // example, -2^31 is exactly INT32_MIN with no flags, but is invalid as unsigned and gives 0.
  struct {
    uint32_t a;
    int mode;
    int32_t i32;
    uint8_t i32Flags;
    uint32_t u32;
    uint8_t u32Flags;
  } const from32[] = {
      {0x4F000000, 0, INT32_MAX, kInvalid, 0x80000000u, 0},  // 2^31
      {0xCF000000, 0, INT32_MIN, 0, 0, kInvalid},            // -2^31
      {0xCF000001, 3, INT32_MIN, kInvalid, 0, kInvalid},
      {0x4F7FFFFF, 0, INT32_MAX, kInvalid, 0xFFFFFF00u, 0},
      {0x4F800000, 1, INT32_MAX, kInvalid, 0xFFFFFFFFu, kInvalid},  // 2^32
      {0x40200000, 0, 2, kInexact, 2, kInexact},                    // 2.5
      {0x40600000, 0, 4, kInexact, 4, kInexact},                    // 3.5
      {0xC0200000, 0, -2, kInexact, 0, kInvalid},                   // -2.5
      {0xC0200000, 1, -2, kInexact, 0, kInvalid},
      {0xC0200000, 2, -3, kInexact, 0, kInvalid},
      {0xC0200000, 3, -2, kInexact, 0, kInvalid},
      {0xBF000000, 0, 0, kInexact, 0, kInexact},   // -0.5 rounds to 0
      {0xBF000000, 2, -1, kInexact, 0, kInvalid},  // ... or to -1
      {0xBF000000, 1, 0, kInexact, 0, kInexact},
      {0xBF400000, 0, -1, kInexact, 0, kInvalid},  // -0.75
      {0x3F400000, 3, 0, kInexact, 0, kInexact},
      {0x3F400000, 1, 1, kInexact, 1, kInexact},
      {0x00000001, 1, 1, kInexact, 1, kInexact},
      {0x80000001, 2, -1, kInexact, 0, kInvalid},
      {0x80000000, 0, 0, 0, 0, 0},
      {kQNaN32b, 0, 0, kInvalid, 0, kInvalid},
      {kSNaN32, 0, 0, kInvalid, 0, kInvalid},
      {kInf32, 2, INT32_MAX, kInvalid, 0xFFFFFFFFu, kInvalid},
      {0xFF800000, 1, INT32_MIN, kInvalid, 0, kInvalid},
  };
  // The rounding mode is passed as an argument rather than through the context, whose mode stays
  // 0. true asks for inexact to be raised. For example, 2.5 in mode 0 ties to even 2 with inexact.
  for (const auto& c : from32) {
    sf_ctxt_t ctx{0, 0};
    EXPECT_EQ(f32_to_i32(&ctx, c.a, uint8_t(c.mode), true), c.i32)
        << std::hex << c.a << " mode " << c.mode;
    EXPECT_EQ(ctx.exceptionFlags, c.i32Flags) << std::hex << c.a << " mode " << c.mode;
    // Reset between the two calls, so the unsigned flag check does not see the signed call's
    // flags.
    ctx = {0, 0};
    EXPECT_EQ(f32_to_ui32(&ctx, c.a, uint8_t(c.mode), true), c.u32)
        << std::hex << c.a << " mode " << c.mode;
    EXPECT_EQ(ctx.exceptionFlags, c.u32Flags) << std::hex << c.a << " mode " << c.mode;
  }

  // Worked example: 0x432FFFFFFFFFFFFD is 2^52 - 1.5. Ties to even and truncation give 2^52 - 2,
  // and upward gives 2^52 - 1. 0x43DFFFFFFFFFFFFF is 2^63 - 1024, an exact fit.
  struct {
    uint64_t a;
    int mode;
    int64_t result;
    uint8_t flags;
  } const toI64[] = {
      {0x43E0000000000000, 0, INT64_MAX, kInvalid},  // 2^63
      {0xC3E0000000000000, 0, INT64_MIN, 0},         // -2^63
      {0xC3E0000000000001, 3, INT64_MIN, kInvalid},
      {0x43DFFFFFFFFFFFFF, 0, 0x7FFFFFFFFFFFFC00, 0},
      {0x4330000000000001, 0, 0x0010000000000001, 0},
      {0x432FFFFFFFFFFFFF, 0, 0x0010000000000000, kInexact},  // 2^52 - 0.5: tie to even
      {0x432FFFFFFFFFFFFD, 0, 0x000FFFFFFFFFFFFE, kInexact},
      {0x432FFFFFFFFFFFFD, 3, 0x000FFFFFFFFFFFFE, kInexact},
      {0x432FFFFFFFFFFFFD, 1, 0x000FFFFFFFFFFFFF, kInexact},
      {0x7FF8000000000000, 0, 0, kInvalid},
  };
  // Fresh context per row, with the mode given per call.
  for (const auto& c : toI64) {
    sf_ctxt_t ctx{0, 0};
    EXPECT_EQ(f64_to_i64(&ctx, c.a, uint8_t(c.mode), true), c.result)
        << std::hex << c.a << " mode " << c.mode;
    EXPECT_EQ(ctx.exceptionFlags, c.flags) << std::hex << c.a << " mode " << c.mode;
  }

  // 4294967295.5 to unsigned: up to 2^32 saturates, down is in range.
  const uint64_t justBelow2p32 = 0x41EFFFFFFFF00000;
  // Every mode yields 0xFFFFFFFF. Nearest (ties to even 2^32) and upward saturate, while downward
  // and toward zero give 4294967295 legitimately.
  const uint32_t u32Want[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  // Indexed by mode: invalid for the two saturating modes, inexact for the two in-range ones.
  const uint8_t u32Flags[4] = {kInvalid, kInvalid, kInexact, kInexact};
  // Modes 0 to 3 in order, matching the array indices.
  for (int mode = 0; mode < 4; ++mode) {
    sf_ctxt_t ctx{0, 0};
    EXPECT_EQ(f64_to_ui32(&ctx, justBelow2p32, uint8_t(mode), true), u32Want[mode]) << mode;
    EXPECT_EQ(ctx.exceptionFlags, u32Flags[mode]) << mode;
  }
  // -2147483648.5 to signed: down saturates.
  const uint64_t justBelowMin = 0xC1E0000000100000;
  // Nearest ties to even -2^31 and upward and toward zero give -2^31, all inexact. Only downward
  // reaches -2^31 - 1, which is out of range and saturates with invalid.
  const uint8_t i32Flags[4] = {kInexact, kInexact, kInvalid, kInexact};
  // Every mode returns INT32_MIN, so only the flag byte tells saturation from rounding.
  for (int mode = 0; mode < 4; ++mode) {
    sf_ctxt_t ctx{0, 0};
    EXPECT_EQ(f64_to_i32(&ctx, justBelowMin, uint8_t(mode), true), INT32_MIN) << mode;
    EXPECT_EQ(ctx.exceptionFlags, i32Flags[mode]) << mode;
  }

  // The _r_minMag forms ignore the context's mode; without exact no inexact is raised.
  sf_ctxt_t ctx{0, 1};
  // The context mode is 1, which would round 2.7 up to 3, so the result 2 shows truncation.
  EXPECT_EQ(f32_to_i32_r_minMag(&ctx, 0x402CCCCD, true), 2);  // 2.7
  EXPECT_EQ(f32_to_i32_r_minMag(&ctx, 0xC02CCCCD, true), -2);
  EXPECT_EQ(f64_to_ui32_r_minMag(&ctx, 0x4005CCCCCCCCCCCD, true), 2u);
  EXPECT_EQ(f64_to_i32_r_minMag(&ctx, 0xC005CCCCCCCCCCCD, true), -2);
  // Four inexact conversions leave a single kInexact bit, since flags are ORed in.
  EXPECT_EQ(ctx.exceptionFlags, kInexact);
  ctx = {0, 0};
  // With exact false, neither the minMag form nor the moded form raises inexact for a fractional
  // operand.
  EXPECT_EQ(f32_to_ui32_r_minMag(&ctx, 0x402CCCCD, false), 2u);
  EXPECT_EQ(f32_to_i32(&ctx, 0x40200000, 0, false), 2);
  EXPECT_EQ(ctx.exceptionFlags, 0);
  // Invalid is still raised when exact is false; only inexact is suppressed.
  EXPECT_EQ(f32_to_i32(&ctx, 0x4F000000, 0, false), INT32_MAX);
  EXPECT_EQ(ctx.exceptionFlags, kInvalid);

  // From integers.
  ctx = {0, 0};
  // Each of these integers fits in the destination significand, so no flag is expected.
  EXPECT_EQ(i32_to_f32(&ctx, 0), 0u);
  EXPECT_EQ(i32_to_f32(&ctx, INT32_MIN), 0xCF000000u);
  EXPECT_EQ(i32_to_f64(&ctx, -1), 0xBFF0000000000000u);
  // 32 bits fit in binary64's 53-bit significand, so this is exact.
  EXPECT_EQ(ui32_to_f64(&ctx, 0xFFFFFFFF), 0x41EFFFFFFFE00000u);
  EXPECT_EQ(i64_to_f64(&ctx, INT64_MIN), 0xC3E0000000000000u);
  EXPECT_EQ(ctx.exceptionFlags, 0);
  // 0xFFFFFFFF needs 32 significant bits but binary32 has 24, so mode 0 rounds up to 2^32.
  EXPECT_EQ(ui32_to_f32(&ctx, 0xFFFFFFFF), 0x4F800000u);
  EXPECT_EQ(ctx.exceptionFlags, kInexact);
  // Toward zero gives 2^32 - 256, the largest binary32 below 2^32.
  ctx = {0, 3};
  EXPECT_EQ(ui32_to_f32(&ctx, 0xFFFFFFFF), 0x4F7FFFFFu);
  EXPECT_EQ(ui64_to_f64(&ctx, UINT64_MAX), 0x43EFFFFFFFFFFFFFu);
  // 2^24 + 1 lies between 2^24 and 2^24 + 2. Toward zero gives 2^24, and upward (next line) gives
  // 2^24 + 2.
  EXPECT_EQ(i32_to_f32(&ctx, 0x01000001), 0x4B800000u);
  ctx.roundingMode = 1;
  EXPECT_EQ(i32_to_f32(&ctx, 0x01000001), 0x4B800001u);
  ctx.roundingMode = 0;
  // 2^24 + 3 is halfway between 2^24 + 2 and 2^24 + 4. The even significand belongs to 2^24 + 4.
  EXPECT_EQ(i32_to_f32(&ctx, 0x01000003), 0x4B800002u);  // tie to even, upwards
  // Accumulated since the reset to mode 3: every conversion from there on was inexact.
  EXPECT_EQ(ctx.exceptionFlags, kInexact);
}

// Flags are only ever added; the release-2 forms keep the byte's earlier bits too.
TEST(FpuTable, FlagsAccumulate) {
  // Starts with a flag already set to show that the provider never clears bits.
  sf_ctxt_t ctx{kDivByZero, 0};
  // 1 + 1 is exact, so the byte stays exactly as it was.
  f32_add(&ctx, kOne32, kOne32);
  EXPECT_EQ(ctx.exceptionFlags, kDivByZero);
  f32_add(&ctx, kOne32, 0x33800000);
  EXPECT_EQ(ctx.exceptionFlags, kDivByZero | kInexact);

  // This form takes a bare byte and, as the calls below show, the rounding mode as its second
  // argument.
  uint8_t flags = kOverflow;
  // 0 × infinity is invalid and gives the positive default NaN, while the preset overflow bit
  // stays.
  EXPECT_EQ(float32_mul(&flags, 0, 0, kInf32), 0x7FC00000u);
  EXPECT_EQ(flags, kOverflow | kInvalid);
  // The exact square root and the widening add nothing.
  EXPECT_EQ(float64_sqrt(&flags, 0, 0x4010000000000000), 0x4000000000000000u);
  EXPECT_EQ(float32_to_float64(&flags, kOne32), kOne64);
  // Mode 1 rounds 1 + 2^-52 up to 1 + 2^-23, adding inexact to the earlier bits.
  EXPECT_EQ(float64_to_float32(&flags, 1, 0x3FF0000000000001), 0x3F800001u);
  EXPECT_EQ(flags, kOverflow | kInvalid | kInexact);
}

// The value is scaled by 2^fractionBits and then converted in the context's mode, here toward
// zero. For example, 1.5 × 2 = 3 exactly.
TEST(FpuTable, FixedPoint) {
  sf_ctxt_t ctx{0, 3};
  EXPECT_EQ(fpu::f32ToFixedU32(&ctx, 0x3FC00000, 1), 3u);  // 1.5
  EXPECT_EQ(ctx.exceptionFlags, 0);
  // 0.5 × 2^32 = 2^31, which fits in unsigned 32 bits.
  EXPECT_EQ(fpu::f32ToFixedU32(&ctx, 0x3F000000, 32), 0x80000000u);  // 0.5
  EXPECT_EQ(ctx.exceptionFlags, 0);
  // Negative values are invalid for the unsigned form and give 0.
  EXPECT_EQ(fpu::f32ToFixedU32(&ctx, 0xBF800000, 1), 0u);  // -1.0
  EXPECT_EQ(ctx.exceptionFlags, kInvalid);
  ctx = {0, 3};
  EXPECT_EQ(fpu::f32ToFixedU32(&ctx, kQNaN32, 1), 0u);
  EXPECT_EQ(ctx.exceptionFlags, kInvalid);
  ctx = {0, 3};
  EXPECT_EQ(fpu::f32ToFixedU32(&ctx, kInf32, 1), 0xFFFFFFFFu);
  EXPECT_EQ(ctx.exceptionFlags, kInvalid);
  ctx = {0, 3};
  EXPECT_EQ(fpu::f32ToFixedS32(&ctx, 0xC0200000, 0), -2);  // -2.5
  EXPECT_EQ(ctx.exceptionFlags, kInexact);
  ctx = {0, 3};
  // 5e9 exceeds 2^32 - 1, so the result saturates with invalid.
  EXPECT_EQ(fpu::f64ToFixedU32(&ctx, 0x41F2A05F20000000, 0), 0xFFFFFFFFu);  // 5e9
  EXPECT_EQ(ctx.exceptionFlags, kInvalid);

  // The scaling adds no flag of its own: no overflow, no underflow.
  ctx = {0, 3};
  // FLT_MAX × 2^32 lies beyond binary32 range, yet only the saturating conversion's invalid
  // appears.
  EXPECT_EQ(fpu::f32ToFixedS32(&ctx, 0x7F7FFFFF, 32), INT32_MAX);
  EXPECT_EQ(ctx.exceptionFlags, kInvalid);
  ctx = {0, 3};
  // The smallest subnormal × 2^32 is still far below 1, so truncation gives 0 with only inexact.
  EXPECT_EQ(fpu::f64ToFixedS32(&ctx, 0x0000000000000001, 32), 0);
  EXPECT_EQ(ctx.exceptionFlags, kInexact);
  ctx = {0, 0};
  // -0.75 × 4 = -3 exactly, so mode 0 raises nothing.
  EXPECT_EQ(fpu::f64ToFixedS32(&ctx, 0xBFE8000000000000, 2), -3);  // -0.75 x 4
  EXPECT_EQ(ctx.exceptionFlags, 0);
  ctx = {0, 1};
  // (1 + 2^-52) × 2^31 exceeds 2^31 - 1, so it saturates.
  EXPECT_EQ(fpu::f64ToFixedS32(&ctx, 0x3FF0000000000001, 31), INT32_MAX);  // just over 2^31 - 1
  EXPECT_EQ(ctx.exceptionFlags, kInvalid);
  ctx = {0, 3};
  // -2^31 is exactly INT32_MIN, so it converts without flags.
  EXPECT_EQ(fpu::f64ToFixedS32(&ctx, 0xBFF0000000000000, 31), INT32_MIN);  // -1.0 x 2^31
  EXPECT_EQ(ctx.exceptionFlags, 0);

  // Fraction bits outside 0 to 32: scaled just the same.
  ctx = {0, 3};
  // Negative fraction bits divide: 64 / 2^5 = 2. On the next line, 64 / 2^7 = 0.5 truncates to 0
  // with inexact.
  EXPECT_EQ(fpu::f32ToFixedS32(&ctx, 0x42800000, -5), 2);  // 64 / 32
  EXPECT_EQ(fpu::f32ToFixedU32(&ctx, 0x42800000, -7), 0u);
  EXPECT_EQ(ctx.exceptionFlags, kInexact);
  ctx = {0, 3};
  // Huge fraction-bit counts saturate or vanish instead of failing, and the two calls contribute
  // invalid and inexact respectively.
  EXPECT_EQ(fpu::f32ToFixedS32(&ctx, kOne32, INT_MAX), INT32_MAX);
  EXPECT_EQ(fpu::f64ToFixedU32(&ctx, kOne64, INT_MIN), 0u);
  EXPECT_EQ(ctx.exceptionFlags, kInvalid | kInexact);

  // The reverse direction divides the integer by 2^fractionBits. For example, 3 / 2 = 1.5 is
  // 0x3FC00000, and 1 / 2^31 gives binary64 exponent 1023 - 31 = 0x3E0.
  ctx = {0, 0};
  EXPECT_EQ(fpu::fixedU32ToF32(&ctx, 3, 1), 0x3FC00000u);
  EXPECT_EQ(fpu::fixedU32ToF32(&ctx, 0, 1), 0u);
  EXPECT_EQ(fpu::fixedS32ToF32(&ctx, 0, 7), 0u);  // +0
  EXPECT_EQ(fpu::fixedU64ToF64(&ctx, 1, 31), 0x3E00000000000000u);
  EXPECT_EQ(fpu::fixedS64ToF64(&ctx, -1, 32), 0xBDF0000000000000u);
  EXPECT_EQ(fpu::fixedS32ToF32(&ctx, -3, -2), 0xC1400000u);  // -3 x 4
  EXPECT_EQ(ctx.exceptionFlags, 0);
  // (2^32 - 1) / 2^32 needs 32 significant bits, so mode 0 rounds it to 1.0.
  EXPECT_EQ(fpu::fixedU32ToF32(&ctx, 0xFFFFFFFF, 32), kOne32);
  EXPECT_EQ(ctx.exceptionFlags, kInexact);
  ctx = {0, 0};
  // 1 / 2^INT_MAX underflows to +0 with underflow and inexact.
  EXPECT_EQ(fpu::fixedU32ToF32(&ctx, 1, INT_MAX), 0u);
  EXPECT_EQ(ctx.exceptionFlags, kUfIx);
  ctx = {0, 0};
  // -1 × 2^(-INT_MIN) overflows to -infinity in mode 0.
  EXPECT_EQ(fpu::fixedS64ToF64(&ctx, -1, INT_MIN), 0xFFF0000000000000u);
  EXPECT_EQ(ctx.exceptionFlags, kOfIx);
}
