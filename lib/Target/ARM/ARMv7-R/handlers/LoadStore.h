// Single and dual loads and stores: LDR, STR, LDRB, STRB, LDRH, STRH, LDRSB,
// LDRSH, LDRD and STRD in A32 (immediate, register, scaled register, literal;
// offset, pre- and post-indexed) and Thumb, the A32 exclusive forms and CLREX.
//
// One body per operation, parameterised by the addressing bits; each form's
// handler only extracts its fields.
#ifndef OXLE_LIB_TARGET_ARM_ARMV7R_HANDLERS_LOADSTORE_H
#define OXLE_LIB_TARGET_ARM_ARMV7R_HANDLERS_LOADSTORE_H

#include <cstdint>

#include "ARMv7-R/isa/FieldsInline.h"
#include "Target/ARM/ARMv7-R/DataPath.h"
#include "Target/ARM/ARMv7-R/HandlerSupport.h"
#include "Target/ARM/ARMv7-R/handlers/DataProcessing.h"

namespace oxle::arm::loop {
namespace ldst {

// The eight single-register operations; each handler picks the access width, the sign extension
// and load-or-store with `if constexpr` on this value, so no run-time switch remains.
enum class Op : uint8_t { Ldr, Str, Ldrb, Strb, Ldrh, Strh, Ldrsb, Ldrsh };

// True for the five loads; `a32Single` and `thumbSingle` use it at compile time to pick the load
// or the store path, so the store helpers are only instantiated with store operations.
constexpr bool isLoad(Op op) {
  return op == Op::Ldr || op == Op::Ldrb || op == Op::Ldrh || op == Op::Ldrsb || op == Op::Ldrsh;
}
// Word and halfword transfers are reversed under CPSR.E = 0 in A32; bytes never.
constexpr bool isByte(Op op) { return op == Op::Ldrb || op == Op::Strb || op == Op::Ldrsb; }

// Addressing bits: P (offset applied before the access), U (added), W.
enum : unsigned { P = 4, U = 2, W = 1 };

// Casting through `int8_t` copies bit 7 into the upper 24 bits: 0x80 becomes 0xFFFFFF80 and 0x7F
// stays 0x0000007F.
constexpr uint32_t sext8(uint8_t v) { return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v))); }
// Same widening from bit 15: 0x8000 becomes 0xFFFF8000 and 0x1234 stays 0x00001234.
constexpr uint32_t sext16(uint16_t v) {
  return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v)));
}

// ---- A32 accesses: guarded words and halfwords with E reversal. false: data abort.

template <Op op>
[[gnu::always_inline]] inline bool a32Load(Loop& L, uint32_t addr, bool e, uint32_t& v) {
  // The word load returns the guarded read's result directly; `v` holds the value only when that
  // result is true.
  if constexpr (op == Op::Ldr) {
    return guardedRead32(L, addr, e, v);
  } else if constexpr (op == Op::Ldrb) {
    // Byte loads use `read8`, which returns no status, so the byte paths of this function always
    // return true.
    v = read8(L, addr);
  } else if constexpr (op == Op::Ldrsb) {
    v = sext8(read8(L, addr));
  } else {
    // Both halfword loads share one guarded read; on failure the function returns false before `v`
    // is written.
    uint16_t h;
    if (!guardedRead16(L, addr, e, h)) return false;
    // `Ldrsh` sign-extends the halfword, and `Ldrh` zero-extends it through the implicit
    // conversion to `uint32_t`.
    v = op == Op::Ldrsh ? sext16(h) : h;
  }
  return true;
}

// Stores truncate `v` to the access width; only word and halfword stores can report a data abort.
template <Op op>
[[gnu::always_inline]] inline bool a32Store(Loop& L, uint32_t addr, bool e, uint32_t v) {
  // `Str` and `Strh` return here, so the `write8` below runs only for `Strb`.
  if constexpr (op == Op::Str) return guardedWrite32(L, addr, e, v);
  if constexpr (op == Op::Strh) return guardedWrite16(L, addr, e, static_cast<uint16_t>(v));
  write8(L, addr, static_cast<uint8_t>(v));
  return true;
}

// A32 base write-back; r15 as base makes it a program-counter write.
#define OXLE_LDST_A32_WRITE_BASE(L, n, v)             \
  do {                                                \
    if ((n) == 15) return armPcWrite((L), (v));       \
    setReg((L), (n), (v));                            \
  } while (0)

// ---- A32 single and dual transfers.

