// Comparison of the provider with GNU MPFR in all four rounding modes: add, sub, mul, div
// and sqrt in both formats, the conversions between the formats, to and from integers and
// to and from fixed point. Each test runs a table of edge operands in full (zeros,
// subnormals, the smallest normal, the largest finite value, infinities, NaNs with
// payloads, halfway points), then seeded random operands.
//
// MPFR rounds at the format's precision in its own wide exponent range; mpfr_check_range
// then applies the format's overflow and mpfr_subnormalize the subnormal precision, which
// takes the first rounding's direction into account so the result is rounded once. The
// expected flags are MPFR's, except where ARM has rules MPFR lacks:
// - underflow: MPFR's flag is decided after rounding, ARM's tininess before it. The exact
//   result is tiny when non-zero and below the smallest normal in magnitude, which the
//   result rounded toward zero (at twice the precision, in the wide range) tells exactly,
//   since rounding toward zero never crosses a power of two. Underflow is tiny and inexact.
// - NaNs: MPFR has no payloads; NaN operands give the ARM rule's NaN, an invalid operation
//   the default NaN.
// - integer and fixed-point results saturate with invalid; a NaN gives 0.
//
// CI runs the fixed seeds and bounded counts. For a long run by hand, FPU_RANDOM_SCALE=n
// multiplies the number of random cases and FPU_RANDOM_SEED=s changes every seed:
//   FPU_RANDOM_SCALE=1000 FPU_RANDOM_SEED=$RANDOM test-fpu --gtest_filter='FpuMpfr.*'
#define MPFR_USE_INTMAX_T  // declares MPFR's intmax_t functions
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "Fpu/fixed_point.h"
#include "Fpu/softfloat.h"
#include "fpu/Random.h"

using namespace fputest;

static_assert(sizeof(long) == 8, "integer results pass through MPFR's long functions");

namespace {

template <class T>
struct Expect {
  T value;
  uint8_t flags;
};

mpfr_rnd_t rnd(int mode) {
  static const mpfr_rnd_t table[4] = {MPFR_RNDN, MPFR_RNDU, MPFR_RNDD, MPFR_RNDZ};
  return table[mode];
}

class Real {
 public:
  explicit Real(mpfr_prec_t prec) { mpfr_init2(v_, prec); }
  ~Real() { mpfr_clear(v_); }
  Real(const Real&) = delete;
  Real& operator=(const Real&) = delete;
  operator mpfr_ptr() { return v_; }

 private:
  mpfr_t v_;
};

// A format in MPFR's terms, where a value is m * 2^e with 1/2 <= m < 1.
template <class Fm>
struct Mp {
  using B = typename Fm::Bits;
  static constexpr int kPrec = Fm::kFracBits + 1;
  static constexpr int kBias = int(Fm::kExpMax / 2);
  static constexpr mpfr_exp_t kEminNormal = 2 - kBias;              // the smallest normal's e
  static constexpr mpfr_exp_t kEmin = kEminNormal - Fm::kFracBits;  // the smallest subnormal's
  static constexpr mpfr_exp_t kEmax = kBias + 1;                    // the largest finite's

  // x = a exactly; a is not a NaN, x has at least the format's precision.
  static void load(mpfr_ptr x, B a) {
    int sign = (a & Fm::kSign) ? -1 : 1;
    B mag = a & ~Fm::kSign;
    if (mag == Fm::kInf) return mpfr_set_inf(x, sign);
    if (mag == 0) return mpfr_set_zero(x, sign);
    intmax_t field = intmax_t(mag >> Fm::kFracBits);
    uintmax_t sig = mag & Fm::kFrac;
    if (field != 0)
      sig |= uintmax_t(1) << Fm::kFracBits;
    else
      field = 1;
    mpfr_set_uj_2exp(x, sig, field - kBias - Fm::kFracBits, MPFR_RNDN);
    if (sign < 0) mpfr_neg(x, x, MPFR_RNDN);
  }

