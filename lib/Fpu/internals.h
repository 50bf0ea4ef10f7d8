// Building blocks of the floating-point provider, shared by binary32 and binary64.
//
// A finite non-zero operand is unpacked to {sign, exp, sig} with value
// (-1)^sign * sig * 2^(exp - 63) and bit 63 of sig set, so exp is the unbiased exponent of
// the leading bit. Results are rounded from the same form by roundPack.
#ifndef OXLE_LIB_FPU_INTERNALS_H
#define OXLE_LIB_FPU_INTERNALS_H

#include <cstdint>

#include "Fpu/softfloat_types.h"
#include "Fpu/target-defs.h"

// Internal to the plug-in.
namespace fpu __attribute__((visibility("hidden"))) {

using u128 = unsigned __int128;

struct F32 {
  using Bits = uint32_t;
  static constexpr int kWidth = 32;
  static constexpr int kFracBits = 23;
  static constexpr int kBias = 127;
  static constexpr int kExpMax = 0xFF;  // exponent field of infinities and NaNs
  static constexpr Bits kSign = 0x80000000u;
  static constexpr Bits kInf = 0x7F800000u;
  static constexpr Bits kMaxFinite = 0x7F7FFFFFu;
  static constexpr Bits kQuiet = fpu_quietBit32;
  static constexpr Bits kDefaultNaN = fpu_defaultNaN32;
};

struct F64 {
  using Bits = uint64_t;
  static constexpr int kWidth = 64;
  static constexpr int kFracBits = 52;
  static constexpr int kBias = 1023;
  static constexpr int kExpMax = 0x7FF;
  static constexpr Bits kSign = 0x8000000000000000u;
  static constexpr Bits kInf = 0x7FF0000000000000u;
  static constexpr Bits kMaxFinite = 0x7FEFFFFFFFFFFFFFu;
  static constexpr Bits kQuiet = fpu_quietBit64;
  static constexpr Bits kDefaultNaN = fpu_defaultNaN64;
};

template <class F>
constexpr typename F::Bits kFracMask = (typename F::Bits(1) << F::kFracBits) - 1;

template <class F>
inline bool signOf(typename F::Bits a) {
  return (a >> (F::kWidth - 1)) != 0;
}
template <class F>
inline int expField(typename F::Bits a) {
  return int((a >> F::kFracBits) & F::kExpMax);
}
template <class F>
inline bool isNaN(typename F::Bits a) {
  return (a & ~F::kSign) > F::kInf;
}
template <class F>
inline bool isSNaN(typename F::Bits a) {
  return isNaN<F>(a) && !(a & F::kQuiet);
}
template <class F>
inline bool isInf(typename F::Bits a) {
  return (a & ~F::kSign) == F::kInf;
}
template <class F>
inline bool isZero(typename F::Bits a) {
  return (a & ~F::kSign) == 0;
}

inline void raiseFlags(sf_ctxt_t* ctx, unsigned flags) { ctx->exceptionFlags |= uint8_t(flags); }

// Result of an operation with two operands of which at least one is a NaN.
template <class F>
inline typename F::Bits propagateNaN(sf_ctxt_t* ctx, typename F::Bits a, typename F::Bits b) {
  bool aSignalling = isSNaN<F>(a), bSignalling = isSNaN<F>(b);
  if (aSignalling || bSignalling) raiseFlags(ctx, softfloat_flag_invalid);
  if (aSignalling) return a | F::kQuiet;
  if (bSignalling) return b | F::kQuiet;
  return isNaN<F>(a) ? a : b;
}

// Result of an operation with one operand, a NaN.
template <class F>
inline typename F::Bits propagateNaN(sf_ctxt_t* ctx, typename F::Bits a) {
  if (isSNaN<F>(a)) raiseFlags(ctx, softfloat_flag_invalid);
  return a | F::kQuiet;
}

template <class F>
inline typename F::Bits invalidResult(sf_ctxt_t* ctx) {
  raiseFlags(ctx, softfloat_flag_invalid);
  return F::kDefaultNaN;
}

struct Unpacked {
  bool sign;
  int32_t exp;
  uint64_t sig;
};

// a must be finite and non-zero.
template <class F>
inline Unpacked unpack(typename F::Bits a) {
  bool sign = signOf<F>(a);
  int e = expField<F>(a);
  uint64_t frac = a & kFracMask<F>;
  if (e != 0)
    return {sign, e - F::kBias, (frac | (uint64_t(1) << F::kFracBits)) << (63 - F::kFracBits)};
  int n = __builtin_clzll(frac);
  return {sign, 64 - F::kBias - F::kFracBits - n, frac << n};
}

// x >> n, with a 1 in bit 0 when any one bit was shifted out.
inline uint64_t shiftRightJam(uint64_t x, int32_t n) {
  if (n >= 64) return uint64_t(x != 0);
  uint64_t lost = x & ((uint64_t(1) << n) - 1);
  return (x >> n) | uint64_t(lost != 0);
}

// 1 when the magnitude rounds up, else 0, given the discarded bits left-aligned in rest
// (bit 63 is the half-ulp bit) and the last kept bit: rest + bias carries out exactly then.
inline uint64_t roundIncrement(uint8_t mode, bool sign, uint64_t lastKeptBit, uint64_t rest) {
  uint64_t bias;
  switch (mode) {
    case softfloat_round_nearestEven:  // above half, or at half to an even result
      bias = (uint64_t(1) << 63) - 1 + lastKeptBit;
      break;
    case softfloat_round_towardPlus:  // any rest, when positive
      bias = uint64_t(sign) - 1;
      break;
    case softfloat_round_towardMinus:  // any rest, when negative
      bias = 0 - uint64_t(sign);
      break;
    default: bias = 0; break;
  }
  uint64_t sum;
  return __builtin_add_overflow(rest, bias, &sum);
}

template <class F>
typename F::Bits overflowResult(sf_ctxt_t* ctx, bool sign) {
  raiseFlags(ctx, softfloat_flag_overflow | softfloat_flag_inexact);
  uint8_t mode = ctx->roundingMode;
  bool toInfinity = mode == softfloat_round_nearestEven ||
                    (mode == softfloat_round_towardPlus && !sign) ||
                    (mode == softfloat_round_towardMinus && sign);
  return (sign ? F::kSign : 0) | (toInfinity ? F::kInf : F::kMaxFinite);
}

// Rounds (-1)^sign * sig * 2^(exp - 63) to the format by ctx's mode. sig is non-zero; if
// bits were lost before, a sticky 1 stands for them below the half-ulp bit.
template <class F>
typename F::Bits roundPack(sf_ctxt_t* ctx, bool sign, int32_t exp, uint64_t sig) {
  using Bits = typename F::Bits;
  constexpr int kDrop = 63 - F::kFracBits;  // bits below the last kept bit of a normal
  int n = __builtin_clzll(sig);
  sig <<= n;
  int32_t biased = exp - n + F::kBias;  // biased exponent before rounding
  Bits signBit = sign ? F::kSign : 0;

  if (biased >= 1) {
    uint64_t keep = sig >> kDrop;
    uint64_t rest = sig << (64 - kDrop);
    keep += roundIncrement(ctx->roundingMode, sign, keep & 1, rest);
    if (keep >> (F::kFracBits + 1)) {  // carried into a new leading bit
      keep >>= 1;
      ++biased;
    }
    if (biased >= F::kExpMax) return overflowResult<F>(ctx, sign);
    if (rest != 0) raiseFlags(ctx, softfloat_flag_inexact);
    // keep carries the implicit bit, which adds the last 1 to the exponent field.
    return signBit | ((Bits(biased - 1) << F::kFracBits) + Bits(keep));
  }

  // Tiny before rounding: a subnormal, or the smallest normal after a carry.
  int32_t shift = kDrop + 1 - biased;
  uint64_t keep = 0, rest;
  if (shift < 64) {
    keep = sig >> shift;
    rest = sig << (64 - shift);
  } else {
    rest = shift == 64 ? sig : 1;
  }
  if (rest != 0) {
    raiseFlags(ctx, softfloat_flag_underflow | softfloat_flag_inexact);
    keep += roundIncrement(ctx->roundingMode, sign, keep & 1, rest);
  }
  return signBit | Bits(keep);
}

// 128-by-64-bit division; hi < d so the quotient fits.
inline uint64_t divide128(uint64_t hi, uint64_t lo, uint64_t d, uint64_t* rem) {
#if defined(__x86_64__)
  uint64_t q, r;
  asm("divq %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(d) : "cc");
  *rem = r;
  return q;
#else
  u128 n = (u128(hi) << 64) | lo;
  *rem = uint64_t(n % d);
  return uint64_t(n / d);
#endif
}

}  // namespace fpu

#endif