// t: transfer register, n: base, offset: the unsigned offset (immediate or shifted Rm).
template <Op op, unsigned puw>
[[gnu::always_inline]] inline Exit a32Single(Loop& L, uint32_t t, uint32_t n, uint32_t offset) {
  // `pre` comes from P, and write-back happens whenever P is clear (post-indexed) or W is set. For
  // example, puw = P|U is plain offset addressing, P|U|W is pre-indexed, and U|W is post-indexed
  // with an added offset.
  constexpr bool pre = puw & P, writeBack = !pre || (puw & W);
  // The base is read once, before any register write, so both the address and the write-back value
  // come from the original Rn.
  const uint32_t base = armReg(L, n);
  // The offset address wraps modulo 2^32: with base 0x1000 and offset 8, U gives 0x1008 and no U
  // gives 0x0FF8.
  const uint32_t oa = (puw & U) ? base + offset : base - offset;
  // Pre-indexed forms access the offset address and post-indexed forms access the unmodified base;
  // in both cases `oa` is what gets written back.
  const uint32_t addr = pre ? oa : base;
  // Byte operations always pass false here, so the E flag only reaches the word and halfword
  // accessors.
  const bool e = !isByte(op) && emu__arm_getCpsr_e(L.cpu);
  if constexpr (isLoad(op)) {
    uint32_t v;
    // An abort returns before the write-back, so Rn and Rt keep their old values.
    if (!a32Load<op>(L, addr, e, v)) return raise(L, TrapDataAbort);
    // The base is written before Rt, so when t equals n the loaded value wins. A base of r15
    // leaves through `armPcWrite`, and then Rt is never written.
    if constexpr (writeBack) OXLE_LDST_A32_WRITE_BASE(L, n, oa);
    // A load into r15 hands the value to `armPcWrite` and returns that call's exit instead of
    // `Exit::Next`.
    if (t == 15) return armPcWrite(L, v);
    setReg(L, t, v);
  } else {
    // Rt is read before the write-back, so when t equals n the stored value is the original base.
    if (!a32Store<op>(L, addr, e, armReg(L, t))) return raise(L, TrapDataAbort);
    if constexpr (writeBack) OXLE_LDST_A32_WRITE_BASE(L, n, oa);
  }
  return Exit::Next;
}

// LDRD and STRD: Rt and Rt + 1; the base is written last.
template <bool load, unsigned puw>
[[gnu::always_inline]] inline Exit a32Dual(Loop& L, uint32_t t, uint32_t n, uint32_t offset) {
  // The same P, U and W decoding as `a32Single`.
  constexpr bool pre = puw & P, writeBack = !pre || (puw & W);
  // STRD r15 would store a register 16.
  if (!load && t == 15) return raise(L, TrapUndefinedInstruction);
  const uint32_t base = armReg(L, n);
  const uint32_t oa = (puw & U) ? base + offset : base - offset;
  const uint32_t addr = pre ? oa : base;
  // Unlike `a32Single`, this reads E with no byte exemption, because both transfers are words.
  const bool e = emu__arm_getCpsr_e(L.cpu);
  if constexpr (load) {
    uint32_t first, second;
    // The guarded dual read fills both words or fails; on failure the registers and the base are
    // left untouched.
    if (!guardedReadDual(L, addr, e, first, second)) return raise(L, TrapDataAbort);
    // If Rt is r15, the first word goes to the PC and the function returns, so the second word and
    // the base write-back are skipped.
    if (t == 15) return armPcWrite(L, first);
    setReg(L, t, first);
    // When t is 14, Rt + 1 is r15, so the second word becomes the PC write and the base write-back
    // at the end is not reached.
    if (t == 14) return armPcWrite(L, second);
    setReg(L, t + 1, second);
  } else {
    // Both transfer values are read before any write. The r15 case was refused above, so t + 1 is
    // at most 15.
    if (!guardedWriteDual(L, addr, e, armReg(L, t), armReg(L, t + 1))) return raise(L, TrapDataAbort);
  }
  // The base is written after both transfer registers, so when n equals t or t + 1 the base value
  // wins. This is the opposite order from `a32Single`.
  if constexpr (writeBack) OXLE_LDST_A32_WRITE_BASE(L, n, oa);
  return Exit::Next;
}

