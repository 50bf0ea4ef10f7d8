// The handler framework of the interpreter loop: the loop's cached state, the
// ways a handler ends, the operand and condition rules, the program-counter
// writes and the exception returns.
//
// A handler body is a function of the loop state L and the instruction word
// instr that returns how the instruction ends; the loop (instructions.cpp)
// inlines it into the form's labelled block and turns the result into a jump:
//
//   OXLE_HANDLER(movimm) {
//     const uint32_t d = emu__getField_movimm_Rd_u(instr);
//     const uint32_t v = ...;
//     if (d == 15) return armPcWrite(L, v);
//     setReg(L, d, v);
//     return Exit::Next;
//   }
//
// Bodies live in family headers under handlers/, inside namespace
// oxle::arm::loop, each listed once in handlers/Families.h. A form without a
// body stops the simulation with a message naming it; the not-implemented forms
// and the undefined-instruction handlers are generated and take no body.
//
// The loop tests the condition of an A32 form before its body: a failing one skips
// the instruction, except for the forms marked anycond in the description.
//
// Rules for bodies: Exit::Next counts the step and the cycle and fetches the
// next instruction of the form's instruction set (a Thumb body advances the IT
// state first); memory goes through DataPath.h; CPSR writes that go on to the
// next instruction use writeCpsr*; every other runtime call that may observe or
// change the counters or the PC, or reach another model, is bracketed by writeBack
// and reload; nothing takes the address of L or passes it to a function that is not
// inlined.
#ifndef OXLE_LIB_TARGET_ARM_ARMV7R_HANDLERSUPPORT_H
#define OXLE_LIB_TARGET_ARM_ARMV7R_HANDLERSUPPORT_H

#include <array>
#include <cstdint>

#include "ARMv7-R/isa/Handlers.h"
#include "Target/ARM/Intrinsics.h"
#include "Target/Common/Cpu.h"