  // The bits of x, a value of the format other than a NaN.
  static B store(mpfr_ptr x) {
    B sign = mpfr_signbit(x) ? Fm::kSign : 0;
    if (mpfr_inf_p(x)) return sign | Fm::kInf;
    if (mpfr_zero_p(x)) return sign;
    mpfr_exp_t e = std::max(mpfr_get_exp(x), kEminNormal);
    Real units(kPrec);  // |x| in units of its last place
    mpfr_mul_2si(units, x, kPrec - e, MPFR_RNDN);
    mpfr_abs(units, units, MPFR_RNDN);
    EXPECT_TRUE(mpfr_integer_p(units));
    // A normal's leading unit adds the last 1 to the exponent field.
    return sign | B((B(e + kBias - 2) << Fm::kFracBits) + B(mpfr_get_uj(units, MPFR_RNDN)));
  }
};

// The format's result and the ARM flags of an operation: op(r, rounding) computes a real
// into r, correctly rounded at r's precision, and returns MPFR's ternary value.
template <class Fm, class Op>
Expect<typename Fm::Bits> rounded(Op op, int mode) {
  using M = Mp<Fm>;
  Real z(2 * M::kPrec + 8);
  op(z, MPFR_RNDZ);
  bool tiny = mpfr_regular_p(z) && mpfr_get_exp(z) < M::kEminNormal;

  Real r(M::kPrec);
  mpfr_clear_flags();
  int t = op(r, rnd(mode));
  if (mpfr_nan_p(r)) return {Fm::kDefaultNaN, uint8_t(mpfr_nanflag_p() ? kInvalid : 0)};
  const mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
  mpfr_set_emin(M::kEmin);
  mpfr_set_emax(M::kEmax);
  t = mpfr_check_range(r, t, rnd(mode));
  t = mpfr_subnormalize(r, t, rnd(mode));
  mpfr_set_emin(emin);
  mpfr_set_emax(emax);

  bool inexact = mpfr_inexflag_p();
  EXPECT_EQ(inexact, t != 0);
  uint8_t flags = uint8_t((mpfr_nanflag_p() ? kInvalid : 0) | (mpfr_divby0_p() ? kDivByZero : 0) |
                          (mpfr_overflow_p() ? kOverflow : 0) | (inexact ? kInexact : 0) |
                          (tiny && inexact ? kUnderflow : 0));
  return {M::store(r), flags};
}

using MpfrBinary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);

template <class Fm>
Expect<typename Fm::Bits> expectBinary(MpfrBinary op, typename Fm::Bits a, typename Fm::Bits b,
                                       int mode) {
  if (Fm::isNaN(a) || Fm::isNaN(b))
    return {Fm::armNaN(a, b), uint8_t(Fm::isSNaN(a) || Fm::isSNaN(b) ? kInvalid : 0)};
  Real x(Mp<Fm>::kPrec), y(Mp<Fm>::kPrec);
  Mp<Fm>::load(x, a);
  Mp<Fm>::load(y, b);
  return rounded<Fm>([&](mpfr_ptr r, mpfr_rnd_t m) { return op(r, x, y, m); }, mode);
}

template <class Fm>
Expect<typename Fm::Bits> expectSqrt(typename Fm::Bits a, int mode) {
  if (Fm::isNaN(a)) return {Fm::armNaN(a), uint8_t(Fm::isSNaN(a) ? kInvalid : 0)};
  Real x(Mp<Fm>::kPrec);
  Mp<Fm>::load(x, a);
  return rounded<Fm>([&](mpfr_ptr r, mpfr_rnd_t m) { return mpfr_sqrt(r, x, m); }, mode);
}

// From format From to format To; a NaN keeps its sign and the top of its payload.
template <class From, class To>
Expect<typename To::Bits> expectConvert(typename From::Bits a, int mode) {
  using B = typename To::Bits;
  if (From::isNaN(a)) {
    constexpr int kFrom = From::kFracBits, kTo = To::kFracBits;
    uint64_t frac = a & From::kFrac;
    frac = kTo > kFrom ? frac << (kTo - kFrom) : frac >> (kFrom - kTo);
    B sign = (a & From::kSign) ? To::kSign : 0;
    return {B(sign | To::kInf | To::kQuiet | B(frac)), uint8_t(From::isSNaN(a) ? kInvalid : 0)};
  }
  Real x(Mp<From>::kPrec);
  Mp<From>::load(x, a);
  return rounded<To>([&](mpfr_ptr r, mpfr_rnd_t m) { return mpfr_set(r, x, m); }, mode);
}

struct IntRange {
  long min, max;
};
constexpr IntRange kU32{0, 0xFFFFFFFF}, kS32{INT32_MIN, INT32_MAX}, kS64{INT64_MIN, INT64_MAX};