// LDR and LDRB with the PC as base: never reversed. A misaligned word is reported
// and then carried out as a guarded access.
template <bool word, bool add>
[[gnu::always_inline]] inline Exit a32Literal(Loop& L, uint32_t t, uint32_t imm12) {
  // The A32 PC reads as the instruction address plus 8: with pc 0x100 and imm12 0x10, add gives
  // 0x118 and subtract gives 0x0F8.
  const uint32_t addr = add ? L.pc + 8 + imm12 : L.pc + 8 - imm12;
  uint32_t v;
  if constexpr (word) {
    // Any set low bit sends the CPU to `emu__panic`; the branch is marked unlikely.
    if (__builtin_expect(addr & 3, 0)) emu__panic(L.cpu);
    // Passing true as the E argument takes the no-reversal case described at `isByte`.
    if (!guardedRead32(L, addr, true, v)) return raise(L, TrapDataAbort);
  } else {
    // A byte literal load uses `read8`, with no alignment check and no abort path.
    v = read8(L, addr);
  }
  if (t == 15) return armPcWrite(L, v);
  setReg(L, t, v);
  return Exit::Next;
}

// ---- A32 exclusive forms: strict alignment, no E reversal, the local monitor.

template <unsigned size>
[[gnu::always_inline]] inline Exit a32LoadExclusive(Loop& L, uint32_t t, uint32_t n) {
  // The address is Rn itself: the exclusive forms have no offset and no write-back.
  const uint32_t addr = armReg(L, n);
  // The monitor is armed with the address and size before the alignment check and the access.
  emu__arm_setExclusiveMonitor(L.cpu, addr, size);
  uint32_t v;
  // Each wider size checks alignment with the mask size - 1 (1, 3 and 7) before reading; the byte
  // size has no check.
  if constexpr (size == 1) {
    v = read8(L, addr);
  } else if constexpr (size == 2) {
    requireAligned(L, addr, 1, "missaligned half word read");
    v = read16(L, addr);
  } else if constexpr (size == 4) {
    requireAligned(L, addr, 3, "missaligned word read");
    v = read32(L, addr);
  } else {
    // The word at addr to Rt, the word at addr + 4 to Rt + 1, as LDRD.
    requireAligned(L, addr, 7, "missaligned double-word read");
    // The low 32 bits of `d` go to Rt and the high 32 bits to Rt + 1; for example,
    // 0x1122334455667788 gives Rt = 0x55667788 and Rt + 1 = 0x11223344.
    const uint64_t d = read64(L, addr);
    // As with LDRD, Rt = r15 returns after the PC write, and t = 14 sends the high word to the PC.
    if (t == 15) return armPcWrite(L, static_cast<uint32_t>(d));
    setReg(L, t, static_cast<uint32_t>(d));
    if (t == 14) return armPcWrite(L, static_cast<uint32_t>(d >> 32));
    setReg(L, t + 1, static_cast<uint32_t>(d >> 32));
    return Exit::Next;
  }
  // The shared tail handles sizes 1, 2 and 4; the size-8 branch has already returned.
  if (t == 15) return armPcWrite(L, v);
  setReg(L, t, v);
  return Exit::Next;
}

// d: status register, t: first stored register. The store happens, and d is 0,
// only while the monitor holds the address; otherwise nothing is stored and d is 1.
template <unsigned size>
[[gnu::always_inline]] inline Exit a32StoreExclusive(Loop& L, uint32_t d, uint32_t t, uint32_t n) {
  // STREXD r15 would store a register 16.
  if (size == 8 && t == 15) return raise(L, TrapUndefinedInstruction);
  const uint32_t addr = armReg(L, n);
  // The monitor is queried with the same address and size that the load recorded, before the
  // alignment checks.
  const bool pass = emu__arm_getExclusiveMonitor(L.cpu, addr, size);
  // The alignment checks run whether or not the monitor passes, so a misaligned STREX is checked
  // even when nothing would be stored.
  if constexpr (size == 2) requireAligned(L, addr, 1, "missaligned half word write");
  if constexpr (size == 4) requireAligned(L, addr, 3, "missaligned word write");
  if constexpr (size == 8) requireAligned(L, addr, 7, "missaligned double-word write");
  // Only a passing store reads Rt and touches memory; a failing one changes only Rd.
  if (pass) {
    const uint32_t v = armReg(L, t);
    if constexpr (size == 1) write8(L, addr, static_cast<uint8_t>(v));
    if constexpr (size == 2) write16(L, addr, static_cast<uint16_t>(v));
    if constexpr (size == 4) write32(L, addr, v);
    // Rt fills the low half and Rt + 1 the high half: Rt = 0xAAAA0000 and Rt + 1 = 1 store
    // 0x00000001AAAA0000.
    if constexpr (size == 8) write64(L, addr, v | uint64_t{armReg(L, t + 1)} << 32);
  }
  // The status is 0 on success and 1 on failure; a status register of r15 sends that value to
  // `armPcWrite`.
  if (d == 15) return armPcWrite(L, pass ? 0 : 1);
  setReg(L, d, pass ? 0 : 1);
  return Exit::Next;
}

