// Bit-level description of binary32 and binary64 for the provider tests.
#ifndef OXLE_TESTS_FPU_FORMATS_H
#define OXLE_TESTS_FPU_FORMATS_H

#include <cstdint>

namespace fputest {

template <class B, int FracBits, int ExpBits>
struct Format {
  using Bits = B;
  static constexpr int kFracBits = FracBits;
  static constexpr int kWidth = int(sizeof(B) * 8);
  static constexpr uint64_t kExpMax = (uint64_t(1) << ExpBits) - 1;
  static constexpr B kSign = B(1) << (kWidth - 1);
  static constexpr B kFrac = (B(1) << FracBits) - 1;
  static constexpr B kInf = B(kExpMax) << FracBits;
  static constexpr B kQuiet = B(1) << (FracBits - 1);
  static constexpr B kMinNormal = B(1) << FracBits;
  static constexpr B kDefaultNaN = kInf | kQuiet;  // positive, payload 0

  static B make(bool sign, uint64_t biasedExp, uint64_t frac) {
    return (sign ? kSign : 0) | (B(biasedExp & kExpMax) << FracBits) | (B(frac) & kFrac);
  }
  static bool isNaN(B a) { return (a & ~kSign) > kInf; }
  static bool isSNaN(B a) { return isNaN(a) && !(a & kQuiet); }
  static bool isTiny(B a) { return (a & ~kSign) < kMinNormal; }  // zero or subnormal

  // The NaN an operation returns for NaN operands: the first signalling one, else the first
  // quiet one, quieted.
  static B armNaN(B a) { return a | kQuiet; }
  static B armNaN(B a, B b) {
    if (isSNaN(a)) return a | kQuiet;
    if (isSNaN(b)) return b | kQuiet;
    return isNaN(a) ? a : b;
  }
};

using Fmt32 = Format<uint32_t, 23, 8>;
using Fmt64 = Format<uint64_t, 52, 11>;

enum : uint8_t { kInvalid = 1, kDivByZero = 2, kOverflow = 4, kUnderflow = 8, kInexact = 16 };

}  // namespace fputest

#endif
