// Conversions between the formats, to and from integers, and to and from fixed point.
#include "Fpu/fixed_point.h"
#include "Fpu/internals.h"
#include "Fpu/softfloat.h"

namespace fpu {
namespace {

// 52 - 23 = 29: shifting an F32 fraction left by this puts F32's quiet bit 22 at F64's quiet bit
// 51, and shifting right drops the low 29 F64 fraction bits.
constexpr int kF64ToF32PayloadShift = F64::kFracBits - F32::kFracBits;

uint64_t toF64(sf_ctxt_t* ctx, uint32_t a) {
  // The F32 sign bit 31 moves to bit 63.
  uint64_t signBit = uint64_t(a & F32::kSign) << 32;
  if (isNaN<F32>(a)) {
    // Quieting first raises invalid for a signalling NaN and sets the quiet bit that the payload
    // shift then carries over.
    a = propagateNaN<F32>(ctx, a);
    return signBit | F64::kInf | (uint64_t(a & kFracMask<F32>) << kF64ToF32PayloadShift);
  }
  if (isInf<F32>(a)) return signBit | F64::kInf;
  if (isZero<F32>(a)) return signBit;
  // unpack normalizes F32 subnormals, so they come out as F64 normals.
  Unpacked x = unpack<F32>(a);
  return roundPack<F64>(ctx, x.sign, x.exp, x.sig);  // exact
}

uint32_t toF32(sf_ctxt_t* ctx, uint64_t a) {
  uint32_t signBit = uint32_t(a >> 32) & F32::kSign;
  if (isNaN<F64>(a)) {
    // Setting the quiet bit before the shift keeps the narrowed fraction non-zero, so the result
    // stays a NaN even when the payload lived only in the 29 dropped bits.
    a = propagateNaN<F64>(ctx, a);
    return signBit | F32::kInf | uint32_t((a & kFracMask<F64>) >> kF64ToF32PayloadShift);
  }
  if (isInf<F64>(a)) return signBit | F32::kInf;
  if (isZero<F64>(a)) return signBit;
  Unpacked x = unpack<F64>(a);
  // Rounds by ctx->roundingMode; too large a value goes to overflowResult and a tiny one becomes a
  // subnormal.
  return roundPack<F32>(ctx, x.sign, x.exp, x.sig);
}

// Integer targets: the largest magnitudes of a positive and of a negative result, and the
// results from a NaN and beyond the range.
struct U32 {
  using T = uint32_t;
  // kMaxNeg 0 lets a negative value through only when it rounds to 0.
  static constexpr uint64_t kMaxPos = 0xFFFFFFFFu, kMaxNeg = 0;
  static constexpr T kFromNaN = fpu_ui32FromNaN, kPosOverflow = fpu_ui32FromPosOverflow,
                     kNegOverflow = fpu_ui32FromNegOverflow;
};
struct S32 {
  using T = int32_t;
  // kMaxNeg is the magnitude of INT32_MIN, one beyond kMaxPos.
  static constexpr uint64_t kMaxPos = 0x7FFFFFFFu, kMaxNeg = 0x80000000u;
  static constexpr T kFromNaN = fpu_i32FromNaN, kPosOverflow = fpu_i32FromPosOverflow,
                     kNegOverflow = fpu_i32FromNegOverflow;
};
struct S64 {
  using T = int64_t;
  static constexpr uint64_t kMaxPos = 0x7FFFFFFFFFFFFFFFu, kMaxNeg = 0x8000000000000000u;
  static constexpr T kFromNaN = fpu_i64FromNaN, kPosOverflow = fpu_i64FromPosOverflow,
                     kNegOverflow = fpu_i64FromNegOverflow;
};

// Used for infinities and out-of-range values; raises invalid but not inexact.
template <class I>
typename I::T saturate(sf_ctxt_t* ctx, bool negative) {
  raiseFlags(ctx, softfloat_flag_invalid);
  return negative ? I::kNegOverflow : I::kPosOverflow;
}

// Rounds the finite non-zero value x to an integer of type I.
template <class I>
typename I::T toInt(sf_ctxt_t* ctx, Unpacked x, uint8_t mode, bool exact) {
  // An exp above 63 means a magnitude of at least 2^64, too large for every target.
  if (x.exp > 63) return saturate<I>(ctx, x.sign);
  uint64_t mag, rest;  // integer part and the fraction, left-aligned
  // All 64 bits of sig are integer bits; the general branch would shift by 64 here, which C++
  // leaves undefined.
  if (x.exp == 63) {
    mag = x.sig;
    rest = 0;
  } else if (x.exp >= 0) {
    // E.g. 1.5 has exp 0 and sig 0xC000000000000000: mag is 1 and rest 0x8000000000000000, exactly
    // half; under nearest-even, bias 2^63 (lastKeptBit 1) carries out, so mag becomes 2.
    mag = x.sig >> (63 - x.exp);
    rest = x.sig << (x.exp + 1);
  } else {
    mag = 0;
    // exp -1 covers [0.5, 1), where sig already lines up with the half-ulp bit; anything smaller
    // can only round up to 1 in a directed mode.
    rest = x.exp == -1 ? x.sig : 1;  // below one half: only its stickiness counts
  }
  mag += roundIncrement(mode, x.sign, mag & 1, rest);
  // The range test follows rounding: 2147483647.5 to S32 under nearest-even rounds to 2^31, above
  // kMaxPos, and saturates, while -2147483648.4 rounds to 2^31 = kMaxNeg and passes.
  if (mag > (x.sign ? I::kMaxNeg : I::kMaxPos)) {
    // A negative value that rounds to 0 is no overflow, even for an unsigned result.
    return saturate<I>(ctx, x.sign);
  }
  // Inexact is raised only when exact is set.
  if (rest != 0 && exact) raiseFlags(ctx, softfloat_flag_inexact);
  // Negation happens in uint64_t and the conversion to I::T keeps the low bits, so a negative
  // magnitude of 2^31 yields INT32_MIN.
  return typename I::T(x.sign ? 0 - mag : mag);
}

template <class F, class I>
typename I::T floatToInt(sf_ctxt_t* ctx, typename F::Bits a, uint8_t mode, bool exact,
                         int scale = 0) {
  // A NaN of either kind gives I::kFromNaN with invalid, whatever its sign or payload.
  if (isNaN<F>(a)) {
    raiseFlags(ctx, softfloat_flag_invalid);
    return I::kFromNaN;
  }
  if (isInf<F>(a)) return saturate<I>(ctx, signOf<F>(a));
  // Both zeros give 0 with no flag.
  if (isZero<F>(a)) return 0;
  Unpacked x = unpack<F>(a);
  // Adding scale multiplies by 2^scale exactly before rounding; the plain integer conversions pass
  // 0.
  x.exp += scale;
  return toInt<I>(ctx, x, mode, exact);
}

template <class F>
typename F::Bits intToFloat(sf_ctxt_t* ctx, bool negative, uint64_t mag, int scale = 0) {
  // A zero magnitude gives +0 even when negative is set.
  if (mag == 0) return 0;
  // exp 63 - scale makes the value mag * 2^-scale, and roundPack normalizes mag itself: mag 1 with
  // scale 0 gives 1.0.
  return roundPack<F>(ctx, negative, 63 - scale, mag);
}

// Negating in unsigned arithmetic takes INT64_MIN to 2^63 without signed overflow.
uint64_t magnitude(int64_t v) { return v < 0 ? 0 - uint64_t(v) : uint64_t(v); }

// Beyond these scales every result saturates or rounds from below one half.
int clampScale(int fractionBits) {
  // The clamp also keeps x.exp + scale and 63 - scale far from int32 overflow for any int
  // argument.
  return fractionBits < -4096 ? -4096 : fractionBits > 4096 ? 4096 : fractionBits;
}

}  // namespace

// Rounds by the context's mode with exact set, so a discarded fraction raises inexact; 1.5f with
// fractionBits 4 gives 24 exactly.
uint32_t f32ToFixedU32(sf_ctxt_t* ctx, uint32_t a, int fractionBits) {
  return floatToInt<F32, U32>(ctx, a, ctx->roundingMode, true, clampScale(fractionBits));
}
int32_t f32ToFixedS32(sf_ctxt_t* ctx, uint32_t a, int fractionBits) {
  return floatToInt<F32, S32>(ctx, a, ctx->roundingMode, true, clampScale(fractionBits));
}
uint32_t f64ToFixedU32(sf_ctxt_t* ctx, uint64_t a, int fractionBits) {
  return floatToInt<F64, U32>(ctx, a, ctx->roundingMode, true, clampScale(fractionBits));
}
int32_t f64ToFixedS32(sf_ctxt_t* ctx, uint64_t a, int fractionBits) {
  return floatToInt<F64, S32>(ctx, a, ctx->roundingMode, true, clampScale(fractionBits));
}

// v 3 with fractionBits 1 gives 1.5.
uint32_t fixedU32ToF32(sf_ctxt_t* ctx, uint32_t v, int fractionBits) {
  return intToFloat<F32>(ctx, false, v, clampScale(fractionBits));
}
uint32_t fixedS32ToF32(sf_ctxt_t* ctx, int32_t v, int fractionBits) {
  return intToFloat<F32>(ctx, v < 0, magnitude(v), clampScale(fractionBits));
}
uint64_t fixedU64ToF64(sf_ctxt_t* ctx, uint64_t v, int fractionBits) {
  return intToFloat<F64>(ctx, false, v, clampScale(fractionBits));
}
uint64_t fixedS64ToF64(sf_ctxt_t* ctx, int64_t v, int fractionBits) {
  return intToFloat<F64>(ctx, v < 0, magnitude(v), clampScale(fractionBits));
}

}  // namespace fpu

