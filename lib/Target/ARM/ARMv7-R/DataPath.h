// Data accesses of the load and store handlers: the inline probe and hit path,
// the miss paths with write-back and reload, E reversal, guarded, split and
// strict accesses, and the hyper region warning of the narrow and double-word
// writes.
//
// Widths move values in target order (the host page layout of IntrinsicsMemory.h);
// a double word is the host 64-bit value, the word at addr in bits 31:0.
#ifndef OXLE_LIB_TARGET_ARM_ARMV7R_DATAPATH_H
#define OXLE_LIB_TARGET_ARM_ARMV7R_DATAPATH_H

#include <cstdint>

#include "Target/ARM/ARMv7-R/HandlerSupport.h"
#include "Target/ARM/Intrinsics.h"

namespace oxle::arm::loop {

using arm::SizeByte, arm::SizeHalf, arm::SizeWord, arm::SizeDouble;

// ---- Miss paths: the transaction sees the written-back state.

[[gnu::always_inline]] inline uint64_t readMiss(Loop& L, uint32_t addr, uint8_t size) {
  writeBack(L);
  const uint64_t v = emu__memory_read(L.cpu, L.atc, addr, size);
  reload(L);
  return v;
}

[[gnu::always_inline]] inline void writeMiss(Loop& L, uint32_t addr, uint64_t value, uint8_t size) {
  writeBack(L);
  emu__memory_write(L.cpu, L.atc, addr, value, size);
  reload(L);
}

// ---- Plain accesses of one width (addr a multiple of the width): the hit paths of
// IntrinsicsMemory.h on the loop's counters.

template <typename T>
[[gnu::always_inline]] inline T read(Loop& L, uint32_t addr) {
  if (const oxle_AtcEntry* e = atcProbe(L.atc, oxATC_Read, addr)) {
    OXLE_CYCLES(L) += static_cast<int64_t>(e->Cycles);
    return pageLoad<T>(e, addr);
  }
  return static_cast<T>(readMiss(L, addr, SizeOf<T>));
}

template <typename T>
[[gnu::always_inline]] inline void write(Loop& L, uint32_t addr, T v) {
  writeCheck<T>(L.cpu, L.pc, addr);
  if (const oxle_AtcEntry* e = atcProbe(L.atc, oxATC_Write, addr)) {
    OXLE_CYCLES(L) += static_cast<int64_t>(e->Cycles);
    return pageStore<T>(e, addr, v);
  }
  writeMiss(L, addr, v, SizeOf<T>);
}

[[gnu::always_inline]] inline uint8_t read8(Loop& L, uint32_t addr) { return read<uint8_t>(L, addr); }
[[gnu::always_inline]] inline uint16_t read16(Loop& L, uint32_t addr) { return read<uint16_t>(L, addr); }
[[gnu::always_inline]] inline uint32_t read32(Loop& L, uint32_t addr) { return read<uint32_t>(L, addr); }
[[gnu::always_inline]] inline uint64_t read64(Loop& L, uint32_t addr) { return read<uint64_t>(L, addr); }
[[gnu::always_inline]] inline void write8(Loop& L, uint32_t addr, uint8_t v) { write<uint8_t>(L, addr, v); }
[[gnu::always_inline]] inline void write16(Loop& L, uint32_t addr, uint16_t v) { write<uint16_t>(L, addr, v); }
[[gnu::always_inline]] inline void write32(Loop& L, uint32_t addr, uint32_t v) { write<uint32_t>(L, addr, v); }
[[gnu::always_inline]] inline void write64(Loop& L, uint32_t addr, uint64_t v) { write<uint64_t>(L, addr, v); }

// ---- E reversal (A32 only): with CPSR.E clear, words and halfwords are byte-reversed.

constexpr uint32_t eReverse32(uint32_t v, bool e) { return e ? v : __builtin_bswap32(v); }
constexpr uint16_t eReverse16(uint16_t v, bool e) { return e ? v : __builtin_bswap16(v); }

// ---- Split accesses: byte accesses composed and split big-endian.

// Reads n (2 or 4) bytes upward from addr; the lowest address is the most significant byte.
static inline uint32_t splitRead(Loop& L, uint32_t addr, unsigned n) {
  uint32_t v = 0;
  for (unsigned i = 0; i < n; ++i) v = v << 8 | read8(L, addr + i);
  return v;
}

// Writes n (2 or 4) bytes, the least significant first to addr + n - 1, down to addr.
static inline void splitWrite(Loop& L, uint32_t addr, uint32_t v, unsigned n) {
  for (unsigned i = n; i-- > 0; v >>= 8) write8(L, addr + i, static_cast<uint8_t>(v));
}

// The cold byte-wise paths run out of line on a copy of the loop state. These functions
// and the split paths they call have internal linkage: in the loop's own file the loop
// state is partly in reserved registers (OXLE_LOOP_REGISTERS), so no copy of them may be
// shared with another file.
struct SplitState {
  uint32_t value;
  uint32_t pc;
  int64_t cycles;
  oxle_Atc* atc;
};

[[gnu::noinline, gnu::cold]] static inline SplitState splitReadOutOfLine(cpu_t* cpu, uint32_t pc, uint64_t steps,
                                                                  int64_t cycles, oxle_Atc* atc, uint32_t addr,
                                                                  unsigned n) {
  Loop L{cpu, pc, steps, cycles, atc};
  const uint32_t v = splitRead(L, addr, n);
  return {v, L.pc, OXLE_CYCLES(L), L.atc};
}

[[gnu::noinline, gnu::cold]] static inline SplitState splitWriteOutOfLine(cpu_t* cpu, uint32_t pc, uint64_t steps,
                                                                   int64_t cycles, oxle_Atc* atc, uint32_t addr,
                                                                   uint32_t v, unsigned n) {
  Loop L{cpu, pc, steps, cycles, atc};
  splitWrite(L, addr, v, n);
  return {0, L.pc, OXLE_CYCLES(L), L.atc};
}

[[gnu::always_inline]] inline uint32_t splitReadCold(Loop& L, uint32_t addr, unsigned n) {
  const SplitState s = splitReadOutOfLine(L.cpu, L.pc, OXLE_STEPS(L), OXLE_CYCLES(L), L.atc, addr, n);
  L.pc = s.pc;
  OXLE_CYCLES(L) = s.cycles;
  setAtc(L, s.atc);
  return s.value;
}

[[gnu::always_inline]] inline void splitWriteCold(Loop& L, uint32_t addr, uint32_t v, unsigned n) {
  const SplitState s = splitWriteOutOfLine(L.cpu, L.pc, OXLE_STEPS(L), OXLE_CYCLES(L), L.atc, addr, v, n);
  L.pc = s.pc;
  OXLE_CYCLES(L) = s.cycles;
  setAtc(L, s.atc);
}

// ---- Guarded accesses (A32 LDR, STR, LDRH, STRH, LDRSH, LDRD, STRD but the
// literal forms). Each answers false, having accessed nothing, when the access
// is misaligned and SCTLR.A is set: the handler then raises a data abort.
// Misaligned with SCTLR.A clear, the access is split. e is the handler's CPSR.E.

[[gnu::always_inline]] inline bool guardedRead32(Loop& L, uint32_t addr, bool e, uint32_t& value) {
  if (__builtin_expect(addr & 3, 0)) {
    if (emu__arm_getSctlr_A(L.cpu)) return false;
    value = eReverse32(splitReadCold(L, addr, 4), e);
    return true;
  }
  value = eReverse32(read32(L, addr), e);
  return true;
}

// The halfword, reversed but not extended.
[[gnu::always_inline]] inline bool guardedRead16(Loop& L, uint32_t addr, bool e, uint16_t& value) {
  if (__builtin_expect(addr & 1, 0)) {
    if (emu__arm_getSctlr_A(L.cpu)) return false;
    value = eReverse16(static_cast<uint16_t>(splitReadCold(L, addr, 2)), e);
    return true;
  }
  value = eReverse16(read16(L, addr), e);
  return true;
}

// LDRD: the word at addr, then the word at addr + 4. Off a multiple of 8 the words are
// split into bytes; SCTLR.A faults only an address that is not word aligned.
[[gnu::always_inline]] inline bool guardedReadDual(Loop& L, uint32_t addr, bool e, uint32_t& first,
                                                   uint32_t& second) {
  if (__builtin_expect(addr & 7, 0)) {
    if ((addr & 3) && emu__arm_getSctlr_A(L.cpu)) return false;
    first = eReverse32(splitReadCold(L, addr, 4), e);
    second = eReverse32(splitReadCold(L, addr + 4, 4), e);
    return true;
  }
  first = eReverse32(read32(L, addr), e);
  second = eReverse32(read32(L, addr + 4), e);
  return true;
}

[[gnu::always_inline]] inline bool guardedWrite32(Loop& L, uint32_t addr, bool e, uint32_t value) {
  if (__builtin_expect(addr & 3, 0)) {
    if (emu__arm_getSctlr_A(L.cpu)) return false;
    splitWriteCold(L, addr, eReverse32(value, e), 4);
    return true;
  }
  write32(L, addr, eReverse32(value, e));
  return true;
}

[[gnu::always_inline]] inline bool guardedWrite16(Loop& L, uint32_t addr, bool e, uint16_t value) {
  if (__builtin_expect(addr & 1, 0)) {
    if (emu__arm_getSctlr_A(L.cpu)) return false;
    splitWriteCold(L, addr, eReverse16(value, e), 2);
    return true;
  }
  write16(L, addr, eReverse16(value, e));
  return true;
}

// STRD: first to addr, second to addr + 4; a split writes the first word's bytes first.
[[gnu::always_inline]] inline bool guardedWriteDual(Loop& L, uint32_t addr, bool e, uint32_t first,
                                                    uint32_t second) {
  if (__builtin_expect(addr & 7, 0)) {
    if ((addr & 3) && emu__arm_getSctlr_A(L.cpu)) return false;
    splitWriteCold(L, addr, eReverse32(first, e), 4);
    splitWriteCold(L, addr + 4, eReverse32(second, e), 4);
    return true;
  }
  write32(L, addr, eReverse32(first, e));
  write32(L, addr + 4, eReverse32(second, e));
  return true;
}

// ---- Thumb single and dual accesses: a misaligned one is always split, never reversed.
// The dual forms call these once per word.

[[gnu::always_inline]] inline uint32_t thumbRead32(Loop& L, uint32_t addr) {
  if (__builtin_expect(addr & 3, 0)) return splitReadCold(L, addr, 4);
  return read32(L, addr);
}

[[gnu::always_inline]] inline uint16_t thumbRead16(Loop& L, uint32_t addr) {
  if (__builtin_expect(addr & 1, 0)) return static_cast<uint16_t>(splitReadCold(L, addr, 2));
  return read16(L, addr);
}

[[gnu::always_inline]] inline void thumbWrite32(Loop& L, uint32_t addr, uint32_t value) {
  if (__builtin_expect(addr & 3, 0)) return splitWriteCold(L, addr, value, 4);
  write32(L, addr, value);
}

[[gnu::always_inline]] inline void thumbWrite16(Loop& L, uint32_t addr, uint16_t value) {
  if (__builtin_expect(addr & 1, 0)) return splitWriteCold(L, addr, value, 2);
  write16(L, addr, value);
}

// ---- Strict accesses: misalignment stops the simulation before the access.

// mask 3 for words, 1 for halfwords, 7 for double words; msg such as "missaligned word read".
[[gnu::always_inline]] inline void requireAligned(const Loop& L, uint32_t addr, uint32_t mask, const char* msg) {
  if (__builtin_expect(addr & mask, 0)) oxle_logFatal(L.cpu, "%s", msg);
}

// The cold stops take values, never the loop state: its address must not escape.

// Thumb LDM and POP: handler name ("instr__" and the form), instruction address + 4, base.
[[noreturn, gnu::cold]] inline void thumbMultipleMisaligned(cpu_t* cpu, uint32_t pc, const char* handler,
                                                            uint32_t base) {
  oxle_logFatal(cpu, "missaligned accesses not implemented inst = %s pc = 0x%.8x 0x%.8x", handler, pc + 4, base);
}

// Thumb LDMDB, STM, STMDB and the 32-bit literal LDR.
[[noreturn, gnu::cold]] inline void thumbAccessMisaligned(cpu_t* cpu, uint32_t pc, const char* handler) {
  oxle_logFatal(cpu, "missaligned accesses not implemented inst = %s pc = %.8x", handler, pc + 4);
}

}  // namespace oxle::arm::loop

#endif
