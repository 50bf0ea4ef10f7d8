// Addition, subtraction, multiplication, division and square root.
#include <cmath>

#include "Fpu/internals.h"
#include "Fpu/softfloat.h"

namespace fpu {
namespace {

template <class F>
typename F::Bits add(sf_ctxt_t* ctx, typename F::Bits a, typename F::Bits b, bool subtract) {
  using Bits = typename F::Bits;
  if (isNaN<F>(a) || isNaN<F>(b)) return propagateNaN<F>(ctx, a, b);
  if (subtract) b ^= F::kSign;

  if (isInf<F>(a) || isInf<F>(b)) {
    if (isInf<F>(a) && isInf<F>(b) && a != b) return invalidResult<F>(ctx);
    return isInf<F>(a) ? a : b;
  }
  if (isZero<F>(b)) {
    if (isZero<F>(a) && a != b)  // +0 + -0
      return ctx->roundingMode == softfloat_round_towardMinus ? F::kSign : 0;
    return a;
  }
  if (isZero<F>(a)) return b;

  // Order by magnitude: |big| >= |small|.
  Bits magA = a & ~F::kSign, magB = b & ~F::kSign;
  Unpacked big = unpack<F>(magA >= magB ? a : b);
  Unpacked small = unpack<F>(magA >= magB ? b : a);

  // One bit of headroom for the carry; the alignment keeps a sticky bit.
  uint64_t x = big.sig >> 1;
  uint64_t y = shiftRightJam(small.sig >> 1, big.exp - small.exp);
  if (big.sign == small.sign) return roundPack<F>(ctx, big.sign, big.exp + 1, x + y);
  if (x == y)  // exact zero
    return ctx->roundingMode == softfloat_round_towardMinus ? F::kSign : 0;
  return roundPack<F>(ctx, big.sign, big.exp + 1, x - y);
}

template <class F>
typename F::Bits mul(sf_ctxt_t* ctx, typename F::Bits a, typename F::Bits b) {
  using Bits = typename F::Bits;
  if (isNaN<F>(a) || isNaN<F>(b)) return propagateNaN<F>(ctx, a, b);
  bool sign = signOf<F>(a) != signOf<F>(b);
  Bits signBit = sign ? F::kSign : 0;
  if (isInf<F>(a) || isInf<F>(b)) {
    if (isZero<F>(a) || isZero<F>(b)) return invalidResult<F>(ctx);
    return signBit | F::kInf;
  }
  if (isZero<F>(a) || isZero<F>(b)) return signBit;

  Unpacked x = unpack<F>(a), y = unpack<F>(b);
  if constexpr (F::kWidth == 32) {
    // 24 x 24 bits: exact in 64 bits.
    uint64_t product = (x.sig >> 40) * (y.sig >> 40);
    return roundPack<F>(ctx, sign, x.exp + y.exp + 17, product);
  } else {
    u128 product = u128(x.sig) * y.sig;
    uint64_t hi = uint64_t(product >> 64) | uint64_t(uint64_t(product) != 0);
    return roundPack<F>(ctx, sign, x.exp + y.exp + 1, hi);
  }
}

template <class F>
typename F::Bits div(sf_ctxt_t* ctx, typename F::Bits a, typename F::Bits b) {
  using Bits = typename F::Bits;
  if (isNaN<F>(a) || isNaN<F>(b)) return propagateNaN<F>(ctx, a, b);
  bool sign = signOf<F>(a) != signOf<F>(b);
  Bits signBit = sign ? F::kSign : 0;
  if (isInf<F>(a)) {
    if (isInf<F>(b)) return invalidResult<F>(ctx);
    return signBit | F::kInf;
  }
  if (isInf<F>(b)) return signBit;
  if (isZero<F>(b)) {
    if (isZero<F>(a)) return invalidResult<F>(ctx);
    raiseFlags(ctx, softfloat_flag_infinite);
    return signBit | F::kInf;
  }
  if (isZero<F>(a)) return signBit;

  // (x.sig / 2) * 2^64 / y.sig lies in (2^62, 2^64): at least 62 quotient bits.
  Unpacked x = unpack<F>(a), y = unpack<F>(b);
  uint64_t rem;
  uint64_t q = divide128(x.sig >> 1, 0, y.sig, &rem);
  return roundPack<F>(ctx, sign, x.exp - y.exp, q | uint64_t(rem != 0));
}

// Integer square roots, floor(sqrt(n)). The host's square root only gives a starting
// estimate; the integer checks decide.
inline uint64_t isqrt64(uint64_t n, double estimate) {
  uint64_t r = uint64_t(estimate);
  if (r > 0xFFFFFFFFu) r = 0xFFFFFFFFu;
  while (r * r > n) --r;
  while (r < 0xFFFFFFFFu && (r + 1) * (r + 1) <= n) ++r;
  return r;
}

// For 2^110 <= n < 2^112, from an estimate within a few units: one Newton step gives the
// root or one above it.
inline uint64_t isqrt128(u128 n, double estimate) {
  uint64_t r = uint64_t(estimate), rem;
  r = (r + divide128(uint64_t(n >> 64), uint64_t(n), r, &rem)) >> 1;
  while (u128(r) * r > n) --r;
  while (u128(r + 1) * (r + 1) <= n) ++r;
  return r;
}

template <class F>
typename F::Bits sqrt(sf_ctxt_t* ctx, typename F::Bits a) {
  if (isNaN<F>(a)) return propagateNaN<F>(ctx, a);
  if (isZero<F>(a)) return a;  // sqrt(-0) = -0
  if (signOf<F>(a)) return invalidResult<F>(ctx);
  if (isInf<F>(a)) return a;

  // value = m * 2^k with m the integer significand; scale m by 2^s so that k - s is even
  // and the root has at least two bits beyond the format's precision.
  Unpacked x = unpack<F>(a);
  uint64_t root;
  bool exact;
  int32_t half;  // (k - s) / 2
  if constexpr (F::kWidth == 32) {
    uint64_t m = x.sig >> 40;  // 24 bits
    int32_t k = x.exp - 23;
    int s = (k & 1) ? 39 : 40;
    uint64_t n = m << s;  // in [2^62, 2^64): a 32-bit root
    root = isqrt64(n, std::sqrt(double(m) * (s == 39 ? 0x1p39 : 0x1p40)));
    exact = root * root == n;
    half = (k - s) / 2;
  } else {
    uint64_t m = x.sig >> 11;  // 53 bits
    int32_t k = x.exp - 52;
    int s = (k & 1) ? 59 : 58;
    u128 n = u128(m) << s;  // in [2^110, 2^112): a 56-bit root
    root = isqrt128(n, std::sqrt(double(m) * (s == 58 ? 0x1p58 : 0x1p59)));
    exact = u128(root) * root == n;
    half = (k - s) / 2;
  }
  return roundPack<F>(ctx, false, half + 63, root | uint64_t(!exact));
}

}  // namespace
}  // namespace fpu