// a * 2^scale rounded to an integer in the range, saturating.
template <class Fm>
Expect<int64_t> expectToInt(typename Fm::Bits a, int scale, int mode, bool exact, IntRange range) {
  if (Fm::isNaN(a)) return {0, kInvalid};
  Real x(Mp<Fm>::kPrec), n(128);
  Mp<Fm>::load(x, a);
  mpfr_mul_2si(x, x, scale, MPFR_RNDN);  // exact
  mpfr_rint(n, x, rnd(mode));
  if (mpfr_cmp_si(n, range.min) < 0) return {range.min, kInvalid};
  if (mpfr_cmp_si(n, range.max) > 0) return {range.max, kInvalid};
  return {mpfr_get_si(n, MPFR_RNDN), uint8_t(exact && !mpfr_equal_p(n, x) ? kInexact : 0)};
}

// v * 2^-scale in the format; v is signed or unsigned.
template <class Fm>
Expect<uint64_t> expectFromInt(uint64_t v, bool isSigned, int scale, int mode) {
  auto w = rounded<Fm>(
      [&](mpfr_ptr r, mpfr_rnd_t m) {
        return isSigned ? mpfr_set_sj_2exp(r, intmax_t(int64_t(v)), -scale, m)
                        : mpfr_set_uj_2exp(r, v, -scale, m);
      },
      mode);
  return {w.value, w.flags};
}

// Compares one case in every rounding mode. want(mode) gives the expectation; each
// implementation runs on a fresh context holding the mode.
template <class T, class Want>
void compare(Mismatches& bad, const std::string& what, Want want,
             std::initializer_list<std::function<T(sf_ctxt_t*)>> impls) {
  for (int mode = 0; mode < 4; ++mode) {
    Expect<T> w = want(mode);
    int which = 0;
    for (const auto& impl : impls) {
      sf_ctxt_t ctx{0, uint8_t(mode)};
      T got = impl(&ctx);
      if (got != w.value || ctx.exceptionFlags != w.flags)
        bad.report(what + (which ? " (release 2)" : "") + " mode " + std::to_string(mode) +
                   ": got " + hex(uint64_t(got)) + " flags " + hex(ctx.exceptionFlags) + ", want " +
                   hex(uint64_t(w.value)) + " flags " + hex(w.flags));
      ++which;
    }
  }
}

// Edge operands of a format, with both signs.
template <class Fm>
std::vector<typename Fm::Bits> edges() {
  using B = typename Fm::Bits;
  const uint64_t bias = Fm::kExpMax / 2, prec = Fm::kFracBits + 1;
  const B one = Fm::make(false, bias, 0), halfUlp = Fm::make(false, bias - prec, 0);
  // Zero and subnormals; normals up to the largest finite value; 1, its neighbours, 1.5, 2
  // and 3; half a unit in the last place of 1 and its neighbours (sums with 1 at and next to
  // halfway); values whose squares lie at and below the smallest normal and the overflow
  // threshold; infinity; quiet and signalling NaNs with payloads.
  std::vector<B> v = {0, 1, 2, 3, B(Fm::kFrac - 1), Fm::kFrac};
  v.insert(v.end(), {Fm::kMinNormal, B(Fm::kMinNormal + 1), Fm::make(false, 1, Fm::kFrac),
                     Fm::make(false, Fm::kExpMax - 1, 0), B(Fm::kInf - 2), B(Fm::kInf - 1)});
  v.insert(v.end(), {one, B(one - 1), B(one + 1), Fm::make(false, bias, Fm::kQuiet),
                     Fm::make(false, bias + 1, 0), Fm::make(false, bias + 1, Fm::kQuiet)});
  v.insert(v.end(), {halfUlp, B(halfUlp - 1), B(halfUlp + 1)});
  v.insert(v.end(),
           {Fm::make(false, (bias + 1) / 2, 0), Fm::make(false, (bias + 1) / 2 - 1, Fm::kFrac),
            Fm::make(false, (bias + Fm::kExpMax) / 2, 0),
            Fm::make(false, (bias + Fm::kExpMax) / 2 - 1, Fm::kFrac)});
  v.insert(v.end(),
           {Fm::kInf, Fm::kDefaultNaN, B(Fm::kInf | Fm::kQuiet | 0x5A), B(Fm::kInf | Fm::kFrac),
            B(Fm::kInf | 1), B(Fm::kInf | (Fm::kQuiet >> 1) | 0x33)});
  for (size_t i = 0, n = v.size(); i < n; ++i) v.push_back(v[i] | Fm::kSign);
  return v;
}

