// Runtime operations of the ARM interpreter, exported with C linkage: the ones that the
// interpreter, its handlers and the class glue call. IntrinsicsContract.h declares the
// rest of the exported runtime.
//
// The small, hot operations are defined here as inline functions so that the
// interpreter can inline them; IntrinsicsInline.cpp defines OXLE_RT_EMIT and
// provides the one exported copy of each.
#ifndef OXLE_LIB_TARGET_ARM_INTRINSICS_H
#define OXLE_LIB_TARGET_ARM_INTRINSICS_H

#include <bit>
#include <cassert>
#include <cstdint>

#include "Target/ARM/arm.h"
#include "oxle-c/Support/Objsys.h"
#include "oxle-c/Target/Cpu.h"

#include "Target/ARM/RtInline.h"

// Vector values handed to the floating-point register file.
typedef uint32_t vu32_t __attribute__((vector_size(16)));
typedef uint16_t vu16_t __attribute__((vector_size(16)));
typedef uint8_t vu8_t __attribute__((vector_size(16)));

namespace oxle::arm::rt {

inline constexpr uint32_t CpsrN = 1u << 31;
inline constexpr uint32_t CpsrZ = 1u << 30;
inline constexpr uint32_t CpsrC = 1u << 29;
inline constexpr uint32_t CpsrV = 1u << 28;
inline constexpr uint32_t CpsrQ = 1u << 27;
inline constexpr uint32_t CpsrJ = 1u << 24;
inline constexpr uint32_t CpsrE = 1u << 9;
inline constexpr uint32_t CpsrA = 1u << 8;
inline constexpr uint32_t CpsrI = 1u << 7;
inline constexpr uint32_t CpsrF = 1u << 6;
inline constexpr uint32_t CpsrT = 1u << 5;
inline constexpr uint32_t CpsrMode = armv7_CpsrMode;
inline constexpr uint32_t CpsrGe = 0xFu << 16;
inline constexpr uint32_t CpsrItLow = 3u << 25;      // IT[1:0]
inline constexpr uint32_t CpsrItHigh = 0x3Fu << 10;  // IT[7:2]
inline constexpr uint32_t CpsrItMask = CpsrItLow | 3u << 10;  // IT[3:0]: whether an IT block is open
inline constexpr uint32_t CpsrApsr = CpsrN | CpsrZ | CpsrC | CpsrV | CpsrQ | CpsrGe;  // the APSR bits

// CPSR.M of each mode.
inline constexpr uint32_t ModeUsr = armv7_Modes[oxARM_Usr].Bits;
inline constexpr uint32_t ModeFiq = armv7_Modes[oxARM_Fiq].Bits;
inline constexpr uint32_t ModeIrq = armv7_Modes[oxARM_Irq].Bits;
inline constexpr uint32_t ModeSvc = armv7_Modes[oxARM_Svc].Bits;
inline constexpr uint32_t ModeMon = armv7_Modes[oxARM_Mon].Bits;
inline constexpr uint32_t ModeAbt = armv7_Modes[oxARM_Abt].Bits;
inline constexpr uint32_t ModeHyp = armv7_Modes[oxARM_Hyp].Bits;
inline constexpr uint32_t ModeUnd = armv7_Modes[oxARM_Und].Bits;
inline constexpr uint32_t ModeSys = armv7_Modes[oxARM_Sys].Bits;

// Re-entry codes of the interpreter loop: what a jump to its re-entry point carries.
// leaveEmuCore passes its reason on as the code. 0 to 8 have the numbers of oxCER_Normal to
// oxCER_Early: 0 to 2 and 4 go on as the run state decides (4 dispatches the due events
// first), 3 enters the halted loop, which ends the run with oxCER_Halt unless StickyFlags has
// HaltedKeepsDispatching, and 5 to 8 end the run with that reason; 9 to 11 are the loop's own
// counting codes, so leaveEmuCore(oxCER_Panic), 9, counts the instruction and runs on.
enum : int {
  ReenterState = oxCER_Normal,         // the run state decides (the loop's entry; a jump with 0 arrives as 1)
  ReenterStateSpare = 1,               // the same: where a jump with 0 (emu__raiseTrap, enterIdleMode) arrives
  ReenterAfterRaiseTrap = oxCER_Trap,  // the same, after the framework's raiseTrap
  ReenterHalted = oxCER_Halt,          // the halted loop
  ReenterEvents = oxCER_Event,         // dispatch the due events
  ReenterBreak = oxCER_Break,          // these four end the run with that exit reason
  ReenterWatchR = oxCER_WatchR,
  ReenterWatchW = oxCER_WatchW,
  ReenterEarly = oxCER_Early,
  ReenterCountAnyIsa = 9,              // count the instruction, fetch in the instruction set CPSR selects
  ReenterCountA32 = 10,                // count it, fetch A32
  ReenterCountThumb = 11,              // count it, fetch Thumb
  ReenterPanic = 12                    // the panic exit ("panic!", oxCER_Panic); so is any larger or negative code
};

// ---- Program-counter writes: where each rule goes. The Thumb rules advance the IT
// state first; the cross-set branches leave CPSR.J and CPSR.T to their caller.

// The new PC, the instruction set it selects (NoIsa: CPSR unchanged) and the counting
// re-entry that fetches it: ReenterCountAnyIsa after a change of instruction set, else
// ReenterCountA32 or ReenterCountThumb. The
// rules are always inlined: the interpreter's one big function is past GCC's growth limits.
inline constexpr uint32_t NoIsa = ~0u;
struct PcWrite {
  uint32_t pc;
  uint32_t isa;
  int reenter;
};

// A32 branches (B, BL): stays in A32, bits 1:0 cleared.
[[gnu::always_inline]] constexpr PcWrite armBranchWrite(uint32_t v) { return {v & ~3u, NoIsa, ReenterCountA32}; }
// A32 interworking (BX, BLX register, data processing and loads): bit 0 selects Thumb.
[[gnu::always_inline]] constexpr PcWrite armBxWrite(uint32_t v) {
  return v & 1 ? PcWrite{v & ~1u, oxARM_Thumb, ReenterCountAnyIsa} : armBranchWrite(v);
}
// A32 to Thumb (BLX immediate): bit 0 cleared, fetched as Thumb.
[[gnu::always_inline]] constexpr PcWrite armToThumbWrite(uint32_t v) { return {v & ~1u, NoIsa, ReenterCountThumb}; }
// Thumb branches and data processing: stays in Thumb, bit 0 cleared.
[[gnu::always_inline]] constexpr PcWrite thumbBranchWrite(uint32_t v) { return {v & ~1u, NoIsa, ReenterCountThumb}; }
// Thumb interworking (BX, BLX register, loads): bits 1:0 both clear select A32.
[[gnu::always_inline]] constexpr PcWrite thumbBxWrite(uint32_t v) {
  return v & 3 ? thumbBranchWrite(v) : PcWrite{v, oxARM_A32, ReenterCountAnyIsa};
}
// Thumb to A32 (BLX immediate): bits 1:0 cleared, fetched as A32.
[[gnu::always_inline]] constexpr PcWrite thumbToArmWrite(uint32_t v) { return {v & ~3u, NoIsa, ReenterCountA32}; }

// The register-map row and the SPSR slot of a mode value, or -1 (armv7_Modes).
constexpr int modeRow(uint32_t mode) { return mode <= CpsrMode ? armv7_ModeByBits.ByBits[mode].Row : -1; }
constexpr int spsrSlot(uint32_t mode) { return mode <= CpsrMode ? armv7_ModeByBits.ByBits[mode].Spsr : -1; }

// Whether a mode value is a mode of this processor, one that getMode answers: every mode of
// armv7_Modes but Monitor and Hyp. Those two belong to the Security and Virtualization
// Extensions, which an ARMv7-R processor lacks; they keep their rows for the instructions of
// those extensions that the interpreter carries out and for the banked-register views.
constexpr bool isProcessorMode(uint32_t mode) {
  const int row = modeRow(mode);
  return row >= 0 && row != oxARM_Mon && row != oxARM_Hyp;
}

// Condition results: bit NZCV of Pass[cond] tells whether cond holds for those flags.
constexpr bool conditionHolds(unsigned cond, unsigned nzcv) {
  const bool n = nzcv & 8, z = nzcv & 4, c = nzcv & 2, v = nzcv & 1;
  switch (cond >> 1) {
    case 0:
      return z != (cond & 1);
    case 1:
      return c != (cond & 1);
    case 2:
      return n != (cond & 1);
    case 3:
      return v != (cond & 1);
    case 4:
      return (c && !z) != (cond & 1);
    case 5:
      return (n == v) != (cond & 1);
    case 6:
      return (!z && n == v) != (cond & 1);
    default:
      return true;  // 14 and 15
  }
}

struct ConditionTable {
  uint16_t Pass[16];
};

constexpr ConditionTable makeConditionTable() {
  ConditionTable t{};
  for (unsigned cond = 0; cond < 16; ++cond)
    for (unsigned nzcv = 0; nzcv < 16; ++nzcv)
      if (conditionHolds(cond, nzcv)) t.Pass[cond] |= static_cast<uint16_t>(1u << nzcv);
  return t;
}

inline constexpr ConditionTable Conditions = makeConditionTable();

// The IT state IT[7:0] where CPSR keeps it: IT[7:2] in bits 15:10, IT[1:0] in bits 26:25.
// These take CPSR as it stands and work in place, without gathering the state.
inline constexpr uint32_t CpsrItState = CpsrItLow | CpsrItHigh;

// CPSR after one instruction of an IT block: IT[4:0] shifts up (IT[1] from bit 26 to
// bit 10), and the block closes, all IT bits clear, once IT[2:0] is clear.
[[gnu::always_inline]] constexpr uint32_t cpsrItAdvanced(uint32_t cpsr) {
  if ((cpsr & (CpsrItLow | 1u << 10)) == 0) return cpsr & ~CpsrItState;
  return (cpsr & ~(CpsrItLow | 7u << 10)) | ((cpsr << 1) & (1u << 26 | 3u << 11)) | ((cpsr >> 16) & (1u << 10));
}

// Whether the condition IT[7:4] (CPSR bits 15:12) holds; for an open IT state.
[[gnu::always_inline]] constexpr bool cpsrItConditionHolds(uint32_t cpsr) {
  return (Conditions.Pass[(cpsr >> 12) & 15] >> (cpsr >> 28)) & 1;
}

constexpr uint32_t ror32(uint32_t x, uint32_t n) { return std::rotr(x, static_cast<int>(n & 31)); }

// ---- The shifter: the value, and apart from it the carry-out, which a caller that does
// not use it leaves uncomputed. The carry is one 64-bit shift of the value joined with
// the old carry c: left shifts put C above the value, right shifts put it below.

enum class Shift : uint8_t { Lsl, Lsr, Asr, Ror };

// A shifted operand with the shifter's carry-out.
struct Shifted {
  uint32_t value;
  bool carry;
};

// The A32 modified immediate: imm8 rotated right by twice rotate, with its carry, which is
// the old carry c for rotate 0 and bit 31 of the value otherwise.
[[gnu::always_inline]] constexpr Shifted armExpandImm(uint32_t rotate, uint32_t imm8, bool c) {
  const uint32_t v = ror32(imm8, 2 * rotate);
  return {v, rotate == 0 ? c : static_cast<bool>(v >> 31)};
}

// Shift by the five-bit immediate n as encoded: LSR and ASR #0 mean 32, ROR #0 is RRX
// with the old carry c.
template <Shift T>
[[gnu::always_inline]] constexpr Shifted shiftImm(uint32_t x, uint32_t n, bool c) {
  n &= 31;
  if constexpr (T == Shift::Lsl) {
    return {x << n, static_cast<bool>((((uint64_t{c} << 32) | x) << n >> 32) & 1)};
  } else if constexpr (T == Shift::Lsr) {
    return {n == 0 ? 0 : x >> n,
            static_cast<bool>((((uint64_t{x} << 32) | (uint64_t{c} << 31)) >> (n == 0 ? 32 : n) >> 31) & 1)};
  } else if constexpr (T == Shift::Asr) {
    return {static_cast<uint32_t>(static_cast<int32_t>(x) >> (n == 0 ? 31 : n)),
            static_cast<bool>((((uint64_t{x} << 32) | (uint64_t{c} << 31)) >> (n == 0 ? 32 : n) >> 31) & 1)};
  } else {
    if (n == 0) return {(uint32_t{c} << 31) | (x >> 1), static_cast<bool>(x & 1)};
    const uint32_t r = std::rotr(x, static_cast<int>(n));
    return {r, static_cast<bool>(r >> 31)};
  }
}

// The same by a shift type known at run time (bits 1:0: LSL, LSR, ASR, ROR).
[[gnu::always_inline]] constexpr Shifted shiftImmByType(uint32_t type, uint32_t x, uint32_t n, bool c) {
  switch (type & 3) {
    case 0:
      return shiftImm<Shift::Lsl>(x, n, c);
    case 1:
      return shiftImm<Shift::Lsr>(x, n, c);
    case 2:
      return shiftImm<Shift::Asr>(x, n, c);
    default:
      return shiftImm<Shift::Ror>(x, n, c);
  }
}

// Shift by bits 7:0 of a register; an amount of 0 keeps the value and C.
template <Shift T>
[[gnu::always_inline]] constexpr Shifted shiftReg(uint32_t x, uint32_t amount, bool c) {
  const uint32_t n = amount & 0xFF;
  if constexpr (T == Shift::Lsl) {
    const uint64_t t = ((uint64_t{c} << 32) | x) << (n < 33 ? n : 33);
    return {static_cast<uint32_t>(t), static_cast<bool>((t >> 32) & 1)};
  } else if constexpr (T == Shift::Lsr) {
    const uint64_t t = ((uint64_t{x} << 32) | (uint64_t{c} << 31)) >> (n < 33 ? n : 33);
    return {static_cast<uint32_t>(t >> 32), static_cast<bool>((t >> 31) & 1)};
  } else if constexpr (T == Shift::Asr) {
    const int64_t t = static_cast<int64_t>((uint64_t{x} << 32) | (uint64_t{c} << 31)) >> (n < 32 ? n : 32);
    return {static_cast<uint32_t>(static_cast<uint64_t>(t) >> 32), static_cast<bool>((t >> 31) & 1)};
  } else {
    if (n == 0) return {x, c};
    const uint32_t r = std::rotr(x, static_cast<int>(n & 31));
    return {r, static_cast<bool>(r >> 31)};
  }
}

// Packed shifter result.
constexpr uint64_t packShift(uint32_t value, bool carry) {
  return static_cast<uint64_t>(value) | (static_cast<uint64_t>(carry) << 32);
}
constexpr uint64_t packShift(Shifted s) { return packShift(s.value, s.carry); }

constexpr uint64_t signedSatQ(int64_t val, int bits) {
  const int64_t max = (int64_t{1} << (bits - 1)) - 1;
  const int64_t min = -max - 1;
  if (val > max) return (uint64_t{1} << 32) | static_cast<uint32_t>(max);
  if (val < min) return static_cast<uint64_t>(min);
  return static_cast<uint32_t>(val);
}

constexpr uint64_t unsignedSatQ(int64_t val, int bits) {
  const int64_t max = (int64_t{1} << bits) - 1;
  if (val > max) return (uint64_t{1} << 32) | static_cast<uint64_t>(max);
  if (val < 0) return uint64_t{1} << 32;
  return static_cast<uint64_t>(val);
}

// Byte mask of an MSR field mask (bit 0 c, 1 x, 2 s, 3 f).
constexpr uint32_t psrByteMask(uint32_t mask) {
  return (mask & 1 ? 0x000000FFu : 0u) | (mask & 2 ? 0x0000FF00u : 0u) | (mask & 4 ? 0x00FF0000u : 0u) |
         (mask & 8 ? 0xFF000000u : 0u);
}

}  // namespace oxle::arm::rt

