// Randomised comparison of the provider with the host's SSE unit, in all four rounding
// modes. SSE gives IEEE 754 results and flags; the ARM rules differ from it in three
// places, which the expectations derive separately:
// - NaN operands: the ARM NaN rule; a NaN made by an invalid operation: the default NaN;
// - underflow: tininess before rounding, which holds exactly when the result rounded
//   toward zero lies below the smallest normal value;
// - integer conversions out of range or from a NaN: saturation, invalid only.
#include "fpu/Random.h"

#include <gtest/gtest.h>

#include <sstream>

#include "Fpu/softfloat.h"

using namespace fputest;

namespace {

template <class Fm, class R3, class R2, class HostOp>
void runBinary(const char* name, R3 release3, R2 release2, HostOp hostOp, uint64_t seed) {
  using B = typename Fm::Bits;
  Operands<Fm> gen(seed);
  Mismatches bad;
  const int n = 40000 * scale();
  for (int i = 0; i < n; ++i) {
    B a, b;
    gen.pair(a, b);
    for (int mode = 0; mode < 4; ++mode) {
      auto want = expectArith<Fm>(hostOp, a, b, mode, false);
      sf_ctxt_t ctx{0, uint8_t(mode)};
      B got = release3(&ctx, a, b);
      uint8_t flags2 = 0;
      B got2 = release2(&flags2, uint8_t(mode), a, b);
      if (got != want.value || ctx.exceptionFlags != want.flags || got2 != got ||
          flags2 != ctx.exceptionFlags) {
        std::ostringstream os;
        os << name << "(" << hex(a) << ", " << hex(b) << ") mode " << mode << ": got " << hex(got)
           << " flags " << hex(ctx.exceptionFlags) << " (release 2: " << hex(got2) << " flags "
           << hex(flags2) << "), want " << hex(want.value) << " flags " << hex(want.flags);
        bad.report(os.str());
      }
    }
  }
  EXPECT_EQ(bad.count, 0) << name;
}

template <class Fm, class R3, class R2, class HostOp>
void runSqrt(const char* name, R3 release3, R2 release2, HostOp hostOp, uint64_t seed) {
  using B = typename Fm::Bits;
  Operands<Fm> gen(seed);
  Mismatches bad;
  auto host = [&](B a, B, int mode) { return hostOp(a, mode); };
  const int n = 60000 * scale();
  for (int i = 0; i < n; ++i) {
    B a, c = gen.any() & ~Fm::kSign;
    switch (gen.below(4)) {
      case 0:  // a square and its neighbours: exact and halfway roots
        a = B(Operands<Fm>::multiply(c, c) + B(gen.below(3)) - 1);
        break;
      default: a = gen.any(); break;
    }
    for (int mode = 0; mode < 4; ++mode) {
      auto want = expectArith<Fm>(host, a, a, mode, true);
      sf_ctxt_t ctx{0, uint8_t(mode)};
      B got = release3(&ctx, a);
      uint8_t flags2 = 0;
      B got2 = release2(&flags2, uint8_t(mode), a);
      if (got != want.value || ctx.exceptionFlags != want.flags || got2 != got ||
          flags2 != ctx.exceptionFlags) {
        std::ostringstream os;
        os << name << "(" << hex(a) << ") mode " << mode << ": got " << hex(got) << " flags "
           << hex(ctx.exceptionFlags) << ", want " << hex(want.value) << " flags "
           << hex(want.flags);
        bad.report(os.str());
      }
    }
  }
  EXPECT_EQ(bad.count, 0) << name;
}

}  // namespace

TEST(FpuRandom, Add32) { runBinary<Fmt32>("f32_add", f32_add, float32_add, hostfpu::add32, 101); }
TEST(FpuRandom, Sub32) { runBinary<Fmt32>("f32_sub", f32_sub, float32_sub, hostfpu::sub32, 102); }
TEST(FpuRandom, Mul32) { runBinary<Fmt32>("f32_mul", f32_mul, float32_mul, hostfpu::mul32, 103); }
TEST(FpuRandom, Div32) { runBinary<Fmt32>("f32_div", f32_div, float32_div, hostfpu::div32, 104); }
TEST(FpuRandom, Add64) { runBinary<Fmt64>("f64_add", f64_add, float64_add, hostfpu::add64, 105); }
TEST(FpuRandom, Sub64) { runBinary<Fmt64>("f64_sub", f64_sub, float64_sub, hostfpu::sub64, 106); }
TEST(FpuRandom, Mul64) { runBinary<Fmt64>("f64_mul", f64_mul, float64_mul, hostfpu::mul64, 107); }
TEST(FpuRandom, Div64) { runBinary<Fmt64>("f64_div", f64_div, float64_div, hostfpu::div64, 108); }
TEST(FpuRandom, Sqrt32) {
  runSqrt<Fmt32>("f32_sqrt", f32_sqrt, float32_sqrt, hostfpu::sqrt32, 109);
}
TEST(FpuRandom, Sqrt64) {
  runSqrt<Fmt64>("f64_sqrt", f64_sqrt, float64_sqrt, hostfpu::sqrt64, 110);
}
