// ARM (VFPv2 and later, FZ = DN = 0) behaviour of the floating-point provider.
//
// - Tininess is detected before rounding; underflow is raised only when a tiny result is
//   also inexact.
// - A signalling NaN operand raises invalid. The result is the first signalling NaN in
//   operand order, else the first quiet NaN, with its quiet bit set; sign and payload kept.
// - Invalid operations without NaN operands give the default NaN.
// - Conversions to integers saturate with invalid; a NaN converts to 0 with invalid.
#ifndef OXLE_LIB_FPU_TARGET_DEFS_H
#define OXLE_LIB_FPU_TARGET_DEFS_H

#include <cstdint>

inline constexpr uint32_t fpu_defaultNaN32 = 0x7FC00000u;
inline constexpr uint64_t fpu_defaultNaN64 = 0x7FF8000000000000u;

inline constexpr uint32_t fpu_quietBit32 = 0x00400000u;
inline constexpr uint64_t fpu_quietBit64 = 0x0008000000000000u;

// Integer results of a conversion from a NaN or from a value beyond the range.
inline constexpr uint32_t fpu_ui32FromNaN = 0;
inline constexpr uint32_t fpu_ui32FromPosOverflow = 0xFFFFFFFFu;
inline constexpr uint32_t fpu_ui32FromNegOverflow = 0;
inline constexpr int32_t fpu_i32FromNaN = 0;
inline constexpr int32_t fpu_i32FromPosOverflow = INT32_MAX;
inline constexpr int32_t fpu_i32FromNegOverflow = INT32_MIN;
inline constexpr int64_t fpu_i64FromNaN = 0;
inline constexpr int64_t fpu_i64FromPosOverflow = INT64_MAX;
inline constexpr int64_t fpu_i64FromNegOverflow = INT64_MIN;

#endif