// ---- Thumb accesses: no E reversal; misaligned words and halfwords are split.

template <Op op>
[[gnu::always_inline]] inline uint32_t thumbLoad(Loop& L, uint32_t addr) {
  // Thumb loads return the value directly and have no failure result, so the Thumb paths never
  // raise a data abort.
  if constexpr (op == Op::Ldr) return thumbRead32(L, addr);
  if constexpr (op == Op::Ldrb) return read8(L, addr);
  if constexpr (op == Op::Ldrsb) return sext8(read8(L, addr));
  if constexpr (op == Op::Ldrh) return thumbRead16(L, addr);
  // The remaining operation is `Ldrsh`: a halfword read widened with `sext16`.
  return sext16(thumbRead16(L, addr));
}

// Only store operations reach this function, from the store branch of `thumbSingle`, so each
// instantiation runs exactly one write.
template <Op op>
[[gnu::always_inline]] inline void thumbStore(Loop& L, uint32_t addr, uint32_t v) {
  if constexpr (op == Op::Str) thumbWrite32(L, addr, v);
  if constexpr (op == Op::Strb) write8(L, addr, static_cast<uint8_t>(v));
  if constexpr (op == Op::Strh) thumbWrite16(L, addr, static_cast<uint16_t>(v));
}

// A Thumb base write-back to r15 stays in Thumb.
#define OXLE_LDST_THUMB_WRITE_BASE(L, n, v)           \
  do {                                                \
    if ((n) == 15) return thumbPcWrite((L), (v));     \
    setReg((L), (n), (v));                            \
  } while (0)

// refusePcBase: the 32-bit stores that are undefined with r15 as base.
template <Op op, unsigned puw, bool refusePcBase = false>
[[gnu::always_inline]] inline Exit thumbSingle(Loop& L, uint32_t t, uint32_t n, uint32_t offset) {
  constexpr bool pre = puw & P, writeBack = !pre || (puw & W);
  // The PC-base refusal comes before any register read or memory access.
  if (refusePcBase && n == 15) return raise(L, TrapUndefinedInstruction);
  const uint32_t base = thumbReg(L, n);
  const uint32_t oa = (puw & U) ? base + offset : base - offset;
  const uint32_t addr = pre ? oa : base;
  if constexpr (isLoad(op)) {
    // The load happens before the write-back, and Thumb has no abort exit between them.
    const uint32_t v = thumbLoad<op>(L, addr);
    // The base is written before Rt, so when t equals n the loaded value wins. An r15 base leaves
    // through `thumbPcWrite`, which skips both the Rt write and `itAdvance`.
    if constexpr (writeBack) OXLE_LDST_THUMB_WRITE_BASE(L, n, oa);
    // A load into r15 uses the interworking PC write, and that return also skips `itAdvance`.
    if (t == 15) return thumbInterworkingPcWrite(L, v);
    setReg(L, t, v);
  } else {
    // Rt is read before the write-back, so when t equals n the stored value is the original base.
    thumbStore<op>(L, addr, thumbReg(L, t));
    if constexpr (writeBack) OXLE_LDST_THUMB_WRITE_BASE(L, n, oa);
  }
  // The IT state advances only on the path that ends in `Exit::Next`.
  itAdvance(L);
  return Exit::Next;
}

// 32-bit LDRD and STRD: each word split on its own when misaligned.
template <bool load, unsigned puw>
[[gnu::always_inline]] inline Exit thumbDual(Loop& L, uint32_t t, uint32_t t2, uint32_t n, uint32_t offset) {
  constexpr bool pre = puw & P, writeBack = !pre || (puw & W);
  const uint32_t base = thumbReg(L, n);
  const uint32_t oa = (puw & U) ? base + offset : base - offset;
  const uint32_t addr = pre ? oa : base;
  if constexpr (load) {
    // Two separate word reads at addr and addr + 4 let each word be split on its own when
    // misaligned.
    const uint32_t first = thumbRead32(L, addr);
    const uint32_t second = thumbRead32(L, addr + 4);
    // Unlike `a32Dual`, the base here is written before the transfer registers, so when n equals t
    // or t2 the loaded value wins.
    if constexpr (writeBack) OXLE_LDST_THUMB_WRITE_BASE(L, n, oa);
    // Rt2 is its own field rather than t + 1, so each register is checked for r15 separately.
    if (t == 15) return thumbInterworkingPcWrite(L, first);
    setReg(L, t, first);
    if (t2 == 15) return thumbInterworkingPcWrite(L, second);
    setReg(L, t2, second);
  } else {
    // Each word goes through its own `thumbWrite32`, with Rt at addr and Rt2 at addr + 4.
    thumbWrite32(L, addr, thumbReg(L, t));
    thumbWrite32(L, addr + 4, thumbReg(L, t2));
    if constexpr (writeBack) OXLE_LDST_THUMB_WRITE_BASE(L, n, oa);
  }
  itAdvance(L);
  return Exit::Next;
}