namespace oxle::arm::loop {

// The loop's copy of the hot state. The record holds the truth only after a
// write-back; handlers read and update these fields. A Loop built outside the loop
// (data-path helpers, tests) gives the first five and keeps the defaults.
struct Loop {
  cpu_t* cpu;
  uint32_t pc;            // address of the current instruction
  uint64_t steps;         // Steps
  int64_t cycles;         // Cycles
  oxle_Atc* atc;          // cache of the current privilege level
  uint64_t limit = 0;     // step limit of the run
  uint32_t trap = 0;      // trap number for the common trap tail
  uint32_t itBits = 0;    // CPSR's IT bits as the current Thumb instruction began
  uint32_t hostFpscr = ~0u;  // vfp::HostFpscr when the host rounds to nearest and keeps subnormals
  // A fetch entry of *atc, tried before the hashed slot: the last instruction's page. An
  // entry with the page's tag translates that page, whichever slot it is.
  const oxle_AtcEntry* fetch = nullptr;
};

// The fetch hint, the step count and the cycle count: Loop's fields, or in the loop itself
// registers of their own, which instructions.cpp reserves (OXLE_LOOP_REGISTERS) so that
// no handler spills them.
#ifdef OXLE_LOOP_REGISTERS
#define OXLE_FETCH_HINT(L) reinterpret_cast<const oxle_AtcEntry*>(oxleLoopFetchHint)
#define OXLE_SET_FETCH_HINT(L, e) (oxleLoopFetchHint = reinterpret_cast<uintptr_t>(e))
#define OXLE_STEPS(L) oxleLoopSteps
#define OXLE_CYCLES(L) oxleLoopCycles
#else
#define OXLE_FETCH_HINT(L) ((L).fetch)
#define OXLE_SET_FETCH_HINT(L, e) ((L).fetch = (e))
#define OXLE_STEPS(L) ((L).steps)
#define OXLE_CYCLES(L) ((L).cycles)
#endif

// Selects the cache of a privilege level.
[[gnu::always_inline]] inline void setAtc(Loop& L, oxle_Atc* atc) {
  L.atc = atc;
  OXLE_SET_FETCH_HINT(L, &(*atc)[oxATC_Fetch][0]);
}

// Whether the host's floating point rounds binary32/64 operations as IEEE 754 to nearest,
// without flushing subnormal inputs or results.
[[gnu::always_inline]] inline bool hostFpToNearest() {
#if defined(__x86_64__)
  return (__builtin_ia32_stmxcsr() & 0xE040u) == 0;  // RC = nearest, FTZ = DAZ = 0
#else
  return false;
#endif
}

// How a handler ends.
enum class Exit : uint8_t {
  Next,        // next-instruction tail of the form's instruction set
  Trap,        // common trap tail with Loop::trap
  CountAny,    // the path of rt::ReenterCountAnyIsa: fetch in the instruction set CPSR selects
  CountA32,    // the path of rt::ReenterCountA32
  CountThumb,  // the path of rt::ReenterCountThumb
  Idle,        // the idle loop (16-bit WFI), with the PC already past the instruction
  Panic,       // the loop's panic exit, which logs "panic!"
};

// ---- Write-back and reload around calls that may observe or change the state. The
// count goes back at most at the time ceiling, which the loop's additions may have passed
// since its last event check.

[[gnu::always_inline]] inline void writeBack(Loop& L) {
  emu__setSteps(L.cpu, OXLE_STEPS(L));
  emu__setCycles(L.cpu, static_cast<uint64_t>(oxle::cpu::belowCeiling(OXLE_CYCLES(L))));
  L.cpu->GPRs[15] = L.pc;
}

[[gnu::always_inline]] inline void reload(Loop& L) {
  L.pc = L.cpu->GPRs[15];
  OXLE_CYCLES(L) = static_cast<int64_t>(emu__getCycles(L.cpu));
  setAtc(L, currentAtc(L.cpu));
}

// A status-register write that may change CPSR.M without a re-entry selects the
// cache of the new privilege level at once.
[[gnu::always_inline]] inline void reselectAtc(Loop& L) { setAtc(L, currentAtc(L.cpu)); }

// CPSR writes of handlers (MSR, CPS, the exception returns). Only a change of CPSR.I or
// CPSR.F calls the interrupt controller, which sees the state and may write the count: the
// loop writes back before that call and takes the count back after it, and answers whether
// it made the call. The loop makes it as emu__irqControlChanged does, with the same check
// after it, but without a frame of its own: status-register writes are frequent in R-profile
// code.
[[gnu::always_inline]] inline bool writeCpsrTold(Loop& L, uint32_t value) {
  cpu_t* cpu = L.cpu;
  if (__builtin_expect(!(oxle::arm::setCpsrUntold(cpu, value) & (rt::CpsrI | rt::CpsrF)), 1)) return false;
  const oxle_IrqClientIfaceRef& client = cpu->IrqClient;
  if (!client.Iface || !client.Iface->updateInterrupts) return false;
  writeBack(L);
  const int64_t before = cpu->Super.Cycles;
  client.Iface->updateInterrupts(client.Obj);
  oxle::cpu::afterModelCall(&cpu->Super, before);
  OXLE_CYCLES(L) = cpu->Super.Cycles;
  return true;
}
// MSR and CPS go on to the next instruction: after the controller's call they take the PC
// back, and they select the cache anew when the mode changed (the cache follows the mode
// alone), so code that drops to User mode never keeps using the privileged cache.
[[gnu::always_inline]] inline void writeCpsr(Loop& L, uint32_t value) {
  const uint32_t mode = L.cpu->Cpsr & rt::CpsrMode;
  if (writeCpsrTold(L, value)) L.pc = L.cpu->GPRs[15];
  if ((L.cpu->Cpsr & rt::CpsrMode) != mode) reselectAtc(L);
}
// The byte masks of the MSR field masks (rt::psrByteMask).
inline constexpr auto PsrByteMasks = [] {
  std::array<uint32_t, 16> masks{};
  for (uint32_t m = 0; m < 16; ++m) masks[m] = rt::psrByteMask(m);
  return masks;
}();
[[gnu::always_inline]] inline void writeCpsrMasked(Loop& L, uint32_t value, uint32_t mask) {
  const uint32_t bytes = PsrByteMasks[mask & 15];
  writeCpsr(L, (L.cpu->Cpsr & ~bytes) | (value & bytes));
}
// The exception returns (CPSR from the SPSR of the current mode, or from memory for RFE)
// leave with the new PC: their re-entry reloads the rest.
[[gnu::always_inline]] inline void writeReturnCpsr(Loop& L, uint32_t value) { writeCpsrTold(L, value); }
[[gnu::always_inline]] inline void restoreCpsr(Loop& L) {
  writeReturnCpsr(L, emu__arm_getSpsr(L.cpu, emu__arm_getCpsr_mode(L.cpu)));
}
[[gnu::always_inline]] inline void writeCpsrMode(Loop& L, uint32_t mode) {
  emu__arm_setCpsr_mode(L.cpu, mode);
  reselectAtc(L);
}

// ---- Operand rule: r15 reads as the instruction's address + 8 (A32) or + 4 (Thumb).

[[gnu::always_inline]] inline uint32_t armReg(const Loop& L, uint32_t r) {
  return r == 15 ? L.pc + 8 : *L.cpu->CurrentRegisterMap[r];
}
[[gnu::always_inline]] inline uint32_t thumbReg(const Loop& L, uint32_t r) {
  return r == 15 ? L.pc + 4 : *L.cpu->CurrentRegisterMap[r];
}
// r0 to r14 only; r15 is written by the PC-write rules.
[[gnu::always_inline]] inline void setReg(const Loop& L, uint32_t r, uint32_t v) { *L.cpu->CurrentRegisterMap[r] = v; }

// ---- IT state. Outside an IT block its bits are zero: there is nothing to
// advance and every instruction's condition passes. The loop reads the bits into
// Loop::itBits before a Thumb handler's body (only the IT instruction and exception
// returns change them, and neither advances).

[[gnu::always_inline]] inline void itAdvance(const Loop& L) {
  if (L.itBits) emu__thumb_itAdvance(L.cpu);
}
[[gnu::always_inline]] inline bool itConditionPasses(const Loop& L) {
  return !L.itBits || rt::cpsrItConditionHolds(L.cpu->Cpsr);
}
[[gnu::always_inline]] inline bool inItBlock(const Loop& L) { return L.itBits && emu__thumb_inItBlock(L.cpu); }

// ---- Exceptions raised by the handler itself.

[[gnu::always_inline]] inline Exit raise(Loop& L, uint32_t trap) {
  L.trap = trap;
  return Exit::Trap;
}

// ---- Program-counter writes. The counters go back without this instruction's
// step and cycle, the new PC goes to GPRs[15], and the counting re-entry adds them.

[[gnu::always_inline]] inline Exit leaveWithPc(Loop& L, uint32_t pc, Exit code) {
  emu__setSteps(L.cpu, OXLE_STEPS(L));
  emu__setCycles(L.cpu, static_cast<uint64_t>(OXLE_CYCLES(L)));
  L.cpu->GPRs[15] = pc;
  return code;
}

// A write by one of the rules of rt::PcWrite: those that select an instruction set take
// the path of ReenterCountAnyIsa, the others that of ReenterCountA32 or ReenterCountThumb.
[[gnu::always_inline]] inline Exit leaveTo(Loop& L, rt::PcWrite w) {
  if (w.isa != rt::NoIsa) {
    emu__setISA(L.cpu, w.isa);
    return leaveWithPc(L, w.pc, Exit::CountAny);
  }
  return leaveWithPc(L, w.pc, w.reenter == rt::ReenterCountA32 ? Exit::CountA32 : Exit::CountThumb);
}

// A32 data processing, loads, MRS, BX and BLX (register): bit 0 selects Thumb.
[[gnu::always_inline]] inline Exit armPcWrite(Loop& L, uint32_t v) { return leaveTo(L, rt::armBxWrite(v)); }

// Thumb data processing to r15 and the branches that stay in Thumb.
[[gnu::always_inline]] inline Exit thumbPcWrite(Loop& L, uint32_t v) {
  itAdvance(L);
  return leaveTo(L, rt::thumbBranchWrite(v));
}

// Thumb loads of r15, BX and BLX (register): bits 1:0 both clear select A32.
[[gnu::always_inline]] inline Exit thumbInterworkingPcWrite(Loop& L, uint32_t v) {
  itAdvance(L);
  return leaveTo(L, rt::thumbBxWrite(v));
}

// B and BL.
[[gnu::always_inline]] inline Exit armBranch(Loop& L, uint32_t v) { return leaveTo(L, rt::armBranchWrite(v)); }

// BLX (immediate) from A32: selects Thumb, which the cross-set rule leaves to its caller.
[[gnu::always_inline]] inline Exit armBranchToThumb(Loop& L, uint32_t v) {
  emu__setISA(L.cpu, oxARM_Thumb);
  return leaveTo(L, rt::armToThumbWrite(v));
}

// BLX (immediate) from Thumb; v is word aligned.
[[gnu::always_inline]] inline Exit thumbBranchToArm(Loop& L, uint32_t v) {
  emu__setISA(L.cpu, oxARM_A32);
  itAdvance(L);
  return leaveTo(L, rt::thumbToArmWrite(v));
}

// ---- Exception returns.

// After CPSR was restored: a branch to v in the instruction set it selects.
[[gnu::always_inline]] inline Exit returnBranch(Loop& L, uint32_t v, const char* unsupported) {
  switch (emu__getISA(L.cpu)) {
    case oxARM_A32:
      return leaveTo(L, rt::armBranchWrite(v));
    case oxARM_Thumb:
      return leaveTo(L, rt::thumbBranchWrite(v));
    default:
      oxle_logFatal(L.cpu, "%s", unsupported);
  }
}

// The A32 S forms that write the PC (names ending in spc_a1, spc_a2).
[[gnu::always_inline]] inline Exit exceptionReturnS(Loop& L, uint32_t v) {
  cpu_t* cpu = L.cpu;
  if (emu__arm_currentModeIsUserOrSystem(cpu)) return leaveTo(L, rt::armBranchWrite(v));
  restoreCpsr(L);
  return returnBranch(L, v, "only arm and thumb supported");
}

// The A32 load-multiple forms with the exception-return bit and r15 in the list,
// after their own mode tests.
[[gnu::always_inline]] inline Exit exceptionReturnLdm(Loop& L, uint32_t v) {
  restoreCpsr(L);
  if (emu__getISA(L.cpu) == oxARM_A32) return leaveTo(L, rt::armBranchWrite(v));
  return leaveTo(L, rt::thumbBranchWrite(v));
}

// ---- Handler bodies.

template <emu_HandlerId Id>
inline constexpr bool hasBody = false;

template <emu_HandlerId Id>
Exit body(Loop& L, uint32_t instr);

}  // namespace oxle::arm::loop

// Defines the body of a form, inside namespace oxle::arm::loop. The body sees
// the loop state L and the instruction word instr.
#define OXLE_HANDLER(form)                                                     \
  template <>                                                                  \
  inline constexpr bool hasBody<emu_H_##form> = true;                          \
  template <>                                                                  \
  [[gnu::always_inline]] inline Exit body<emu_H_##form>(Loop & L, uint32_t instr)

// Condition rule of the Thumb forms: a failing IT condition advances the IT
// state and ends the instruction.
#define OXLE_THUMB_CONDITION(L)                          \
  do {                                                   \
    if (!::oxle::arm::loop::itConditionPasses(L)) {      \
      emu__thumb_itAdvance((L).cpu);                     \
      return ::oxle::arm::loop::Exit::Next;              \
    }                                                    \
  } while (0)

#endif
