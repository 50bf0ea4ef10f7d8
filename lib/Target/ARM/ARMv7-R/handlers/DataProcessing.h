// Data processing: the sixteen A32 operations with an immediate, an immediate-shifted
// or a register-shifted operand, the flag-setting forms that write the PC, MOVW and
// MOVT, and their 16-bit and 32-bit Thumb counterparts with ORN, the shifts, the
// SP-relative forms and ADR.
//
// Each operation is written once (operate); the forms differ in how they form the
// second operand, which flags they write and how r15 as destination is handled.
#ifndef OXLE_LIB_TARGET_ARM_ARMV7R_HANDLERS_DATAPROCESSING_H
#define OXLE_LIB_TARGET_ARM_ARMV7R_HANDLERS_DATAPROCESSING_H

#include <cstdint>

#include "ARMv7-R/isa/FieldsInline.h"
#include "Target/ARM/ARMv7-R/HandlerSupport.h"

namespace oxle::arm::loop {
namespace dp {

// There are seventeen operations: the sixteen A32 opcodes plus Orn, which only the Thumb forms
// use.
enum class Op : uint8_t { And, Eor, Sub, Rsb, Add, Adc, Sbc, Rsc, Tst, Teq, Cmp, Cmn, Orr, Mov, Bic, Mvn, Orn };
using rt::Shift;

// The compare and test operations write no register.
constexpr bool isTest(Op op) { return op == Op::Tst || op == Op::Teq || op == Op::Cmp || op == Op::Cmn; }
// Mov and Mvn have no first operand, so a32Rn and thumbRn skip the register read and pass 0.
constexpr bool readsRn(Op op) { return op != Op::Mov && op != Op::Mvn; }

// A second operand with the shifter's carry.
using Operand = rt::Shifted;

// The outcome of one operation. N and Z are derived from value by setFlags, while c and v are
// produced here.
struct Result {
  uint32_t value;
  uint32_t c, v;  // 0 or 1; a record that fits one register trips -Wclobbered in the loop
};

// The sum is formed in 64 bits so that bit 32 is the carry out. V is set when the result's sign
// differs from the signs of both inputs. Example: 0x7FFFFFFF + 1 gives r = 0x80000000, c = 0 and v
// = 1.
[[gnu::always_inline]] inline Result addWithCarry(uint32_t a, uint32_t b, bool cin) {
  const uint64_t u = uint64_t{a} + b + cin;
  const uint32_t r = static_cast<uint32_t>(u);
  return {r, static_cast<bool>(u >> 32), static_cast<bool>(((a ^ r) & (b ^ r)) >> 31)};
}

// x is Rn, y the second operand, c and v the flags before the instruction. The
// logical operations return the shifter's carry and the old V.
template <Op op>
[[gnu::always_inline]] inline Result operate(uint32_t x, Operand y, bool c, bool v) {
  const uint32_t b = y.value;
  // The logical operations take C from the shifter or expansion, which keeps the old C where the
  // callers pass it in, and always keep the old V.
  if constexpr (op == Op::And || op == Op::Tst) return {x & b, y.carry, v};
  if constexpr (op == Op::Eor || op == Op::Teq) return {x ^ b, y.carry, v};
  if constexpr (op == Op::Orr) return {x | b, y.carry, v};
  if constexpr (op == Op::Orn) return {x | ~b, y.carry, v};
  if constexpr (op == Op::Bic) return {x & ~b, y.carry, v};
  if constexpr (op == Op::Mov) return {b, y.carry, v};
  if constexpr (op == Op::Mvn) return {~b, y.carry, v};
  if constexpr (op == Op::Add || op == Op::Cmn) return addWithCarry(x, b, false);
  if constexpr (op == Op::Adc) return addWithCarry(x, b, c);
  // Subtraction is computed as x + NOT y + 1, so C means no borrow. Example: Cmp 5, 5 gives 5 +
  // 0xFFFFFFFA + 1 = 0x100000000, so r = 0 and c = 1. Sbc passes the old C in place of the 1.
  if constexpr (op == Op::Sub || op == Op::Cmp) return addWithCarry(x, ~b, true);
  if constexpr (op == Op::Sbc) return addWithCarry(x, ~b, c);
  // Rsb and Rsc swap the operands, computing y - x with the same carry rule.
  if constexpr (op == Op::Rsb) return addWithCarry(b, ~x, true);
  if constexpr (op == Op::Rsc) return addWithCarry(b, ~x, c);
}

[[gnu::always_inline]] inline void setFlags(cpu_t* cpu, const Result& r) {
  // N is bit 31 of the value and Z is set only for zero. C and V come from the Result unchanged.
  emu__arm_setCpsr_icc(cpu, r.value >> 31, r.value == 0, r.c, r.v);
}

using rt::shiftImm;
using rt::shiftReg;

// ---- A32.

template <Op op>
[[gnu::always_inline]] inline uint32_t a32Rn(const Loop& L, uint32_t n) {
  // For Mov and Mvn the Rn field is never read.
  if constexpr (readsRn(op)) return armReg(L, n);
  return 0;
}

// Writes Rd (r15 by the A32 PC-write rule, without flags) and the flags of an S form.
template <Op op, bool S>
[[gnu::always_inline]] inline Exit a32Result(Loop& L, uint32_t d, uint32_t x, Operand y) {
  cpu_t* cpu = L.cpu;
  // The old C feeds Adc, Sbc and Rsc, and the old V is carried through by the logical operations.
  const Result r = operate<op>(x, y, emu__arm_getCond_C(cpu), emu__arm_getCond_V(cpu));
  // The test operations write flags whatever the S template argument says, and they never write
  // Rd.
  if constexpr (isTest(op)) {
    setFlags(cpu, r);
  } else {
    // A write of r15 returns through armPcWrite before any flag write. The flag-setting r15
    // encodings are bound to a32ExceptionReturn instead.
    if (d == 15) return armPcWrite(L, r.value);
    setReg(L, d, r.value);
    if constexpr (S) setFlags(cpu, r);
  }
  return Exit::Next;
}

// The modified immediate and its carry.
template <Op op, bool S>
[[gnu::always_inline]] inline Exit a32Imm(Loop& L, uint32_t n, uint32_t d, uint32_t rotate, uint32_t imm8) {
  // The current C goes to the expansion because the modified-immediate carry equals the incoming C
  // when the rotation is zero.
  const Operand y = rt::armExpandImm(rotate, imm8, emu__arm_getCond_C(L.cpu));
  return a32Result<op, S>(L, d, a32Rn<op>(L, n), y);
}

template <Op op, bool S, Shift T>
[[gnu::always_inline]] inline Exit a32ImmShift(Loop& L, uint32_t n, uint32_t d, uint32_t imm5, uint32_t m) {
  // The shifter gets the current C because a zero-amount LSL leaves it unchanged.
  const Operand y = shiftImm<T>(armReg(L, m), imm5, emu__arm_getCond_C(L.cpu));
  return a32Result<op, S>(L, d, a32Rn<op>(L, n), y);
}

template <Op op, bool S, Shift T>
[[gnu::always_inline]] inline Exit a32RegShift(Loop& L, uint32_t n, uint32_t d, uint32_t s, uint32_t m) {
  // Rs supplies the shift amount; Rm, Rs and Rn are all read with the A32 PC rule.
  const Operand y = shiftReg<T>(armReg(L, m), armReg(L, s), emu__arm_getCond_C(L.cpu));
  return a32Result<op, S>(L, d, a32Rn<op>(L, n), y);
}

// The S forms with destination r15: the result without flags, then the exception return.
template <Op op>
[[gnu::always_inline]] inline Exit a32ExceptionReturn(Loop& L, uint32_t n, uint32_t y) {
  cpu_t* cpu = L.cpu;
  // The operand carry and the old V are passed as false because this path writes no flags. The
  // real C is still passed because Adc, Sbc and Rsc need it for the value.
  const Result r = operate<op>(a32Rn<op>(L, n), {y, false}, emu__arm_getCond_C(cpu), false);
  // Only the computed value reaches exceptionReturnS, which performs the return.
  return exceptionReturnS(L, r.value);
}

// ---- Thumb.

enum class Flags : uint8_t { Never, OutsideIt, Always };

// 16-bit forms: the flags by F, never a write of r15.
template <Op op, Flags F>
[[gnu::always_inline]] inline Exit t16Result(Loop& L, uint32_t d, uint32_t x, Operand y) {
  cpu_t* cpu = L.cpu;
  const Result r = operate<op>(x, y, emu__arm_getCond_C(cpu), emu__arm_getCond_V(cpu));
  // Tests skip the register write, so their d argument is never read.
  if constexpr (!isTest(op)) setReg(L, d, r.value);
  if constexpr (F == Flags::Always) setFlags(cpu, r);
  // OutsideIt writes flags only outside an IT block. Example: the 16-bit ADDS outside a block
  // behaves as ADD inside one.
  if constexpr (F == Flags::OutsideIt) {
    if (!inItBlock(L)) setFlags(cpu, r);
  }
  // IT advances after the register and flag writes, whether or not flags were written.
  itAdvance(L);
  return Exit::Next;
}

// 32-bit forms: the flags by the S bit; r15 as destination by the Thumb PC-write
// rule, without flags.
template <Op op>
[[gnu::always_inline]] inline Exit t32Result(Loop& L, uint32_t d, bool s, uint32_t x, Operand y) {
  cpu_t* cpu = L.cpu;
  const Result r = operate<op>(x, y, emu__arm_getCond_C(cpu), emu__arm_getCond_V(cpu));
  if constexpr (isTest(op)) {
    setFlags(cpu, r);
  } else {
    // A write of r15 returns through thumbPcWrite, skipping the flag write and the itAdvance
    // below.
    if (d == 15) return thumbPcWrite(L, r.value);
    setReg(L, d, r.value);
    // S is decoded at run time here, unlike the A32 template argument.
    if (s) setFlags(cpu, r);
  }
  itAdvance(L);
  return Exit::Next;
}

// A result without flags (the plain-immediate forms and MOVT).
[[gnu::always_inline]] inline Exit t32Write(Loop& L, uint32_t d, uint32_t v) {
  // MOVW, MOVT and the plain-immediate adds never set flags, even with r15 as destination.
  if (d == 15) return thumbPcWrite(L, v);
  setReg(L, d, v);
  itAdvance(L);
  return Exit::Next;
}

template <Op op>
[[gnu::always_inline]] inline uint32_t thumbRn(const Loop& L, uint32_t n) {
  if constexpr (readsRn(op)) return thumbReg(L, n);
  return 0;
}

// Modified immediate: the logical operations take the expansion's carry.
template <Op op, bool Logical>
[[gnu::always_inline]] inline Exit t32ModImm(Loop& L, uint32_t n, uint32_t d, uint32_t s, uint32_t imm12) {
  // The IT condition is tested before any operand is read.
  OXLE_THUMB_CONDITION(L);
  const uint32_t y = emu__thumb_expandImmediate(imm12);
  // The arithmetic operations never read y.carry, so they skip the expansion's carry lookup and
  // pass false.
  const bool c = Logical ? emu__thumb_getExpandedImm12_C(L.cpu, imm12) : false;
  return t32Result<op>(L, d, s, thumbRn<op>(L, n), {y, c});
}

// Immediate-shifted register: the logical operations take the shifter's carry.
template <Op op, bool Logical>
[[gnu::always_inline]] inline Exit t32Shifted(Loop& L, uint32_t n, uint32_t d, uint32_t s, uint32_t type,
                                              uint32_t imm5, uint32_t m) {
  OXLE_THUMB_CONDITION(L);
  // The shift type is decoded at run time from the instruction field.
  const Operand y = rt::shiftImmByType(type, thumbReg(L, m), imm5, emu__arm_getCond_C(L.cpu));
  // For arithmetic operations the shifter's carry is dropped, since operate ignores it for them.
  return t32Result<op>(L, d, s, thumbRn<op>(L, n), Logical ? y : Operand{y.value, false});
}

// Aligned PC of the Thumb ADR forms.
[[gnu::always_inline]] inline uint32_t alignedPc(const Loop& L) { return (L.pc + 4) & ~3u; }

}  // namespace dp

// ================================================================ A32

// The handler templates of the A32 forms: arm.isa binds each form to one of them
// (=> on the form's line).

// Rn op (imm8 rotated right by twice rotate).
#define OXLE_DP_A32_IMM(form, op, S)                                                                  \
  OXLE_HANDLER(form) {                                                                                 \
    return dp::a32Imm<dp::Op::op, S>(L, emu__getField_##form##_Rn_u(instr), emu__getField_##form##_Rd_u(instr), \
                                     emu__getField_##form##_rotate_u(instr), emu__getField_##form##_imm8_u(instr)); \
  }

// Rn op (Rm shifted by an immediate).
#define OXLE_DP_A32_IMMSH(form, op, S, T)                                                             \
  OXLE_HANDLER(form) {                                                                                 \
    return dp::a32ImmShift<dp::Op::op, S, dp::Shift::T>(                                               \
        L, emu__getField_##form##_Rn_u(instr), emu__getField_##form##_Rd_u(instr),                     \
        emu__getField_##form##_shift_size_u(instr), emu__getField_##form##_Rm_u(instr));               \
  }

// Rn op (Rm shifted by Rs).
#define OXLE_DP_A32_REGSH(form, op, S, T)                                                             \
  OXLE_HANDLER(form) {                                                                                 \
    return dp::a32RegShift<dp::Op::op, S, dp::Shift::T>(L, emu__getField_##form##_Rn_u(instr),        \
                                                        emu__getField_##form##_Rd_u(instr),            \
                                                        emu__getField_##form##_Rs_u(instr),            \
                                                        emu__getField_##form##_Rm_u(instr));           \
  }

// The flag-setting forms with destination r15: immediate and immediate shift.
#define OXLE_DP_A32_ERET_IMM(form, op)                                                                 \
  OXLE_HANDLER(form) {                                                                                 \
    return dp::a32ExceptionReturn<dp::Op::op>(L, emu__getField_##form##_Rn_u(instr),                  \
                                              emu__arm_expandImmediate(emu__getField_##form##_imm12_u(instr))); \
  }
// computeShifted returns only the shifted value; no carry is needed because this path writes no
// flags.
#define OXLE_DP_A32_ERET_IMMSH(form, op)                                                               \
  OXLE_HANDLER(form) {                                                                                 \
    const uint32_t y = emu__arm_computeShifted(L.cpu, emu__getField_##form##_type_u(instr),            \
                                               armReg(L, emu__getField_##form##_Rm_u(instr)),          \
                                               emu__getField_##form##_shift_size_u(instr));            \
    return dp::a32ExceptionReturn<dp::Op::op>(L, emu__getField_##form##_Rn_u(instr), y);               \
  }

OXLE_HANDLER(movw) {
  const uint32_t d = emu__getField_movw_Rd_u(instr);
  const uint32_t v = emu__getField_movw_imm16_u(instr);
  // imm16 is zero-extended into Rd, and r15 as destination goes through armPcWrite.
  if (d == 15) return armPcWrite(L, v);
  setReg(L, d, v);
  return Exit::Next;
}

OXLE_HANDLER(movt) {
  const uint32_t d = emu__getField_movt_Rd_u(instr);
  // MOVT replaces the top half and keeps bits 15:0 of the old Rd. Example: Rd = 0x1234ABCD and
  // imm16 = 0x5678 give 0x5678ABCD.
  const uint32_t v = (emu__getField_movt_imm16_u(instr) << 16) | (armReg(L, d) & 0xFFFF);
  if (d == 15) return armPcWrite(L, v);
  setReg(L, d, v);
  return Exit::Next;
}

// ================================================================ 16-bit Thumb

// Rd = Rn op #imm, or Rdn = Rdn op #imm8.
#define OXLE_DP_T16_IMM3(form, op)                                                                     \
  OXLE_HANDLER(form) {                                                                                 \
    OXLE_THUMB_CONDITION(L);                                                                           \
    return dp::t16Result<dp::Op::op, dp::Flags::OutsideIt>(L, emu__getField_##form##_Rd_u(instr),      \
                                                           thumbReg(L, emu__getField_##form##_Rn_u(instr)), \
                                                           {emu__getField_##form##_imm3_u(instr), false}); \
  }
// One field is both source and destination, and the macro's d argument names it (Rdn, Rd or Rn).
// The operand carry is the current C, so MOVS keeps C.
#define OXLE_DP_T16_IMM8(form, op, F, d)                                                               \
  OXLE_HANDLER(form) {                                                                                 \
    OXLE_THUMB_CONDITION(L);                                                                           \
    const uint32_t r = emu__getField_##form##_##d##_u(instr);                                          \
    return dp::t16Result<dp::Op::op, dp::Flags::F>(                                                    \
        L, r, thumbReg(L, r), {emu__getField_##form##_imm8_u(instr), emu__arm_getCond_C(L.cpu)});      \
  }
// Rd = Rn op Rm.
#define OXLE_DP_T16_REG3(form, op)                                                                     \
  OXLE_HANDLER(form) {                                                                                 \
    OXLE_THUMB_CONDITION(L);                                                                           \
    return dp::t16Result<dp::Op::op, dp::Flags::OutsideIt>(L, emu__getField_##form##_Rd_u(instr),      \
                                                           thumbReg(L, emu__getField_##form##_Rn_u(instr)), \
                                                           {thumbReg(L, emu__getField_##form##_Rm_u(instr)), false}); \
  }
// Rdn = Rdn op Rm; logical operations keep C.
#define OXLE_DP_T16_REG2(form, op)                                                                     \
  OXLE_HANDLER(form) {                                                                                 \
    OXLE_THUMB_CONDITION(L);                                                                           \
    const uint32_t r = emu__getField_##form##_Rdn_u(instr);                                            \
    return dp::t16Result<dp::Op::op, dp::Flags::OutsideIt>(                                            \
        L, r, thumbReg(L, r), {thumbReg(L, emu__getField_##form##_Rm_u(instr)), emu__arm_getCond_C(L.cpu)}); \
  }
// Compare Rn with Rm (the register field of cmp_t2 is named Rdn).
#define OXLE_DP_T16_TEST(form, op, n)                                                                  \
  OXLE_HANDLER(form) {                                                                                 \
    OXLE_THUMB_CONDITION(L);                                                                           \
    return dp::t16Result<dp::Op::op, dp::Flags::Always>(                                               \
        L, 0, thumbReg(L, emu__getField_##form##_##n##_u(instr)),                                      \
        {thumbReg(L, emu__getField_##form##_Rm_u(instr)), emu__arm_getCond_C(L.cpu)});                 \
  }
// LSLS, LSRS, ASRS Rd, Rm, #imm5.
#define OXLE_DP_T16_SHIFT_IMM(form, T)                                                                 \
  OXLE_HANDLER(form) {                                                                                 \
    OXLE_THUMB_CONDITION(L);                                                                           \
    const dp::Operand y = dp::shiftImm<dp::Shift::T>(thumbReg(L, emu__getField_##form##_Rm_u(instr)),  \
                                                     emu__getField_##form##_imm5_u(instr),             \
                                                     emu__arm_getCond_C(L.cpu));                       \
    return dp::t16Result<dp::Op::Mov, dp::Flags::OutsideIt>(L, emu__getField_##form##_Rd_u(instr), 0, y); \
  }
// LSLS, LSRS, ASRS, RORS Rdn, Rm: the amount is Rm bits 7:0.
#define OXLE_DP_T16_SHIFT_REG(form, T)                                                                 \
  OXLE_HANDLER(form) {                                                                                 \
    OXLE_THUMB_CONDITION(L);                                                                           \
    const uint32_t r = emu__getField_##form##_Rdn_u(instr);                                            \
    const dp::Operand y = dp::shiftReg<dp::Shift::T>(                                                  \
        thumbReg(L, r), thumbReg(L, emu__getField_##form##_Rm_u(instr)), emu__arm_getCond_C(L.cpu));   \
    return dp::t16Result<dp::Op::Mov, dp::Flags::OutsideIt>(L, r, 0, y);                               \
  }

// The IMM3 forms pass an operand carry of false, which Add and Sub do not read.
OXLE_DP_T16_IMM3(add_imm_t1, Add)
OXLE_DP_T16_IMM3(sub_imm_t1, Sub)
OXLE_DP_T16_IMM8(add_imm_t2, Add, OutsideIt, Rdn)
OXLE_DP_T16_IMM8(sub_imm_t2, Sub, OutsideIt, Rdn)
OXLE_DP_T16_IMM8(mov_imm_t1, Mov, OutsideIt, Rd)
OXLE_DP_T16_IMM8(cmp_imm_t1, Cmp, Always, Rn)
OXLE_DP_T16_REG3(add_reg_t1, Add)
OXLE_DP_T16_REG3(subreg16, Sub)
OXLE_DP_T16_REG2(adc_reg_t1, Adc)
OXLE_DP_T16_REG2(sbcreg16, Sbc)
OXLE_DP_T16_REG2(andreg16, And)
OXLE_DP_T16_REG2(eorreg16, Eor)
OXLE_DP_T16_REG2(orrreg16, Orr)
OXLE_DP_T16_REG2(bicreg16, Bic)
OXLE_DP_T16_TEST(cmpreg16, Cmp, Rn)
OXLE_DP_T16_TEST(cmp_t2, Cmp, Rdn)
OXLE_DP_T16_TEST(cmnreg16, Cmn, Rn)
OXLE_DP_T16_TEST(tstreg16, Tst, Rn)
OXLE_DP_T16_SHIFT_IMM(lsl16, Lsl)
OXLE_DP_T16_SHIFT_IMM(lsr16, Lsr)
OXLE_DP_T16_SHIFT_IMM(asr16, Asr)
OXLE_DP_T16_SHIFT_REG(lslreg16, Lsl)
OXLE_DP_T16_SHIFT_REG(lsrreg16, Lsr)
OXLE_DP_T16_SHIFT_REG(asrreg16, Asr)
OXLE_DP_T16_SHIFT_REG(rorreg16, Ror)

OXLE_HANDLER(mvn_reg_t1) {
  // MVNS keeps C because the current C is passed as the operand carry; Rn is absent, so the first
  // operand is 0.
  OXLE_THUMB_CONDITION(L);
  return dp::t16Result<dp::Op::Mvn, dp::Flags::OutsideIt>(
      L, emu__getField_mvn_reg_t1_Rd_u(instr), 0,
      {thumbReg(L, emu__getField_mvn_reg_t1_Rm_u(instr)), emu__arm_getCond_C(L.cpu)});
}

// RSBS Rd, Rn, #0.
OXLE_HANDLER(rsbimm16) {
  OXLE_THUMB_CONDITION(L);
  // 0 - Rn is computed as addWithCarry(0, NOT Rn, 1). Example: Rn = 1 gives 0xFFFFFFFF with C = 0.
  return dp::t16Result<dp::Op::Rsb, dp::Flags::OutsideIt>(L, emu__getField_rsbimm16_Rd_u(instr),
                                                          thumbReg(L, emu__getField_rsbimm16_Rn_u(instr)), {0, false});
}

// ADD Rdn, Rm and MOV Rd, Rm on any registers, no flags; r15 by the Thumb PC-write rule.
OXLE_HANDLER(add_reg_t2) {
  OXLE_THUMB_CONDITION(L);
  const uint32_t d = emu__getField_add_reg_t2_Rdn_u(instr);
  // Both registers may be r8 to r15, and the old Rdn is read before the write; no flags are
  // written.
  const uint32_t v = thumbReg(L, d) + thumbReg(L, emu__getField_add_reg_t2_Rm_u(instr));
  if (d == 15) return thumbPcWrite(L, v);
  setReg(L, d, v);
  itAdvance(L);
  return Exit::Next;
}

OXLE_HANDLER(movreg_thumb) {
  OXLE_THUMB_CONDITION(L);
  const uint32_t d = emu__getField_movreg_thumb_Rd_u(instr);
  // The value is copied without flags, so MOV here never changes C, N or Z.
  const uint32_t v = thumbReg(L, emu__getField_movreg_thumb_Rm_u(instr));
  if (d == 15) return thumbPcWrite(L, v);
  setReg(L, d, v);
  itAdvance(L);
  return Exit::Next;
}

// SP-relative forms and ADR: no flags.
#define OXLE_DP_T16_PLAIN(form, d, value) \
  OXLE_HANDLER(form) {                    \
    OXLE_THUMB_CONDITION(L);              \
    setReg(L, d, value);                  \
    itAdvance(L);          \
    return Exit::Next;                    \
  }

// The SP forms scale their immediate by 4. Example: imm8 = 3 adds 12; imm7 allows 0 to 508. ADR
// adds to the word-aligned PC: at pc = 0x2002 the base is 0x2006 & ~3 = 0x2004.
OXLE_DP_T16_PLAIN(add_sp_imm_t1, emu__getField_add_sp_imm_t1_Rd_u(instr),
                  thumbReg(L, 13) + (emu__getField_add_sp_imm_t1_imm8_u(instr) << 2))
OXLE_DP_T16_PLAIN(add_sp_imm_t2, 13, thumbReg(L, 13) + (emu__getField_add_sp_imm_t2_imm7_u(instr) << 2))
OXLE_DP_T16_PLAIN(sub_sp_imm_t1, 13, thumbReg(L, 13) - (emu__getField_sub_sp_imm_t1_imm7_u(instr) << 2))
OXLE_DP_T16_PLAIN(adr_t1, emu__getField_adr_t1_Rd_u(instr), dp::alignedPc(L) + (emu__getField_adr_t1_imm8_u(instr) << 2))

// ================================================================ 32-bit Thumb

#define OXLE_DP_T32_MODIMM(form, op, logical)                                                          \
  OXLE_HANDLER(form) {                                                                                 \
    return dp::t32ModImm<dp::Op::op, logical>(L, emu__getField_##form##_Rn_u(instr),                   \
                                              emu__getField_##form##_Rd_u(instr),                      \
                                              emu__getField_##form##_s_u(instr),                       \
                                              emu__getField_##form##_imm12_u(instr));                  \
  }
// The forms without Rn (MOV, MVN) or without Rd and S (the compares).
#define OXLE_DP_T32_MODIMM_MOVE(form, op)                                                              \
  OXLE_HANDLER(form) {                                                                                 \
    return dp::t32ModImm<dp::Op::op, true>(L, 0, emu__getField_##form##_Rd_u(instr),                   \
                                           emu__getField_##form##_s_u(instr),                          \
                                           emu__getField_##form##_imm12_u(instr));                     \
  }
#define OXLE_DP_T32_MODIMM_TEST(form, op, logical)                                                     \
  OXLE_HANDLER(form) {                                                                                 \
    return dp::t32ModImm<dp::Op::op, logical>(L, emu__getField_##form##_Rn_u(instr), 15, 1,            \
                                              emu__getField_##form##_imm12_u(instr));                  \
  }

OXLE_DP_T32_MODIMM(andimm32_thumb, And, true)
OXLE_DP_T32_MODIMM(bicimm32_thumb, Bic, true)
OXLE_DP_T32_MODIMM(orrimm32_thumb, Orr, true)
OXLE_DP_T32_MODIMM(ornimm32_thumb, Orn, true)
OXLE_DP_T32_MODIMM(eorimm32_thumb, Eor, true)
OXLE_DP_T32_MODIMM_MOVE(movimm32_t2, Mov)
OXLE_DP_T32_MODIMM_MOVE(mvnimm32_t1, Mvn)
OXLE_DP_T32_MODIMM_TEST(tstimm32_thumb, Tst, true)
OXLE_DP_T32_MODIMM_TEST(teqimm32_thumb, Teq, true)
OXLE_DP_T32_MODIMM(add_imm_t3, Add, false)
OXLE_DP_T32_MODIMM(adc_imm_t1, Adc, false)
OXLE_DP_T32_MODIMM(sbcimm32_thumb, Sbc, false)
OXLE_DP_T32_MODIMM(sub_imm_t3, Sub, false)
OXLE_DP_T32_MODIMM(rsbimm32_thumb, Rsb, false)
OXLE_DP_T32_MODIMM_TEST(cmnimm32_thumb, Cmn, false)
OXLE_DP_T32_MODIMM_TEST(cmpimm32_thumb, Cmp, false)

// ADD Rd, SP, #const.
OXLE_HANDLER(add_sp_imm_t3) {
  // SP stands in the Rn position, and as an arithmetic operation the expansion's carry is not
  // looked up.
  return dp::t32ModImm<dp::Op::Add, false>(L, 13, emu__getField_add_sp_imm_t3_Rd_u(instr),
                                           emu__getField_add_sp_imm_t3_s_u(instr),
                                           emu__getField_add_sp_imm_t3_imm12_u(instr));
}

// The type field chooses the shift kind at run time; `logical` decides whether the shifter's carry
// reaches C.
#define OXLE_DP_T32_SHIFTED(form, op, logical)                                                         \
  OXLE_HANDLER(form) {                                                                                 \
    return dp::t32Shifted<dp::Op::op, logical>(                                                        \
        L, emu__getField_##form##_Rn_u(instr), emu__getField_##form##_Rd_u(instr),                     \
        emu__getField_##form##_s_u(instr), emu__getField_##form##_type_u(instr),                       \
        emu__getField_##form##_imm5_u(instr), emu__getField_##form##_Rm_u(instr));                     \
  }
// For the test operations t32Result only writes flags, so the 15 and 1 given as Rd and S are never
// read.
#define OXLE_DP_T32_SHIFTED_TEST(form, op, logical)                                                    \
  OXLE_HANDLER(form) {                                                                                 \
    return dp::t32Shifted<dp::Op::op, logical>(                                                        \
        L, emu__getField_##form##_Rn_u(instr), 15, 1, emu__getField_##form##_type_u(instr),            \
        emu__getField_##form##_imm5_u(instr), emu__getField_##form##_Rm_u(instr));                     \
  }

// The logical forms pass true so that C comes from the shifter; the arithmetic forms below pass
// false.
OXLE_DP_T32_SHIFTED(andreg32_thumb, And, true)
OXLE_DP_T32_SHIFTED(bic32_thumb, Bic, true)
OXLE_DP_T32_SHIFTED(orr32_thumb, Orr, true)
OXLE_DP_T32_SHIFTED(orn32_thumb, Orn, true)
OXLE_DP_T32_SHIFTED(eor32_thumb, Eor, true)
OXLE_DP_T32_SHIFTED_TEST(test32_thumb, Tst, true)
OXLE_DP_T32_SHIFTED_TEST(teq32_thumb, Teq, true)
OXLE_DP_T32_SHIFTED(add_reg_t3, Add, false)
OXLE_DP_T32_SHIFTED(adc_reg_t2, Adc, false)
OXLE_DP_T32_SHIFTED(sbc32_thumb, Sbc, false)
OXLE_DP_T32_SHIFTED(sub32_thumb, Sub, false)
OXLE_DP_T32_SHIFTED(rsb32_thumb, Rsb, false)
OXLE_DP_T32_SHIFTED_TEST(cmn32_thumb, Cmn, false)
OXLE_DP_T32_SHIFTED_TEST(cmp_t3, Cmp, false)

OXLE_HANDLER(mvn_reg_t2) {
  // MVN has no Rn, so 0 is passed; the shifter's carry reaches C when S is set.
  return dp::t32Shifted<dp::Op::Mvn, true>(L, 0, emu__getField_mvn_reg_t2_Rd_u(instr),
                                           emu__getField_mvn_reg_t2_s_u(instr), emu__getField_mvn_reg_t2_type_u(instr),
                                           emu__getField_mvn_reg_t2_imm5_u(instr), emu__getField_mvn_reg_t2_Rm_u(instr));
}

// LSL, LSR, ASR, ROR by immediate (MOV with a shifted register) and RRX.
#define OXLE_DP_T32_SHIFT_IMM(form, type)                                                              \
  OXLE_HANDLER(form) {                                                                                 \
    return dp::t32Shifted<dp::Op::Mov, true>(L, 0, emu__getField_##form##_Rd_u(instr),                 \
                                             emu__getField_##form##_s_u(instr), type,                  \
                                             emu__getField_##form##_imm5_u(instr),                     \
                                             emu__getField_##form##_Rm_u(instr));                      \
  }

// Types 0 to 3 select LSL, LSR, ASR and ROR in the ARM shift-type encoding; each shift is a MOV of
// the shifted Rm.
OXLE_DP_T32_SHIFT_IMM(lsl32_thumb, 0)
OXLE_DP_T32_SHIFT_IMM(lsr32_thumb, 1)
OXLE_DP_T32_SHIFT_IMM(asr32_thumb, 2)
OXLE_DP_T32_SHIFT_IMM(ror32_thumb, 3)

OXLE_HANDLER(rrx32_thumb) {
  // Type 3 with amount 0 is the ARM immediate-shift encoding of RRX, which rotates right by one
  // through C.
  return dp::t32Shifted<dp::Op::Mov, true>(L, 0, emu__getField_rrx32_thumb_Rd_u(instr),
                                           emu__getField_rrx32_thumb_s_u(instr), 3, 0,
                                           emu__getField_rrx32_thumb_Rm_u(instr));
}

// Shift Rn by Rm bits 7:0.
#define OXLE_DP_T32_SHIFT_REG(form, T, S)                                                              \
  OXLE_HANDLER(form) {                                                                                 \
    OXLE_THUMB_CONDITION(L);                                                                           \
    const dp::Operand y = dp::shiftReg<dp::Shift::T>(thumbReg(L, emu__getField_##form##_Rn_u(instr)),  \
                                                     thumbReg(L, emu__getField_##form##_Rm_u(instr)),  \
                                                     emu__arm_getCond_C(L.cpu));                       \
    return dp::t32Result<dp::Op::Mov>(L, emu__getField_##form##_Rd_u(instr), S, 0, y);                 \
  }

// S is fixed per handler, so the flag-setting and plain forms are separate handlers built on one
// template.
OXLE_DP_T32_SHIFT_REG(lslreg_32_thumb, Lsl, false)
OXLE_DP_T32_SHIFT_REG(lsrreg_32_thumb, Lsr, false)
OXLE_DP_T32_SHIFT_REG(asrreg_32_thumb, Asr, false)
OXLE_DP_T32_SHIFT_REG(rorreg_32_thumb, Ror, false)
OXLE_DP_T32_SHIFT_REG(lslsreg_32_thumb, Lsl, true)
OXLE_DP_T32_SHIFT_REG(lsrsreg_32_thumb, Lsr, true)
OXLE_DP_T32_SHIFT_REG(asrsreg_32_thumb, Asr, true)
OXLE_DP_T32_SHIFT_REG(rorsreg_32_thumb, Ror, true)

// Plain 12-bit and 16-bit immediates, no flags.
#define OXLE_DP_T32_PLAIN(form, value)                                     \
  OXLE_HANDLER(form) {                                                     \
    OXLE_THUMB_CONDITION(L);                                               \
    return dp::t32Write(L, emu__getField_##form##_Rd_u(instr), value);     \
  }

OXLE_DP_T32_PLAIN(add_imm_t4, thumbReg(L, emu__getField_add_imm_t4_Rn_u(instr)) + emu__getField_add_imm_t4_imm12_u(instr))
OXLE_DP_T32_PLAIN(sub_imm_t4, thumbReg(L, emu__getField_sub_imm_t4_Rn_u(instr)) - emu__getField_sub_imm_t4_imm12_u(instr))
OXLE_DP_T32_PLAIN(addw_sp_imm_t4, thumbReg(L, 13) + emu__getField_addw_sp_imm_t4_imm12_u(instr))
OXLE_DP_T32_PLAIN(adr_imm_t3, dp::alignedPc(L) + emu__getField_adr_imm_t3_imm12_u(instr))
OXLE_DP_T32_PLAIN(adr_imm_t2, dp::alignedPc(L) - emu__getField_adr_imm_t2_imm12_u(instr))
OXLE_DP_T32_PLAIN(movplainimm32_t3_thumb, emu__getField_movplainimm32_t3_thumb_imm16_u(instr))
OXLE_DP_T32_PLAIN(movtplainimm32_thumb,
                  (emu__getField_movtplainimm32_thumb_imm16_u(instr) << 16) |
                      (thumbReg(L, emu__getField_movtplainimm32_thumb_Rd_u(instr)) & 0xFFFF))

#undef OXLE_DP_T16_IMM3
#undef OXLE_DP_T16_IMM8
#undef OXLE_DP_T16_REG3
#undef OXLE_DP_T16_REG2
#undef OXLE_DP_T16_TEST
#undef OXLE_DP_T16_SHIFT_IMM
#undef OXLE_DP_T16_SHIFT_REG
#undef OXLE_DP_T16_PLAIN
#undef OXLE_DP_T32_MODIMM
#undef OXLE_DP_T32_MODIMM_MOVE
#undef OXLE_DP_T32_MODIMM_TEST
#undef OXLE_DP_T32_SHIFTED
#undef OXLE_DP_T32_SHIFTED_TEST
#undef OXLE_DP_T32_SHIFT_IMM
#undef OXLE_DP_T32_SHIFT_REG
#undef OXLE_DP_T32_PLAIN

}  // namespace oxle::arm::loop

#endif
