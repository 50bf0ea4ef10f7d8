// Randomised comparison of the provider's conversions and comparisons with the host's SSE
// unit (see RandomTest.cpp for the rules the expectations add).
#include <gtest/gtest.h>

#include <sstream>

#include "Fpu/fixed_point.h"
#include "Fpu/softfloat.h"
#include "fpu/Random.h"

using namespace fputest;

namespace {

constexpr int kCases = 30000;

struct IntRange {
  int64_t min;
  int64_t max;
};
constexpr IntRange kU32{0, 0xFFFFFFFF}, kS32{INT32_MIN, INT32_MAX}, kS64{INT64_MIN, INT64_MAX};

// The ARM result of a conversion to an integer, from the host's 64-bit conversion.
hostfpu::Result<int64_t> expectInt(hostfpu::Result<int64_t> host, bool nan, bool negative,
                                   IntRange range, bool exact) {
  if (nan) return {0, kInvalid};
  if (host.flags & kInvalid) return {negative ? range.min : range.max, kInvalid};
  if (host.value < range.min) return {range.min, kInvalid};
  if (host.value > range.max) return {range.max, kInvalid};
  return {host.value, uint8_t(exact ? host.flags & kInexact : 0)};
}

template <class Fm, class Ours, class Host>
void runToInt(const char* name, Ours ours, Host host, IntRange range, bool minMag, uint64_t seed) {
  using B = typename Fm::Bits;
  Operands<Fm> gen(seed);
  Mismatches bad;
  for (int i = 0; i < kCases * scale(); ++i) {
    B a = gen.integral();
    bool exact = gen.below(8) != 0;
    for (int mode = minMag ? 3 : 0; mode < 4; ++mode) {
      auto want = expectInt(host(a, mode), Fm::isNaN(a), (a & Fm::kSign) != 0, range, exact);
      // One run covers a single integer conversion. Each operand from integral() is tried in all
      // four rounding modes, or only in mode 3 for the minMag variants, since those always round
      // toward zero (mode 3 in SSE's rounding-control encoding). The exact argument is true for
      // seven operands in eight.
      sf_ctxt_t ctx{0, uint8_t(minMag ? 0 : (mode + 1) & 3)};  // the mode comes from the argument
      int64_t got = ours(&ctx, a, uint8_t(mode), exact);
      if (got != want.value || ctx.exceptionFlags != want.flags) {
        std::ostringstream os;
        // The report names the operand and mode, and notes a false exact argument, so any logged
        // case can be rerun by hand.
        os << name << "(" << hex(a) << ") mode " << mode << (exact ? "" : " not exact") << ": got "
           << hex(uint64_t(got)) << " flags " << hex(ctx.exceptionFlags) << ", want "
           << hex(uint64_t(want.value)) << " flags " << hex(want.flags);
        // Only the first ten reports are printed, but count keeps rising, so the check below still
        // fails on any mismatch.
        bad.report(os.str());
      }
    }
  }
  // Each conversion is checked on its own, so a failure names the conversion that went wrong.
  EXPECT_EQ(bad.count, 0) << name;
}

// The generated integers are shaped to the source type before use, so the host's 64-bit signed or
// unsigned conversion sees the same value that the adapter's narrowing cast passes on.
template <class Ours, class Host>
void runFromInt(const char* name, Ours ours, Host host, IntRange range, uint64_t seed) {
  Operands<Fmt64> gen(seed);
  Mismatches bad;
  for (int i = 0; i < kCases * scale(); ++i) {
    uint64_t v = gen.integer();
    // For signed ranges, half the operands are negated. The subtraction wraps in uint64_t, so 5
    // becomes 0xFFFFFFFFFFFFFFFB, which is -5 once cast to int64_t.
    if (range.min < 0 && gen.coin()) v = 0 - v;
    // Keeping the low 32 bits makes the value non-negative as int64_t, so the host's signed 64-bit
    // conversion rounds the unsigned 32-bit value correctly.
    if (range.max == 0xFFFFFFFF) v &= 0xFFFFFFFF;
    // The value is sign-extended from bit 31 to match int32_t(v) in the adapters; for example
    // 0x80000000 becomes 0xFFFFFFFF80000000, which is -2^31.
    if (range.max == INT32_MAX) v = uint64_t(int64_t(int32_t(v)));
    for (int mode = 0; mode < 4; ++mode) {
      auto want = host(v, mode);
      // These conversions take no mode argument, so the context carries the mode under test.
      sf_ctxt_t ctx{0, uint8_t(mode)};
      uint64_t got = ours(&ctx, v);
      // The context starts with no flags set, so exceptionFlags holds exactly what the conversion
      // raised and must equal the host's flags bit for bit.
      if (got != want.value || ctx.exceptionFlags != want.flags) {
        std::ostringstream os;
        os << name << "(" << hex(v) << ") mode " << mode << ": got " << hex(got) << " flags "
           << hex(ctx.exceptionFlags) << ", want " << hex(want.value) << " flags "
           << hex(want.flags);
        bad.report(os.str());
      }
    }
  }
  EXPECT_EQ(bad.count, 0) << name;
}

// Adapters to one signature: (ctx, operand bits, mode, exact) -> integer, and
// (ctx, integer bits) -> floating-point bits.
int64_t f32I32(sf_ctxt_t* c, uint32_t a, uint8_t m, bool e) { return f32_to_i32(c, a, m, e); }
// Every adapter returns int64_t, so a uint32_t result of 0xFFFFFFFF stays positive and compares
// directly with the clamped expectation.
int64_t f32U32(sf_ctxt_t* c, uint32_t a, uint8_t m, bool e) { return f32_to_ui32(c, a, m, e); }
int64_t f64I32(sf_ctxt_t* c, uint64_t a, uint8_t m, bool e) { return f64_to_i32(c, a, m, e); }
int64_t f64U32(sf_ctxt_t* c, uint64_t a, uint8_t m, bool e) { return f64_to_ui32(c, a, m, e); }
int64_t f64I64(sf_ctxt_t* c, uint64_t a, uint8_t m, bool e) { return f64_to_i64(c, a, m, e); }
// The minMag adapters ignore the mode argument; runToInt passes only mode 3 to them.
int64_t f32I32Z(sf_ctxt_t* c, uint32_t a, uint8_t, bool e) { return f32_to_i32_r_minMag(c, a, e); }
int64_t f32U32Z(sf_ctxt_t* c, uint32_t a, uint8_t, bool e) { return f32_to_ui32_r_minMag(c, a, e); }
int64_t f64I32Z(sf_ctxt_t* c, uint64_t a, uint8_t, bool e) { return f64_to_i32_r_minMag(c, a, e); }
int64_t f64U32Z(sf_ctxt_t* c, uint64_t a, uint8_t, bool e) { return f64_to_ui32_r_minMag(c, a, e); }

// Truncating to int32_t undoes the sign extension that runFromInt applied for kS32.
uint64_t i32F32(sf_ctxt_t* c, uint64_t v) { return i32_to_f32(c, int32_t(v)); }
uint64_t u32F32(sf_ctxt_t* c, uint64_t v) { return ui32_to_f32(c, uint32_t(v)); }
uint64_t i32F64(sf_ctxt_t* c, uint64_t v) { return i32_to_f64(c, int32_t(v)); }
uint64_t u32F64(sf_ctxt_t* c, uint64_t v) { return ui32_to_f64(c, uint32_t(v)); }
uint64_t i64F64(sf_ctxt_t* c, uint64_t v) { return i64_to_f64(c, int64_t(v)); }
uint64_t u64F64(sf_ctxt_t* c, uint64_t v) { return ui64_to_f64(c, v); }

// The 32-bit result is widened so that both host helpers share the Result<uint64_t> type that
// runFromInt compares against.
hostfpu::Result<uint64_t> hostToF32(uint64_t v, int mode) {
  auto r = hostfpu::i64ToF32(int64_t(v), mode);
  return {r.value, r.flags};
}
hostfpu::Result<uint64_t> hostToF64(uint64_t v, int mode) {
  return hostfpu::i64ToF64(int64_t(v), mode);
}

}  // namespace

