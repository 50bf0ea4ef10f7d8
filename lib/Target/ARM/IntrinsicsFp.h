// Floating-point system registers (FPSCR, FPEXC, FPSID, MVFR0/1, FPINST), the
// fold of an operation's exception flags into FPSCR, the fixed-point
// conversions, bit-pattern tests of IEEE values and saturating narrowings.
#ifndef OXLE_LIB_TARGET_ARM_INTRINSICSFP_H
#define OXLE_LIB_TARGET_ARM_INTRINSICSFP_H

#include <cstdint>

#include "Fpu/softfloat_types.h"
#include "Target/ARM/RtInline.h"
#include "Target/ARM/arm.h"

namespace oxle::arm::rt {

inline constexpr uint32_t FpscrRModeShift = 22;
inline constexpr uint32_t FpscrRMode = 3u << FpscrRModeShift;
inline constexpr uint32_t FpscrStrideShift = 20;
inline constexpr uint32_t FpscrStride = 3u << FpscrStrideShift;
inline constexpr uint32_t FpscrLenShift = 16;
inline constexpr uint32_t FpscrLen = 7u << FpscrLenShift;
// Cumulative bits in place; trap enables moved down by eight. Bit 0 invalid,
// 1 divide-by-zero, 2 overflow, 3 underflow, 4 inexact, 7 input denormal.
inline constexpr uint32_t FpscrExcGroup = 0x9F;
inline constexpr uint32_t FpscrTrapShift = 8;

inline constexpr uint32_t FpexcEx = 1u << 31;
inline constexpr uint32_t FpexcEn = 1u << 30;

constexpr uint32_t withBit(uint32_t reg, unsigned bit, bool v) {
  return (reg & ~(1u << bit)) | (uint32_t{v} << bit);
}

// The field under mask, moved down by shift; and reg with v stored there
// (bits of v outside the field are dropped).
constexpr uint32_t fieldOf(uint32_t reg, uint32_t mask, unsigned shift) { return (reg & mask) >> shift; }
constexpr uint32_t withField(uint32_t reg, uint32_t mask, unsigned shift, uint32_t v) {
  return (reg & ~mask) | ((v << shift) & mask);
}

}  // namespace oxle::arm::rt

extern "C" {
#pragma GCC visibility push(default)  // the contract: exported from the plug-in

// Results of the saturating narrowings.
typedef struct SSat {
  int32_t Value;
  bool Saturated;
} SSat;
typedef struct USat {
  uint32_t Value;
  bool Saturated;
} USat;

// ---------------------------------------------------------------------------
// FPSCR.
// ---------------------------------------------------------------------------

OXLE_RT_INLINE uint32_t emu__arm_getFpscr(cpu_t* cpu) { return cpu->Fpscr; }
OXLE_RT_INLINE void emu__arm_setFpscr(cpu_t* cpu, uint32_t value) { cpu->Fpscr = value; }

#define OXLE_FPSCR_BIT(name, bit)                                                             \
  OXLE_RT_INLINE bool emu__arm_getFpscr_##name(cpu_t* cpu) { return (cpu->Fpscr >> (bit)) & 1; } \
  OXLE_RT_INLINE void emu__arm_setFpscr_##name(cpu_t* cpu, bool v) {                          \
    cpu->Fpscr = oxle::arm::rt::withBit(cpu->Fpscr, (bit), v);                                \
  }
OXLE_FPSCR_BIT(n, 31)
OXLE_FPSCR_BIT(z, 30)
OXLE_FPSCR_BIT(c, 29)
OXLE_FPSCR_BIT(v, 28)
OXLE_FPSCR_BIT(qc, 27)
OXLE_FPSCR_BIT(ahp, 26)
OXLE_FPSCR_BIT(dn, 25)
OXLE_FPSCR_BIT(fz, 24)
OXLE_FPSCR_BIT(ide, 15)
OXLE_FPSCR_BIT(ixe, 12)
OXLE_FPSCR_BIT(ufe, 11)
OXLE_FPSCR_BIT(ofe, 10)
OXLE_FPSCR_BIT(dze, 9)
OXLE_FPSCR_BIT(ioe, 8)
OXLE_FPSCR_BIT(idc, 7)
OXLE_FPSCR_BIT(ixc, 4)
OXLE_FPSCR_BIT(ufc, 3)
OXLE_FPSCR_BIT(ofc, 2)
OXLE_FPSCR_BIT(dzc, 1)
OXLE_FPSCR_BIT(ioc, 0)
#undef OXLE_FPSCR_BIT

// Multi-bit setters store only the bits of their field.
OXLE_RT_INLINE uint8_t emu__arm_getFpscr_rmode(cpu_t* cpu) {
  using namespace oxle::arm::rt;
  return static_cast<uint8_t>(fieldOf(cpu->Fpscr, FpscrRMode, FpscrRModeShift));
}

// N in bit 3 of nzcv.
OXLE_RT_INLINE void emu__arm_setFpscr_nzcv(cpu_t* cpu, uint8_t nzcv) {
  cpu->Fpscr = (cpu->Fpscr & 0x0FFFFFFFu) | (uint32_t{nzcv & 0xFu} << 28);
}

// ---------------------------------------------------------------------------
// FPEXC, FPSID, MVFR0/1, FPINST.
// ---------------------------------------------------------------------------

