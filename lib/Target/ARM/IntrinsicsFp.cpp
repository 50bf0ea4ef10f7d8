// The fold of floating-point flags into FPSCR and the fixed-point conversions.
#include "Target/ARM/IntrinsicsFp.h"

#include "Fpu/fixed_point.h"
#include "Target/ARM/IntrinsicsContract.h"
#include "Target/ARM/IntrinsicsExceptions.h"

namespace {

using namespace oxle::arm::rt;

// ctx's rounding mode for a conversion: forced, or FPSCR's or the standard value's.
void setConversionMode(cpu_t* cpu, sf_ctxt_t* ctx, bool force, uint8_t forced, bool fpscr_controlled) {
  // The register is read even when force is set, and then only the mode choice ignores it. The
  // two-bit field at bits 23:22 is stored as it stands, so an FPSCR of 0x00C00000 gives
  // roundingMode 3 and one of 0x00400000 gives 1.
  const uint32_t fpscr = fpscr_controlled ? emu__arm_getFpscr(cpu) : emu__arm_getStandardFPSCRValue(cpu);
  ctx->roundingMode = force ? forced : static_cast<uint8_t>((fpscr & FpscrRMode) >> FpscrRModeShift);
}

}  // namespace

extern "C" {

void emu__arm_raisePendingFPExceptions(cpu_t* cpu, sf_ctxt_t* ctx, uint32_t instr) {
  // Only bits 0 to 4 and bit 7 of the operation's flags count here, so exceptionFlags 0x30 becomes
  // 0x10 and bit 5 is dropped.
  const uint8_t flags = ctx->exceptionFlags & FpscrExcGroup;
  const uint8_t enables = emu__arm_getFpscr_texc(cpu);
  // Cumulative bits stay set until software writes FPSCR.
  emu__arm_setFpscr_cexc_imask(cpu, flags, 0);
  // A trap is taken only when a flag raised by this operation has its bit set in the same position
  // of enables. With no overlap, the cumulative update above is the whole effect.
  if (flags & enables) {
    // FPINST must hold the faulting instruction before the trap is raised, because the header
    // states the trap does not return here.
    emu__arm_setFpinst(cpu, instr);
    emu__raiseTrap(cpu, emu_trap_undefined_instruction);
  }
}

uint32_t emu__arm_FPToFixed_u32(cpu_t* cpu, sf_ctxt_t* ctx, uint32_t op, int fraction_bits, bool round_towards_zero,
                                bool fpscr_controlled) {
  // For conversions to fixed point, round_towards_zero overrides the register's mode with
  // softfloat_round_towardZero.
  setConversionMode(cpu, ctx, round_towards_zero, softfloat_round_towardZero, fpscr_controlled);
  return fpu::f32ToFixedU32(ctx, op, fraction_bits);
}

uint32_t emu__arm_FPToFixed_s32(cpu_t* cpu, sf_ctxt_t* ctx, uint32_t op, int fraction_bits, bool round_towards_zero,
                                bool fpscr_controlled) {
  setConversionMode(cpu, ctx, round_towards_zero, softfloat_round_towardZero, fpscr_controlled);
  // The cast keeps the two's-complement bit pattern, so a result of -1 is returned as 0xFFFFFFFF.
  return static_cast<uint32_t>(fpu::f32ToFixedS32(ctx, op, fraction_bits));
}

uint64_t emu__arm_FPToFixed_u64(cpu_t* cpu, sf_ctxt_t* ctx, uint64_t op, int fraction_bits, bool round_towards_zero,
                                bool fpscr_controlled) {
  setConversionMode(cpu, ctx, round_towards_zero, softfloat_round_towardZero, fpscr_controlled);
  // Only the 32-bit fixed-point converter runs on the double, and its result is widened to 64
  // bits.
  return fpu::f64ToFixedU32(ctx, op, fraction_bits);
}

int64_t emu__arm_FPToFixed_s64(cpu_t* cpu, sf_ctxt_t* ctx, uint64_t op, int fraction_bits, bool round_towards_zero,
                               bool fpscr_controlled) {
  setConversionMode(cpu, ctx, round_towards_zero, softfloat_round_towardZero, fpscr_controlled);
  // The signed 32-bit result widens into int64_t, which keeps its sign.
  return fpu::f64ToFixedS32(ctx, op, fraction_bits);
}

uint32_t emu__arm_FixedToFP_u32(cpu_t* cpu, sf_ctxt_t* ctx, uint32_t op, int fraction_bits, bool round_to_nearest,
                                bool fpscr_controlled) {
  // For conversions from fixed point, round_to_nearest forces softfloat_round_nearestEven instead
  // of the register's mode.
  setConversionMode(cpu, ctx, round_to_nearest, softfloat_round_nearestEven, fpscr_controlled);
  return fpu::fixedU32ToF32(ctx, op, fraction_bits);
}

uint32_t emu__arm_FixedToFP_s32(cpu_t* cpu, sf_ctxt_t* ctx, int32_t op, int fraction_bits, bool round_to_nearest,
                                bool fpscr_controlled) {
  setConversionMode(cpu, ctx, round_to_nearest, softfloat_round_nearestEven, fpscr_controlled);
  return fpu::fixedS32ToF32(ctx, op, fraction_bits);
}

uint64_t emu__arm_FixedToFP_u64(cpu_t* cpu, sf_ctxt_t* ctx, uint64_t op, int fraction_bits, bool round_to_nearest,
                                bool fpscr_controlled) {
  setConversionMode(cpu, ctx, round_to_nearest, softfloat_round_nearestEven, fpscr_controlled);
  return fpu::fixedU64ToF64(ctx, op, fraction_bits);
}

uint64_t emu__arm_FixedToFP_s64(cpu_t* cpu, sf_ctxt_t* ctx, int64_t op, int fraction_bits, bool round_to_nearest,
                                bool fpscr_controlled) {
  setConversionMode(cpu, ctx, round_to_nearest, softfloat_round_nearestEven, fpscr_controlled);
  return fpu::fixedS64ToF64(ctx, op, fraction_bits);
}

}  // extern "C"
