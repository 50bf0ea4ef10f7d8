// Shared pieces of the randomised provider tests: the operand generator, the mismatch
// report and the expected results of arithmetic derived from the host.
#ifndef OXLE_TESTS_FPU_RANDOM_H
#define OXLE_TESTS_FPU_RANDOM_H

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <type_traits>
#include <utility>

#include "fpu/Formats.h"
#include "fpu/HostFpu.h"

namespace fputest {

// For runs by hand: FPU_RANDOM_SCALE=n in the environment multiplies the number of cases,
// FPU_RANDOM_SEED=s changes every generator's seed.
inline int scale() {
  const char* s = std::getenv("FPU_RANDOM_SCALE");
  int n = s ? std::atoi(s) : 1;
  return n > 0 ? n : 1;
}

inline uint64_t seedOffset() {
  const char* s = std::getenv("FPU_RANDOM_SEED");
  return s ? std::strtoull(s, nullptr, 0) : 0;
}

inline std::string hex(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
  return buf;
}

// Operand generator: special values, random patterns, and values built to hit alignment,
// cancellation, halfway cases, and the overflow and underflow thresholds.
template <class Fm>
class Operands {
 public:
  using B = typename Fm::Bits;
  explicit Operands(uint64_t seed) : rng_(seed + seedOffset()) {}

  uint64_t bits() { return rng_(); }
  unsigned below(unsigned n) { return unsigned(rng_() % n); }
  bool coin() { return rng_() & 1; }

  // Fractions with few ones, few zeros, or random bits: sparse ones give exact and
  // halfway results.
  uint64_t fraction() {
    switch (below(5)) {
      case 0: {
        uint64_t f = 0;
        for (unsigned n = below(4); n > 0; --n) f |= uint64_t(1) << below(Fm::kFracBits);
        return f;
      }
      case 1: {
        uint64_t f = Fm::kFrac;
        for (unsigned n = below(4); n > 0; --n) f &= ~(uint64_t(1) << below(Fm::kFracBits));
        return f;
      }
      case 2: return bits() >> below(64);
      default: return bits();
    }
  }

  B special() {
    static const B table[] = {
        0,                                                // +0
        Fm::kSign,                                        // -0
        1,                                                // smallest subnormal
        Fm::kFrac,                                        // largest subnormal
        Fm::kMinNormal,                                   // smallest normal
        B(Fm::kMinNormal + 1),                            // and its successor
        B(Fm::kInf - 1),                                  // largest finite
        B(Fm::kInf - 2),                                  // and its predecessor
        Fm::make(false, Fm::kExpMax / 2, 0),              // 1.0
        Fm::make(false, Fm::kExpMax / 2 + 1, 0),          // 2.0
        Fm::make(false, Fm::kExpMax / 2 - 1, Fm::kFrac),  // just below 1.0
        Fm::kInf,                                         // infinity
        Fm::kDefaultNaN,                                  // quiet NaN
        B(Fm::kInf | Fm::kQuiet | 0x5A),                  // quiet NaN with payload
        B(Fm::kInf | 1),                                  // signalling NaN
        B(Fm::kInf | (Fm::kQuiet >> 1) | 0x33),           // signalling NaN with payload
        B(Fm::kInf | Fm::kFrac),                          // quiet NaN, all ones
    };
    return table[below(sizeof table / sizeof table[0])] ^ (coin() ? Fm::kSign : 0);
  }

  B any() {
    switch (below(16)) {
      case 0:
      case 1: return special();
      case 2:
      case 3:
      case 4:
      case 5: return B(bits());
      case 6:
      case 7:
      case 8: return Fm::make(coin(), below(unsigned(Fm::kExpMax) + 1), fraction());
      case 9:
      case 10: return Fm::make(coin(), 0, fraction());  // subnormal or zero
      default: return Fm::make(coin(), Fm::kExpMax / 2 - 30 + below(61), fraction());
    }
  }

  // Values around the integer range: exponents from below one half up to beyond 2^64, with
  // sparse fractions giving exact halves.
  B integral() {
    switch (below(4)) {
      case 0: return any();
      default: return Fm::make(coin(), Fm::kExpMax / 2 - 3 + below(70), fraction());
    }
  }

  // Integer operands of every length, dense and sparse.
  uint64_t integer() {
    uint64_t v = coin() ? bits() : fraction() | (uint64_t(1) << below(64));
    return v >> below(64);
  }