extern "C" {
#pragma GCC visibility push(default)  // the contract: exported from the plug-in

// ---------------------------------------------------------------------------
// Non-local exit to the interpreter loop.
// ---------------------------------------------------------------------------

OXLE_RT_NORETURN void emu__longjmp(oxle_jmp_buf_t* buf, int code);

// ---------------------------------------------------------------------------
// Program counter.
// ---------------------------------------------------------------------------

OXLE_RT_INLINE uint32_t emu__getPc(cpu_t* cpu) { return cpu->GPRs[15]; }

// ---------------------------------------------------------------------------
// Counters, events and run state.
// ---------------------------------------------------------------------------

OXLE_RT_INLINE uint64_t emu__getSteps(cpu_t* cpu) { return static_cast<uint64_t>(cpu->Super.Steps); }
OXLE_RT_INLINE void emu__setSteps(cpu_t* cpu, uint64_t n) { cpu->Super.Steps = static_cast<int64_t>(n); }
OXLE_RT_INLINE uint64_t emu__getCycles(cpu_t* cpu) { return static_cast<uint64_t>(cpu->Super.Cycles); }
OXLE_RT_INLINE void emu__setCycles(cpu_t* cpu, uint64_t n) { cpu->Super.Cycles = static_cast<int64_t>(n); }

oxle_CpuState emu__dispatchCurrentEvents(cpu_t* cpu);
oxle_CpuState emu__dispatchNextEvents(cpu_t* cpu);
OXLE_RT_INLINE oxle_CpuState emu__getState(cpu_t* cpu) { return cpu->Super.State; }
OXLE_RT_INLINE void emu__setState(cpu_t* cpu, oxle_CpuState state) { cpu->Super.State = state; }
void emu__panic(cpu_t* cpu);

// ---------------------------------------------------------------------------
// Program counter writes and instruction set. All but emu__setISA leave to the loop.
// ---------------------------------------------------------------------------

void emu__setISA(cpu_t* cpu, uint32_t isa);

// ---------------------------------------------------------------------------
// General registers through the register map.
// ---------------------------------------------------------------------------

// By CPSR mode value; a value that names no mode reads 0 and writes nothing (logged).
uint32_t emu__arm_getRegInMode(cpu_t* cpu, uint32_t reg, uint32_t mode);
uint32_t emu__thumb_getRegInMode(cpu_t* cpu, uint32_t reg, uint32_t mode);
void emu__arm_setRegInMode(cpu_t* cpu, uint32_t reg, uint32_t mode, uint32_t v);
void emu__thumb_setRegInMode(cpu_t* cpu, uint32_t reg, uint32_t mode, uint32_t v);

// ---------------------------------------------------------------------------
// Trace hooks and empty hooks.
// ---------------------------------------------------------------------------

void emu__tracePoint(cpu_t* cpu, const char* str);
void emu__tracePoint_id(cpu_t* cpu, uint32_t id, uint32_t val);

// ---------------------------------------------------------------------------
// CPSR and SPSR.
// ---------------------------------------------------------------------------

OXLE_RT_INLINE uint32_t emu__arm_getCpsr(cpu_t* cpu) { return cpu->Cpsr; }
// Whole write: switches the register-map row, tells the interrupt controller when I or F change.
void emu__arm_setCpsr(cpu_t* cpu, uint32_t value);
// Masked write; mask bits 0..3 select CPSR bytes 0..3 (c, x, s, f).
void emu__arm_setCpsr_mask(cpu_t* cpu, uint32_t value, uint32_t mask);
// SPSR of a mode; a mode without one reads CPSR and ignores writes (logged).
uint32_t emu__arm_getSpsr(cpu_t* cpu, uint32_t mode);
void emu__arm_setSpsr_mask(cpu_t* cpu, uint32_t mode, uint32_t value, uint32_t mask);

// ---------------------------------------------------------------------------
// Modes.
// ---------------------------------------------------------------------------

OXLE_RT_INLINE uint32_t emu__arm_getCpsr_mode(cpu_t* cpu) { return cpu->Cpsr & oxle::arm::rt::CpsrMode; }
void emu__arm_setCpsr_mode(cpu_t* cpu, uint32_t mode);
OXLE_RT_INLINE bool emu__arm_currentModeIsUser(cpu_t* cpu) {
  return emu__arm_getCpsr_mode(cpu) == oxle::arm::rt::ModeUsr;
}
OXLE_RT_INLINE bool emu__arm_currentModeIsSystem(cpu_t* cpu) {
  return emu__arm_getCpsr_mode(cpu) == oxle::arm::rt::ModeSys;
}
OXLE_RT_INLINE bool emu__arm_currentModeIsUserOrSystem(cpu_t* cpu) {
  return emu__arm_currentModeIsUser(cpu) || emu__arm_currentModeIsSystem(cpu);
}
OXLE_RT_INLINE bool emu__arm_currentModeIsNotUser(cpu_t* cpu) { return !emu__arm_currentModeIsUser(cpu); }
OXLE_RT_INLINE bool emu__arm_currentModeIsHyp(cpu_t* cpu) {
  return emu__arm_getCpsr_mode(cpu) == oxle::arm::rt::ModeHyp;
}

// ---------------------------------------------------------------------------
// Flags and single-bit fields.
// ---------------------------------------------------------------------------

OXLE_RT_INLINE void emu__arm_setCpsr_icc(cpu_t* cpu, bool n, bool z, bool c, bool v) {
  cpu->Cpsr =
      (cpu->Cpsr & 0x0FFFFFFFu) | (uint32_t{n} << 31) | (uint32_t{z} << 30) | (uint32_t{c} << 29) | (uint32_t{v} << 28);
}
OXLE_RT_INLINE void emu__arm_setCpsr_nz(cpu_t* cpu, bool n, bool z) {
  cpu->Cpsr = (cpu->Cpsr & 0x3FFFFFFFu) | (uint32_t{n} << 31) | (uint32_t{z} << 30);
}
OXLE_RT_INLINE void emu__arm_setCpsr_q(cpu_t* cpu, uint32_t q) {
  cpu->Cpsr = (cpu->Cpsr & ~oxle::arm::rt::CpsrQ) | ((q & 1) << 27);
}
OXLE_RT_INLINE void emu__arm_setCpsr_ge(cpu_t* cpu, bool ge3, bool ge2, bool ge1, bool ge0) {
  cpu->Cpsr = (cpu->Cpsr & ~oxle::arm::rt::CpsrGe) | (uint32_t{ge3} << 19) | (uint32_t{ge2} << 18) |
              (uint32_t{ge1} << 17) | (uint32_t{ge0} << 16);
}
OXLE_RT_INLINE bool emu__arm_getCpsr_ge(cpu_t* cpu, uint8_t n) { return (cpu->Cpsr >> (16 + (n & 3))) & 1; }
OXLE_RT_INLINE bool emu__arm_getCond_C(cpu_t* cpu) { return (cpu->Cpsr >> 29) & 1; }
OXLE_RT_INLINE bool emu__arm_getCond_V(cpu_t* cpu) { return (cpu->Cpsr >> 28) & 1; }

OXLE_RT_INLINE bool emu__arm_getCpsr_j(cpu_t* cpu) { return (cpu->Cpsr >> 24) & 1; }
OXLE_RT_INLINE bool emu__arm_getCpsr_e(cpu_t* cpu) { return (cpu->Cpsr >> 9) & 1; }
OXLE_RT_INLINE bool emu__arm_getCpsr_i(cpu_t* cpu) { return (cpu->Cpsr >> 7) & 1; }
OXLE_RT_INLINE bool emu__arm_getCpsr_f(cpu_t* cpu) { return (cpu->Cpsr >> 6) & 1; }
OXLE_RT_INLINE bool emu__arm_getCpsr_t(cpu_t* cpu) { return (cpu->Cpsr >> 5) & 1; }
// These two always tell the interrupt controller.
void emu__arm_setCpsr_i(cpu_t* cpu, uint32_t i);
void emu__arm_setCpsr_f(cpu_t* cpu, uint32_t f);

// ---------------------------------------------------------------------------
// IT state, instruction set and conditions.
// ---------------------------------------------------------------------------

OXLE_RT_INLINE uint32_t emu__arm_getCpsr_it(cpu_t* cpu) { return ((cpu->Cpsr >> 8) & 0xFC) | ((cpu->Cpsr >> 25) & 3); }
OXLE_RT_INLINE void emu__arm_setCpsr_it(cpu_t* cpu, uint32_t it) {
  cpu->Cpsr = (cpu->Cpsr & ~oxle::arm::rt::CpsrItState) | ((it & 3) << 25) | ((it & 0xFC) << 8);
}
OXLE_RT_INLINE void emu__thumb_itAdvance(cpu_t* cpu) {
  cpu->Cpsr = oxle::arm::rt::cpsrItAdvanced(cpu->Cpsr);
}
OXLE_RT_INLINE bool emu__thumb_inItBlock(cpu_t* cpu) { return (cpu->Cpsr & oxle::arm::rt::CpsrItMask) != 0; }
OXLE_RT_INLINE uint32_t emu__thumb_currentCond(cpu_t* cpu) {
  return (cpu->Cpsr & oxle::arm::rt::CpsrItState) == 0 ? 14 : (cpu->Cpsr >> 12) & 15;
}
OXLE_RT_INLINE uint32_t emu__getISA(cpu_t* cpu) {
  return 2 * uint32_t{emu__arm_getCpsr_j(cpu)} + uint32_t{emu__arm_getCpsr_t(cpu)};
}

// Condition 0..14 on the current flags.
OXLE_RT_INLINE bool emu__arm_testCond(cpu_t* cpu, uint32_t cond) {
  assert(cond <= 14 && "invalid condition");
  return (oxle::arm::rt::Conditions.Pass[cond & 15] >> (cpu->Cpsr >> 28)) & 1;
}
// Condition of the IT state; 14 and 15 pass.
OXLE_RT_INLINE bool emu__thumb_testCond(cpu_t* cpu) {
  return (cpu->Cpsr & oxle::arm::rt::CpsrItState) == 0 || oxle::arm::rt::cpsrItConditionHolds(cpu->Cpsr);
}

// ---------------------------------------------------------------------------
// Coprocessor routing, hints, barriers and the exclusive monitor.
// ---------------------------------------------------------------------------

bool emu__arm_coprocAccepted(cpu_t* cpu, uint32_t cp, uint32_t instr);
uint32_t emu__arm_coprocGetOneWord(cpu_t* cpu, uint32_t cp, uint32_t instr);
void emu__arm_coprocSendOneWord(cpu_t* cpu, uint32_t t, uint32_t cp, uint32_t instr);
OXLE_RT_NORETURN void emu__arm_cdp(cpu_t* cpu, uint32_t instr);
void emu__arm_yield(cpu_t* cpu);
void emu__arm_wfe(cpu_t* cpu);
void emu__arm_sendEvent(cpu_t* cpu);
void emu__arm_wfi(cpu_t* cpu);
void emu__arm_dataMemoryBarrier(cpu_t* cpu, uint32_t pc, uint32_t option);
void emu__arm_dataSyncBarrier(cpu_t* cpu, uint32_t pc, uint32_t option);
void emu__arm_instructionSyncBarrier(cpu_t* cpu, uint32_t pc, uint32_t option);
void emu__arm_debugHint(cpu_t* cpu, uint32_t pc, uint32_t option);
void emu__arm_setEndianess(cpu_t* cpu, bool E);
// Local monitor: a load-exclusive marks (addr, len); a store-exclusive of the same
// (addr, len) passes while the mark stands, and clears it either way.
void emu__arm_setExclusiveMonitor(cpu_t* cpu, uint32_t addr, uint32_t len);
bool emu__arm_getExclusiveMonitor(cpu_t* cpu, uint32_t addr, uint32_t len);
void emu__arm_clrex(cpu_t* cpu);

// ---------------------------------------------------------------------------
// Modified immediates, shifter, saturation and VFP immediates.
// ---------------------------------------------------------------------------

OXLE_RT_INLINE uint32_t emu__arm_expandImmediate(uint32_t imm12) {
  return oxle::arm::rt::armExpandImm((imm12 >> 8) & 0xF, imm12 & 0xFF, false).value;
}
OXLE_RT_INLINE uint32_t emu__thumb_expandImmediate(uint32_t imm12) {
  const uint32_t xy = imm12 & 0xFF;
  if ((imm12 & 0xC00) == 0) {
    switch ((imm12 >> 8) & 3) {
      case 0:
        return xy;
      case 1:
        return xy * 0x00010001u;
      case 2:
        return xy * 0x01000100u;
      default:
        return xy * 0x01010101u;
    }
  }
  return oxle::arm::rt::ror32(0x80 | (imm12 & 0x7F), (imm12 >> 7) & 0x1F);
}
OXLE_RT_INLINE bool emu__thumb_getExpandedImm12_C(cpu_t* cpu, uint32_t imm12) {
  return (imm12 & 0xC00) == 0 ? emu__arm_getCond_C(cpu) : emu__thumb_expandImmediate(imm12) >> 31;
}

// ASR by the five-bit amount as encoded: 0 stands for 32.
OXLE_RT_INLINE uint32_t emu__arm_asr_imm(int32_t x, uint32_t amount) {
  using namespace oxle::arm::rt;
  return shiftImm<Shift::Asr>(static_cast<uint32_t>(x), amount & 31, false).value;
}

// Immediate-shifted register operand (LSL #0 none, LSR/ASR #0 by 32, ROR #0 RRX). The
// interpreter passes decoded types, 0 to 3; the exported copies stop the simulation on any
// other.
OXLE_RT_INLINE uint32_t emu__arm_computeShifted(cpu_t* cpu, uint32_t type, uint32_t Rmval, uint32_t imm5) {
#ifdef OXLE_RT_EMIT
  if (type > 3) oxle_logFatal(cpu, "invalid case: shift type %u", type);
#endif
  return oxle::arm::rt::shiftImmByType(type, Rmval, imm5 & 31, emu__arm_getCond_C(cpu)).value;
}
OXLE_RT_INLINE uint32_t emu__thumb_computeShifted(cpu_t* cpu, uint32_t type, uint32_t Rmval, uint32_t imm5) {
  return emu__arm_computeShifted(cpu, type, Rmval, imm5);
}
// As above with the carry-out in bit 32.
OXLE_RT_INLINE uint64_t emu__thumb_computeShifted64(cpu_t* cpu, uint32_t type, uint32_t Rmval, uint32_t imm5) {
  using namespace oxle::arm::rt;
#ifdef OXLE_RT_EMIT
  if (type > 3) oxle_logFatal(cpu, "invalid case: shift type %u", type);
#endif
  return packShift(shiftImmByType(type, Rmval, imm5 & 31, emu__arm_getCond_C(cpu)));
}

// Packed saturation: the value in bits 31:0, bits 63:32 non-zero when saturated.
OXLE_RT_INLINE uint64_t emu__arm_signedSatQ32(int64_t val) { return oxle::arm::rt::signedSatQ(val, 32); }
OXLE_RT_INLINE uint64_t emu__arm_signedSatQ16(int64_t val) { return oxle::arm::rt::signedSatQ(val, 16); }
OXLE_RT_INLINE uint64_t emu__arm_signedSatQ8(int64_t val) { return oxle::arm::rt::signedSatQ(val, 8); }
OXLE_RT_INLINE uint64_t emu__arm_unsignedSatQ16(int64_t val) { return oxle::arm::rt::unsignedSatQ(val, 16); }
OXLE_RT_INLINE uint64_t emu__arm_unsignedSatQ8(int64_t val) { return oxle::arm::rt::unsignedSatQ(val, 8); }

OXLE_RT_INLINE int64_t emu__arm_signedSat(int64_t val, int64_t sat) {
  const int bits = sat < 1 ? 1 : sat > 32 ? 32 : static_cast<int>(sat);
  const int64_t max = (int64_t{1} << (bits - 1)) - 1;
  const int64_t min = -max - 1;
  return val > max ? max : val < min ? min : val;
}
OXLE_RT_INLINE uint64_t emu__arm_unsignedSat(int64_t val, uint64_t sat) {
  const int bits = sat > 31 ? 31 : static_cast<int>(sat);
  const int64_t max = (int64_t{1} << bits) - 1;
  return static_cast<uint64_t>(val > max ? max : val < 0 ? 0 : val);
}

OXLE_RT_INLINE uint32_t emu__arm_vfpExpandImm32(uint32_t imm8) {
  const uint32_t b = (imm8 >> 6) & 1;
  const uint32_t exp = ((b ^ 1) << 7) | (b ? 0x7Cu : 0u) | ((imm8 >> 4) & 3);
  return ((imm8 >> 7) & 1) << 31 | exp << 23 | (imm8 & 0xF) << 19;
}
OXLE_RT_INLINE uint64_t emu__arm_vfpExpandImm64(uint64_t imm8) {
  const uint64_t b = (imm8 >> 6) & 1;
  const uint64_t exp = ((b ^ 1) << 10) | (b ? 0x3FCu : 0u) | ((imm8 >> 4) & 3);
  return ((imm8 >> 7) & 1) << 63 | exp << 52 | (imm8 & 0xF) << 48;
}

#pragma GCC visibility pop
}  // extern "C"

namespace oxle::arm {
// A whole CPSR write as emu__arm_setCpsr makes it, but without the interrupt controller's
// call: answers the bits that changed; the caller tells the controller when CPSR.I or
// CPSR.F is among them.
uint32_t setCpsrUntold(cpu_t* cpu, uint32_t value);
}  // namespace oxle::arm

// The memory, address-translation, exception and floating-point operations live in their own headers.
#include "Target/ARM/IntrinsicsExceptions.h"
#include "Target/ARM/IntrinsicsFp.h"
#include "Target/ARM/IntrinsicsMemory.h"

#endif
