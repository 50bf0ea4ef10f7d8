// VFP data movement: VLDR, VSTR, VLDM, VSTM, VPUSH and VPOP, VMOV between core
// and floating-point registers, VMRS and VMSR. The A32 VFP forms that stop as not
// implemented are marked so in the description and have no handler here.
//
// Sn is word n of FPRegs, Dn words 2n (low) and 2n + 1 (high). In memory a
// double register keeps its high word at the lower address. Words move through
// the word accesses unchanged: no E reversal, no hyper region test.
#ifndef OXLE_LIB_TARGET_ARM_ARMV7R_HANDLERS_VFPTRANSFER_H
#define OXLE_LIB_TARGET_ARM_ARMV7R_HANDLERS_VFPTRANSFER_H

#include <cstdint>

#include "ARMv7-R/isa/FieldsInline.h"
#include "Target/ARM/ARMv7-R/DataPath.h"
#include "Target/ARM/ARMv7-R/HandlerSupport.h"
#include "Target/ARM/IntrinsicsFp.h"

namespace oxle::arm::loop {
namespace vfpx {

// List addressing: increment after, increment after with write-back, decrement
// before with write-back.
enum class Mode : uint8_t { U, UW, PW };

// Push and pop variants of the checks before the transfer.
enum class Odd : uint8_t {
  None,       // single precision: FPEXC.EN only
  LogFirst,   // A32 double: odd count logged, then FPEXC.EN
  LogAfter,   // Thumb VPOP double: FPEXC.EN, then odd count logged
  PushThumb,  // Thumb VPUSH double: logged FPEXC.EN refusal, then fatal odd count
};

[[gnu::always_inline]] inline Exit undefined(Loop& L) { return raise(L, TrapUndefinedInstruction); }

[[gnu::always_inline]] inline bool fpDisabled(const Loop& L) { return !emu__arm_getFpexc_en(L.cpu); }

template <bool thumb>
[[gnu::always_inline]] inline Exit done(Loop& L) {
  if constexpr (thumb) itAdvance(L);
  return Exit::Next;
}

template <bool thumb>
[[gnu::always_inline]] inline uint32_t coreReg(const Loop& L, uint32_t r) {
  return thumb ? thumbReg(L, r) : armReg(L, r);
}

// A core-register destination r15: the Thumb PC-write rule in Thumb, the A32 one in A32.
template <bool thumb>
[[gnu::always_inline]] inline Exit pcDestination(Loop& L, uint32_t v) {
  if constexpr (thumb) return thumbPcWrite(L, v);
  return armPcWrite(L, v);
}

// The A32 PC-write rule from either instruction set.
template <bool thumb>
[[gnu::always_inline]] inline Exit a32RulePcWrite(Loop& L, uint32_t v) {
  if constexpr (thumb) itAdvance(L);
  return armPcWrite(L, v);
}

// count registers from d upward, at ascending word addresses from addr. Register
// numbers past the file wrap instead of running off FPRegs.
template <bool load, bool dbl>
[[gnu::always_inline]] inline void transferList(Loop& L, uint32_t addr, uint32_t d, uint32_t count) {
  const uint32_t words = dbl ? 2 * count : count;
  for (uint32_t k = 0; k < words; ++k, addr += 4) {
    const uint32_t w = (dbl ? 2 * (d + k / 2) + ((k & 1) ^ 1) : d + k) & 63;
    if constexpr (load)
      L.cpu->FPRegs[w] = read32(L, addr);
    else
      write32(L, addr, L.cpu->FPRegs[w]);
  }
}

template <bool load>
[[gnu::always_inline]] inline void requireWordAligned(const Loop& L, uint32_t addr) {
  requireAligned(L, addr, 3, load ? "missaligned word read" : "missaligned word write");
}

// VLDM and VSTM; r15 as the base reads as the address + 8 in both sets.
template <bool load, bool dbl, Mode m, bool thumb>
[[gnu::always_inline]] inline Exit list(Loop& L, uint32_t n, uint32_t d, uint32_t imm8) {
  if (dbl && (imm8 & 1))
    oxle_logFatal(L.cpu, "%s", load ? "vldm.f64 with imm8 lsb set is deprecated"
                                    : "vstm.f64 with imm8 lsb set is deprecated");
  if (fpDisabled(L)) return undefined(L);
  const uint32_t base = armReg(L, n);
  const uint32_t start = m == Mode::PW ? base - 4 * imm8 : base;
  requireWordAligned<load>(L, start);
  transferList<load, dbl>(L, start, d, dbl ? imm8 >> 1 : imm8);
  if constexpr (m != Mode::U) {
    const uint32_t wb = m == Mode::PW ? start : base + 4 * imm8;
    if (n == 15) return a32RulePcWrite<thumb>(L, wb);
    setReg(L, n, wb);
  }
  return done<thumb>(L);
}

// VPUSH and VPOP: SP moves first, then the list goes upward from the lower address.
template <bool push, bool dbl, Odd odd, bool thumb>
[[gnu::always_inline]] inline Exit stack(Loop& L, uint32_t d, uint32_t imm8) {
  if constexpr (odd == Odd::LogFirst)
    if (imm8 & 1) oxle_logError(L.cpu, "odd imm8 to vpop");
  if (fpDisabled(L)) {
    if constexpr (odd == Odd::PushThumb) oxle_logError(L.cpu, "vpush executed when fp is disabled");
    return undefined(L);
  }
  if constexpr (odd == Odd::LogAfter)
    if (imm8 & 1) oxle_logError(L.cpu, "odd imm8 to vpop");
  if constexpr (odd == Odd::PushThumb)
    if (imm8 & 1) oxle_logFatal(L.cpu, "vpush.f64 with odd imm8 is deprecated");
  const uint32_t sp = *L.cpu->CurrentRegisterMap[13];
  const uint32_t newSp = push ? sp - 4 * imm8 : sp + 4 * imm8;
  setReg(L, 13, newSp);
  const uint32_t first = push ? newSp : sp;
  requireWordAligned<!push>(L, first);
  transferList<!push, dbl>(L, first, d, dbl ? imm8 >> 1 : imm8);
  return done<thumb>(L);
}

// Thumb VLDR and VSTR: a misaligned address is a data abort.
template <bool load, bool dbl, bool up>
[[gnu::always_inline]] inline Exit single(Loop& L, uint32_t n, uint32_t d, uint32_t imm8) {
  if (fpDisabled(L)) return undefined(L);
  const uint32_t base = n != 15 ? *L.cpu->CurrentRegisterMap[n] : load ? (L.pc + 4) & ~3u : L.pc + 4;
  const uint32_t addr = up ? base + 4 * imm8 : base - 4 * imm8;
  if (addr & 3) return raise(L, TrapDataAbort);
  transferList<load, dbl>(L, addr, d, 1);
  return done<true>(L);
}

// Core register to or from a single register.
template <bool toCore>
[[gnu::always_inline]] inline Exit moveOne(Loop& L, uint32_t t, uint32_t n) {
  if (fpDisabled(L)) return undefined(L);
  if constexpr (toCore) {
    const uint32_t v = L.cpu->FPRegs[n];
    if (t == 15) return thumbPcWrite(L, v);
    setReg(L, t, v);
  } else {
    L.cpu->FPRegs[n] = thumbReg(L, t);
  }
  return done<true>(L);
}

// Two core registers to or from the words lo and hi; a first destination r15
// leaves the second unwritten.
template <bool thumb>
[[gnu::always_inline]] inline Exit movePair(Loop& L, bool toCore, uint32_t t, uint32_t t2, uint32_t lo, uint32_t hi) {
  if (fpDisabled(L)) return undefined(L);
  uint32_t* r = L.cpu->FPRegs;
  if (toCore) {
    const uint32_t a = r[lo], b = r[hi];
    if (t == 15) return pcDestination<thumb>(L, a);
    setReg(L, t, a);
    if (t2 == 15) return pcDestination<thumb>(L, b);
    setReg(L, t2, b);
  } else {
    const uint32_t a = coreReg<thumb>(L, t), b = coreReg<thumb>(L, t2);
    r[lo] = a;
    r[hi] = b;
  }
  return done<thumb>(L);
}

template <bool thumb>
[[gnu::always_inline]] inline Exit vmrs(Loop& L, uint32_t reg, uint32_t t) {
  cpu_t* cpu = L.cpu;
  uint32_t v;
  switch (reg) {
    case 1:
      if (fpDisabled(L)) return undefined(L);
      v = emu__arm_getFpscr(cpu);
      if (t == 15) {
        emu__arm_setCpsr_icc(cpu, (v >> 31) & 1, (v >> 30) & 1, (v >> 29) & 1, (v >> 28) & 1);
        return done<thumb>(L);
      }
      break;
    case 0:
    case 6:
    case 7:
    case 8:
      if (!emu__arm_currentModeIsNotUser(cpu)) return undefined(L);
      v = reg == 0 ? emu__arm_getFpsid(cpu)
          : reg == 6 ? emu__arm_getMvfr1(cpu)
          : reg == 7 ? emu__arm_getMvfr0(cpu)
                     : emu__arm_getFpexc(cpu);
      if (t == 15) return a32RulePcWrite<thumb>(L, v);
      break;
    default:
      return undefined(L);
  }
  setReg(L, t, v);
  return done<thumb>(L);
}

template <bool thumb>
[[gnu::always_inline]] inline Exit vmsr(Loop& L, uint32_t reg, uint32_t t) {
  cpu_t* cpu = L.cpu;
  const uint32_t v = armReg(L, t);
  switch (reg) {
    case 1:
      if (fpDisabled(L)) return undefined(L);
      emu__arm_setFpscr(cpu, v);
      break;
    case 0:
      if (!emu__arm_currentModeIsNotUser(cpu)) return undefined(L);
      if constexpr (thumb)
        oxle_logWarning(cpu, "fpsid is readonly");
      else
        oxle_logError(cpu, "vmsr: fpsid is read only");
      break;
    case 6:
    case 7:
      if (!emu__arm_currentModeIsNotUser(cpu)) return undefined(L);
      oxle_logError(cpu, "unpredictable vmsr");
      break;
    case 8:
      if (!emu__arm_currentModeIsNotUser(cpu)) {
        if constexpr (thumb) oxle_logWarning(cpu, "vmsr fpexc, r%d executed in user", static_cast<int>(t));
        return undefined(L);
      }
      emu__arm_setFpexc(cpu, v);
      break;
    default:
      return undefined(L);
  }
  return done<thumb>(L);
}

}  // namespace vfpx

#define OXLE_VFPX_F(form, f) emu__getField_##form##_##f##_u(instr)

// The loop tests the condition of the A32 forms.
#define OXLE_VFPX_A32(form, call) \
  OXLE_HANDLER(form) {            \
    return call;                  \
  }
#define OXLE_VFPX_T32(form, call) \
  OXLE_HANDLER(form) {            \
    OXLE_THUMB_CONDITION(L);      \
    return call;                  \
  }

// ---- VLDM and VSTM.

#define OXLE_VFPX_LIST(set, form, load, dbl, mode, thumb)                                                  \
  OXLE_VFPX_##set(form, (vfpx::list<load, dbl, vfpx::Mode::mode, thumb>(L, OXLE_VFPX_F(form, Rn),         \
                                                                         OXLE_VFPX_F(form, Vd),           \
                                                                         OXLE_VFPX_F(form, imm8))))