// Operand pairs whose significands have few bits between them, so that products fall on
// or next to representable values, halfway points and quarter points, here at the
// underflow and overflow thresholds or anywhere.
template <class Fm>
void shortPair(Operands<Fm>& gen, typename Fm::Bits& a, typename Fm::Bits& b) {
  using B = typename Fm::Bits;
  const int prec = Fm::kFracBits + 1;
  const int64_t bias = int64_t(Fm::kExpMax / 2);
  int total = prec + int(gen.below(3));  // significand bits of both operands together
  int lo = std::max(1, total - prec), hi = std::min(prec, total - 1);
  int ja = lo + int(gen.below(unsigned(hi - lo + 1))), jb = total - ja;
  auto significand = [&](int j) {  // j bits, odd, left-aligned under the implicit bit
    uint64_t s = (gen.bits() & ((uint64_t(1) << j) - 1)) | 1 | (uint64_t(1) << (j - 1));
    return (s << (prec - j)) & Fm::kFrac;
  };
  int64_t ea = 1 + int64_t(gen.below(unsigned(Fm::kExpMax) - 1)), eb;
  switch (gen.below(3)) {
    case 0: eb = bias + 1 - ea - int64_t(gen.below(unsigned(prec) + 4)) + 2; break;  // tiny
    case 1: eb = int64_t(Fm::kExpMax) - 1 + bias - ea - int64_t(gen.below(3)) + 1; break;
    default: eb = 1 + int64_t(gen.below(unsigned(Fm::kExpMax) - 1)); break;
  }
  eb = std::clamp<int64_t>(eb, 1, int64_t(Fm::kExpMax) - 1);
  a = Fm::make(gen.coin(), uint64_t(ea), significand(ja));
  b = Fm::make(gen.coin(), uint64_t(eb), significand(jb));
  if (gen.below(4) == 0) b = B(b + gen.below(3) - 1);
}

template <class Fm>
void runBinary(const char* name,
               typename Fm::Bits (*r3)(sf_ctxt_t*, typename Fm::Bits, typename Fm::Bits),
               typename Fm::Bits (*r2)(uint8_t*, uint8_t, typename Fm::Bits, typename Fm::Bits),
               MpfrBinary op, uint64_t seed) {
  using B = typename Fm::Bits;
  Mismatches bad;
  auto check = [&](B a, B b) {
    compare<B>(bad, std::string(name) + "(" + hex(a) + ", " + hex(b) + ")",
               [&](int mode) { return expectBinary<Fm>(op, a, b, mode); },
               {[&](sf_ctxt_t* c) { return r3(c, a, b); },
                [&](sf_ctxt_t* c) { return r2(&c->exceptionFlags, c->roundingMode, a, b); }});
  };
  const auto edge = edges<Fm>();
  for (B a : edge)
    for (B b : edge) check(a, b);
  Operands<Fm> gen(seed);
  for (int i = 0; i < 10000 * scale(); ++i) {
    B a, b;
    if (gen.below(4) == 0)
      shortPair(gen, a, b);
    else
      gen.pair(a, b);
    check(a, b);
  }
  EXPECT_EQ(bad.count, 0) << name;
}

template <class Fm>
void runSqrt(const char* name, typename Fm::Bits (*r3)(sf_ctxt_t*, typename Fm::Bits),
             typename Fm::Bits (*r2)(uint8_t*, uint8_t, typename Fm::Bits), uint64_t seed) {
  using B = typename Fm::Bits;
  Mismatches bad;
  auto check = [&](B a) {
    compare<B>(bad, std::string(name) + "(" + hex(a) + ")",
               [&](int mode) { return expectSqrt<Fm>(a, mode); },
               {[&](sf_ctxt_t* c) { return r3(c, a); },
                [&](sf_ctxt_t* c) { return r2(&c->exceptionFlags, c->roundingMode, a); }});
  };
  for (B a : edges<Fm>()) check(a);
  Operands<Fm> gen(seed);
  for (int i = 0; i < 15000 * scale(); ++i) {
    B c = gen.any() & ~Fm::kSign;
    // A square and its neighbours: exact roots and roots next to them.
    check(gen.coin() ? gen.any() : B(Operands<Fm>::multiply(c, c) + B(gen.below(3)) - 1));
  }
  EXPECT_EQ(bad.count, 0) << name;
}

}  // namespace