OXLE_RT_INLINE uint32_t emu__arm_getFpexc(cpu_t* cpu) { return cpu->Fpexc; }
OXLE_RT_INLINE void emu__arm_setFpexc(cpu_t* cpu, uint32_t value) { cpu->Fpexc = value; }
OXLE_RT_INLINE bool emu__arm_getFpexc_en(cpu_t* cpu) { return (cpu->Fpexc >> 30) & 1; }

OXLE_RT_INLINE uint32_t emu__arm_getFpsid(cpu_t* cpu) { return cpu->Fpsid; }
OXLE_RT_INLINE uint32_t emu__arm_getMvfr0(cpu_t* cpu) { return cpu->Mvfr0; }
OXLE_RT_INLINE uint32_t emu__arm_getMvfr1(cpu_t* cpu) { return cpu->Mvfr1; }

// ---------------------------------------------------------------------------
// Flags of one operation into FPSCR. The flags are ORed into the cumulative
// bits; when one of them has its trap enabled, FPINST = instr and the
// undefined-instruction exception is taken (no return).
// ---------------------------------------------------------------------------

void emu__arm_raisePendingFPExceptions(cpu_t* cpu, sf_ctxt_t* ctx, uint32_t instr);

// ---------------------------------------------------------------------------
// Fixed-point conversions. The rounding mode is FPSCR's (fpscr_controlled) or
// the standard value's, forced to towards zero (to fixed) or to nearest (from
// fixed) when asked; it is stored in ctx and the flags are added to ctx.
// fraction_bits 0..32 scale exactly; other counts give a defined result.
// ---------------------------------------------------------------------------

uint32_t emu__arm_FPToFixed_u32(cpu_t* cpu, sf_ctxt_t* ctx, uint32_t op, int fraction_bits, bool round_towards_zero,
                                bool fpscr_controlled);
uint32_t emu__arm_FPToFixed_s32(cpu_t* cpu, sf_ctxt_t* ctx, uint32_t op, int fraction_bits, bool round_towards_zero,
                                bool fpscr_controlled);
// The 32-bit fixed-point value, zero-extended.
uint64_t emu__arm_FPToFixed_u64(cpu_t* cpu, sf_ctxt_t* ctx, uint64_t op, int fraction_bits, bool round_towards_zero,
                                bool fpscr_controlled);
// The 32-bit fixed-point value, sign-extended.
int64_t emu__arm_FPToFixed_s64(cpu_t* cpu, sf_ctxt_t* ctx, uint64_t op, int fraction_bits, bool round_towards_zero,
                               bool fpscr_controlled);
uint32_t emu__arm_FixedToFP_u32(cpu_t* cpu, sf_ctxt_t* ctx, uint32_t op, int fraction_bits, bool round_to_nearest,
                                bool fpscr_controlled);
uint32_t emu__arm_FixedToFP_s32(cpu_t* cpu, sf_ctxt_t* ctx, int32_t op, int fraction_bits, bool round_to_nearest,
                                bool fpscr_controlled);
uint64_t emu__arm_FixedToFP_u64(cpu_t* cpu, sf_ctxt_t* ctx, uint64_t op, int fraction_bits, bool round_to_nearest,
                                bool fpscr_controlled);
uint64_t emu__arm_FixedToFP_s64(cpu_t* cpu, sf_ctxt_t* ctx, int64_t op, int fraction_bits, bool round_to_nearest,
                                bool fpscr_controlled);

// ---------------------------------------------------------------------------
// Bit-pattern tests.
// ---------------------------------------------------------------------------

OXLE_RT_INLINE bool f32_isNan(uint32_t a) { return (a & 0x7FFFFFFFu) > 0x7F800000u; }
OXLE_RT_INLINE bool f64_isNan(uint64_t a) { return (a & 0x7FFFFFFFFFFFFFFFu) > 0x7FF0000000000000u; }
OXLE_RT_INLINE bool f32_isInf(uint32_t a) { return (a & 0x7FFFFFFFu) == 0x7F800000u; }
OXLE_RT_INLINE bool f64_isInf(uint64_t a) { return (a & 0x7FFFFFFFFFFFFFFFu) == 0x7FF0000000000000u; }
OXLE_RT_INLINE bool f32_isZero(uint32_t a) { return (a & 0x7FFFFFFFu) == 0; }
OXLE_RT_INLINE bool f64_isZero(uint64_t a) { return (a & 0x7FFFFFFFFFFFFFFFu) == 0; }

// ---------------------------------------------------------------------------
// Saturating narrowings; the limits themselves are not saturated.
// ---------------------------------------------------------------------------

OXLE_RT_INLINE SSat SignedSatQ_32(int64_t v) {
  if (v > INT32_MAX) return {INT32_MAX, true};
  if (v < INT32_MIN) return {INT32_MIN, true};
  return {static_cast<int32_t>(v), false};
}
OXLE_RT_INLINE SSat SignedSatQ_16(int64_t v) {
  if (v > INT16_MAX) return {INT16_MAX, true};
  if (v < INT16_MIN) return {INT16_MIN, true};
  return {static_cast<int32_t>(v), false};
}
OXLE_RT_INLINE USat UnsignedSatQ_32(int64_t v) {
  if (v > int64_t{UINT32_MAX}) return {UINT32_MAX, true};
  if (v < 0) return {0, true};
  return {static_cast<uint32_t>(v), false};
}
OXLE_RT_INLINE USat UnsignedSatQ_16(int64_t v) {
  if (v > int64_t{UINT16_MAX}) return {UINT16_MAX, true};
  if (v < 0) return {0, true};
  return {static_cast<uint32_t>(v), false};
}

#pragma GCC visibility pop
}  // extern "C"

#endif
