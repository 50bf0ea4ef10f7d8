// The rest of the runtime contract: the exported operations that the interpreter, its
// handlers and the class glue do not call. Intrinsics.h, which this header includes,
// declares the ones they call; the two together are the runtime operations the plug-in
// exports. The implementation files and the tests of the contract include this header;
// IntrinsicsInline.cpp emits the exported copy of the inline operations of both.
#ifndef OXLE_LIB_TARGET_ARM_INTRINSICSCONTRACT_H
#define OXLE_LIB_TARGET_ARM_INTRINSICSCONTRACT_H

#include <cassert>
#include <cstdint>

#include "Target/ARM/Intrinsics.h"
#include "Target/Common/Cpu.h"

extern "C" {
#pragma GCC visibility push(default)  // the contract: exported from the plug-in

// ---------------------------------------------------------------------------
// Non-local exit to the interpreter loop.
// ---------------------------------------------------------------------------

// Saves a context that is valid only until this call returns; the loop keeps its own.
__attribute__((returns_twice)) int emu__setjmp(cpu_t* cpu);

// ---------------------------------------------------------------------------
// Program counter.
// ---------------------------------------------------------------------------

OXLE_RT_INLINE uint32_t emu__arm_getPc(cpu_t* cpu) { return cpu->GPRs[15] + 8; }
// Thumb reads of the program counter see it four bytes ahead of GPRs[15], not eight as in ARM
// state: with GPRs[15] at 0x1000 this returns 0x1004, where emu__arm_getPc returns 0x1008.
OXLE_RT_INLINE uint32_t emu__thumb_getPc(cpu_t* cpu) { return cpu->GPRs[15] + 4; }
// Stores the raw value with no instruction-set change and no exit to the loop, unlike the noreturn
// WritePC family declared below.
OXLE_RT_INLINE void emu__setPc(cpu_t* cpu, uint32_t pc) { cpu->GPRs[15] = pc; }
// Advances by one ARM instruction. Unsigned arithmetic wraps, so 0xFFFFFFFC becomes 0.
OXLE_RT_INLINE void emu__normalUpdatePc(cpu_t* cpu) { cpu->GPRs[15] += 4; }
// Advances by a caller-chosen byte count, for example 4 after a 32-bit Thumb encoding where
// emu__thumbUpdatePc would add only 2.
OXLE_RT_INLINE void emu__incrementPc(cpu_t* cpu, uint32_t n) { cpu->GPRs[15] += n; }
// Advances by one 16-bit Thumb encoding.
OXLE_RT_INLINE void emu__thumbUpdatePc(cpu_t* cpu) { cpu->GPRs[15] += 2; }

// ---------------------------------------------------------------------------
// Counters, events and run state.
// ---------------------------------------------------------------------------

// Steps stop at INT64_MAX; cycles at the time ceiling, as every addition of the processor's own.
OXLE_RT_INLINE void emu__incSteps(cpu_t* cpu) { cpu->Super.Steps = oxle::cpu::saturatingAdd(cpu->Super.Steps, 1); }
// The amount is clamped before the signed conversion so that a huge unsigned n cannot turn
// negative. For example, n = 2^64-1 is passed as INT64_MAX, and addCycles then applies the time
// ceiling.
OXLE_RT_INLINE void emu__incCycles(cpu_t* cpu, uint64_t n) {
  cpu->Super.Cycles = oxle::cpu::addCycles(cpu->Super.Cycles, n < INT64_MAX ? static_cast<int64_t>(n) : INT64_MAX);
}
// Returns the total after the addition, read back through emu__getCycles, so a clamped or
// ceiling-limited addition is reflected in the result.
OXLE_RT_INLINE uint64_t emu__incCycles_i64(cpu_t* cpu, uint64_t n) {
  emu__incCycles(cpu, n);
  return emu__getCycles(cpu);
}
// NextEvent is the cycle count at which emu__checkEvents leaves to the loop.
OXLE_RT_INLINE int64_t emu__getEvent(cpu_t* cpu) { return cpu->Super.NextEvent; }

// Leaves to the loop with ReenterEvents when an event is due (unsigned comparison).
OXLE_RT_INLINE void emu__checkEvents(cpu_t* cpu) {
  // Both sides are compared as unsigned values. An event is due once Cycles reaches NextEvent
  // exactly: Cycles 100 and NextEvent 100 leaves. A negative NextEvent such as -1 compares as
  // 2^64-1, so no non-negative cycle count reaches it.
  if (static_cast<uint64_t>(cpu->Super.Cycles) >= static_cast<uint64_t>(cpu->Super.NextEvent))
    emu__longjmp(&cpu->Super.jmpbuf, oxle::arm::rt::ReenterEvents);
}

// End of an instruction: one step, n cycles, then the event test.
OXLE_RT_INLINE void emu__footer(cpu_t* cpu, uint64_t n) {
  // The step and cycles are counted before the event test because the test may longjmp out. In
  // this order, an instruction that triggers the exit is still fully counted.
  emu__incSteps(cpu);
  emu__incCycles(cpu, n);
  emu__checkEvents(cpu);
}

// Declared noreturn, so nothing after a call to it runs.
OXLE_RT_NORETURN void emu__enterIdleMode(cpu_t* cpu);
OXLE_RT_INLINE uint32_t emu__getFlags(cpu_t* cpu) { return cpu->Super.Flags; }
OXLE_RT_INLINE uint32_t emu__getStickyFlags(cpu_t* cpu) { return cpu->Super.StickyFlags; }

// ---------------------------------------------------------------------------
// Program counter writes and instruction set. All but emu__setISA leave to the loop.
// ---------------------------------------------------------------------------

OXLE_RT_NORETURN void emu__switchISA(cpu_t* cpu);
// Every function in this group is declared noreturn. Code placed after a call to any of them is
// unreachable, and callers must finish their own state updates before calling.
OXLE_RT_NORETURN void emu__arm_branchTo(cpu_t* cpu, uint32_t pc);
OXLE_RT_NORETURN void emu__arm_branchWritePC(cpu_t* cpu, uint32_t v);
OXLE_RT_NORETURN void emu__arm_bxWritePC(cpu_t* cpu, uint32_t v);
OXLE_RT_NORETURN void emu__arm_aluWritePC(cpu_t* cpu, uint32_t v);
OXLE_RT_NORETURN void emu__arm_loadWritePC(cpu_t* cpu, uint32_t v);
OXLE_RT_NORETURN void emu__arm_branchToThumb(cpu_t* cpu, uint32_t pc);
OXLE_RT_NORETURN void emu__arm_branchToThumbWritePC(cpu_t* cpu, uint32_t v);
OXLE_RT_NORETURN void emu__thumb_branchTo(cpu_t* cpu, uint32_t pc);
OXLE_RT_NORETURN void emu__thumb_branchWritePC(cpu_t* cpu, uint32_t v);
OXLE_RT_NORETURN void emu__thumb_aluWritePC(cpu_t* cpu, uint32_t v);
OXLE_RT_NORETURN void emu__thumb_bxWritePC(cpu_t* cpu, uint32_t v);
OXLE_RT_NORETURN void emu__thumb_loadWritePC(cpu_t* cpu, uint32_t v);
OXLE_RT_NORETURN void emu__thumb_branchToArm(cpu_t* cpu, uint32_t pc);
OXLE_RT_NORETURN void emu__thumb_branchToArmWritePC(cpu_t* cpu, uint32_t v);

// ---------------------------------------------------------------------------
// General registers through the register map.
// ---------------------------------------------------------------------------

OXLE_RT_INLINE uint32_t emu__getReg(cpu_t* cpu, uint32_t reg) {
  // Checked only when NDEBUG is unset. Callers reading the program counter go through
  // emu__arm_getReg or emu__thumb_getReg, which handle reg 15.
  assert(reg != 15);
  // The register is read through a pointer from CurrentRegisterMap, so the value comes from
  // whatever storage the current map entry points at, not from a fixed array slot.
  return *cpu->CurrentRegisterMap[reg];
}
OXLE_RT_INLINE void emu__setReg(cpu_t* cpu, uint32_t reg, uint32_t v) {
  assert(reg != 15);
  *cpu->CurrentRegisterMap[reg] = v;
}
// Same store as emu__setReg but without the assertion, so reg 15 is written through its map entry
// with no program-counter side effects and no exit.
OXLE_RT_INLINE void emu__forceSetReg(cpu_t* cpu, uint32_t reg, uint32_t v) { *cpu->CurrentRegisterMap[reg] = v; }
OXLE_RT_INLINE uint32_t emu__arm_getReg(cpu_t* cpu, uint32_t reg) {
  // Reg 15 yields the pipeline-adjusted value (current address plus 8). Other registers are read
  // through the map.
  return reg == 15 ? emu__arm_getPc(cpu) : *cpu->CurrentRegisterMap[reg];
}
OXLE_RT_INLINE uint32_t emu__thumb_getReg(cpu_t* cpu, uint32_t reg) {
  return reg == 15 ? emu__thumb_getPc(cpu) : *cpu->CurrentRegisterMap[reg];
}
OXLE_RT_INLINE void emu__arm_aluSetReg(cpu_t* cpu, uint32_t reg, uint32_t v) {
  // For reg 15, emu__arm_aluWritePC never returns, so the store below runs only for the other
  // registers.
  if (reg == 15) emu__arm_aluWritePC(cpu, v);
  *cpu->CurrentRegisterMap[reg] = v;
}
OXLE_RT_INLINE void emu__thumb_aluSetReg(cpu_t* cpu, uint32_t reg, uint32_t v) {
  // As in the ARM form, a write to reg 15 leaves through the noreturn emu__thumb_aluWritePC, and
  // the map store is reached only for other registers.
  if (reg == 15) emu__thumb_aluWritePC(cpu, v);
  *cpu->CurrentRegisterMap[reg] = v;
}
OXLE_RT_INLINE void emu__arm_loadSetReg(cpu_t* cpu, uint32_t reg, uint32_t v) {
  // Loads into reg 15 go through emu__arm_loadWritePC and do not return. Every other register gets
  // the plain map store.
  if (reg == 15) emu__arm_loadWritePC(cpu, v);
  *cpu->CurrentRegisterMap[reg] = v;
}
OXLE_RT_INLINE void emu__thumb_loadSetReg(cpu_t* cpu, uint32_t reg, uint32_t v) {
  // Loads into reg 15 leave through emu__thumb_loadWritePC. Only other registers reach the store.
  if (reg == 15) emu__thumb_loadWritePC(cpu, v);
  *cpu->CurrentRegisterMap[reg] = v;
}

// ---------------------------------------------------------------------------
// Floating-point register words (Sn is word n, Dd words 2d and 2d+1).
// Out-of-range numbers are logged and ignored.
// ---------------------------------------------------------------------------

uint32_t emu__getFpuReg_i32(cpu_t* cpu, uint32_t n);
void emu__setFpuReg_i32(cpu_t* cpu, uint32_t n, uint32_t v);
// Following the word layout above, D3 occupies words 6 and 7.
uint64_t emu__getFpuReg_i64(cpu_t* cpu, uint32_t d);
void emu__setFpuReg_i64(cpu_t* cpu, uint32_t d, uint64_t v);
void emu__setFpuReg_vu32(cpu_t* cpu, uint32_t n, vu32_t vec);
void emu__setFpuReg_vu16(cpu_t* cpu, uint32_t n, vu16_t vec);
void emu__setFpuReg_vu8(cpu_t* cpu, uint32_t n, vu8_t vec);

// ---------------------------------------------------------------------------
// Trace hooks and empty hooks.
// ---------------------------------------------------------------------------

void emu__logInstructionEntry(cpu_t* cpu, uint32_t instr);
void emu__traceInstrEntry(cpu_t* cpu, const char* str, uint32_t pc, uint32_t instr);
void emu__incInstClassCounter(cpu_t* cpu, uint32_t cls);
void emu__setFpuRoundingMode(uint32_t mode);
void emu__branching_annullDelaySlot(void);
void emu__branching_displacement(uint32_t x);
void emu__jumpTo_i30(cpu_t* cpu, oxle_Atc* atc, uint32_t addr);
void emu__jumpTo_i32(cpu_t* cpu, oxle_Atc* atc, uint32_t addr);

// ---------------------------------------------------------------------------
// CPSR and SPSR.
// ---------------------------------------------------------------------------

void emu__arm_setSpsr(cpu_t* cpu, uint32_t mode, uint32_t value);

// ---------------------------------------------------------------------------
// Flags and single-bit fields.
// ---------------------------------------------------------------------------

OXLE_RT_INLINE void emu__arm_setCpsr_icc_bits(cpu_t* cpu, uint32_t nzcv) {
  // The mask keeps bits 27..0, and only the low four bits of nzcv are used, placed in bits 31..28.
  // For example, nzcv = 0b0110 sets Z and C and clears N and V, whatever the previous flags were.
  cpu->Cpsr = (cpu->Cpsr & 0x0FFFFFFFu) | ((nzcv & 0xF) << 28);
}
// N is CPSR bit 31.
OXLE_RT_INLINE bool emu__arm_getCond_N(cpu_t* cpu) { return (cpu->Cpsr >> 31) & 1; }
// Z is CPSR bit 30.
OXLE_RT_INLINE bool emu__arm_getCond_Z(cpu_t* cpu) { return (cpu->Cpsr >> 30) & 1; }

// The A mask bit is CPSR bit 8, the same bit emu__arm_setCpsr_a writes.
OXLE_RT_INLINE bool emu__arm_getCpsr_a(cpu_t* cpu) { return (cpu->Cpsr >> 8) & 1; }
OXLE_RT_INLINE void emu__arm_setCpsr_j(cpu_t* cpu, uint32_t j) {
  // Only the low bit of j is used and lands in bit 24, so j = 2 clears the field. The bits cleared
  // are those in CpsrJ.
  cpu->Cpsr = (cpu->Cpsr & ~oxle::arm::rt::CpsrJ) | ((j & 1) << 24);
}
OXLE_RT_INLINE void emu__arm_setCpsr_e(cpu_t* cpu, uint32_t e) {
  // E is written at bit 9 from the low bit of e. The other CPSR bits are kept.
  cpu->Cpsr = (cpu->Cpsr & ~oxle::arm::rt::CpsrE) | ((e & 1) << 9);
}
OXLE_RT_INLINE void emu__arm_setCpsr_a(cpu_t* cpu, uint32_t a) {
  // A is written at bit 8 from the low bit of a. The other CPSR bits are kept.
  cpu->Cpsr = (cpu->Cpsr & ~oxle::arm::rt::CpsrA) | ((a & 1) << 8);
}
OXLE_RT_INLINE void emu__arm_setCpsr_t(cpu_t* cpu, uint32_t t) {
  // T is written at bit 5. This only changes the stored bit and does not leave to the loop as
  // emu__switchISA does.
  cpu->Cpsr = (cpu->Cpsr & ~oxle::arm::rt::CpsrT) | ((t & 1) << 5);
}

// ---------------------------------------------------------------------------
// IT state, instruction set and conditions.
// ---------------------------------------------------------------------------

OXLE_RT_INLINE bool emu__thumb_lastInItBlock(cpu_t* cpu) {
  // True only when bit 11 is set and every other bit in CpsrItMask is clear.
  return (cpu->Cpsr & oxle::arm::rt::CpsrItMask) == 0x00000800u;  // IT<3:0> = 1000
}

// The conditions one by one, as emu__arm_testCond tests them.
OXLE_RT_INLINE bool emu__arm_testCondEQ(cpu_t* cpu) { return emu__arm_testCond(cpu, 0); }
// Each wrapper passes the four-bit condition code, from EQ as 0 through AL as 14. Code 15 has no
// wrapper here.
OXLE_RT_INLINE bool emu__arm_testCondNE(cpu_t* cpu) { return emu__arm_testCond(cpu, 1); }
OXLE_RT_INLINE bool emu__arm_testCondCS(cpu_t* cpu) { return emu__arm_testCond(cpu, 2); }
OXLE_RT_INLINE bool emu__arm_testCondCC(cpu_t* cpu) { return emu__arm_testCond(cpu, 3); }
OXLE_RT_INLINE bool emu__arm_testCondMI(cpu_t* cpu) { return emu__arm_testCond(cpu, 4); }
OXLE_RT_INLINE bool emu__arm_testCondPL(cpu_t* cpu) { return emu__arm_testCond(cpu, 5); }
OXLE_RT_INLINE bool emu__arm_testCondVS(cpu_t* cpu) { return emu__arm_testCond(cpu, 6); }
OXLE_RT_INLINE bool emu__arm_testCondVC(cpu_t* cpu) { return emu__arm_testCond(cpu, 7); }
OXLE_RT_INLINE bool emu__arm_testCondHI(cpu_t* cpu) { return emu__arm_testCond(cpu, 8); }
OXLE_RT_INLINE bool emu__arm_testCondLS(cpu_t* cpu) { return emu__arm_testCond(cpu, 9); }
OXLE_RT_INLINE bool emu__arm_testCondGE(cpu_t* cpu) { return emu__arm_testCond(cpu, 10); }
OXLE_RT_INLINE bool emu__arm_testCondLT(cpu_t* cpu) { return emu__arm_testCond(cpu, 11); }
OXLE_RT_INLINE bool emu__arm_testCondGT(cpu_t* cpu) { return emu__arm_testCond(cpu, 12); }
OXLE_RT_INLINE bool emu__arm_testCondLE(cpu_t* cpu) { return emu__arm_testCond(cpu, 13); }
// AL is still routed through emu__arm_testCond with code 14 rather than returning true directly,
// so its answer is whatever that function gives for 14.
OXLE_RT_INLINE bool emu__arm_testCondAL(cpu_t* cpu) { return emu__arm_testCond(cpu, 14); }

// ---------------------------------------------------------------------------
// Interrupt-controller notification, Hyp and security views.
// ---------------------------------------------------------------------------

void emu__irqControlChanged(cpu_t* cpu);
// HSCTLR.TE is bit 30.
OXLE_RT_INLINE bool emu__arm_getHsctlr_TE(cpu_t* cpu) { return (cpu->HSCTLR >> 30) & 1; }
// HSCTLR.EE is bit 25.
OXLE_RT_INLINE bool emu__arm_getHsctlr_EE(cpu_t* cpu) { return (cpu->HSCTLR >> 25) & 1; }
// A plain store with no mode check.
OXLE_RT_INLINE void emu__arm_setELR_hyp(cpu_t* cpu, uint32_t value) { cpu->ELR_hyp = value; }
// These three answer false regardless of processor state. The parameter is unnamed because it is
// never read.
OXLE_RT_INLINE bool emu__arm_getScr_ea(cpu_t*) { return false; }
OXLE_RT_INLINE bool emu__arm_getScr_fiq(cpu_t*) { return false; }
OXLE_RT_INLINE bool emu__arm_getScr_irq(cpu_t*) { return false; }

// ---------------------------------------------------------------------------
// Coprocessor routing, hints, barriers and the exclusive monitor.
// ---------------------------------------------------------------------------

uint64_t emu__arm_coprocGetTwoWords(cpu_t* cpu, uint32_t cp, uint32_t instr);
void emu__arm_coprocSendTwoWords(cpu_t* cpu, uint32_t t2, uint32_t t, uint32_t cp, uint32_t instr);
uint32_t emu__arm_getCPReg(cpu_t* cpu, uint32_t cp, uint32_t reg);
void emu__arm_setCPReg(cpu_t* cpu, uint32_t cp, uint32_t reg, uint32_t val);

// ---------------------------------------------------------------------------
// Modified immediates, shifter, saturation and VFP immediates.
// ---------------------------------------------------------------------------

OXLE_RT_INLINE bool emu__arm_getExpandedImm12_C(cpu_t* cpu, uint32_t imm12) {
  // The nibble gives the rotation and the byte the value, with the current C as carry-in; only the
  // carry is returned. Per ARMExpandImm_C, imm12 = 0x4FF rotates 0xFF right by 8 to 0xFF000000,
  // giving carry 1, while a rotation of 0 returns the incoming C.
  return oxle::arm::rt::armExpandImm((imm12 >> 8) & 0xF, imm12 & 0xFF, emu__arm_getCond_C(cpu)).carry;
}

// Returns bit 31 after rotating right, which is the carry out of a rotation. For example, x = 1
// with shift 1 gives 0x80000000, so the result is 1.
OXLE_RT_INLINE bool emu_arm_rotCarry(uint32_t x, unsigned shift) { return oxle::arm::rt::ror32(x, shift) >> 31; }

// Immediate forms: the five-bit amount as encoded, 0 standing for the special cases
// (emu__arm_asr_imm in Intrinsics.h).
OXLE_RT_INLINE uint32_t emu__arm_lsl_imm(uint32_t x, uint32_t amount) {
  using namespace oxle::arm::rt;
  // Masking keeps only the five encoded bits, so an amount of 33 shifts by 1 and 32 becomes 0 with
  // its special-case meaning. The carry-in is false because only the value is used.
  return shiftImm<Shift::Lsl>(x, amount & 31, false).value;
}
OXLE_RT_INLINE uint32_t emu__arm_lsr_imm(uint32_t x, uint32_t amount) {
  using namespace oxle::arm::rt;
  // The same five-bit masking as emu__arm_lsl_imm applies. A zero amount reaches shiftImm as the
  // encoded special case, not as a literal zero shift.
  return shiftImm<Shift::Lsr>(x, amount & 31, false).value;
}
OXLE_RT_INLINE uint32_t emu__arm_ror_imm(cpu_t* cpu, uint32_t x, uint32_t amount) {
  using namespace oxle::arm::rt;
  // The current C is passed in because an amount of 0 means RRX, which moves C into bit 31 of the
  // result.
  return shiftImm<Shift::Ror>(x, amount & 31, emu__arm_getCond_C(cpu)).value;
}
// Register forms: the amount modulo 32 (ROR by 0 is RRX, as the immediate form).
OXLE_RT_INLINE uint32_t emu__arm_lsl_reg(uint32_t x, uint32_t amount) {
  using namespace oxle::arm::rt;
  // A register amount of 35 shifts by 3 after masking.
  return shiftReg<Shift::Lsl>(x, amount & 31, false).value;
}
OXLE_RT_INLINE uint32_t emu__arm_lsr_reg(uint32_t x, uint32_t amount) {
  using namespace oxle::arm::rt;
  // Masked the same way, and the carry-in is unused because only the value is kept.
  return shiftReg<Shift::Lsr>(x, amount & 31, false).value;
}
OXLE_RT_INLINE uint32_t emu__arm_asr_reg(int32_t x, uint32_t amount) {
  using namespace oxle::arm::rt;
  // The cast keeps the bit pattern, so -8 enters as 0xFFFFFFF8 and the arithmetic shift keeps the
  // sign bits.
  return shiftReg<Shift::Asr>(static_cast<uint32_t>(x), amount & 31, false).value;
}
OXLE_RT_INLINE uint32_t emu__arm_ror_reg(cpu_t* cpu, uint32_t x, uint32_t amount) {
  // Delegates to the immediate form, so a register amount that masks to 0 (such as 32) performs
  // RRX with the current C, and 33 rotates by 1.
  return emu__arm_ror_imm(cpu, x, amount);
}

// Clamps the signed value into the unsigned 32-bit range and returns it widened, so -5 gives 0 and
// 2^33 gives 0xFFFFFFFF.
OXLE_RT_INLINE uint64_t emu__arm_unsignedSatQ32(int64_t val) { return oxle::arm::rt::unsignedSatQ(val, 32); }

// ---------------------------------------------------------------------------
// Trap and exception entry, interrupts taken, notifications.
// ---------------------------------------------------------------------------

[[noreturn]] void emu__raiseTrap_ptr(cpu_t* cpu, const uint32_t* trap);
// Unlike emu__raiseTrap_ptr, this form is not declared noreturn, so execution continues in the
// caller after the call.
void emu__raiseTrap_ptr_nojmp(cpu_t* cpu, const uint32_t* trap);
// Declared noreturn, like emu__invalidData below.
[[noreturn]] void emu__invalidFetch(cpu_t* cpu);
[[noreturn]] void emu__invalidData(cpu_t* cpu);

// None of these exception raisers is declared noreturn, so the caller continues after the call and
// must stop its own work if the instruction should not complete.
void emu__arm_raiseDataAbort(cpu_t* cpu);
void emu__arm_raiseHVCException(cpu_t* cpu);
void emu__arm_raiseHypTrap(cpu_t* cpu);
void emu__arm_raisePrefetchAbort(cpu_t* cpu);
void emu__arm_raiseReset(cpu_t* cpu);
void emu__arm_raiseSMCException(cpu_t* cpu);
void emu__arm_raiseSVCException(cpu_t* cpu);
void emu__arm_raiseUndefInstrException(cpu_t* cpu);
void emu__arm_raiseVirtualAbort(cpu_t* cpu);
void emu__arm_raiseVirtualFiq(cpu_t* cpu);
void emu__arm_raiseVirtualIrq(cpu_t* cpu);

void emu__arm_enterHypMode(cpu_t* cpu, uint32_t new_spsr_value, uint32_t preferred_exceptn_return,
                           int32_t vect_offset);
void emu__arm_enterMonitorMode(cpu_t* cpu, uint32_t spsr, uint32_t lr, uint32_t vect_offset);
uint32_t emu__arm_getExcVectorBase(cpu_t* cpu);
void emu__arm_hyperCall(cpu_t* cpu, uint32_t imm16);

// Interrupts taken and notifications.
void emu__raiseIrq(cpu_t* cpu);
void emu__callTrapNotifyer(cpu_t* cpu, uint32_t Trap);
void emu__callErrorModeNotifyer(cpu_t* cpu, uint32_t Trap);
void emu__callTrapExitNotifyer(cpu_t* cpu);

// ---------------------------------------------------------------------------
// System-control state, and the views of the security, virtualization, ThumbEE and
// Jazelle state this processor lacks (constant answers, writes ignored).
// ---------------------------------------------------------------------------

uint32_t emu__arm_getSctlr(cpu_t* cpu);
void emu__arm_writeHsr(cpu_t* cpu, uint8_t ec, uint32_t hsrval);
uint32_t emu__arm_getScr(cpu_t* cpu);

bool emu__arm_getSctlr_M(cpu_t* cpu);
bool emu__arm_getSctlr_C(cpu_t* cpu);
bool emu__arm_getSctlr_CP15BEN(cpu_t* cpu);
bool emu__arm_getSctlr_B(cpu_t* cpu);
bool emu__arm_getSctlr_SW(cpu_t* cpu);
bool emu__arm_getSctlr_Z(cpu_t* cpu);
bool emu__arm_getSctlr_I(cpu_t* cpu);
bool emu__arm_getSctlr_V(cpu_t* cpu);
bool emu__arm_getSctlr_RR(cpu_t* cpu);
bool emu__arm_getSctlr_HA(cpu_t* cpu);
bool emu__arm_getSctlr_BR(cpu_t* cpu);
bool emu__arm_getSctlr_WXN(cpu_t* cpu);
bool emu__arm_getSctlr_UWXN(cpu_t* cpu);
bool emu__arm_getSctlr_FI(cpu_t* cpu);
bool emu__arm_getSctlr_U(cpu_t* cpu);
bool emu__arm_getSctlr_VE(cpu_t* cpu);
bool emu__arm_getSctlr_EE(cpu_t* cpu);
bool emu__arm_getSctlr_NMFI(cpu_t* cpu);
bool emu__arm_getSctlr_TRE(cpu_t* cpu);
bool emu__arm_getSctlr_AFE(cpu_t* cpu);
bool emu__arm_getSctlr_TE(cpu_t* cpu);
bool emu__arm_getSctlr_IE(cpu_t* cpu);

// HSCTLR TE and EE are read by the inline functions above. These out-of-line readers cover the
// remaining HSCTLR fields.
bool emu__arm_getHsctlr_M(cpu_t* cpu);
bool emu__arm_getHsctlr_A(cpu_t* cpu);
bool emu__arm_getHsctlr_C(cpu_t* cpu);
bool emu__arm_getHsctlr_CP15BEN(cpu_t* cpu);
bool emu__arm_getHsctlr_I(cpu_t* cpu);
bool emu__arm_getHsctlr_WXN(cpu_t* cpu);
bool emu__arm_getHsctlr_FI(cpu_t* cpu);

// Features this processor does not have.
bool emu__arm_haveSecurityExt(cpu_t* cpu);
bool emu__arm_isSecure(cpu_t* cpu);
bool emu__arm_haveVirtExt(cpu_t* cpu);
bool emu__arm_haveAdvSIMDorVFP(cpu_t* cpu);
bool emu__arm_haveThumbEE(cpu_t* cpu);
bool emu__arm_haveJazelle(cpu_t* cpu);

bool emu__arm_getScr_ns(cpu_t* cpu);
bool emu__arm_getScr_aw(cpu_t* cpu);
bool emu__arm_getScr_fw(cpu_t* cpu);
bool emu__arm_getScr_hce(cpu_t* cpu);
bool emu__arm_getScr_scd(cpu_t* cpu);
bool emu__arm_getNsacr_rfr(cpu_t* cpu);

bool emu__arm_getHcr_va(cpu_t* cpu);
bool emu__arm_getHcr_vm(cpu_t* cpu);
bool emu__arm_getHcr_swio(cpu_t* cpu);
bool emu__arm_getHcr_ptw(cpu_t* cpu);
bool emu__arm_getHcr_fmo(cpu_t* cpu);
bool emu__arm_getHcr_imo(cpu_t* cpu);
bool emu__arm_getHcr_amo(cpu_t* cpu);
bool emu__arm_getHcr_vf(cpu_t* cpu);
bool emu__arm_getHcr_vi(cpu_t* cpu);
bool emu__arm_getHcr_fb(cpu_t* cpu);
bool emu__arm_getHcr_dc(cpu_t* cpu);
bool emu__arm_getHcr_twi(cpu_t* cpu);
bool emu__arm_getHcr_twe(cpu_t* cpu);
bool emu__arm_getHcr_tid0(cpu_t* cpu);
bool emu__arm_getHcr_tid1(cpu_t* cpu);
bool emu__arm_getHcr_tid2(cpu_t* cpu);
bool emu__arm_getHcr_tid3(cpu_t* cpu);
bool emu__arm_getHcr_tsc(cpu_t* cpu);
bool emu__arm_getHcr_tidcp(cpu_t* cpu);
bool emu__arm_getHcr_tac(cpu_t* cpu);
bool emu__arm_getHcr_tsw(cpu_t* cpu);
bool emu__arm_getHcr_tpc(cpu_t* cpu);
bool emu__arm_getHcr_tpu(cpu_t* cpu);
bool emu__arm_getHcr_ttlb(cpu_t* cpu);
bool emu__arm_getHcr_tvm(cpu_t* cpu);
bool emu__arm_getHcr_tge(cpu_t* cpu);
uint8_t emu__arm_getHcr_bsu(cpu_t* cpu);
uint32_t emu__arm_getVbar(cpu_t* cpu);
uint32_t emu__arm_getMvbar(cpu_t* cpu);

void emu__arm_setScr_ns(cpu_t* cpu, bool value);
void emu__arm_setScr_ea(cpu_t* cpu, bool value);
void emu__arm_setScr_fiq(cpu_t* cpu, bool value);
void emu__arm_setScr_irq(cpu_t* cpu, bool value);
void emu__arm_setScr_aw(cpu_t* cpu, bool value);
void emu__arm_setScr_fw(cpu_t* cpu, bool value);
void emu__arm_setHcr_Va(cpu_t* cpu, bool value);
void emu__arm_setTeecr_xed(cpu_t* cpu, bool value);
void emu__arm_setJmcr_je(cpu_t* cpu, bool value);
void emu__armResetCtrlRegs(cpu_t* cpu);
void emu__arm_setJazelleReset(cpu_t* cpu);

// ---------------------------------------------------------------------------
// FPSCR.
// ---------------------------------------------------------------------------

OXLE_RT_INLINE void emu__arm_setFpscr_rmode(cpu_t* cpu, uint32_t v) {
  using namespace oxle::arm::rt;
  // Read-modify-write through withField, so every FPSCR bit outside the rounding-mode field is
  // kept.
  cpu->Fpscr = withField(cpu->Fpscr, FpscrRMode, FpscrRModeShift, v);
}
OXLE_RT_INLINE uint32_t emu__arm_getFpscr_stride(cpu_t* cpu) {
  using namespace oxle::arm::rt;
  // Extracts the stride field at its shift. Other bits do not affect the result.
  return fieldOf(cpu->Fpscr, FpscrStride, FpscrStrideShift);
}
OXLE_RT_INLINE void emu__arm_setFpscr_stride(cpu_t* cpu, uint32_t v) {
  using namespace oxle::arm::rt;
  cpu->Fpscr = withField(cpu->Fpscr, FpscrStride, FpscrStrideShift, v);
}
OXLE_RT_INLINE uint32_t emu__arm_getFpscr_len(cpu_t* cpu) {
  using namespace oxle::arm::rt;
  // Extracts the length field as stored, without adjustment.
  return fieldOf(cpu->Fpscr, FpscrLen, FpscrLenShift);
}
OXLE_RT_INLINE void emu__arm_setFpscr_len(cpu_t* cpu, uint32_t v) {
  using namespace oxle::arm::rt;
  cpu->Fpscr = withField(cpu->Fpscr, FpscrLen, FpscrLenShift, v);
}

// Cumulative group (FPSCR bits 7, 4..0) and trap-enable group (bits 15, 12..8,
// moved down by eight); value bits outside the group are ignored.
OXLE_RT_INLINE uint8_t emu__arm_getFpscr_cexc(cpu_t* cpu) {
  using namespace oxle::arm::rt;
  // The group is read at shift 0, so bits keep their places. If the bits at positions 0 and 7 are
  // set, the result is 0x81.
  return static_cast<uint8_t>(fieldOf(cpu->Fpscr, FpscrExcGroup, 0));
}
OXLE_RT_INLINE void emu__arm_setFpscr_cexc(cpu_t* cpu, uint8_t v) {
  using namespace oxle::arm::rt;
  cpu->Fpscr = withField(cpu->Fpscr, FpscrExcGroup, 0, v);
}
OXLE_RT_INLINE uint8_t emu__arm_getFpscr_texc(cpu_t* cpu) {
  using namespace oxle::arm::rt;
  // The group mask is moved up to the trap-enable bits, and the field is shifted back down, so
  // FPSCR bit 15 comes out as bit 7 and bit 8 comes out as bit 0.
  return static_cast<uint8_t>(fieldOf(cpu->Fpscr, FpscrExcGroup << FpscrTrapShift, FpscrTrapShift));
}
OXLE_RT_INLINE void emu__arm_setFpscr_texc(cpu_t* cpu, uint8_t v) {
  using namespace oxle::arm::rt;
  // The inverse of the getter: v = 0x01 sets FPSCR bit 8, and v = 0x80 sets bit 15.
  cpu->Fpscr = withField(cpu->Fpscr, FpscrExcGroup << FpscrTrapShift, FpscrTrapShift, v);
}
// FPSCR = (FPSCR & ~mask) | cexc.
OXLE_RT_INLINE void emu__arm_setFpscr_cexc_imask(cpu_t* cpu, uint8_t cexc, uint8_t mask) {
  // Only bits 7..0 can change because both operands are eight-bit values. With mask 0x9F and cexc
  // 0x01, the group is cleared and then bit 0 is set.
  cpu->Fpscr = (cpu->Fpscr & ~uint32_t{mask}) | uint32_t{cexc};
}

// AHP kept, DN and FZ set, everything else 0 (round to nearest).
OXLE_RT_INLINE uint32_t emu__arm_getStandardFPSCRValue(cpu_t* cpu) {
  // AHP is bit 26, and DN and FZ are bits 25 and 24. An FPSCR of 0xFFFFFFFF gives 0x07000000, and
  // an FPSCR of 0 gives 0x03000000.
  return (cpu->Fpscr & 0x04000000u) | 0x03000000u;
}
// The body is empty and the parameter unnamed, so FPSCR and FPEXC are left unchanged.
OXLE_RT_INLINE void emu__arm_setFpReset(cpu_t*) {}

// ---------------------------------------------------------------------------
// FPEXC, FPSID, MVFR0/1, FPINST.
// ---------------------------------------------------------------------------

OXLE_RT_INLINE bool emu__arm_getFpexc_ex(cpu_t* cpu) { return (cpu->Fpexc >> 31) & 1; }
// EN is bit 30, written through withBit with every other FPEXC bit kept.
OXLE_RT_INLINE void emu__arm_setFpexc_en(cpu_t* cpu, bool v) { cpu->Fpexc = oxle::arm::rt::withBit(cpu->Fpexc, 30, v); }
// EX is bit 31, set or cleared in place.
OXLE_RT_INLINE void emu__arm_setFpexc_ex(cpu_t* cpu, bool v) { cpu->Fpexc = oxle::arm::rt::withBit(cpu->Fpexc, 31, v); }

OXLE_RT_INLINE uint32_t emu__arm_getFpinst(cpu_t* cpu) { return cpu->Fpinst; }
OXLE_RT_INLINE void emu__arm_setFpinst(cpu_t* cpu, uint32_t value) { cpu->Fpinst = value; }

// ---------------------------------------------------------------------------
// Address-translation caches and memory access.
// ---------------------------------------------------------------------------

oxle_AtcEntry* emu__atcLookup(oxle_Atc* atc, uint32_t addr, uint32_t kind);
void emu__atcInsert(oxle_Atc* atc, uint32_t addr, uint64_t pa, uint8_t* page, uint64_t cycles,
                    uint32_t kind);
void emu__switchAtc(cpu_t* cpu, uint32_t oldMode, uint32_t newMode);

uint16_t emu__memory_fetch_i16(cpu_t* cpu, oxle_Atc* atc, uint32_t addr);
uint32_t emu__memory_fetch_i32(cpu_t* cpu, oxle_Atc* atc, uint32_t addr);
uint32_t xemu__memory_fetch_i32(cpu_t* cpu, oxle_Atc* atc, uint32_t addr);
uint16_t xemu__memory_fetch_i16(cpu_t* cpu, oxle_Atc* atc, uint32_t addr);
uint32_t emu__memory_atcfetch(oxle_Atc* atc, uint32_t addr);

// Data reads and writes.
uint8_t emu__memory_read_i8(cpu_t* cpu, oxle_Atc* atc, uint32_t addr);
uint16_t emu__memory_read_i16(cpu_t* cpu, oxle_Atc* atc, uint32_t addr);
uint32_t emu__memory_read_i32(cpu_t* cpu, oxle_Atc* atc, uint32_t addr);
uint64_t emu__memory_read_i64(cpu_t* cpu, oxle_Atc* atc, uint32_t addr);
void emu__memory_write_i8(cpu_t* cpu, oxle_Atc* atc, uint32_t addr, uint8_t value);
void emu__memory_write_i16(cpu_t* cpu, oxle_Atc* atc, uint32_t addr, uint16_t value);
void emu__memory_write_i32(cpu_t* cpu, oxle_Atc* atc, uint32_t addr, uint32_t value);
void emu__memory_write_i64(cpu_t* cpu, oxle_Atc* atc, uint32_t addr, uint64_t value);

// Byte-wise accesses, composed and split big-endian.
uint16_t emu__memory_read_i16_missaligned(cpu_t* cpu, oxle_Atc* atc, uint32_t addr);
// Composed big-endian from single bytes: 0x12 at addr followed by 0x34 at addr+1 reads as 0x1234
// for the 16-bit form, and likewise across four or eight bytes for the wider forms.
uint32_t emu__memory_read_i32_missaligned(cpu_t* cpu, oxle_Atc* atc, uint32_t addr);
uint64_t emu__memory_read_i64_missaligned(cpu_t* cpu, oxle_Atc* atc, uint32_t addr);
// Split big-endian: the most significant byte of value goes to addr and the least significant to
// the highest address.
void emu__memory_write_i16_missaligned(cpu_t* cpu, oxle_Atc* atc, uint32_t addr, uint16_t value);
void emu__memory_write_i32_missaligned(cpu_t* cpu, oxle_Atc* atc, uint32_t addr, uint32_t value);
void emu__memory_write_i64_missaligned(cpu_t* cpu, oxle_Atc* atc, uint32_t addr, uint64_t value);

// Atomic swaps.
uint8_t emu__memory_exchange_i8(cpu_t* cpu, oxle_Atc* atc, uint32_t addr, uint8_t value);
uint32_t emu__memory_exchange_i32(cpu_t* cpu, oxle_Atc* atc, uint32_t addr, uint32_t value);
uint64_t emu__memory_exchange(cpu_t* cpu, oxle_Atc* atc, uint32_t addr, uint64_t value, uint8_t size);

#pragma GCC visibility pop
}  // extern "C"

#endif