OXLE_VFPX_LIST(A32, vldm_u_a1, true, true, U, false)
OXLE_VFPX_LIST(A32, vldm_u_a2, true, false, U, false)
OXLE_VFPX_LIST(A32, vldm_uw_a1, true, true, UW, false)
OXLE_VFPX_LIST(A32, vldm_uw_a2, true, false, UW, false)
OXLE_VFPX_LIST(A32, vldm_pw_a1, true, true, PW, false)
OXLE_VFPX_LIST(A32, vldm_pw_a2, true, false, PW, false)
OXLE_VFPX_LIST(A32, vstm_u_a1, false, true, U, false)
OXLE_VFPX_LIST(A32, vstm_u_a2, false, false, U, false)
OXLE_VFPX_LIST(A32, vstm_uw_a1, false, true, UW, false)
OXLE_VFPX_LIST(A32, vstm_uw_a2, false, false, UW, false)
OXLE_VFPX_LIST(A32, vstm_pw_a1, false, true, PW, false)
OXLE_VFPX_LIST(A32, vstm_pw_a2, false, false, PW, false)
OXLE_VFPX_LIST(T32, vldm_u_t1, true, true, U, true)
OXLE_VFPX_LIST(T32, vldm_u_t2, true, false, U, true)
OXLE_VFPX_LIST(T32, vldm_uw_t1, true, true, UW, true)
OXLE_VFPX_LIST(T32, vldm_uw_t2, true, false, UW, true)
OXLE_VFPX_LIST(T32, vldm_pw_t1, true, true, PW, true)
OXLE_VFPX_LIST(T32, vldm_pw_t2, true, false, PW, true)
OXLE_VFPX_LIST(T32, vstm_u_t1, false, true, U, true)
OXLE_VFPX_LIST(T32, vstm_u_t2, false, false, U, true)
OXLE_VFPX_LIST(T32, vstm_uw_t1, false, true, UW, true)
OXLE_VFPX_LIST(T32, vstm_uw_t2, false, false, UW, true)
OXLE_VFPX_LIST(T32, vstm_pw_t1, false, true, PW, true)
OXLE_VFPX_LIST(T32, vstm_pw_t2, false, false, PW, true)