// The oracle itself: products that round up to the smallest normal are tiny before
// rounding, so underflow is raised.
TEST(FpuMpfr, OracleTininess) {
  auto w32 = expectBinary<Fmt32>(mpfr_mul, 0x3A918E00, 0x05612000, 0);
  EXPECT_EQ(w32.value, 0x00800000u);
  EXPECT_EQ(w32.flags, kUnderflow | kInexact);
  auto w64 = expectBinary<Fmt64>(mpfr_mul, 0x3F95555AAAAC0000, 0x0067FFFA00000000, 0);
  EXPECT_EQ(w64.value, 0x0010000000000000u);
  EXPECT_EQ(w64.flags, kUnderflow | kInexact);
}

TEST(FpuMpfr, Add32) { runBinary<Fmt32>("f32_add", f32_add, float32_add, mpfr_add, 301); }
TEST(FpuMpfr, Sub32) { runBinary<Fmt32>("f32_sub", f32_sub, float32_sub, mpfr_sub, 302); }
TEST(FpuMpfr, Mul32) { runBinary<Fmt32>("f32_mul", f32_mul, float32_mul, mpfr_mul, 303); }
TEST(FpuMpfr, Div32) { runBinary<Fmt32>("f32_div", f32_div, float32_div, mpfr_div, 304); }
TEST(FpuMpfr, Add64) { runBinary<Fmt64>("f64_add", f64_add, float64_add, mpfr_add, 305); }
TEST(FpuMpfr, Sub64) { runBinary<Fmt64>("f64_sub", f64_sub, float64_sub, mpfr_sub, 306); }
TEST(FpuMpfr, Mul64) { runBinary<Fmt64>("f64_mul", f64_mul, float64_mul, mpfr_mul, 307); }
TEST(FpuMpfr, Div64) { runBinary<Fmt64>("f64_div", f64_div, float64_div, mpfr_div, 308); }
TEST(FpuMpfr, Sqrt32) { runSqrt<Fmt32>("f32_sqrt", f32_sqrt, float32_sqrt, 309); }
TEST(FpuMpfr, Sqrt64) { runSqrt<Fmt64>("f64_sqrt", f64_sqrt, float64_sqrt, 310); }

// Between the formats. Narrowing also sees f32's edges and f64 values at and next to the
// midpoints between neighbouring f32 values, the thresholds' among them.
TEST(FpuMpfr, FormatConversions) {
  Mismatches bad;
  auto widen = [&](uint32_t a) {
    compare<uint64_t>(bad, "f32_to_f64(" + hex(a) + ")",
                      [&](int mode) { return expectConvert<Fmt32, Fmt64>(a, mode); },
                      {[&](sf_ctxt_t* c) { return f32_to_f64(c, a); },
                       [&](sf_ctxt_t* c) { return float32_to_float64(&c->exceptionFlags, a); }});
  };
  auto narrow = [&](uint64_t a) {
    compare<uint32_t>(
        bad, "f64_to_f32(" + hex(a) + ")",
        [&](int mode) { return expectConvert<Fmt64, Fmt32>(a, mode); },
        {[&](sf_ctxt_t* c) { return f64_to_f32(c, a); },
         [&](sf_ctxt_t* c) { return float64_to_float32(&c->exceptionFlags, c->roundingMode, a); }});
  };
  auto midpoint = [](uint32_t t) {  // between |t| and its successor, exact in f64
    t &= ~Fmt32::kSign;
    double next = t + 1 == Fmt32::kInf ? 0x1p128 : std::bit_cast<float>(t + 1);
    return std::bit_cast<uint64_t>((double(std::bit_cast<float>(t)) + next) / 2);
  };

  for (uint32_t a : edges<Fmt32>()) {
    widen(a);
    if (!Fmt32::isNaN(a) && (a & ~Fmt32::kSign) != Fmt32::kInf) {
      uint64_t m = midpoint(a) | (uint64_t(a & Fmt32::kSign) << 32);
      for (uint64_t d : {0, 1, 2}) {
        narrow(m - d);
        narrow(m + d);
      }
      narrow(std::bit_cast<uint64_t>(double(std::bit_cast<float>(a))));
    }
  }
  for (uint64_t a : edges<Fmt64>()) narrow(a);

  Operands<Fmt32> gen32(321);
  Operands<Fmt64> gen64(322);
  for (int i = 0; i < 10000 * scale(); ++i) {
    widen(gen32.any());
    uint64_t a;
    switch (gen64.below(3)) {
      case 0: a = gen64.any(); break;
      case 1:  // in and around f32's exponent range
        a = Fmt64::make(gen64.coin(),
                        gen64.coin() ? 1023 - 152 + gen64.below(30) : 1023 + 120 + gen64.below(10),
                        gen64.fraction());
        break;
      default: {
        uint32_t t = gen32.any();
        if (Fmt32::isNaN(t) || (t & ~Fmt32::kSign) == Fmt32::kInf) t = gen32.below(64);
        a = (midpoint(t) + gen64.below(5) - 2) | (gen64.coin() ? Fmt64::kSign : 0);
        break;
      }
    }
    narrow(a);
  }
  EXPECT_EQ(bad.count, 0);
}

