// Entry points of the floating-point provider: IEEE 754 binary32 and binary64 on bit
// patterns, with flags and rounding mode per call (see softfloat_types.h, target-defs.h).
//
// Release-3 style operations take the context first; release-2 style operations take a
// pointer to the flags byte and, where they round, the rounding mode. Both give the same
// results and flags.
#ifndef OXLE_LIB_FPU_SOFTFLOAT_H
#define OXLE_LIB_FPU_SOFTFLOAT_H

#include <cstdint>

#include "Fpu/softfloat_types.h"

// Internal to the plug-in: another library of the process may define the same names.
#define SF_API __attribute__((visibility("hidden")))

extern "C" {

// Release-3 style.
SF_API uint32_t f32_add(sf_ctxt_t* ctx, uint32_t a, uint32_t b);
SF_API uint32_t f32_sub(sf_ctxt_t* ctx, uint32_t a, uint32_t b);
SF_API uint32_t f32_mul(sf_ctxt_t* ctx, uint32_t a, uint32_t b);
SF_API uint32_t f32_div(sf_ctxt_t* ctx, uint32_t a, uint32_t b);
SF_API uint32_t f32_sqrt(sf_ctxt_t* ctx, uint32_t a);
SF_API uint64_t f64_add(sf_ctxt_t* ctx, uint64_t a, uint64_t b);
SF_API uint64_t f64_sub(sf_ctxt_t* ctx, uint64_t a, uint64_t b);
SF_API uint64_t f64_mul(sf_ctxt_t* ctx, uint64_t a, uint64_t b);
SF_API uint64_t f64_div(sf_ctxt_t* ctx, uint64_t a, uint64_t b);
SF_API uint64_t f64_sqrt(sf_ctxt_t* ctx, uint64_t a);

// Quiet equality: invalid only for a signalling NaN, any NaN compares unequal, and +0 equals -0.
SF_API bool f32_eq(sf_ctxt_t* ctx, uint32_t a, uint32_t b);
// Signalling less-than: any NaN operand raises invalid and gives false.
SF_API bool f32_lt(sf_ctxt_t* ctx, uint32_t a, uint32_t b);
// Raises invalid for any NaN, quiet ones included.
SF_API bool f32_eq_signaling(sf_ctxt_t* ctx, uint32_t a, uint32_t b);
// Raises invalid only for a signalling NaN.
SF_API bool f32_lt_quiet(sf_ctxt_t* ctx, uint32_t a, uint32_t b);
SF_API bool f64_eq(sf_ctxt_t* ctx, uint64_t a, uint64_t b);
SF_API bool f64_lt(sf_ctxt_t* ctx, uint64_t a, uint64_t b);
SF_API bool f64_eq_signaling(sf_ctxt_t* ctx, uint64_t a, uint64_t b);
SF_API bool f64_lt_quiet(sf_ctxt_t* ctx, uint64_t a, uint64_t b);

// Exact; a NaN keeps its sign and its payload, moved to the top of the wider fraction, with the
// quiet bit set.
SF_API uint64_t f32_to_f64(sf_ctxt_t* ctx, uint32_t a);
// Rounds by ctx->roundingMode; a NaN keeps its sign and its top 23 fraction bits.
SF_API uint32_t f64_to_f32(sf_ctxt_t* ctx, uint64_t a);

// Uses the roundingMode argument rather than ctx's; exact decides whether a discarded fraction
// raises inexact. A NaN gives 0 and an out-of-range value saturates, both with invalid.
SF_API int32_t f32_to_i32(sf_ctxt_t* ctx, uint32_t a, uint8_t roundingMode, bool exact);
SF_API uint32_t f32_to_ui32(sf_ctxt_t* ctx, uint32_t a, uint8_t roundingMode, bool exact);
SF_API int32_t f64_to_i32(sf_ctxt_t* ctx, uint64_t a, uint8_t roundingMode, bool exact);
SF_API uint32_t f64_to_ui32(sf_ctxt_t* ctx, uint64_t a, uint8_t roundingMode, bool exact);
SF_API int64_t f64_to_i64(sf_ctxt_t* ctx, uint64_t a, uint8_t roundingMode, bool exact);
// Rounds toward zero, whatever ctx holds.
SF_API int32_t f32_to_i32_r_minMag(sf_ctxt_t* ctx, uint32_t a, bool exact);
SF_API uint32_t f32_to_ui32_r_minMag(sf_ctxt_t* ctx, uint32_t a, bool exact);
SF_API int32_t f64_to_i32_r_minMag(sf_ctxt_t* ctx, uint64_t a, bool exact);
SF_API uint32_t f64_to_ui32_r_minMag(sf_ctxt_t* ctx, uint64_t a, bool exact);

// Zero gives +0; a magnitude too wide for the significand rounds by ctx->roundingMode.
SF_API uint32_t i32_to_f32(sf_ctxt_t* ctx, int32_t a);
SF_API uint32_t ui32_to_f32(sf_ctxt_t* ctx, uint32_t a);
SF_API uint64_t i32_to_f64(sf_ctxt_t* ctx, int32_t a);
SF_API uint64_t ui32_to_f64(sf_ctxt_t* ctx, uint32_t a);
SF_API uint64_t i64_to_f64(sf_ctxt_t* ctx, int64_t a);
SF_API uint64_t ui64_to_f64(sf_ctxt_t* ctx, uint64_t a);

// Release-2 style.
SF_API uint32_t float32_add(uint8_t* flags, uint8_t roundingMode, uint32_t a, uint32_t b);
SF_API uint32_t float32_sub(uint8_t* flags, uint8_t roundingMode, uint32_t a, uint32_t b);
SF_API uint32_t float32_mul(uint8_t* flags, uint8_t roundingMode, uint32_t a, uint32_t b);
SF_API uint32_t float32_div(uint8_t* flags, uint8_t roundingMode, uint32_t a, uint32_t b);
SF_API uint32_t float32_sqrt(uint8_t* flags, uint8_t roundingMode, uint32_t a);
SF_API uint64_t float64_add(uint8_t* flags, uint8_t roundingMode, uint64_t a, uint64_t b);
SF_API uint64_t float64_sub(uint8_t* flags, uint8_t roundingMode, uint64_t a, uint64_t b);
SF_API uint64_t float64_mul(uint8_t* flags, uint8_t roundingMode, uint64_t a, uint64_t b);
SF_API uint64_t float64_div(uint8_t* flags, uint8_t roundingMode, uint64_t a, uint64_t b);
SF_API uint64_t float64_sqrt(uint8_t* flags, uint8_t roundingMode, uint64_t a);

// Comparisons take no rounding mode; the flags byte is read, ORed with new flags and written back.
SF_API bool float32_eq(uint8_t* flags, uint32_t a, uint32_t b);
SF_API bool float32_lt(uint8_t* flags, uint32_t a, uint32_t b);
SF_API bool float32_eq_signaling(uint8_t* flags, uint32_t a, uint32_t b);
SF_API bool float32_lt_quiet(uint8_t* flags, uint32_t a, uint32_t b);
SF_API bool float64_eq(uint8_t* flags, uint64_t a, uint64_t b);
SF_API bool float64_lt(uint8_t* flags, uint64_t a, uint64_t b);
SF_API bool float64_eq_signaling(uint8_t* flags, uint64_t a, uint64_t b);
SF_API bool float64_lt_quiet(uint8_t* flags, uint64_t a, uint64_t b);

// Widening never rounds, so no mode is taken.
SF_API uint64_t float32_to_float64(uint8_t* flags, uint32_t a);
// roundingMode is in the softfloat_round_* coding.
SF_API uint32_t float64_to_float32(uint8_t* flags, uint8_t roundingMode, uint64_t a);

}  // extern "C"

#endif