// ---- VPUSH and VPOP.

#define OXLE_VFPX_STACK(set, form, push, dbl, odd, thumb) \
  OXLE_VFPX_##set(form, (vfpx::stack<push, dbl, vfpx::Odd::odd, thumb>(L, OXLE_VFPX_F(form, Vd), OXLE_VFPX_F(form, imm8))))

OXLE_VFPX_STACK(A32, vpush_a1, true, true, LogFirst, false)
OXLE_VFPX_STACK(A32, vpush_a2, true, false, None, false)
OXLE_VFPX_STACK(A32, vpop_a1, false, true, LogFirst, false)
OXLE_VFPX_STACK(A32, vpop_a2, false, false, None, false)
OXLE_VFPX_STACK(T32, vpush_t1, true, true, PushThumb, true)
OXLE_VFPX_STACK(T32, vpush_t2, true, false, None, true)
OXLE_VFPX_STACK(T32, vpop_t1, false, true, LogAfter, true)
OXLE_VFPX_STACK(T32, vpop_t2, false, false, None, true)

// ---- Thumb VLDR and VSTR.

#define OXLE_VFPX_SINGLE(form, load, dbl, up)                                                         \
  OXLE_VFPX_T32(form, (vfpx::single<load, dbl, up>(L, OXLE_VFPX_F(form, Rn), OXLE_VFPX_F(form, Vd), \
                                                   OXLE_VFPX_F(form, imm8))))

