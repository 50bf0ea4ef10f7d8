// Comparisons. An unordered comparison is false; +0 equals -0.
#include "Fpu/internals.h"
#include "Fpu/softfloat.h"

namespace fpu {
namespace {

// Either operand a NaN: the quiet predicates raise invalid only for a signalling NaN.
template <class F>
bool unordered(sf_ctxt_t* ctx, typename F::Bits a, typename F::Bits b, bool signalling) {
  // When neither operand is a NaN the pair is ordered, and no flag is raised here.
  if (!isNaN<F>(a) && !isNaN<F>(b)) return false;
  // A signalling predicate raises invalid for any NaN, quiet ones included; a quiet predicate
  // raises it only for a signalling NaN.
  if (signalling || isSNaN<F>(a) || isSNaN<F>(b)) raiseFlags(ctx, softfloat_flag_invalid);
  return true;
}

// True only when both are +0 or -0: e.g. 0x80000000 | 0, masked with ~kSign, gives 0.
template <class F>
bool bothZero(typename F::Bits a, typename F::Bits b) {
  return ((a | b) & ~F::kSign) == 0;
}

template <class F>
bool eq(sf_ctxt_t* ctx, typename F::Bits a, typename F::Bits b, bool signalling) {
  if (unordered<F>(ctx, a, b, signalling)) return false;
  // With NaNs ruled out, equal bit patterns mean equal values; bothZero adds +0 == -0, whose
  // patterns differ.
  return a == b || bothZero<F>(a, b);
}

// For negative operands a larger pattern is more negative, so the bit comparison flips: lt(-2.0f,
// -1.0f) compares 0xC0000000 with 0xBF800000, a < b is false, signA is true, and the result is
// true.
template <class F>
bool lt(sf_ctxt_t* ctx, typename F::Bits a, typename F::Bits b, bool signalling) {
  if (unordered<F>(ctx, a, b, signalling)) return false;
  bool signA = signOf<F>(a), signB = signOf<F>(b);
  // With differing signs, a < b only when a is the negative one, and not when both are zeros,
  // since -0 < +0 is false.
  if (signA != signB) return signA && !bothZero<F>(a, b);
  // Same sign: the bit patterns order the magnitudes.
  return a != b && (signA != (a < b));
}

}  // namespace
}  // namespace fpu

using fpu::F32;
using fpu::F64;

extern "C" {

// eq is quiet and lt is signalling; the _signaling and _quiet variants swap that.
bool f32_eq(sf_ctxt_t* ctx, uint32_t a, uint32_t b) { return fpu::eq<F32>(ctx, a, b, false); }
bool f32_lt(sf_ctxt_t* ctx, uint32_t a, uint32_t b) { return fpu::lt<F32>(ctx, a, b, true); }
bool f32_eq_signaling(sf_ctxt_t* ctx, uint32_t a, uint32_t b) {
  return fpu::eq<F32>(ctx, a, b, true);
}
bool f32_lt_quiet(sf_ctxt_t* ctx, uint32_t a, uint32_t b) { return fpu::lt<F32>(ctx, a, b, false); }
bool f64_eq(sf_ctxt_t* ctx, uint64_t a, uint64_t b) { return fpu::eq<F64>(ctx, a, b, false); }
bool f64_lt(sf_ctxt_t* ctx, uint64_t a, uint64_t b) { return fpu::lt<F64>(ctx, a, b, true); }
bool f64_eq_signaling(sf_ctxt_t* ctx, uint64_t a, uint64_t b) {
  return fpu::eq<F64>(ctx, a, b, true);
}
bool f64_lt_quiet(sf_ctxt_t* ctx, uint64_t a, uint64_t b) { return fpu::lt<F64>(ctx, a, b, false); }

// Builds a context from the caller's flags with rounding mode 0, which the comparisons never read,
// and writes the flags back; raiseFlags only ORs, so flags already set stay set.
#define SF_RELEASE2_COMPARE(name, r3, T) \
  bool name(uint8_t* flags, T a, T b) {  \
    sf_ctxt_t ctx{*flags, 0};            \
    bool r = r3(&ctx, a, b);             \
    *flags = ctx.exceptionFlags;         \
    return r;                            \
  }

SF_RELEASE2_COMPARE(float32_eq, f32_eq, uint32_t)
SF_RELEASE2_COMPARE(float32_lt, f32_lt, uint32_t)
SF_RELEASE2_COMPARE(float32_eq_signaling, f32_eq_signaling, uint32_t)
SF_RELEASE2_COMPARE(float32_lt_quiet, f32_lt_quiet, uint32_t)
SF_RELEASE2_COMPARE(float64_eq, f64_eq, uint64_t)
SF_RELEASE2_COMPARE(float64_lt, f64_lt, uint64_t)
SF_RELEASE2_COMPARE(float64_eq_signaling, f64_eq_signaling, uint64_t)
SF_RELEASE2_COMPARE(float64_lt_quiet, f64_lt_quiet, uint64_t)

}  // extern "C"