// Each conversion gets its own seed, so the case sequences stay reproducible, and FPU_RANDOM_SEED
// shifts all of them together. The 32-bit targets are checked against the host's 64-bit
// conversion, and expectInt then clamps the result.
TEST(FpuRandom, FloatToInteger) {
  runToInt<Fmt32>("f32_to_i32", f32I32, hostfpu::f32ToI64, kS32, false, 201);
  runToInt<Fmt32>("f32_to_ui32", f32U32, hostfpu::f32ToI64, kU32, false, 202);
  runToInt<Fmt64>("f64_to_i32", f64I32, hostfpu::f64ToI64, kS32, false, 203);
  runToInt<Fmt64>("f64_to_ui32", f64U32, hostfpu::f64ToI64, kU32, false, 204);
  runToInt<Fmt64>("f64_to_i64", f64I64, hostfpu::f64ToI64, kS64, false, 205);
  runToInt<Fmt32>("f32_to_i32_r_minMag", f32I32Z, hostfpu::f32ToI64, kS32, true, 206);
  runToInt<Fmt32>("f32_to_ui32_r_minMag", f32U32Z, hostfpu::f32ToI64, kU32, true, 207);
  runToInt<Fmt64>("f64_to_i32_r_minMag", f64I32Z, hostfpu::f64ToI64, kS32, true, 208);
  runToInt<Fmt64>("f64_to_ui32_r_minMag", f64U32Z, hostfpu::f64ToI64, kU32, true, 209);
}