// LDR (literal) from the word-aligned PC; the 32-bit forms stop on a misaligned address.
template <unsigned puw>
[[gnu::always_inline]] inline Exit thumbLiteral(Loop& L, const char* handler, uint32_t t, uint32_t offset) {
  // The Thumb PC reads as the instruction address plus 4, rounded down to a word: pc 0x102 gives
  // 0x106 & ~3 = 0x104.
  const uint32_t base = (L.pc + 4) & ~3u;
  // Only U is used here; P and W in `puw` have no effect on literal loads.
  const uint32_t addr = (puw & U) ? base + offset : base - offset;
  // The misalignment report carries the PC and the handler name. The 16-bit form, whose offset is
  // imm8 * 4 from an aligned base, can never trigger it.
  if (__builtin_expect(addr & 3, 0)) thumbAccessMisaligned(L.cpu, L.pc, handler);
  // Unlike the other Thumb word loads, this is a plain `read32` with no splitting.
  const uint32_t v = read32(L, addr);
  if (t == 15) return thumbInterworkingPcWrite(L, v);
  setReg(L, t, v);
  itAdvance(L);
  return Exit::Next;
}

}  // namespace ldst

// ---- A32 forms: the handler templates that arm.isa binds each form to (=> on the
// form's line). puw: the addressing bits P, U and W; offset (P), pre-indexed (P, W) or
// post-indexed (neither), and the W = 1 post-indexed encodings run as post-indexed.

#define OXLE_LDST_FIELD(form, f) emu__getField_##form##_##f##_u(instr)

// Word and byte, 12-bit immediate.
#define OXLE_LDST_A32_IMM12(form, op, puw)                                                               \
  OXLE_HANDLER(form) {                                                                                  \
    return ldst::a32Single<ldst::Op::op, puw>(L, OXLE_LDST_FIELD(form, Rd), OXLE_LDST_FIELD(form, Rn),  \
                                              OXLE_LDST_FIELD(form, imm12));                            \
  }

// Word and byte, register shifted by an immediate (T: Lsl, Lsr, Asr or Ror).
#define OXLE_LDST_A32_REG_SHIFTED(form, op, puw, T)                                                      \
  OXLE_HANDLER(form) {                                                                                  \
    return ldst::a32Single<ldst::Op::op, puw>(                                                          \
        L, OXLE_LDST_FIELD(form, Rd), OXLE_LDST_FIELD(form, Rn),                                        \
        emu__arm_computeShifted(L.cpu, static_cast<uint32_t>(dp::Shift::T),                             \
                                armReg(L, OXLE_LDST_FIELD(form, Rm)), OXLE_LDST_FIELD(form, shift_size))); \
  }

// Halfword and signed, 8-bit immediate.
#define OXLE_LDST_A32_IMM8(form, op, puw)                                                                \
  OXLE_HANDLER(form) {                                                                                  \
    return ldst::a32Single<ldst::Op::op, puw>(L, OXLE_LDST_FIELD(form, Rd), OXLE_LDST_FIELD(form, Rn),  \
                                              OXLE_LDST_FIELD(form, offset8));                          \
  }

// Halfword and signed, register.
#define OXLE_LDST_A32_REG(form, op, puw)                                                                 \
  OXLE_HANDLER(form) {                                                                                  \
    return ldst::a32Single<ldst::Op::op, puw>(L, OXLE_LDST_FIELD(form, Rd), OXLE_LDST_FIELD(form, Rn),  \
                                              armReg(L, OXLE_LDST_FIELD(form, Rm)));                    \
  }

// Rd is the first transfer register, and Rt + 1 is implied.
#define OXLE_LDST_A32_DUAL_IMM8(form, load, puw)                                                         \
  OXLE_HANDLER(form) {                                                                                  \
    return ldst::a32Dual<load, puw>(L, OXLE_LDST_FIELD(form, Rd), OXLE_LDST_FIELD(form, Rn),            \
                                    OXLE_LDST_FIELD(form, offset8));                                    \
  }