using fpu::F32;
using fpu::F64;

extern "C" {

uint32_t f32_add(sf_ctxt_t* ctx, uint32_t a, uint32_t b) { return fpu::add<F32>(ctx, a, b, false); }
uint32_t f32_sub(sf_ctxt_t* ctx, uint32_t a, uint32_t b) { return fpu::add<F32>(ctx, a, b, true); }
uint32_t f32_mul(sf_ctxt_t* ctx, uint32_t a, uint32_t b) { return fpu::mul<F32>(ctx, a, b); }
uint32_t f32_div(sf_ctxt_t* ctx, uint32_t a, uint32_t b) { return fpu::div<F32>(ctx, a, b); }
uint32_t f32_sqrt(sf_ctxt_t* ctx, uint32_t a) { return fpu::sqrt<F32>(ctx, a); }
uint64_t f64_add(sf_ctxt_t* ctx, uint64_t a, uint64_t b) { return fpu::add<F64>(ctx, a, b, false); }
uint64_t f64_sub(sf_ctxt_t* ctx, uint64_t a, uint64_t b) { return fpu::add<F64>(ctx, a, b, true); }
uint64_t f64_mul(sf_ctxt_t* ctx, uint64_t a, uint64_t b) { return fpu::mul<F64>(ctx, a, b); }
uint64_t f64_div(sf_ctxt_t* ctx, uint64_t a, uint64_t b) { return fpu::div<F64>(ctx, a, b); }
uint64_t f64_sqrt(sf_ctxt_t* ctx, uint64_t a) { return fpu::sqrt<F64>(ctx, a); }

// Release-2 style: the same operations on a context made of the flags byte and the mode.
#define SF_RELEASE2_BINARY(name, r3, T)                    \
  T name(uint8_t* flags, uint8_t roundingMode, T a, T b) { \
    sf_ctxt_t ctx{*flags, roundingMode};                   \
    T r = r3(&ctx, a, b);                                  \
    *flags = ctx.exceptionFlags;                           \
    return r;                                              \
  }

SF_RELEASE2_BINARY(float32_add, f32_add, uint32_t)
SF_RELEASE2_BINARY(float32_sub, f32_sub, uint32_t)
SF_RELEASE2_BINARY(float32_mul, f32_mul, uint32_t)
SF_RELEASE2_BINARY(float32_div, f32_div, uint32_t)
SF_RELEASE2_BINARY(float64_add, f64_add, uint64_t)
SF_RELEASE2_BINARY(float64_sub, f64_sub, uint64_t)
SF_RELEASE2_BINARY(float64_mul, f64_mul, uint64_t)
SF_RELEASE2_BINARY(float64_div, f64_div, uint64_t)

uint32_t float32_sqrt(uint8_t* flags, uint8_t roundingMode, uint32_t a) {
  sf_ctxt_t ctx{*flags, roundingMode};
  uint32_t r = f32_sqrt(&ctx, a);
  *flags = ctx.exceptionFlags;
  return r;
}

uint64_t float64_sqrt(uint8_t* flags, uint8_t roundingMode, uint64_t a) {
  sf_ctxt_t ctx{*flags, roundingMode};
  uint64_t r = f64_sqrt(&ctx, a);
  *flags = ctx.exceptionFlags;
  return r;
}

}  // extern "C"