TEST(FpuRandom, IntegerToFloat) {
  runFromInt("i32_to_f32", i32F32, hostToF32, kS32, 211);
  runFromInt("ui32_to_f32", u32F32, hostToF32, kU32, 212);
  runFromInt("i32_to_f64", i32F64, hostToF64, kS32, 213);
  runFromInt("ui32_to_f64", u32F64, hostToF64, kU32, 214);
  runFromInt("i64_to_f64", i64F64, hostToF64, kS64, 215);
  // A max of -1 matches neither 0xFFFFFFFF nor INT32_MAX, and a min of 0 disables negation, so all
  // 64 generated bits reach ui64_to_f64 unchanged.
  runFromInt("ui64_to_f64", u64F64, hostfpu::u64ToF64, IntRange{0, -1}, 216);
}

// Between the formats; narrowing also sees values at f32's thresholds.
TEST(FpuRandom, BetweenFormats) {
  Mismatches bad;
  Operands<Fmt32> gen32(221);
  for (int i = 0; i < kCases * scale(); ++i) {
    uint32_t a = gen32.any();
    // A NaN is widened by moving the sign to bit 63, setting the quiet bit and shifting the 23-bit
    // fraction up by 29 so that it fills the top of the 52-bit fraction; a signalling NaN raises
    // Invalid. Other values come from the host in mode 0 and are computed once, outside the mode
    // loop, because widening never rounds.
    auto want =
        Fmt32::isNaN(a)
            ? hostfpu::Result<uint64_t>{(uint64_t(a & Fmt32::kSign) << 32) | Fmt64::kInf |
                                            Fmt64::kQuiet | (uint64_t(a & Fmt32::kFrac) << 29),
                                        uint8_t(Fmt32::isSNaN(a) ? kInvalid : 0)}
            : hostfpu::f32ToF64(a, 0);
    for (int mode = 0; mode < 4; ++mode) {
      sf_ctxt_t ctx{0, uint8_t(mode)};
      uint64_t got = f32_to_f64(&ctx, a);
      uint8_t flags2 = 0;
      // float32_to_float64 takes a flags byte and no mode. It must agree with the expectation and
      // with f32_to_f64.
      uint64_t got2 = float32_to_float64(&flags2, a);
      if (got != want.value || ctx.exceptionFlags != want.flags || got2 != got ||
          flags2 != want.flags)
        bad.report("f32_to_f64(" + hex(a) + "): got " + hex(got) + " flags " +
                   hex(ctx.exceptionFlags) + ", want " + hex(want.value) + " flags " +
                   hex(want.flags));
    }
  }

  Operands<Fmt64> gen64(222);
  // The lambda's unused second operand gives it the binary shape that expectArith calls.
  auto host = [](uint64_t a, uint64_t, int mode) { return hostfpu::f64ToF32(a, mode); };
  for (int i = 0; i < kCases * scale(); ++i) {
    uint64_t a;
    switch (gen64.below(3)) {
      case 0: a = gen64.any(); break;
      case 1:  // in and around f32's exponent range
        // Biased exponents 871 to 900 give magnitudes from 2^-152 to 2^-123, which span f32's
        // subnormal range and the values that flush to zero. Exponents 1143 to 1152 span 2^120 to
        // 2^129, across f32's overflow point at 2^128.
        a = Fmt64::make(gen64.coin(),
                        gen64.coin() ? 1023 - 152 + gen64.below(30) : 1023 + 120 + gen64.below(10),
                        gen64.fraction());
        break;
      default: {  // within an f32 unit in the last place of f32's thresholds
        // A throwaway f32 generator, seeded from gen64, supplies a value near f32's smallest
        // normal or largest finite number. That value is then rounded into a double.
        Operands<Fmt32> t(gen64.bits());
        a = std::bit_cast<uint64_t>(double(t.nearThreshold()));
        break;
      }
    }
    for (int mode = 0; mode < 4; ++mode) {
      hostfpu::Result<uint32_t> want;
      // Narrowing a NaN keeps the sign in bit 31, sets the quiet bit and keeps the top 23 of the
      // 52 fraction bits. For example, fraction 0x8000000000001 becomes 0x400000, so low payload
      // bits are lost.
      if (Fmt64::isNaN(a))
        want = {uint32_t(a >> 32 & Fmt32::kSign) | Fmt32::kInf | Fmt32::kQuiet |
                    uint32_t((a & Fmt64::kFrac) >> 29),
                uint8_t(Fmt64::isSNaN(a) ? kInvalid : 0)};
      else
        want = expectArith<Fmt32>([&](uint32_t, uint32_t, int m) { return host(a, 0, m); }, 0, 0,
                                  mode, true);
      sf_ctxt_t ctx{0, uint8_t(mode)};
      uint32_t got = f64_to_f32(&ctx, a);
      uint8_t flags2 = 0;
      uint32_t got2 = float64_to_float32(&flags2, uint8_t(mode), a);
      if (got != want.value || ctx.exceptionFlags != want.flags || got2 != got ||
          flags2 != want.flags)
        bad.report("f64_to_f32(" + hex(a) + ") mode " + std::to_string(mode) + ": got " + hex(got) +
                   " flags " + hex(ctx.exceptionFlags) + ", want " + hex(want.value) + " flags " +
                   hex(want.flags));
    }
  }
  EXPECT_EQ(bad.count, 0);
}