namespace {

// Values at and next to the integer limits and to small halves.
template <class Fm>
std::vector<typename Fm::Bits> integerEdges() {
  using B = typename Fm::Bits;
  const uint64_t bias = Fm::kExpMax / 2;
  std::vector<B> v = edges<Fm>();
  for (bool sign : {false, true}) {
    for (uint64_t k : {31, 32, 63, 64})
      for (int d = -2; d <= 2; ++d) v.push_back(B(Fm::make(sign, bias + k, 0) + B(d)));
    const B halves[] = {Fm::make(sign, bias - 1, 0), Fm::make(sign, bias - 1, Fm::kQuiet),
                        Fm::make(sign, bias, Fm::kQuiet), Fm::make(sign, bias + 1, Fm::kQuiet >> 1),
                        Fm::make(sign, bias + 1, Fm::kQuiet | Fm::kQuiet >> 1)};  // 0.5 to 3.5
    for (B h : halves)
      for (int d = -1; d <= 1; ++d) v.push_back(B(h + B(d)));
  }
  return v;
}

template <class Fm, class R>
void runToInt(Mismatches& bad, const char* name,
              R (*ours)(sf_ctxt_t*, typename Fm::Bits, uint8_t, bool), IntRange range,
              uint64_t seed) {
  using B = typename Fm::Bits;
  auto check = [&](B a, bool exact) {
    compare<int64_t>(bad, std::string(name) + "(" + hex(a) + (exact ? ")" : ", not exact)"),
                     [&](int mode) { return expectToInt<Fm>(a, 0, mode, exact, range); },
                     {[&](sf_ctxt_t* c) {
                       uint8_t mode = c->roundingMode;
                       c->roundingMode = uint8_t((mode + 1) & 3);  // the argument decides
                       return int64_t(ours(c, a, mode, exact));
                     }});
  };
  for (B a : integerEdges<Fm>()) {
    check(a, true);
    check(a, false);
  }
  Operands<Fm> gen(seed);
  for (int i = 0; i < 2500 * scale(); ++i) check(gen.integral(), gen.below(8) != 0);
}

template <class Fm, class R>
void runToIntMinMag(Mismatches& bad, const char* name,
                    R (*ours)(sf_ctxt_t*, typename Fm::Bits, bool), IntRange range, uint64_t seed) {
  using B = typename Fm::Bits;
  auto check = [&](B a, bool exact) {
    compare<int64_t>(bad, std::string(name) + "(" + hex(a) + (exact ? ")" : ", not exact)"),
                     [&](int) { return expectToInt<Fm>(a, 0, 3, exact, range); },
                     {[&](sf_ctxt_t* c) { return int64_t(ours(c, a, exact)); }});
  };
  for (B a : integerEdges<Fm>()) check(a, true);
  Operands<Fm> gen(seed);
  for (int i = 0; i < 1000 * scale(); ++i) check(gen.integral(), gen.below(8) != 0);
}

// Integers at and next to powers of two and halfway between neighbouring f32 or f64 values.
std::vector<uint64_t> integerOperandEdges() {
  std::vector<uint64_t> v = {0, 1, 2, 3};
  for (int k = 1; k < 64; ++k) {
    uint64_t p = uint64_t(1) << k;
    for (uint64_t x : {p - 1, p, p + 1}) v.push_back(x);
    for (int prec : {24, 53})
      if (k >= prec) {
        uint64_t half = p | (uint64_t(1) << (k - prec));
        for (uint64_t x : {half - 1, half, half + 1, half | (uint64_t(1) << (k - prec + 1))})
          v.push_back(x);
      }
  }
  return v;
}

uint64_t halfwayInteger(Operands<Fmt64>& gen) {
  int prec = gen.coin() ? 24 : 53;
  int k = prec + int(gen.below(unsigned(64 - prec)));  // the leading bit
  uint64_t mid = gen.bits() & ((uint64_t(1) << k) - 1) & ~((uint64_t(2) << (k - prec)) - 1);
  return (uint64_t(1) << k) + mid + (uint64_t(1) << (k - prec)) + gen.below(3) - 1;
}

}  // namespace