// The register offset is Rm unshifted, added or subtracted according to U.
#define OXLE_LDST_A32_DUAL_REG(form, load, puw)                                                          \
  OXLE_HANDLER(form) {                                                                                  \
    return ldst::a32Dual<load, puw>(L, OXLE_LDST_FIELD(form, Rd), OXLE_LDST_FIELD(form, Rn),            \
                                    armReg(L, OXLE_LDST_FIELD(form, Rm)));                              \
  }

// LDR and LDRB (literal).
#define OXLE_LDST_A32_LITERAL(form, word, add)                                                           \
  OXLE_HANDLER(form) {                                                                                  \
    return ldst::a32Literal<word, add>(L, OXLE_LDST_FIELD(form, Rt), OXLE_LDST_FIELD(form, imm12));     \
  }

// Exclusive forms: size in bytes.
#define OXLE_LDST_A32_LOAD_EXCLUSIVE(form, size)                                                         \
  OXLE_HANDLER(form) {                                                                                  \
    return ldst::a32LoadExclusive<size>(L, OXLE_LDST_FIELD(form, Rd), OXLE_LDST_FIELD(form, Rn));      \
  }
// Field mapping: Rd receives the status, Rm is the first stored register, and Rn holds the
// address.
#define OXLE_LDST_A32_STORE_EXCLUSIVE(form, size)                                                        \
  OXLE_HANDLER(form) {                                                                                  \
    return ldst::a32StoreExclusive<size>(L, OXLE_LDST_FIELD(form, Rd), OXLE_LDST_FIELD(form, Rm),      \
                                         OXLE_LDST_FIELD(form, Rn));                                    \
  }

// Unconditional.
OXLE_HANDLER(clrex) {
  (void)instr;
  // There is no condition check, and `instr` is unused; the call clears the local monitor state.
  emu__arm_clrex(L.cpu);
  return Exit::Next;
}

// ---- Thumb forms.

// 16-bit, Rn + imm5 * scale.
#define OXLE_LDST_T16_IMM5(form, op, scale)                                                              \
  OXLE_HANDLER(form) {                                                                                  \
    OXLE_THUMB_CONDITION(L);                                                                            \
    return ldst::thumbSingle<ldst::Op::op, ldst::P | ldst::U>(                                          \
        L, OXLE_LDST_FIELD(form, Rt), OXLE_LDST_FIELD(form, Rn), OXLE_LDST_FIELD(form, imm5) * (scale)); \
  }

// 16-bit, SP + imm8 * 4.
#define OXLE_LDST_T16_SP(form, op)                                                                       \
  OXLE_HANDLER(form) {                                                                                  \
    OXLE_THUMB_CONDITION(L);                                                                            \
    return ldst::thumbSingle<ldst::Op::op, ldst::P | ldst::U>(L, OXLE_LDST_FIELD(form, Rt), 13,         \
                                                              OXLE_LDST_FIELD(form, imm8) * 4);         \
  }

// 16-bit, Rn + Rm.
#define OXLE_LDST_T16_REG(form, op)                                                                      \
  OXLE_HANDLER(form) {                                                                                  \
    OXLE_THUMB_CONDITION(L);                                                                            \
    return ldst::thumbSingle<ldst::Op::op, ldst::P | ldst::U>(                                          \
        L, OXLE_LDST_FIELD(form, Rt), OXLE_LDST_FIELD(form, Rn), thumbReg(L, OXLE_LDST_FIELD(form, Rm))); \
  }

// 32-bit, Rn + imm12.
#define OXLE_LDST_T32_IMM12(form, op, refusePcBase)                                                      \
  OXLE_HANDLER(form) {                                                                                  \
    OXLE_THUMB_CONDITION(L);                                                                            \
    return ldst::thumbSingle<ldst::Op::op, ldst::P | ldst::U, refusePcBase>(                            \
        L, OXLE_LDST_FIELD(form, Rt), OXLE_LDST_FIELD(form, Rn), OXLE_LDST_FIELD(form, imm12));         \
  }

// 32-bit, imm8 with the addressing bits of the form.
#define OXLE_LDST_T32_IMM8(form, op, puw, refusePcBase)                                                  \
  OXLE_HANDLER(form) {                                                                                  \
    OXLE_THUMB_CONDITION(L);                                                                            \
    return ldst::thumbSingle<ldst::Op::op, puw, refusePcBase>(                                          \
        L, OXLE_LDST_FIELD(form, Rt), OXLE_LDST_FIELD(form, Rn), OXLE_LDST_FIELD(form, imm8));          \
  }