// The quiet and signalling predicates against ucomis and comis.
template <class Fm, class Host>
void runCompare(const char* fmt, bool (*eq)(sf_ctxt_t*, typename Fm::Bits, typename Fm::Bits),
                bool (*lt)(sf_ctxt_t*, typename Fm::Bits, typename Fm::Bits),
                bool (*eq2)(uint8_t*, typename Fm::Bits, typename Fm::Bits),
                bool (*lt2)(uint8_t*, typename Fm::Bits, typename Fm::Bits), Host host,
                uint64_t seed, Mismatches& bad) {
  using B = typename Fm::Bits;
  Operands<Fm> gen(seed);
  for (int i = 0; i < kCases * scale(); ++i) {
    B a, b;
    gen.pair(a, b);
    // One pair in eight is made equal or opposite in sign, so that ties, +0 against -0, and a NaN
    // compared with itself appear often.
    if (gen.below(8) == 0) b = gen.coin() ? a : B(a ^ Fm::kSign);
    hostfpu::Order want = host(a, b);
    struct {
      const char* name;
      bool got, want;
      uint8_t flags;
    } checks[4];
    // Each predicate gets its own context or flag byte, so the flags checked are only those raised
    // by that one call.
    sf_ctxt_t c1{0, 0}, c2{0, 0};
    uint8_t f1 = 0, f2 = 0;
    // Both implementations of each predicate must match the host's answer and flags. Whether a
    // quiet NaN raises Invalid depends on which host comparison was passed in.
    checks[0] = {"eq", eq(&c1, a, b), want.equal, c1.exceptionFlags};
    checks[1] = {"lt", lt(&c2, a, b), want.less, c2.exceptionFlags};
    checks[2] = {"eq (release 2)", eq2(&f1, a, b), want.equal, f1};
    checks[3] = {"lt (release 2)", lt2(&f2, a, b), want.less, f2};
    for (auto& c : checks)
      if (c.got != c.want || c.flags != want.flags)
        bad.report(std::string(fmt) + " " + c.name + "(" + hex(a) + ", " + hex(b) + "): got " +
                   std::to_string(c.got) + " flags " + hex(c.flags) + ", want " +
                   std::to_string(c.want) + " flags " + hex(want.flags));
  }
}