TEST(FpuMpfr, FloatToInteger) {
  Mismatches bad;
  runToInt<Fmt32>(bad, "f32_to_i32", f32_to_i32, kS32, 331);
  runToInt<Fmt32>(bad, "f32_to_ui32", f32_to_ui32, kU32, 332);
  runToInt<Fmt64>(bad, "f64_to_i32", f64_to_i32, kS32, 333);
  runToInt<Fmt64>(bad, "f64_to_ui32", f64_to_ui32, kU32, 334);
  runToInt<Fmt64>(bad, "f64_to_i64", f64_to_i64, kS64, 335);
  runToIntMinMag<Fmt32>(bad, "f32_to_i32_r_minMag", f32_to_i32_r_minMag, kS32, 336);
  runToIntMinMag<Fmt32>(bad, "f32_to_ui32_r_minMag", f32_to_ui32_r_minMag, kU32, 337);
  runToIntMinMag<Fmt64>(bad, "f64_to_i32_r_minMag", f64_to_i32_r_minMag, kS32, 338);
  runToIntMinMag<Fmt64>(bad, "f64_to_ui32_r_minMag", f64_to_ui32_r_minMag, kU32, 339);
  EXPECT_EQ(bad.count, 0);
}

TEST(FpuMpfr, IntegerToFloat) {
  Mismatches bad;
  auto check = [&](uint64_t v) {
    auto one = [&](const char* name, auto ours, uint64_t operand, bool isSigned, bool to64) {
      auto want = [&](int mode) {
        return to64 ? expectFromInt<Fmt64>(operand, isSigned, 0, mode)
                    : expectFromInt<Fmt32>(operand, isSigned, 0, mode);
      };
      compare<uint64_t>(bad, std::string(name) + "(" + hex(operand) + ")", want,
                        {[&](sf_ctxt_t* c) { return uint64_t(ours(c, operand)); }});
    };
    uint64_t s32 = uint64_t(int64_t(int32_t(v))), u32 = uint32_t(v);
    one(
        "i32_to_f32", [](sf_ctxt_t* c, uint64_t x) { return i32_to_f32(c, int32_t(x)); }, s32, true,
        false);
    one(
        "ui32_to_f32", [](sf_ctxt_t* c, uint64_t x) { return ui32_to_f32(c, uint32_t(x)); }, u32,
        false, false);
    one(
        "i32_to_f64", [](sf_ctxt_t* c, uint64_t x) { return i32_to_f64(c, int32_t(x)); }, s32, true,
        true);
    one(
        "ui32_to_f64", [](sf_ctxt_t* c, uint64_t x) { return ui32_to_f64(c, uint32_t(x)); }, u32,
        false, true);
    one(
        "i64_to_f64", [](sf_ctxt_t* c, uint64_t x) { return i64_to_f64(c, int64_t(x)); }, v, true,
        true);
    one(
        "ui64_to_f64", [](sf_ctxt_t* c, uint64_t x) { return ui64_to_f64(c, x); }, v, false, true);
  };
  for (uint64_t v : integerOperandEdges()) {
    check(v);
    check(0 - v);
  }
  Operands<Fmt64> gen(341);
  for (int i = 0; i < 3000 * scale(); ++i) {
    uint64_t v = gen.coin() ? gen.integer() : halfwayInteger(gen);
    check(gen.coin() ? v : 0 - v);
  }
  EXPECT_EQ(bad.count, 0);
}