// 32-bit, Rn + (Rm << imm2).
#define OXLE_LDST_T32_REG(form, op)                                                                      \
  OXLE_HANDLER(form) {                                                                                  \
    OXLE_THUMB_CONDITION(L);                                                                            \
    return ldst::thumbSingle<ldst::Op::op, ldst::P | ldst::U>(                                          \
        L, OXLE_LDST_FIELD(form, Rt), OXLE_LDST_FIELD(form, Rn),                                        \
        thumbReg(L, OXLE_LDST_FIELD(form, Rm)) << OXLE_LDST_FIELD(form, imm2));                         \
  }

// The T32 dual offset is imm8 scaled by 4, and Rt2 is passed as a separate register.
#define OXLE_LDST_T32_DUAL(form, load, puw)                                                              \
  OXLE_HANDLER(form) {                                                                                  \
    OXLE_THUMB_CONDITION(L);                                                                            \
    return ldst::thumbDual<load, puw>(L, OXLE_LDST_FIELD(form, Rt), OXLE_LDST_FIELD(form, Rt2),         \
                                      OXLE_LDST_FIELD(form, Rn), OXLE_LDST_FIELD(form, imm8) * 4);      \
  }

// The stringised name, such as "instr__ldr_lit_t2", goes to the misalignment report. `ldr_lit_t2`
// passes puw 0, so its offset is subtracted.
#define OXLE_LDST_THUMB_LITERAL(form, puw, offset)                                                       \
  OXLE_HANDLER(form) {                                                                                  \
    OXLE_THUMB_CONDITION(L);                                                                            \
    return ldst::thumbLiteral<puw>(L, "instr__" #form, OXLE_LDST_FIELD(form, Rt), offset);              \
  }

// The 32-bit imm8 variants: offset (p), pre-indexed (pw, puw), post-indexed (w, uw).
#define OXLE_LDST_T32_IMM8_FIVE(op, refusePcBase, p, pw, puw, w, uw)   \
  OXLE_LDST_T32_IMM8(p, op, ldst::P, refusePcBase)                     \
  OXLE_LDST_T32_IMM8(pw, op, ldst::P | ldst::W, refusePcBase)          \
  OXLE_LDST_T32_IMM8(puw, op, ldst::P | ldst::U | ldst::W, refusePcBase) \
  OXLE_LDST_T32_IMM8(w, op, ldst::W, refusePcBase)                     \
  OXLE_LDST_T32_IMM8(uw, op, ldst::U | ldst::W, refusePcBase)

// Every 16-bit form uses P|U: offset addressing, added, with no write-back. The scale turns imm5
// into bytes, so imm5 = 3 gives 12 for words, 6 for halfwords and 3 for bytes.
OXLE_LDST_T16_IMM5(ldr_imm_t1, Ldr, 4)
OXLE_LDST_T16_IMM5(str_imm_t1, Str, 4)
OXLE_LDST_T16_IMM5(ldrb_imm_t1, Ldrb, 1)
OXLE_LDST_T16_IMM5(strb_imm_t1, Strb, 1)
OXLE_LDST_T16_IMM5(ldrh_imm_t1, Ldrh, 2)
OXLE_LDST_T16_IMM5(strh_imm_t1, Strh, 2)
OXLE_LDST_T16_SP(ldrimm_t2, Ldr)
OXLE_LDST_T16_SP(str_imm_t2, Str)
OXLE_LDST_THUMB_LITERAL(ldr_lit_t1, ldst::U, OXLE_LDST_FIELD(ldr_lit_t1, imm8) * 4)
OXLE_LDST_T16_REG(ldr_reg_t1, Ldr)
OXLE_LDST_T16_REG(str_reg_t1, Str)
OXLE_LDST_T16_REG(ldrb_reg_t1, Ldrb)
OXLE_LDST_T16_REG(strb_reg_t1, Strb)
OXLE_LDST_T16_REG(ldrh_reg_t1, Ldrh)
OXLE_LDST_T16_REG(strh_reg_t1, Strh)
OXLE_LDST_T16_REG(ldrsb_reg_t1, Ldrsb)
OXLE_LDST_T16_REG(ldrsh_reg16_thumb, Ldrsh)

OXLE_LDST_T32_IMM12(ldr_imm_t3, Ldr, false)
OXLE_LDST_T32_IMM12(str_imm_t3, Str, true)
OXLE_LDST_T32_IMM12(ldrb_imm_t2, Ldrb, false)
OXLE_LDST_T32_IMM12(strb_imm_t2, Strb, true)
OXLE_LDST_T32_IMM12(ldrh_imm_t2, Ldrh, false)
OXLE_LDST_T32_IMM12(strh_imm_t2, Strh, true)
OXLE_LDST_T32_IMM12(ldrsb_imm_t1, Ldrsb, false)
OXLE_LDST_T32_IMM12(ldrsh_imm_t1, Ldrsh, false)

OXLE_LDST_T32_IMM8_FIVE(Ldr, false, ldr_imm_p_t4, ldr_imm_pw_t4, ldr_imm_puw_t4, ldr_imm_w_t4, ldr_imm_uw_t4)
OXLE_LDST_T32_IMM8_FIVE(Str, true, str_imm_t4_p, str_imm_t4_pw, str_imm_t4_puw, str_imm_t4_w, str_imm_t4_uw)
OXLE_LDST_T32_IMM8_FIVE(Ldrb, false, ldrb_imm_p_t3, ldrb_imm_pw_t3, ldrb_imm_puw_t3, ldrb_imm_w_t3, ldrb_imm_uw_t3)
OXLE_LDST_T32_IMM8_FIVE(Strb, false, strb_p_imm_t4, strb_pw_imm_t4, strb_imm_t4_puw, strb_w_imm_t4, strb_uw_imm_t4)
OXLE_LDST_T32_IMM8_FIVE(Ldrh, false, ldrhp_imm_t3, ldrh_pw_imm_t3, ldrhpuw_imm_t3, ldrh_w_imm_t3, ldrh_uw_imm_t3)
OXLE_LDST_T32_IMM8_FIVE(Strh, false, strh_imm_t3_p, strh_imm_t3_pw, strh_imm_t3_puw, strh_imm_t3_w, strh_imm_t3_uw)
OXLE_LDST_T32_IMM8_FIVE(Ldrsb, false, ldrsb_imm_p_t2, ldrsb_imm_pw_t2, ldrsb_imm_puw_t2, ldrsb_imm_w_t2,
                        ldrsb_imm_uw_t2)
OXLE_LDST_T32_IMM8_FIVE(Ldrsh, false, ldrsh_imm_p_t2, ldrsh_imm_pw_t2, ldrsh_imm_puw_t2, ldrsh_imm_w_t2,
                        ldrsh_imm_uw_t2)

OXLE_LDST_T32_REG(ldr_reg_t2, Ldr)
OXLE_LDST_T32_REG(str_reg_t2, Str)
OXLE_LDST_T32_REG(ldrb_reg_t2, Ldrb)
OXLE_LDST_T32_REG(strb_reg_t2, Strb)
OXLE_LDST_T32_REG(ldrh_reg_t2, Ldrh)
OXLE_LDST_T32_REG(strh_reg_t2, Strh)

OXLE_LDST_THUMB_LITERAL(ldr_lit_t2, 0, OXLE_LDST_FIELD(ldr_lit_t2, imm12))
OXLE_LDST_THUMB_LITERAL(ldr_u_lit_t2, ldst::U, OXLE_LDST_FIELD(ldr_u_lit_t2, imm12))

OXLE_LDST_T32_DUAL(ldrd_imm_p_t1, true, ldst::P)
OXLE_LDST_T32_DUAL(ldrd_imm_pu_t1, true, ldst::P | ldst::U)
OXLE_LDST_T32_DUAL(ldrd_imm_pw_t1, true, ldst::P | ldst::W)
OXLE_LDST_T32_DUAL(ldrd_imm_puw_t1, true, ldst::P | ldst::U | ldst::W)
OXLE_LDST_T32_DUAL(ldrd_imm_w_t1, true, ldst::W)
OXLE_LDST_T32_DUAL(ldrd_imm_uw_t1, true, ldst::U | ldst::W)
OXLE_LDST_T32_DUAL(strd_imm_p_t1, false, ldst::P)
OXLE_LDST_T32_DUAL(strd_imm_pu_t1, false, ldst::P | ldst::U)
OXLE_LDST_T32_DUAL(strd_imm_pw_t1, false, ldst::P | ldst::W)
OXLE_LDST_T32_DUAL(strd_imm_puw_t1, false, ldst::P | ldst::U | ldst::W)
OXLE_LDST_T32_DUAL(strd_imm_w_t1, false, ldst::W)
OXLE_LDST_T32_DUAL(strd_imm_uw_t1, false, ldst::U | ldst::W)

}  // namespace oxle::arm::loop

#endif