// One Mismatches object is shared across all four runs, so the ten-report limit applies to the
// whole test.
TEST(FpuRandom, Comparisons) {
  Mismatches bad;
  runCompare<Fmt32>("f32 quiet", f32_eq, f32_lt_quiet, float32_eq, float32_lt_quiet,
                    hostfpu::compareQuiet32, 231, bad);
  runCompare<Fmt32>("f32 signalling", f32_eq_signaling, f32_lt, float32_eq_signaling, float32_lt,
                    hostfpu::compareSignalling32, 232, bad);
  runCompare<Fmt64>("f64 quiet", f64_eq, f64_lt_quiet, float64_eq, float64_lt_quiet,
                    hostfpu::compareQuiet64, 233, bad);
  runCompare<Fmt64>("f64 signalling", f64_eq_signaling, f64_lt, float64_eq_signaling, float64_lt,
                    hostfpu::compareSignalling64, 234, bad);
  EXPECT_EQ(bad.count, 0);
}

// Fixed point: the value scaled by 2^fractionBits exactly (in double, exact for these
// operands), then the integer conversion's rules; back again, the host's rounding of the
// integer scaled by 2^-fractionBits (exact).
TEST(FpuRandom, FixedPoint) {
  Mismatches bad;
  Operands<Fmt64> gen(241);
  Operands<Fmt32> gen32(242);
  for (int i = 0; i < kCases * scale(); ++i) {
    // Fraction-bit counts run from 0 to 32 inclusive.
    int fb = int(gen.below(33));
    double factor = std::ldexp(1.0, fb);
    uint32_t a32 = gen32.integral();
    uint64_t a64 = gen.integral();
    uint64_t v = gen.integer();
    for (int mode = 0; mode < 4; ++mode) {
      auto host32 = hostfpu::f64ToI64(
          std::bit_cast<uint64_t>(double(std::bit_cast<float>(a32)) * factor), mode);
      auto host64 =
          hostfpu::f64ToI64(std::bit_cast<uint64_t>(std::bit_cast<double>(a64) * factor), mode);
      // The sign is used only when the host reports Invalid, to choose which bound the result
      // saturates to.
      bool neg32 = a32 >> 31, neg64 = a64 >> 63;
      struct {
        const char* name;
        uint64_t operand;
        int64_t got;
        hostfpu::Result<int64_t> want;
        uint8_t flags;
      } checks[4];
      // Each call gets a fresh context with the mode under test and no flags set.
      sf_ctxt_t c[4] = {
          {0, uint8_t(mode)}, {0, uint8_t(mode)}, {0, uint8_t(mode)}, {0, uint8_t(mode)}};
      // The exact argument of expectInt is always true here, so Inexact is expected whenever the
      // scaled value has dropped fraction bits.
      checks[0] = {"f32ToFixedU32", a32, fpu::f32ToFixedU32(&c[0], a32, fb),
                   expectInt(host32, Fmt32::isNaN(a32), neg32, kU32, true), 0};
      checks[1] = {"f32ToFixedS32", a32, fpu::f32ToFixedS32(&c[1], a32, fb),
                   expectInt(host32, Fmt32::isNaN(a32), neg32, kS32, true), 0};
      checks[2] = {"f64ToFixedU32", a64, fpu::f64ToFixedU32(&c[2], a64, fb),
                   expectInt(host64, Fmt64::isNaN(a64), neg64, kU32, true), 0};
      checks[3] = {"f64ToFixedS32", a64, fpu::f64ToFixedS32(&c[3], a64, fb),
                   expectInt(host64, Fmt64::isNaN(a64), neg64, kS32, true), 0};
      for (int k = 0; k < 4; ++k) {
        auto& ch = checks[k];
        if (ch.got != ch.want.value || c[k].exceptionFlags != ch.want.flags)
          bad.report(std::string(ch.name) + "(" + hex(ch.operand) + ", " + std::to_string(fb) +
                     ") mode " + std::to_string(mode) + ": got " + hex(uint64_t(ch.got)) +
                     " flags " + hex(c[k].exceptionFlags) + ", want " +
                     hex(uint64_t(ch.want.value)) + " flags " + hex(ch.want.flags));
      }

      // Back from fixed point.
      sf_ctxt_t d[4] = {
          {0, uint8_t(mode)}, {0, uint8_t(mode)}, {0, uint8_t(mode)}, {0, uint8_t(mode)}};
      // The unsigned 32-bit source is zero-extended and the signed one sign-extended, matching the
      // casts made for each fixed-point call.
      auto w0 = hostfpu::i64ToF32(int64_t(uint32_t(v)), mode);
      auto w1 = hostfpu::i64ToF32(int64_t(int32_t(v)), mode);
      auto w2 = hostfpu::u64ToF64(v, mode);
      auto w3 = hostfpu::i64ToF64(int64_t(v), mode);
      // 2^-fb is exact in float for fb up to 32. Multiplying by it only moves the exponent of a
      // rounded integer, so the result and flags come entirely from the integer conversion.
      float f = 1 / float(factor);
      double g = 1 / factor;
      uint32_t want0 = std::bit_cast<uint32_t>(std::bit_cast<float>(w0.value) * f);
      uint32_t want1 = std::bit_cast<uint32_t>(std::bit_cast<float>(w1.value) * f);
      uint64_t want2 = std::bit_cast<uint64_t>(std::bit_cast<double>(w2.value) * g);
      uint64_t want3 = std::bit_cast<uint64_t>(std::bit_cast<double>(w3.value) * g);
      uint64_t got[4] = {
          fpu::fixedU32ToF32(&d[0], uint32_t(v), fb), fpu::fixedS32ToF32(&d[1], int32_t(v), fb),
          fpu::fixedU64ToF64(&d[2], v, fb), fpu::fixedS64ToF64(&d[3], int64_t(v), fb)};
      // The arrays are aligned by index with got: unsigned to f32, signed to f32, unsigned to f64,
      // signed to f64.
      uint64_t want[4] = {want0, want1, want2, want3};
      uint8_t wantFlags[4] = {w0.flags, w1.flags, w2.flags, w3.flags};
      for (int k = 0; k < 4; ++k)
        if (got[k] != want[k] || d[k].exceptionFlags != wantFlags[k])
          bad.report("fixed to float #" + std::to_string(k) + "(" + hex(v) + ", " +
                     std::to_string(fb) + ") mode " + std::to_string(mode) + ": got " +
                     hex(got[k]) + " flags " + hex(d[k].exceptionFlags) + ", want " + hex(want[k]) +
                     " flags " + hex(wantFlags[k]));
    }
  }
  EXPECT_EQ(bad.count, 0);
}