using fpu::F32;
using fpu::F64;
using fpu::S32;
using fpu::S64;
using fpu::U32;

extern "C" {

uint64_t f32_to_f64(sf_ctxt_t* ctx, uint32_t a) { return fpu::toF64(ctx, a); }
uint32_t f64_to_f32(sf_ctxt_t* ctx, uint64_t a) { return fpu::toF32(ctx, a); }

// Rounds by the roundingMode argument, not by ctx->roundingMode.
int32_t f32_to_i32(sf_ctxt_t* ctx, uint32_t a, uint8_t roundingMode, bool exact) {
  return fpu::floatToInt<F32, S32>(ctx, a, roundingMode, exact);
}
uint32_t f32_to_ui32(sf_ctxt_t* ctx, uint32_t a, uint8_t roundingMode, bool exact) {
  return fpu::floatToInt<F32, U32>(ctx, a, roundingMode, exact);
}
int32_t f64_to_i32(sf_ctxt_t* ctx, uint64_t a, uint8_t roundingMode, bool exact) {
  return fpu::floatToInt<F64, S32>(ctx, a, roundingMode, exact);
}
uint32_t f64_to_ui32(sf_ctxt_t* ctx, uint64_t a, uint8_t roundingMode, bool exact) {
  return fpu::floatToInt<F64, U32>(ctx, a, roundingMode, exact);
}
int64_t f64_to_i64(sf_ctxt_t* ctx, uint64_t a, uint8_t roundingMode, bool exact) {
  return fpu::floatToInt<F64, S64>(ctx, a, roundingMode, exact);
}

// Truncation: 2.7 gives 2 and -2.7 gives -2, and a negative value truncating to 0 is in range for
// ui32.
int32_t f32_to_i32_r_minMag(sf_ctxt_t* ctx, uint32_t a, bool exact) {
  return fpu::floatToInt<F32, S32>(ctx, a, softfloat_round_towardZero, exact);
}
uint32_t f32_to_ui32_r_minMag(sf_ctxt_t* ctx, uint32_t a, bool exact) {
  return fpu::floatToInt<F32, U32>(ctx, a, softfloat_round_towardZero, exact);
}
int32_t f64_to_i32_r_minMag(sf_ctxt_t* ctx, uint64_t a, bool exact) {
  return fpu::floatToInt<F64, S32>(ctx, a, softfloat_round_towardZero, exact);
}
uint32_t f64_to_ui32_r_minMag(sf_ctxt_t* ctx, uint64_t a, bool exact) {
  return fpu::floatToInt<F64, U32>(ctx, a, softfloat_round_towardZero, exact);
}

// A magnitude above 2^24 may round by ctx's mode.
uint32_t i32_to_f32(sf_ctxt_t* ctx, int32_t a) {
  return fpu::intToFloat<F32>(ctx, a < 0, fpu::magnitude(a));
}
uint32_t ui32_to_f32(sf_ctxt_t* ctx, uint32_t a) { return fpu::intToFloat<F32>(ctx, false, a); }
// Every 32-bit integer fits F64's 53-bit significand, so this never rounds.
uint64_t i32_to_f64(sf_ctxt_t* ctx, int32_t a) {
  return fpu::intToFloat<F64>(ctx, a < 0, fpu::magnitude(a));
}
uint64_t ui32_to_f64(sf_ctxt_t* ctx, uint32_t a) { return fpu::intToFloat<F64>(ctx, false, a); }
// A magnitude above 2^53 may round by ctx's mode.
uint64_t i64_to_f64(sf_ctxt_t* ctx, int64_t a) {
  return fpu::intToFloat<F64>(ctx, a < 0, fpu::magnitude(a));
}
uint64_t ui64_to_f64(sf_ctxt_t* ctx, uint64_t a) { return fpu::intToFloat<F64>(ctx, false, a); }

// Mode 0 is passed since widening is exact; earlier flags are kept and new ones ORed in.
uint64_t float32_to_float64(uint8_t* flags, uint32_t a) {
  sf_ctxt_t ctx{*flags, 0};
  uint64_t r = f32_to_f64(&ctx, a);
  *flags = ctx.exceptionFlags;
  return r;
}

// The caller's roundingMode decides how the narrowing rounds.
uint32_t float64_to_float32(uint8_t* flags, uint8_t roundingMode, uint64_t a) {
  sf_ctxt_t ctx{*flags, roundingMode};
  uint32_t r = f64_to_f32(&ctx, a);
  *flags = ctx.exceptionFlags;
  return r;
}

}  // extern "C"