  // An operand whose biased exponent is near e.
  B near(int64_t e, int spread) {
    int64_t x = e - spread + int64_t(below(2 * spread + 1));
    if (x < 0) x = 0;
    if (x > int64_t(Fm::kExpMax) - 1) x = int64_t(Fm::kExpMax) - 1;
    return Fm::make(coin(), uint64_t(x), fraction());
  }

  static B multiply(B a, B b) {
    if constexpr (sizeof(B) == 4)
      return hostfpu::mul32(a, b, 0).value;
    else
      return hostfpu::mul64(a, b, 0).value;
  }

  int64_t expOf(B a) { return int64_t((a >> Fm::kFracBits) & Fm::kExpMax); }

  // Host values in long double, whose 64-bit precision resolves both formats' halfway
  // points.
  using Host = std::conditional_t<sizeof(B) == 4, float, double>;
  static long double value(B a) { return std::bit_cast<Host>(a); }
  static B bitsOf(long double v) { return std::bit_cast<B>(Host(v)); }

  // A real within a unit in the last place of the smallest normal or of the largest finite
  // value: results there decide tininess and overflow.
  long double nearThreshold() {
    static const B table[] = {Fm::kMinNormal, B(Fm::kInf - 1)};
    long double t = value(table[below(2)]);
    long double r = (long double)(bits() >> 11) * 0x1p-52L - 1;  // in [-1, 1)
    return (coin() ? -t : t) * (1 + r * std::ldexp(1.0L, -Fm::kFracBits));
  }

  // Operand pairs for the binary operations.
  void pair(B& a, B& b) {
    const int64_t bias = int64_t(Fm::kExpMax / 2);
    switch (below(10)) {
      case 8:  // a product near a threshold
        a = Fm::make(coin(), bias - 20 + below(41), fraction());
        b = bitsOf(nearThreshold() / value(a));
        return;
      case 9:  // a quotient near a threshold
        b = Fm::make(coin(), bias - 20 + below(41), fraction());
        a = bitsOf(nearThreshold() * value(b));
        return;
      case 0:
      case 1:
      case 2:
        a = any();
        b = any();
        return;
      case 3:
      case 4:  // close exponents: alignment, cancellation, halfway sums
        a = any();
        b = near(expOf(a), Fm::kFracBits + 3);
        return;
      case 5: {  // products and quotients near the underflow threshold
        a = Fm::make(coin(), 1 + below(unsigned(Fm::kExpMax) - 1), fraction());
        int64_t ea = expOf(a);
        b = coin() ? near(-ea + bias + 1, Fm::kFracBits + 2)
                   : near(ea + bias - 1, Fm::kFracBits + 2);
        return;
      }
      case 6: {  // products and quotients near the overflow threshold
        a = Fm::make(coin(), 1 + below(unsigned(Fm::kExpMax) - 1), fraction());
        int64_t ea = expOf(a);
        int64_t top = int64_t(Fm::kExpMax) - 1;
        b = coin() ? near(top - ea + bias, 2) : near(ea - top + bias, 2);
        return;
      }
      default:  // a value and a neighbour of it
        a = any();
        b = B((a ^ (coin() ? Fm::kSign : 0)) + B(below(5)) - 2);
        if (coin()) std::swap(a, b);
        return;
    }
  }

 private:
  std::mt19937_64 rng_;
};

struct Mismatches {
  int count = 0;
  void report(const std::string& what) {
    if (++count <= 10) ADD_FAILURE() << what;
  }
};

// Expected result and flags of an arithmetic operation from the host, with the ARM rules
// for NaNs and for tininess. hostOp(a, b, mode) is the SSE operation.
template <class Fm, class HostOp>
hostfpu::Result<typename Fm::Bits> expectArith(HostOp hostOp, typename Fm::Bits a,
                                               typename Fm::Bits b, int mode, bool unary) {
  using B = typename Fm::Bits;
  if (Fm::isNaN(a) || (!unary && Fm::isNaN(b))) {
    bool signalling = Fm::isSNaN(a) || (!unary && Fm::isSNaN(b));
    return {unary ? Fm::armNaN(a) : Fm::armNaN(a, b), uint8_t(signalling ? kInvalid : 0)};
  }
  hostfpu::Result<B> r = hostOp(a, b, mode);
  if (Fm::isNaN(r.value)) r.value = Fm::kDefaultNaN;
  r.flags &= uint8_t(~kUnderflow);
  if ((r.flags & kInexact) && Fm::isTiny(hostOp(a, b, 3).value)) r.flags |= kUnderflow;
  return r;
}

}  // namespace fputest

#endif
