// Types shared by the floating-point provider and its callers.
#ifndef OXLE_LIB_FPU_SOFTFLOAT_TYPES_H
#define OXLE_LIB_FPU_SOFTFLOAT_TYPES_H

#include <cstdint>

extern "C" {

// Per-call floating-point context: the exceptions raised so far (only ever set) and the
// rounding mode, both in the FPSCR coding.
typedef struct sf_ctxt_t {
  uint8_t exceptionFlags;
  uint8_t roundingMode;
} sf_ctxt_t;

// exceptionFlags bits, in the order of the FPSCR cumulative bits.
enum {
  softfloat_flag_invalid = 1,
  softfloat_flag_infinite = 2,  // division by zero
  softfloat_flag_overflow = 4,
  softfloat_flag_underflow = 8,
  softfloat_flag_inexact = 16
};

// roundingMode values (FPSCR.RMode).
enum {
  softfloat_round_nearestEven = 0,
  softfloat_round_towardPlus = 1,
  softfloat_round_towardMinus = 2,
  softfloat_round_towardZero = 3
};

}  // extern "C"

static_assert(sizeof(sf_ctxt_t) == 2, "the context is two bytes");

#endif
