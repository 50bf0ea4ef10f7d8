// Conversions between floating point and fixed point, rounding by ctx->roundingMode.
//
// The value is scaled by 2^fractionBits exactly, so only the conversion itself raises
// flags: to fixed point, invalid for a NaN or an out-of-range value (which saturates) and
// otherwise inexact when the result is not exact; from fixed point, the flags of the one
// rounding to the floating-point format. Any fractionBits gives a defined result.
#ifndef OXLE_LIB_FPU_FIXED_POINT_H
#define OXLE_LIB_FPU_FIXED_POINT_H

#include <cstdint>

#include "Fpu/softfloat_types.h"

// Internal to the plug-in.
namespace fpu __attribute__((visibility("hidden"))) {

uint32_t f32ToFixedU32(sf_ctxt_t* ctx, uint32_t a, int fractionBits);
int32_t f32ToFixedS32(sf_ctxt_t* ctx, uint32_t a, int fractionBits);
uint32_t f64ToFixedU32(sf_ctxt_t* ctx, uint64_t a, int fractionBits);
int32_t f64ToFixedS32(sf_ctxt_t* ctx, uint64_t a, int fractionBits);

// Zero converts to +0.
uint32_t fixedU32ToF32(sf_ctxt_t* ctx, uint32_t v, int fractionBits);
uint32_t fixedS32ToF32(sf_ctxt_t* ctx, int32_t v, int fractionBits);
uint64_t fixedU64ToF64(sf_ctxt_t* ctx, uint64_t v, int fractionBits);
uint64_t fixedS64ToF64(sf_ctxt_t* ctx, int64_t v, int fractionBits);

}  // namespace fpu

#endif