// To fixed point: the integer conversion of the value scaled by 2^fractionBits; from fixed
// point: the integer scaled by 2^-fractionBits, rounded once.
TEST(FpuMpfr, FixedPoint) {
  Mismatches bad;
  auto toFixed = [&](uint64_t a, bool is64, int fb) {
    std::string args = "(" + hex(a) + ", " + std::to_string(fb) + ")";
    auto one = [&](const char* name, auto ours, IntRange range) {
      compare<int64_t>(bad, name + args,
                       [&](int mode) {
                         return is64 ? expectToInt<Fmt64>(a, fb, mode, true, range)
                                     : expectToInt<Fmt32>(uint32_t(a), fb, mode, true, range);
                       },
                       {[&](sf_ctxt_t* c) { return int64_t(ours(c)); }});
    };
    if (is64) {
      one(
          "f64ToFixedU32", [&](sf_ctxt_t* c) { return fpu::f64ToFixedU32(c, a, fb); }, kU32);
      one(
          "f64ToFixedS32", [&](sf_ctxt_t* c) { return fpu::f64ToFixedS32(c, a, fb); }, kS32);
    } else {
      one(
          "f32ToFixedU32", [&](sf_ctxt_t* c) { return fpu::f32ToFixedU32(c, uint32_t(a), fb); },
          kU32);
      one(
          "f32ToFixedS32", [&](sf_ctxt_t* c) { return fpu::f32ToFixedS32(c, uint32_t(a), fb); },
          kS32);
    }
  };
  auto fromFixed = [&](uint64_t v, int fb) {
    std::string args = "(" + hex(v) + ", " + std::to_string(fb) + ")";
    auto to32 = [&](uint64_t x, bool isSigned) {
      return [=](int mode) { return expectFromInt<Fmt32>(x, isSigned, fb, mode); };
    };
    uint64_t s32 = uint64_t(int64_t(int32_t(v))), u32 = uint32_t(v);
    compare<uint64_t>(bad, "fixedU32ToF32" + args, to32(u32, false), {[&](sf_ctxt_t* c) {
                        return uint64_t(fpu::fixedU32ToF32(c, uint32_t(v), fb));
                      }});
    compare<uint64_t>(bad, "fixedS32ToF32" + args, to32(s32, true), {[&](sf_ctxt_t* c) {
                        return uint64_t(fpu::fixedS32ToF32(c, int32_t(v), fb));
                      }});
    compare<uint64_t>(bad, "fixedU64ToF64" + args,
                      [&](int mode) { return expectFromInt<Fmt64>(v, false, fb, mode); },
                      {[&](sf_ctxt_t* c) { return fpu::fixedU64ToF64(c, v, fb); }});
    compare<uint64_t>(bad, "fixedS64ToF64" + args,
                      [&](int mode) { return expectFromInt<Fmt64>(v, true, fb, mode); },
                      {[&](sf_ctxt_t* c) { return fpu::fixedS64ToF64(c, int64_t(v), fb); }});
  };

  for (int fb : {0, 1, 16, 31, 32}) {
    for (uint32_t a : integerEdges<Fmt32>()) toFixed(a, false, fb);
    for (uint64_t a : integerEdges<Fmt64>()) toFixed(a, true, fb);
    for (uint64_t v : integerOperandEdges()) fromFixed(v, fb);
  }
  Operands<Fmt32> gen32(351);
  Operands<Fmt64> gen(352);
  for (int i = 0; i < 2000 * scale(); ++i) {
    int fb = int(gen.below(33));
    // Values whose scaled magnitude lies around the 32-bit range, or anywhere.
    toFixed(gen.coin() ? gen32.integral()
                       : Fmt32::make(gen.coin(), 127 - fb - 3 + gen.below(38), gen32.fraction()),
            false, fb);
    toFixed(gen.coin() ? gen.integral()
                       : Fmt64::make(gen.coin(), 1023 - fb - 3 + gen.below(38), gen.fraction()),
            true, fb);
    uint64_t v = gen.coin() ? gen.integer() : halfwayInteger(gen);
    fromFixed(gen.coin() ? v : 0 - v, fb);
  }
  EXPECT_EQ(bad.count, 0);
}