OXLE_VFPX_SINGLE(vldr_t1, true, true, false)
OXLE_VFPX_SINGLE(vldr_t2, true, false, false)
OXLE_VFPX_SINGLE(vldr_u_t1, true, true, true)
OXLE_VFPX_SINGLE(vldr_u_t2, true, false, true)
OXLE_VFPX_SINGLE(vstr_t1, false, true, false)
OXLE_VFPX_SINGLE(vstr_t2, false, false, false)
OXLE_VFPX_SINGLE(vstr_u_t1, false, true, true)
OXLE_VFPX_SINGLE(vstr_u_t2, false, false, true)

// ---- Core-register transfers.

OXLE_VFPX_T32(vmov_from_arm_t1, (vfpx::moveOne<false>(L, OXLE_VFPX_F(vmov_from_arm_t1, Rt),
                                                      OXLE_VFPX_F(vmov_from_arm_t1, Vn))))
OXLE_VFPX_T32(vmov_to_arm_t1, (vfpx::moveOne<true>(L, OXLE_VFPX_F(vmov_to_arm_t1, Rt),
                                                   OXLE_VFPX_F(vmov_to_arm_t1, Vn))))

// lo, hi: the words of Sm and Sm+1 (singles) or of Dm (double).
#define OXLE_VFPX_PAIR(set, form, toCore, dbl, thumb)                                                    \
  OXLE_VFPX_##set(form, (vfpx::movePair<thumb>(L, toCore, OXLE_VFPX_F(form, Rt), OXLE_VFPX_F(form, Rt2), \
                                               (OXLE_VFPX_F(form, Vm) << dbl),                          \
                                               (OXLE_VFPX_F(form, Vm) << dbl) + 1)))

OXLE_VFPX_PAIR(T32, vmov_from_arm_two_regs_t1, false, 0, true)
OXLE_VFPX_PAIR(T32, vmov_to_arm_two_regs_t1, true, 0, true)
OXLE_VFPX_PAIR(T32, vmov_from_arm_double_t1, false, 1, true)
OXLE_VFPX_PAIR(T32, vmov_to_arm_double_t1, true, 1, true)
OXLE_VFPX_PAIR(A32, VMovTwoARMCoreTwoSinglePrec, OXLE_VFPX_F(VMovTwoARMCoreTwoSinglePrec, op) != 0, 1, false)

// ---- System registers.

OXLE_VFPX_A32(vmrs_a1, vfpx::vmrs<false>(L, OXLE_VFPX_F(vmrs_a1, reg), OXLE_VFPX_F(vmrs_a1, Rt)))
OXLE_VFPX_T32(vmrs_t1, vfpx::vmrs<true>(L, OXLE_VFPX_F(vmrs_t1, reg), OXLE_VFPX_F(vmrs_t1, Rt)))
OXLE_VFPX_A32(vmsr_a1, vfpx::vmsr<false>(L, OXLE_VFPX_F(vmsr_a1, reg), OXLE_VFPX_F(vmsr_a1, Rt)))
OXLE_VFPX_T32(vmsr_t1, vfpx::vmsr<true>(L, OXLE_VFPX_F(vmsr_t1, reg), OXLE_VFPX_F(vmsr_t1, Rt)))

}  // namespace oxle::arm::loop

#endif
