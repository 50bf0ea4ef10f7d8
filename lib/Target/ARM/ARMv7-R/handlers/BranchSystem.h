// Branches, status-register transfers, CPS, SETEND and IT, hints, barriers and
// preloads, the exception-generating instructions, SRS, RFE, ERET and the
// coprocessor instructions.
#ifndef OXLE_LIB_TARGET_ARM_ARMV7R_HANDLERS_BRANCHSYSTEM_H
#define OXLE_LIB_TARGET_ARM_ARMV7R_HANDLERS_BRANCHSYSTEM_H

#include <cstdint>

#include "ARMv7-R/isa/FieldsInline.h"
#include "Target/ARM/ARMv7-R/DataPath.h"
#include "Target/ARM/ARMv7-R/HandlerSupport.h"

namespace oxle::arm::loop {
namespace bs {

// Sign-extends the low `bits` bits of v by moving that field's top bit up to bit 31 and shifting
// back arithmetically, so `bits` must lie in 1..32. Example: v = 0x1FFFFFE with bits = 25 has bit
// 24 set, so the result is 0xFFFFFFFE, that is -2.
constexpr uint32_t signExtend(uint32_t v, unsigned bits) {
  return static_cast<uint32_t>(static_cast<int32_t>(v << (32 - bits)) >> (32 - bits));
}

// Offset of B.W, BL and BLX (immediate): S:I1:I2:imm:0 with I = NOT (J XOR S); low is
// imm10:imm11 (shift 1) or imm10H:imm10L (shift 2).
constexpr uint32_t branchOffsetT4(uint32_t s, uint32_t j1, uint32_t j2, uint32_t low, unsigned shift) {
  const uint32_t i1 = (~(j1 ^ s)) & 1, i2 = (~(j2 ^ s)) & 1;
  // The field is 25 bits wide: S at bit 24, I1 at bit 23, I2 at bit 22, and low filling bits 21
  // down to `shift`. Bit 0 therefore stays zero, and bit 1 does too when shift is 2.
  return signExtend((s << 24) | (i1 << 23) | (i2 << 22) | (low << shift), 25);
}

// ---- Status registers.

// MRS: the execution-state bits read as zero; User mode sees N Z C V Q and bits 23:16.
[[gnu::always_inline]] inline uint32_t readCpsr(cpu_t* cpu) {
  // Both masks keep bits 31:27 and 23:16; the privileged mask adds bits 9:6 and 4:0. Bit 5 and
  // bits 26:24 and 15:10 read zero in every mode.
  return emu__arm_getCpsr(cpu) & (emu__arm_currentModeIsNotUser(cpu) ? 0xF8FF03DFu : 0xF8FF0000u);
}

// MSR to CPSR never writes T, J, the IT bits or the reserved bits; User mode writes only
// N Z C V Q and GE.
[[gnu::always_inline]] inline void writeCpsrByMsr(Loop& L, uint32_t value, uint32_t mask) {
  cpu_t* cpu = L.cpu;
  // The privileged set (E, A, I, F and the mode field) joins the APSR bits only outside User mode.
  // An MSR from User mode therefore cannot change the mode or the interrupt masks.
  constexpr uint32_t privileged = rt::CpsrE | rt::CpsrA | rt::CpsrI | rt::CpsrF | rt::CpsrMode;
  const uint32_t writable = rt::CpsrApsr | (emu__arm_currentModeIsNotUser(cpu) ? privileged : 0);
  // Bits outside `writable` are taken from the current CPSR, so only writable bits of value can
  // differ from the CPSR in the word that goes on to writeCpsrMasked with the byte mask.
  writeCpsrMasked(L, (value & writable) | (emu__arm_getCpsr(cpu) & ~writable), mask);
}

// MSR after its refusal tests; R = 1 writes the SPSR of the current mode unfiltered.
[[gnu::always_inline]] inline Exit msr(Loop& L, uint32_t r, uint32_t mask, uint32_t value) {
  // R = 1 targets the SPSR of the mode read from the CPSR. Both callers have already trapped R = 1
  // in User and System mode before reaching here.
  if (r)
    emu__arm_setSpsr_mask(L.cpu, emu__arm_getCpsr_mode(L.cpu), value, mask);
  else
    writeCpsrByMsr(L, value, mask);
  return Exit::Next;
}

// ---- Return-state instructions.

// SRS after its refusal tests: LR and SPSR of the current mode to the stack of mode.
// offset places the first word relative to the base; wback is the base's change.
template <bool Thumb>
[[gnu::always_inline]] inline void storeReturnState(Loop& L, uint32_t mode, int32_t offset, bool w, int32_t wback) {
  cpu_t* cpu = L.cpu;
  cpu->GPRs[15] = L.pc;
  // SP is read from the banked copy of the target mode, not of the current mode; the template flag
  // picks the Thumb or ARM accessor.
  const uint32_t base = Thumb ? emu__thumb_getRegInMode(cpu, 13, mode) : emu__arm_getRegInMode(cpu, 13, mode);
  // The signed offset is added as uint32_t and wraps, so an offset of -8 yields base - 8.
  const uint32_t addr = base + static_cast<uint32_t>(offset);
  // The low two bits of addr must be zero; this is checked once for both words, before either
  // store.
  requireAligned(L, addr, 3, "missaligned word write");
  // LR is read through the current register map, so it is the banked LR of the mode that executes
  // SRS, not of `mode`. It goes to addr, and the current mode's SPSR goes to addr + 4.
  write32(L, addr, *cpu->CurrentRegisterMap[14]);
  write32(L, addr + 4, emu__arm_getSpsr(cpu, emu__arm_getCpsr_mode(cpu)));
  // Write-back adds wback to the original base, not to addr, so every addressing variant moves the
  // target mode's SP by exactly eight bytes.
  if (w) {
    cpu->GPRs[15] = L.pc;
    if (Thumb)
      emu__thumb_setRegInMode(cpu, 13, mode, base + static_cast<uint32_t>(wback));
    else
      emu__arm_setRegInMode(cpu, 13, mode, base + static_cast<uint32_t>(wback));
  }
}

// The 32-bit Thumb SRS forms: offset -8 (decrement before) or 0 (increment after).
template <int32_t Offset>
[[gnu::always_inline]] inline Exit srsThumb(Loop& L, uint32_t mode, uint32_t w) {
  cpu_t* cpu = L.cpu;
  OXLE_THUMB_CONDITION(L);
  // Only Hyp mode traps here. The unpredictable cases below log, and either skip the store or
  // still perform it.
  if (emu__arm_currentModeIsHyp(cpu)) {
    oxle_logError(cpu, "srs executed in hypervisor mode");
    return raise(L, TrapUndefinedInstruction);
  }
  // `store` decides whether memory and the banked SP change. User or System mode and a Hyp target
  // log and skip the store; a Monitor target logs but still stores.
  bool store = true;
  if (emu__arm_currentModeIsUserOrSystem(cpu)) {
    oxle_logError(cpu, "srs unpredictable when executed in user/system mode");
    store = false;
  } else if (mode == rt::ModeHyp) {
    oxle_logError(cpu, "srs unpredictable when attempting to store hyp return state");
    store = false;
  } else if (mode == rt::ModeMon) {
    oxle_logError(cpu, "srs unpredictable with mode monitor in non secure state or fiq with nascr.rfr = 1");
  }
  // Thumb write-back is +8 for increment-after (Offset 0) and -8 for decrement-before, matching
  // the two words stored.
  if (store) storeReturnState<true>(L, mode, Offset, w, Offset == 0 ? 8 : -8);
  // IT advances whether or not the store happened, so a skipped SRS still moves the IT block on.
  itAdvance(L);
  return Exit::Next;
}

// ERET: to the link register (ELR_hyp in Hyp mode) with CPSR from the SPSR. The Thumb
// form keeps the IT state that it restores.
template <bool Thumb>
[[gnu::always_inline]] inline Exit exceptionReturn(Loop& L) {
  cpu_t* cpu = L.cpu;
  // In User mode, System mode or ThumbEE, ERET only logs and neither form branches. The Thumb form
  // still advances IT so that the block continues.
  if (emu__arm_currentModeIsUserOrSystem(cpu) || emu__getISA(cpu) == oxARM_ThumbEE) {
    oxle_logError(cpu, "unpredictable: ERET executed in usr, sys or thumbee states");
    if (Thumb) itAdvance(L);
    return Exit::Next;
  }
  // The target is read before restoreCpsr, because restoring the CPSR can change mode and with it
  // the register that CurrentRegisterMap[14] names.
  const uint32_t target = emu__arm_currentModeIsHyp(cpu) ? emu__arm_getELR_hyp(cpu) : *cpu->CurrentRegisterMap[14];
  restoreCpsr(L);
  return returnBranch(L, target, "only arm and thumb modes are supported");
}

// ---- Coprocessor register transfers.

// The coprocessor sees the written-back state in each call and may write the count. A
// refusal of MCR2, MRC and MRC2 logs "panic!" first.
template <bool PanicOnRefusal>
[[gnu::always_inline]] inline bool coprocAccepted(Loop& L, uint32_t cp, uint32_t instr) {
  // writeBack flushes the loop's cached state before the external hook runs. reload afterwards
  // picks up anything the hook changed, such as the count.
  writeBack(L);
  const bool ok = emu__arm_coprocAccepted(L.cpu, cp, instr);
  reload(L);
  // The panic is only an extra log entry; the caller raises the Undefined Instruction trap on
  // refusal in both cases.
  if (!ok && PanicOnRefusal) emu__panic(L.cpu);
  return ok;
}

// Rt is read only after the coprocessor has accepted the instruction. The state is written back
// and reloaded again around the send because it is a second external call.
template <bool PanicOnRefusal>
[[gnu::always_inline]] inline Exit mcr(Loop& L, uint32_t instr, uint32_t cp, uint32_t t) {
  if (!coprocAccepted<PanicOnRefusal>(L, cp, instr)) return raise(L, TrapUndefinedInstruction);
  const uint32_t v = armReg(L, t);
  writeBack(L);
  emu__arm_coprocSendOneWord(L.cpu, v, cp, instr);
  reload(L);
  return Exit::Next;
}

// Rt = 15 takes N, Z, C, V from bits 31:28.
[[gnu::always_inline]] inline Exit mrc(Loop& L, uint32_t instr, uint32_t cp, uint32_t t) {
  // MRC and MRC2 share this path, so both panic on refusal.
  if (!coprocAccepted<true>(L, cp, instr)) return raise(L, TrapUndefinedInstruction);
  writeBack(L);
  const uint32_t v = emu__arm_coprocGetOneWord(L.cpu, cp, instr);
  reload(L);
  // Bits 31, 30, 29 and 28 become N, Z, C and V in that order, the other bits are dropped, and no
  // register is written. Example: v = 0x60000000 sets Z and C and clears N and V.
  if (t == 15)
    emu__arm_setCpsr_icc(L.cpu, (v >> 31) & 1, (v >> 30) & 1, (v >> 29) & 1, (v >> 28) & 1);
  else
    setReg(L, t, v);
  return Exit::Next;
}

}  // namespace bs

// ================================================================ Branches

OXLE_HANDLER(b) {
  // In A32 the PC reads as the instruction address plus 8, and the signed imm24 is scaled by 4.
  // Example: imm24 = -2 branches back to the instruction itself.
  return armBranch(L, L.pc + 8 + (static_cast<uint32_t>(emu__getField_b_imm24_s(instr)) << 2));
}

OXLE_HANDLER(bl) {
  // LR gets pc + 4, the next A32 instruction, before the branch.
  setReg(L, 14, L.pc + 4);
  return armBranch(L, L.pc + 8 + (static_cast<uint32_t>(emu__getField_bl_imm24_s(instr)) << 2));
}

OXLE_HANDLER(blx_imm_a2) {
  setReg(L, 14, L.pc + 4);
  // The base is the A32 PC (pc + 8), but the signed 25-bit field is scaled only by 2, so the Thumb
  // target may be halfword aligned. LR keeps the A32 return address with bit 0 clear.
  return armBranchToThumb(L, L.pc + 8 + (static_cast<uint32_t>(emu__getField_blx_imm_a2_imm25_s(instr)) << 1));
}

OXLE_HANDLER(bx_a32) {
  // Rm goes to armPcWrite unmodified, bit 0 included.
  return armPcWrite(L, armReg(L, emu__getField_bx_a32_Rm_u(instr)));
}

OXLE_HANDLER(blx_reg_a1) {
  // The target is read before LR is written, so BLX LR branches to the old LR value.
  const uint32_t target = armReg(L, emu__getField_blx_reg_a1_Rm_u(instr));
  setReg(L, 14, L.pc + 4);
  return armPcWrite(L, target);
}

// B with its own condition: no IT test, and no IT advance when not taken.
OXLE_HANDLER(b_t1) {
  if (!emu__arm_testCond(L.cpu, emu__getField_b_t1_cond_u(instr))) return Exit::Next;
  // A 16-bit Thumb branch reads PC as the address plus 4; the signed imm8 scaled by 2 reaches -256
  // to +254 bytes.
  return thumbPcWrite(L, L.pc + 4 + (static_cast<uint32_t>(emu__getField_b_t1_imm8_s(instr)) << 1));
}

OXLE_HANDLER(uncondbr16_s) {
  OXLE_THUMB_CONDITION(L);
  // imm11 is signed and scaled by 2, giving -2048 to +2046 bytes from pc + 4.
  return thumbPcWrite(L, L.pc + 4 + (static_cast<uint32_t>(emu__getField_uncondbr16_s_imm11_s(instr)) << 1));
}

OXLE_HANDLER(b_t3) {
  if (!emu__arm_testCond(L.cpu, emu__getField_b_t3_cond_u(instr))) return Exit::Next;
  // T3 places S at bit 20, J2 at 19, J1 at 18 and imm17 at bits 17:1. J1 and J2 are used directly,
  // without the inversion of the T4 forms, and bit 20 signs the 21-bit result.
  const uint32_t offset =
      bs::signExtend((emu__getField_b_t3_s_u(instr) << 20) | (emu__getField_b_t3_J2_u(instr) << 19) |
                         (emu__getField_b_t3_J1_u(instr) << 18) | (emu__getField_b_t3_imm17_u(instr) << 1),
                     21);
  return thumbPcWrite(L, L.pc + 4 + offset);
}

OXLE_HANDLER(b_t4) {
  OXLE_THUMB_CONDITION(L);
  // With shift 1, imm21 fills bits 21:1; with S, I1 and I2 above it this reaches about ±16 MB.
  const uint32_t offset = bs::branchOffsetT4(emu__getField_b_t4_s_u(instr), emu__getField_b_t4_J1_u(instr),
                                             emu__getField_b_t4_J2_u(instr), emu__getField_b_t4_imm21_u(instr), 1);
  return thumbPcWrite(L, L.pc + 4 + offset);
}

OXLE_HANDLER(bl_imm_t1) {
  OXLE_THUMB_CONDITION(L);
  const uint32_t offset =
      bs::branchOffsetT4(emu__getField_bl_imm_t1_s_u(instr), emu__getField_bl_imm_t1_J1_u(instr),
                         emu__getField_bl_imm_t1_J2_u(instr), emu__getField_bl_imm_t1_imm21_u(instr), 1);
  // LR gets the address after this 32-bit instruction with bit 0 set, marking a Thumb return
  // address.
  setReg(L, 14, (L.pc + 4) | 1);
  return thumbPcWrite(L, L.pc + 4 + offset);
}

OXLE_HANDLER(blx_imm_t2) {
  OXLE_THUMB_CONDITION(L);
  const uint32_t offset =
      bs::branchOffsetT4(emu__getField_blx_imm_t2_s_u(instr), emu__getField_blx_imm_t2_J1_u(instr),
                         emu__getField_blx_imm_t2_J2_u(instr), emu__getField_blx_imm_t2_imm20_u(instr), 2);
  setReg(L, 14, (L.pc + 4) | 1);
  // The ARM target is based on the PC aligned down to a word, and shift 2 keeps the offset word
  // aligned. Example: at pc = 0x1002 the base is 0x1006 & ~3 = 0x1004.
  return thumbBranchToArm(L, ((L.pc + 4) & ~3u) + offset);
}

OXLE_HANDLER(bx_t1) {
  OXLE_THUMB_CONDITION(L);
  return thumbInterworkingPcWrite(L, thumbReg(L, emu__getField_bx_t1_Rm_u(instr)));
}

OXLE_HANDLER(blx_reg_t1) {
  OXLE_THUMB_CONDITION(L);
  // The target is read before LR is written, so BLX LR uses the old LR.
  const uint32_t target = thumbReg(L, emu__getField_blx_reg_t1_Rm_u(instr));
  // This is a 16-bit instruction, so the return address is pc + 2, with the Thumb bit set.
  setReg(L, 14, (L.pc + 2) | 1);
  return thumbInterworkingPcWrite(L, target);
}

// CBZ and CBNZ test no condition; not taken, they leave the IT state alone.
#define OXLE_BS_CB(form, taken)                                                                   \
  OXLE_HANDLER(form) {                                                                            \
    const uint32_t v = thumbReg(L, emu__getField_##form##_Rn_u(instr));                           \
    if (!(taken)) return Exit::Next;                                                              \
    return thumbPcWrite(L, L.pc + 4 + (emu__getField_##form##_imm6_u(instr) << 1));               \
  }
// Rn is read before the taken test. imm6 is unsigned and scaled by 2, so these branches only go
// forward, 0 to 126 bytes past pc + 4.
OXLE_BS_CB(cbz_t1, v == 0)
OXLE_BS_CB(cbnz_t1, v != 0)

// Table branches read the table as stored (no E reversal).
OXLE_HANDLER(tbb_thumb) {
  OXLE_THUMB_CONDITION(L);
  const uint32_t addr =
      thumbReg(L, emu__getField_tbb_thumb_Rn_u(instr)) + thumbReg(L, emu__getField_tbb_thumb_Rm_u(instr));
  // The byte entry is unsigned and doubled, so TBB jumps 0 to 510 bytes forward. Example: entry 3
  // lands at pc + 4 + 6.
  const uint32_t entry = read8(L, addr);
  return thumbPcWrite(L, L.pc + 4 + 2 * entry);
}

OXLE_HANDLER(tbh_thumb) {
  OXLE_THUMB_CONDITION(L);
  // Rm is doubled because entries are halfwords, and the mask 1 check requires addr to be even
  // before the read.
  const uint32_t addr =
      thumbReg(L, emu__getField_tbh_thumb_Rn_u(instr)) + 2 * thumbReg(L, emu__getField_tbh_thumb_Rm_u(instr));
  requireAligned(L, addr, 1, "missaligned half word read");
  const uint32_t entry = read16(L, addr);
  return thumbPcWrite(L, L.pc + 4 + 2 * entry);
}

OXLE_HANDLER(bxj32_thumb) {
  (void)instr;
  OXLE_THUMB_CONDITION(L);
  // BXJ logs, advances IT and continues with the next instruction without branching.
  oxle_logError(L.cpu, "Jazelle extensions not supported");
  itAdvance(L);
  return Exit::Next;
}

// ================================================================ Status registers

OXLE_HANDLER(Mrs) {
  cpu_t* cpu = L.cpu;
  uint32_t v;
  if (emu__getField_Mrs_R_u(instr)) {
    // User and System mode have no SPSR, so reading it traps there.
    if (emu__arm_currentModeIsUserOrSystem(cpu)) return raise(L, TrapUndefinedInstruction);
    v = emu__arm_getSpsr(cpu, emu__arm_getCpsr_mode(cpu));
  } else {
    v = bs::readCpsr(cpu);
  }
  const uint32_t d = emu__getField_Mrs_Rd_u(instr);
  // Rd = 15 hands the status word to armPcWrite, so it becomes a branch target.
  if (d == 15) return armPcWrite(L, v);
  setReg(L, d, v);
  return Exit::Next;
}

OXLE_HANDLER(MsrImm) {
  cpu_t* cpu = L.cpu;
  const uint32_t r = emu__getField_MsrImm_R_u(instr);
  const uint32_t mask = emu__getField_MsrImm_mask_u(instr);
  // A mask of zero selects no byte and traps before any mode test.
  if (mask == 0) return raise(L, TrapUndefinedInstruction);
  // An SPSR write traps in User and System mode. A CPSR write traps only in User mode, and only
  // when mask bits 1:0 select CPSR bits 15:0.
  if (r ? emu__arm_currentModeIsUserOrSystem(cpu) : (emu__arm_currentModeIsUser(cpu) && (mask & 3)))
    return raise(L, TrapUndefinedInstruction);
  return bs::msr(L, r, mask, emu__arm_expandImmediate(emu__getField_MsrImm_imm12_u(instr)));
}

OXLE_HANDLER(MsrReg) {
  cpu_t* cpu = L.cpu;
  const uint32_t r = emu__getField_MsrReg_R_u(instr);
  const uint32_t mask = emu__getField_MsrReg_mask_u(instr);
  // These are the same refusals as MsrImm folded into one test; the order does not matter because
  // every case raises the same trap.
  if ((emu__arm_currentModeIsUser(cpu) && (mask & 3)) || (r && emu__arm_currentModeIsUserOrSystem(cpu)) || mask == 0)
    return raise(L, TrapUndefinedInstruction);
  return bs::msr(L, r, mask, armReg(L, emu__getField_MsrReg_Rn_u(instr)));
}

OXLE_HANDLER(cps) {
  cpu_t* cpu = L.cpu;
  const uint32_t imod = emu__getField_cps_imod_u(instr);
  const uint32_t m = emu__getField_cps_M_u(instr);
  const uint32_t aif = emu__getField_cps_AIF_u(instr);
  const uint32_t mode = emu__getField_cps_mode_u(instr);
  // The three unpredictable checks only log; execution continues with the values as decoded.
  if (m == 0 && mode != 0) oxle_logError(cpu, "unpredictable cps");
  if ((imod & 2) ? aif == 0 : aif != 0) oxle_logError(cpu, "unpredictable cps / imod+AIF combo");
  if (imod == 1 || (imod == 0 && m == 0)) oxle_logError(cpu, "unpredictable cps");
  // In User mode CPS changes nothing and falls through to Exit::Next.
  if (emu__arm_currentModeIsNotUser(cpu)) {
    uint32_t v = emu__arm_getCpsr(cpu);
    if (imod == 2) v &= ~(aif << 6);
    if (imod == 3) v |= aif << 6;
    // The new mode replaces only the mode field; all other bits come from v.
    if (m) v = (v & ~rt::CpsrMode) | mode;
    writeCpsr(L, v);
  }
  return Exit::Next;
}

OXLE_HANDLER(setend) {
  emu__arm_setEndianess(L.cpu, emu__getField_setend_E_u(instr));
  return Exit::Next;
}

OXLE_HANDLER(it16) {
  // ITSTATE becomes firstcond in bits 7:4 and mask in bits 3:0. No itAdvance follows, so the next
  // instruction sees this state as the first of the block.
  emu__arm_setCpsr_it(L.cpu, (emu__getField_it16_firstcond_u(instr) << 4) | emu__getField_it16_mask_u(instr));
  return Exit::Next;
}

// ================================================================ Hints, barriers, preloads

OXLE_HANDLER(Nop) {
  (void)L;
  (void)instr;
  return Exit::Next;
}

#define OXLE_BS_A32_HINT(form, call)                            \
  OXLE_HANDLER(form) {                                          \
    (void)instr;                                                \
    call(L.cpu);                                                \
    return Exit::Next;                                          \
  }
// The A32 hints forward to the cpu hooks without reading any instruction field.
OXLE_BS_A32_HINT(Yield, emu__arm_yield)
OXLE_BS_A32_HINT(Wfe, emu__arm_wfe)
OXLE_BS_A32_HINT(Wfi, emu__arm_wfi)
OXLE_BS_A32_HINT(Sev, emu__arm_sendEvent)

OXLE_HANDLER(Dbg) {
  emu__arm_debugHint(L.cpu, L.pc + 8, emu__getField_Dbg_option_u(instr));
  return Exit::Next;
}

OXLE_HANDLER(dmb) {
  emu__arm_dataMemoryBarrier(L.cpu, L.pc + 8, emu__getField_dmb_option_u(instr));
  return Exit::Next;
}

OXLE_HANDLER(dsb) {
  emu__arm_dataSyncBarrier(L.cpu, L.pc + 8, emu__getField_dsb_option_u(instr));
  return Exit::Next;
}

OXLE_HANDLER(isb) {
  emu__arm_instructionSyncBarrier(L.cpu, L.pc, emu__getField_isb_option_u(instr));
  return Exit::Next;
}

// The 16-bit NOP and the 32-bit preloads: no effect whatever the IT condition.
#define OXLE_BS_THUMB_NOP(form)     \
  OXLE_HANDLER(form) {              \
    (void)instr;                    \
    itAdvance(L);    \
    return Exit::Next;              \
  }
// These advance IT without a condition test, since executing or skipping them has the same
// outcome.
OXLE_BS_THUMB_NOP(nop16)
OXLE_BS_THUMB_NOP(pld32_thumb)
OXLE_BS_THUMB_NOP(pld_imm_t1)
OXLE_BS_THUMB_NOP(pld_imm_t2)
OXLE_BS_THUMB_NOP(pldw32_thumb)
OXLE_BS_THUMB_NOP(pld_w_imm_t1)
OXLE_BS_THUMB_NOP(pld_w_imm_t2)
OXLE_BS_THUMB_NOP(plireg32_thumb)
OXLE_BS_THUMB_NOP(pliimm32_32_thumb)
OXLE_BS_THUMB_NOP(pliimm8_32_thumb)
OXLE_BS_THUMB_NOP(plilit_32_thumb)
OXLE_BS_THUMB_NOP(plilitu_32_thumb)

// The processor idles past the WFI; the instruction itself counts nothing.
OXLE_HANDLER(wfi16) {
  (void)instr;
  OXLE_THUMB_CONDITION(L);
  itAdvance(L);
  // L.pc moves past the 2-byte WFI before Exit::Idle, so after the idle the loop resumes at the
  // next instruction.
  L.pc += 2;
  return Exit::Idle;
}

// ================================================================ Exception generating

OXLE_HANDLER(Svc) {
  (void)instr;
  if (emu__arm_currentModeIsHyp(L.cpu)) oxle_logFatal(L.cpu, "hypervisor mode not yet supported");
  return raise(L, TrapSvcException);
}

// Exception entry advances the IT state of SVC.
OXLE_HANDLER(svc_t1) {
  (void)instr;
  OXLE_THUMB_CONDITION(L);
  if (emu__arm_currentModeIsHyp(L.cpu)) oxle_logFatal(L.cpu, "hypervisor mode not yet supported");
  return raise(L, TrapSvcException);
}

OXLE_HANDLER(bkpt) {
  (void)L;
  (void)instr;
  return Exit::Next;
}

// Executed whatever its condition (anycond).
OXLE_HANDLER(Hvc) {
  (void)instr;
  // Outside Hyp mode HVC traps as undefined; in Hyp mode it continues with the next instruction.
  if (!emu__arm_currentModeIsHyp(L.cpu)) return raise(L, TrapUndefinedInstruction);
  return Exit::Next;
}

OXLE_HANDLER(hvc32_thumb) {
  (void)instr;
  OXLE_THUMB_CONDITION(L);
  if (!emu__arm_currentModeIsHyp(L.cpu)) return raise(L, TrapUndefinedInstruction);
  oxle_logError(L.cpu, "unpredictable: hce == 0 && hvc");
  itAdvance(L);
  return Exit::Next;
}

OXLE_HANDLER(Udf) {
  (void)instr;
  return raise(L, TrapUndefinedInstruction);
}

#define OXLE_BS_THUMB_UNDEFINED(form) \
  OXLE_HANDLER(form) {                \
    (void)instr;                      \
    OXLE_THUMB_CONDITION(L);          \
    return raise(L, TrapUndefinedInstruction); \
  }
OXLE_BS_THUMB_UNDEFINED(smc32_thumb)
OXLE_BS_THUMB_UNDEFINED(udf_t1)
OXLE_BS_THUMB_UNDEFINED(udf32_thumb)

// ================================================================ SRS, RFE, ERET

OXLE_HANDLER(srs_a1) {
  cpu_t* cpu = L.cpu;
  const uint32_t mode = emu__getField_srs_a1_mode_u(instr);
  // A32 SRS traps in Hyp, User and System mode and for Hyp or Monitor targets. The Thumb forms
  // trap only in Hyp mode and log the other cases.
  if (emu__arm_currentModeIsHyp(cpu) || emu__arm_currentModeIsUserOrSystem(cpu) || mode == rt::ModeHyp ||
      mode == rt::ModeMon)
    return raise(L, TrapUndefinedInstruction);
  const uint32_t p = emu__getField_srs_a1_P_u(instr), u = emu__getField_srs_a1_U_u(instr);
  // The offsets by P and U are: P0 U0 gives -4, P1 U0 gives -8, P0 U1 gives 0, and P1 U1 gives +4.
  // Example: P = 1, U = 0 gives -8 + 0 = -8.
  const int32_t offset = (u ? 0 : -8) + (p == u ? 4 : 0);
  bs::storeReturnState<false>(L, mode, offset, emu__getField_srs_a1_W_u(instr), u ? 8 : -8);
  return Exit::Next;
}

OXLE_HANDLER(srs_t1) { return bs::srsThumb<-8>(L, emu__getField_srs_t1_mode_u(instr), emu__getField_srs_t1_W_u(instr)); }
OXLE_HANDLER(srs_t2) { return bs::srsThumb<0>(L, emu__getField_srs_t2_mode_u(instr), emu__getField_srs_t2_W_u(instr)); }

OXLE_HANDLER(rfe) {
  cpu_t* cpu = L.cpu;
  if (emu__arm_currentModeIsHyp(cpu)) return raise(L, TrapUndefinedInstruction);
  if (emu__arm_currentModeIsUser(cpu)) {
    oxle_logError(cpu, "rfe, current mode is user");
    return raise(L, TrapUndefinedInstruction);
  }
  // In Hyp mode RFE traps silently; in User mode it logs first.
  const uint32_t n = emu__getField_rfe_Rn_u(instr);
  const uint32_t p = emu__getField_rfe_P_u(instr), u = emu__getField_rfe_U_u(instr);
  const uint32_t base = armReg(L, n);
  // This uses the same P and U rule as SRS. Example: P = 0, U = 0 reads from base - 4 and base.
  const uint32_t addr = (u ? base : base - 8) + (p == u ? 4 : 0);
  requireAligned(L, addr, 3, "missaligned word read");
  // Both words are loaded before write-back and before the CPSR changes.
  const uint32_t newPc = read32(L, addr);
  const uint32_t newCpsr = read32(L, addr + 4);
  // Write-back precedes writeReturnCpsr, so Rn is updated in the bank of the mode that executed
  // RFE, before the CPSR write can switch banks.
  if (emu__getField_rfe_W_u(instr)) {
    const uint32_t wback = u ? base + 8 : base - 8;
    if (n == 15) return armPcWrite(L, wback);
    setReg(L, n, wback);
  }
  writeReturnCpsr(L, newCpsr);
  return returnBranch(L, newPc, "only arm and thumb modes are supported");
}

OXLE_HANDLER(eret_a1) {
  (void)instr;
  return bs::exceptionReturn<false>(L);
}

OXLE_HANDLER(eret32_thumb) {
  (void)instr;
  OXLE_THUMB_CONDITION(L);
  return bs::exceptionReturn<true>(L);
}

// ================================================================ Coprocessors

OXLE_HANDLER(Mcr) {
  // A refused MCR raises the trap without the panic log that MCR2, MRC and MRC2 add.
  return bs::mcr<false>(L, instr, emu__getField_Mcr_coproc_u(instr), emu__getField_Mcr_Rt_u(instr));
}

OXLE_HANDLER(Mcr2) { return bs::mcr<true>(L, instr, emu__getField_Mcr2_coproc_u(instr), emu__getField_Mcr2_Rt_u(instr)); }

OXLE_HANDLER(Mrc) {
  return bs::mrc(L, instr, emu__getField_Mrc_coproc_u(instr), emu__getField_Mrc_Rt_u(instr));
}

OXLE_HANDLER(Mrc2) { return bs::mrc(L, instr, emu__getField_Mrc2_coproc_u(instr), emu__getField_Mrc2_Rt_u(instr)); }

OXLE_HANDLER(Cdp) {
  emu__arm_cdp(L.cpu, instr);
}

OXLE_HANDLER(Cdp2) { emu__arm_cdp(L.cpu, instr); }

#undef OXLE_BS_CB
#undef OXLE_BS_A32_HINT
#undef OXLE_BS_THUMB_NOP
#undef OXLE_BS_THUMB_UNDEFINED

}  // namespace oxle::arm::loop

#endif
