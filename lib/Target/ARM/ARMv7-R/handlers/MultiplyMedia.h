// Multiplies, divides, saturating arithmetic, parallel additions and
// subtractions, saturation, extension, packing, selection, sums of absolute
// differences, bit fields, leading-zero count and reversals, in A32 and Thumb.
//
// Each operation is written once (namespace mm) and shared by its A32 and Thumb
// forms; the forms at the end only pass their fields.
#ifndef OXLE_LIB_TARGET_ARM_ARMV7R_HANDLERS_MULTIPLYMEDIA_H
#define OXLE_LIB_TARGET_ARM_ARMV7R_HANDLERS_MULTIPLYMEDIA_H

#include <cstdint>

#include "ARMv7-R/isa/FieldsInline.h"
#include "Target/ARM/ARMv7-R/HandlerSupport.h"
#include "Target/ARM/Intrinsics.h"
#include "oxle-c/Support/Bitmanip.h"

namespace oxle::arm::loop::mm {

// Picks at compile time how registers are read, how r15 results are written and how an instruction
// ends; A32 and Thumb below are short names for the template argument.
enum class Set { A32, Thumb };
inline constexpr Set A32 = Set::A32, Thumb = Set::Thumb;

// A32 reads go through armReg and Thumb reads through thumbReg, so every operand read follows its
// instruction set's accessor.
template <Set S>
[[gnu::always_inline]] inline uint32_t get(const Loop& L, uint32_t r) {
  if constexpr (S == Set::A32)
    return armReg(L, r);
  else
    return thumbReg(L, r);
}

// A completed instruction: Thumb advances the IT state.
template <Set S>
[[gnu::always_inline]] inline Exit done(Loop& L) {
  // A32 has no IT state, so for it done only returns Exit::Next.
  if constexpr (S == Set::Thumb) itAdvance(L);
  return Exit::Next;
}

// Results for r15 end the instruction here instead of through done, so a Thumb PC write does not
// call itAdvance.
template <Set S>
[[gnu::always_inline]] inline Exit pcWrite(Loop& L, uint32_t v) {
  if constexpr (S == Set::A32)
    return armPcWrite(L, v);
  else
    return thumbPcWrite(L, v);
}

// A one-register result and the flags it raises.
struct Res {
  // The raw 32 result bits for Rd.
  uint32_t v;
  bool q = false;  // set CPSR.Q
  // Bit 3 of ge is GE3 and bit 0 is GE0.
  int ge = -1;     // GE3..GE0 to write, or -1
};

// Writes the result; a result for r15 is a PC write and sets no flags.
template <Set S>
[[gnu::always_inline]] inline Exit put(Loop& L, uint32_t d, Res r) {
  if (d == 15) return pcWrite<S>(L, r.v);
  // put only ever sets Q and never clears it, so Q stays set across later instructions until other
  // code clears it.
  if (r.q) emu__arm_setCpsr_q(L.cpu, 1);
  // Each mask bit is passed as a bool: ge 0b1010 sets GE3 and GE1 and clears GE2 and GE0.
  if (r.ge >= 0) emu__arm_setCpsr_ge(L.cpu, r.ge & 8, r.ge & 4, r.ge & 2, r.ge & 1);
  setReg(L, d, r.v);
  return done<S>(L);
}

// Sign-extends to 64 bits, so a product of two such values cannot overflow: (-2^31) * (-2^31) =
// 2^62 fits.
[[gnu::always_inline]] constexpr int64_t s32(uint32_t v) { return static_cast<int32_t>(v); }
// Halfword 0 or 1, sign-extended.
[[gnu::always_inline]] constexpr int32_t half(uint32_t v, bool top) { return static_cast<int16_t>(top ? v >> 16 : v); }
// True when v does not fit in int32_t: 0x80000000 gives true, -1 gives false.
[[gnu::always_inline]] constexpr bool outside32(int64_t v) { return v != static_cast<int32_t>(v); }
// Rotates right by n bits, through the shared rotation helper.
[[gnu::always_inline]] constexpr uint32_t ror(uint32_t v, uint32_t n) { return oxle::arm::rt::ror32(v, n); }

// ---- Shapes: read the operands, compute, write.

template <Set S, class Op>
[[gnu::always_inline]] inline Exit dm(Loop& L, uint32_t d, uint32_t m) {
  // Op::f takes only Rm and returns a plain value, which is wrapped as a Res with no Q and no GE.
  return put<S>(L, d, {Op::f(get<S>(L, m))});
}

template <Set S, class Op>
[[gnu::always_inline]] inline Exit dnm(Loop& L, uint32_t d, uint32_t n, uint32_t m) {
  // Passes 0 as the accumulator, so two- and three-register forms share one Op::f signature; USAD8
  // and SMUAD rely on this zero.
  return put<S>(L, d, Op::f(L.cpu, get<S>(L, n), get<S>(L, m), 0));
}

template <Set S, class Op>
[[gnu::always_inline]] inline Exit dnma(Loop& L, uint32_t d, uint32_t n, uint32_t m, uint32_t a) {
  return put<S>(L, d, Op::f(L.cpu, get<S>(L, n), get<S>(L, m), get<S>(L, a)));
}

// 64-bit results: the high destination is written first; r15 ends the instruction.
template <Set S, bool Flags, class Op>
[[gnu::always_inline]] inline Exit dlong(Loop& L, uint32_t hi, uint32_t lo, uint32_t n, uint32_t m) {
  // acc stays 0 for the Ops that do not accumulate, whose f ignores it, so RdHi and RdLo are read
  // only when needed.
  uint64_t acc = 0;
  // The old RdHi:RdLo is read before either register is written, so the accumulator is the value
  // from before the instruction.
  if constexpr (Op::accumulates) acc = uint64_t{get<S>(L, hi)} << 32 | get<S>(L, lo);
  const uint64_t r = Op::f(get<S>(L, n), get<S>(L, m), acc);
  // RdHi is written before RdLo is looked at. With RdHi 15 nothing else is written. With RdLo 15,
  // RdHi already holds the high word when the PC write ends the instruction, and no flags are set.
  if (hi == 15) return pcWrite<S>(L, static_cast<uint32_t>(r >> 32));
  setReg(L, hi, static_cast<uint32_t>(r >> 32));
  if (lo == 15) return pcWrite<S>(L, static_cast<uint32_t>(r));
  // N is bit 63 and Z tests all 64 bits. The flags are set after RdHi and before RdLo.
  if constexpr (Flags) emu__arm_setCpsr_nz(L.cpu, r >> 63, r == 0);
  setReg(L, lo, static_cast<uint32_t>(r));
  return done<S>(L);
}

// ---- 32-bit multiplies.

enum class Acc { None, Add, Sub };
// None never touches N and Z, and Always sets them from the 32-bit result.
enum class Nz { None, Always, OutsideIt };

template <Set S, Acc A, Nz F>
[[gnu::always_inline]] inline Exit mul32(Loop& L, uint32_t d, uint32_t n, uint32_t m, uint32_t a) {
  // The low 32 bits of a product are the same for signed and unsigned operands, so one uint32_t
  // product serves every form, modulo 2^32.
  uint32_t r = get<S>(L, n) * get<S>(L, m);
  if constexpr (A == Acc::Add) r = get<S>(L, a) + r;
  // MLS is Ra minus the product, also modulo 2^32: Ra 5 and product 7 give 0xFFFFFFFE.
  if constexpr (A == Acc::Sub) r = get<S>(L, a) - r;
  if (d == 15) return pcWrite<S>(L, r);
  if constexpr (F == Nz::Always) emu__arm_setCpsr_nz(L.cpu, r >> 31, r == 0);
  // Inside an IT block N and Z are left as they were; the result is still written.
  if constexpr (F == Nz::OutsideIt)
    if (!inItBlock(L)) emu__arm_setCpsr_nz(L.cpu, r >> 31, r == 0);
  setReg(L, d, r);
  return done<S>(L);
}

// ---- Long multiplies: f(n, m, RdHi:RdLo).

struct Umull {
  // accumulates tells dlong whether to read RdHi:RdLo before calling f.
  static constexpr bool accumulates = false;
  static uint64_t f(uint32_t n, uint32_t m, uint64_t) { return uint64_t{n} * m; }
};
struct Smull {
  static constexpr bool accumulates = false;
  // s32 widens both operands before the multiply, so the signed product is exact, and its
  // two's-complement bits are kept. For example, n 0xFFFFFFFF (-1) times m 2 gives
  // 0xFFFFFFFFFFFFFFFE.
  static uint64_t f(uint32_t n, uint32_t m, uint64_t) { return static_cast<uint64_t>(s32(n) * s32(m)); }
};
struct Umlal {
  static constexpr bool accumulates = true;
  // The addition wraps modulo 2^64.
  static uint64_t f(uint32_t n, uint32_t m, uint64_t acc) { return acc + uint64_t{n} * m; }
};
struct Smlal {
  static constexpr bool accumulates = true;
  static uint64_t f(uint32_t n, uint32_t m, uint64_t acc) { return acc + static_cast<uint64_t>(s32(n) * s32(m)); }
};
// Cannot overflow: (2^32 - 1)^2 + 2 (2^32 - 1) = 2^64 - 1.
struct Umaal {
  static constexpr bool accumulates = true;
  static uint64_t f(uint32_t n, uint32_t m, uint64_t acc) {
    // The accumulator's halves are added separately: RdHi from bits 63:32 and RdLo from bits 31:0,
    // each zero-extended.
    return uint64_t{n} * m + (acc >> 32) + (acc & 0xFFFFFFFFu);
  }
};
template <bool X, bool Y>
struct SmlalXY {
  static constexpr bool accumulates = true;
  static uint64_t f(uint32_t n, uint32_t m, uint64_t acc) {
    // The 16 by 16 product fits in int32_t. It is sign-extended to 64 bits before the addition, so
    // a negative product lowers acc modulo 2^64.
    return acc + static_cast<uint64_t>(int64_t{half(n, X) * half(m, Y)});
  }
};
// Dual products p1 = n.B * m.B, p2 = n.T * m.T; X exchanges the halves of m.
template <bool X>
[[gnu::always_inline]] constexpr int64_t p1(uint32_t n, uint32_t m) {
  // With X false, n's bottom half is paired with m's bottom half; with X true it is paired with
  // m's top half.
  return half(n, false) * half(m, X);
}
template <bool X>
[[gnu::always_inline]] constexpr int64_t p2(uint32_t n, uint32_t m) {
  // For example, n 0x00030002 and m 0x00050004 give p1 8 and p2 15 with X false, and p1 10 and p2
  // 12 with X true.
  return half(n, true) * half(m, !X);
}

template <bool X, bool Sub>
struct SmlalD {
  static constexpr bool accumulates = true;
  static uint64_t f(uint32_t n, uint32_t m, uint64_t acc) {
    // The two products are combined in int64_t, so even (-32768)^2 * 2 = 2^31 is exact before it
    // is added to acc.
    return acc + static_cast<uint64_t>(Sub ? p1<X>(n, m) - p2<X>(n, m) : p1<X>(n, m) + p2<X>(n, m));
  }
};

// ---- Halfword, word-by-halfword, dual and most-significant-word multiplies: f(cpu, n, m, a).

template <bool X, bool Y>
struct SmulXY {
  // The product of two sign-extended halves always fits in int32_t; the largest, (-32768)^2, is
  // 0x40000000. So no Q is raised.
  static Res f(cpu_t*, uint32_t n, uint32_t m, uint32_t) { return {static_cast<uint32_t>(half(n, X) * half(m, Y))}; }
};
template <bool X, bool Y>
struct SmlaXY {
  static Res f(cpu_t*, uint32_t n, uint32_t m, uint32_t a) {
    // The sum is formed in 64 bits so that outside32 can see an overflow. A product of 0x40000000
    // plus a of 0x40000000 gives 0x80000000, which sets Q, and Rd gets 0x80000000.
    const int64_t s = int64_t{half(n, X) * half(m, Y)} + s32(a);
    return {static_cast<uint32_t>(s), outside32(s)};
  }
};
template <bool Y>
struct SmulwY {
  // The product of 32 and 16 bits fits in 48 bits. The right shift of the int64_t keeps bits 47:16
  // with the sign.
  static Res f(cpu_t*, uint32_t n, uint32_t m, uint32_t) { return {static_cast<uint32_t>(s32(n) * half(m, Y) >> 16)}; }
};
template <bool Y>
struct SmlawY {
  static Res f(cpu_t*, uint32_t n, uint32_t m, uint32_t a) {
    // a times 65536 is a whole multiple of 2^16, so the sum shifted right 16 equals (product >>
    // 16) + a, computed exactly. Q is set when that value leaves the 32-bit range.
    const int64_t s = (s32(n) * half(m, Y) + s32(a) * 65536) >> 16;
    return {static_cast<uint32_t>(s), outside32(s)};
  }
};
template <bool X, bool Sub>
struct Dual {
  static Res f(cpu_t*, uint32_t n, uint32_t m, uint32_t a) {
    // Both products and a are summed exactly in int64_t. For example, n and m both 0x80008000 with
    // X false give p1 = p2 = 2^30, a sum of 2^31, Rd 0x80000000 and Q set, even with a at 0.
    const int64_t s = (Sub ? p1<X>(n, m) - p2<X>(n, m) : p1<X>(n, m) + p2<X>(n, m)) + s32(a);
    return {static_cast<uint32_t>(s), outside32(s)};
  }
};
// Bits 63:32 of (a << 32) +/- n * m, rounded by R; modulo 2^64 as the bits above do not matter.
template <Acc A, bool R>
struct Smm {
  static Res f(cpu_t*, uint32_t n, uint32_t m, uint32_t a) {
    // The exact signed product is kept as 64 bits, and a << 32 puts Ra above it before the
    // addition or subtraction.
    const uint64_t p = static_cast<uint64_t>(s32(n) * s32(m));
    uint64_t r = p;
    if constexpr (A == Acc::Add) r = (uint64_t{a} << 32) + p;
    if constexpr (A == Acc::Sub) r = (uint64_t{a} << 32) - p;
    // Adding 2^31 before taking bits 63:32 rounds to nearest: low bits of 0x80000000 or more carry
    // one into the result.
    if constexpr (R) r += 0x80000000u;
    return {static_cast<uint32_t>(r >> 32)};
  }
};

// ---- Divides. The quotient of 0x80000000 by -1 is 0x80000000; a zero divisor
// traps when SCTLR.DZ is set and gives 0 otherwise.

template <Set S>
[[gnu::always_inline]] inline Exit divide(Loop& L, uint32_t d, uint32_t n, uint32_t m, bool sign) {
  // Both operands are read into locals before Rd is written, so Rd may equal Rn or Rm.
  const uint32_t a = get<S>(L, n), b = get<S>(L, m);
  uint32_t q = 0;
  if (b == 0) {
    if (emu__arm_getSctlr_DZ(L.cpu)) return raise(L, TrapUndefinedInstruction);
  } else if (!sign) {
    q = a / b;
  } else if (a == 0x80000000u && b == 0xFFFFFFFFu) {
    q = a;
  } else {
    // C++ signed division truncates toward zero: -7 / 2 gives -3 (0xFFFFFFFD).
    q = static_cast<uint32_t>(static_cast<int32_t>(a) / static_cast<int32_t>(b));
  }
  return put<S>(L, d, {q});
}

// ---- QADD, QSUB, QDADD, QDSUB: Rm +/- (Rn or sat(2 Rn)).

template <bool Double, bool Sub>
struct Qarith {
  // n is the operand that is doubled and m the one it is added to or subtracted from.
  static Res f(cpu_t*, uint32_t n, uint32_t m, uint32_t) {
    bool q = false;
    int64_t b = s32(n);
    if constexpr (Double) {
      // The code takes the value from bits 31:0 of the helper's result and treats any nonzero bits
      // above them as saturation. The doubled value is then sign-extended again from its low 32
      // bits for the second step.
      const uint64_t d = emu__arm_signedSatQ32(2 * b);
      q = d >> 32;
      b = s32(static_cast<uint32_t>(d));
    }
    // The sum or difference of two sign-extended 32-bit values is exact in int64_t before
    // saturation. Q reports saturation in either the doubling or this step.
    const uint64_t r = emu__arm_signedSatQ32(Sub ? s32(m) - b : s32(m) + b);
    return {static_cast<uint32_t>(r), q || (r >> 32)};
  }
};

// ---- Parallel additions and subtractions.

enum class Pre { S, U, Q, UQ, SH, UH };
enum class Pop { Add16, Asx, Sax, Sub16, Add8, Sub8 };

template <Pre P, Pop O>
struct Parallel {
  // Add8 and Sub8 work on four byte lanes; the other operations work on two halfword lanes.
  static constexpr bool bytes = O == Pop::Add8 || O == Pop::Sub8;
  static constexpr int w = bytes ? 8 : 16;
  static constexpr uint32_t laneMask = (1u << w) - 1;
  static constexpr bool sign = P == Pre::S || P == Pre::Q || P == Pre::SH;

  // Lane i is zero-extended for U, UQ and UH and sign-extended for S, Q and SH. For example, v
  // 0x8001FFFF with halfword lanes gives signed lane 0 -1 and lane 1 -32767, and unsigned lane 0
  // 65535.
  static constexpr int32_t lane(uint32_t v, int i) {
    const uint32_t x = (v >> (i * w)) & laneMask;
    if constexpr (!sign) return static_cast<int32_t>(x);
    return bytes ? static_cast<int8_t>(x) : static_cast<int16_t>(x);
  }

  // Lane i of the result, in place; its GE bits are added to ge.
  [[gnu::always_inline]] static uint32_t step(uint32_t n, uint32_t m, int i, uint32_t& ge) {
    // ASX and SAX pair n's lane i with m's other lane. ASX adds in the top lane and subtracts in
    // the bottom one, and SAX does the reverse.
    const bool cross = O == Pop::Asx || O == Pop::Sax;
    const bool add = O == Pop::Add16 || O == Pop::Add8 || (O == Pop::Asx && i == 1) || (O == Pop::Sax && i == 0);
    const int32_t a = lane(n, i), b = lane(m, cross ? 1 - i : i);
    const int32_t r = add ? a + b : a - b;  // exact: one bit more than the lane, and a sign
    uint32_t out;
    if constexpr (P == Pre::S || P == Pre::U) {
      out = static_cast<uint32_t>(r);
      // U additions set GE when the exact sum exceeds the lane maximum. Every other S or U case, U
      // subtraction included, sets GE when the exact result is 0 or more. For example, UADD16
      // lanes 0xFFFF + 0x0001 give 0x10000: GE is set and the lane gets 0x0000.
      const bool g = P == Pre::U && add ? r > static_cast<int32_t>(laneMask) : r >= 0;
      // A byte lane owns one GE bit at bit i. Halfword lane i owns two, so it writes 0b11 at bit
      // 2i.
      ge |= (bytes ? uint32_t{g} : uint32_t{g} * 3) << (bytes ? i : 2 * i);
    } else if constexpr (P == Pre::Q) {
      // Q and UQ clip each lane to its signed or unsigned range. Like SH and UH, they report
      // neither Q nor GE.
      out = static_cast<uint32_t>(bytes ? emu__arm_signedSatQ8(r) : emu__arm_signedSatQ16(r));
    } else if constexpr (P == Pre::UQ) {
      out = static_cast<uint32_t>(bytes ? emu__arm_unsignedSatQ8(r) : emu__arm_unsignedSatQ16(r));
    } else {  // SH, UH: the exact result halved
      // The arithmetic shift halves the exact result, one bit wider than the lane, so the carry
      // survives: UHADD8 of 0xFF and 0x01 gives 0x100 >> 1 = 0x80.
      out = static_cast<uint32_t>(r >> 1);
    }
    // The mask drops bits above the lane, so a negative result stays inside its lane in two's
    // complement.
    return (out & laneMask) << (i * w);
  }

  // Written out lane by lane: no loop for the compiler to unroll in the interpreter.
  [[gnu::always_inline]] static Res f(cpu_t*, uint32_t n, uint32_t m, uint32_t) {
    uint32_t ge = 0;
    uint32_t v = step(n, m, 0, ge) | step(n, m, 1, ge);
    if constexpr (bytes) v |= step(n, m, 2, ge) | step(n, m, 3, ge);
    // Only S and U report GE; for the others, -1 leaves GE3..GE0 as they were.
    return {v, false, P == Pre::S || P == Pre::U ? static_cast<int>(ge) : -1};
  }
};

// ---- Saturation: SSAT to bits 1..32, USAT to 0..31 bits; Q when the value changes.

template <Set S, bool Signed>
[[gnu::always_inline]] inline Exit saturate(Loop& L, uint32_t d, int32_t operand, uint32_t satImm) {
  // SSAT passes satImm + 1 as the width, so field 7 means an 8-bit signed range, while USAT passes
  // satImm as it stands. Q is set when the saturated value differs from the operand.
  const int64_t r = Signed ? emu__arm_signedSat(operand, int64_t{satImm} + 1)
                           : static_cast<int64_t>(emu__arm_unsignedSat(operand, satImm));
  return put<S>(L, d, {static_cast<uint32_t>(r), r != operand});
}

template <Set S, bool Signed>
[[gnu::always_inline]] inline Exit saturate16(Loop& L, uint32_t d, uint32_t n, uint32_t k) {
  // Both halves are sign-extended, for USAT16 too, and each is saturated on its own.
  const uint32_t x = get<S>(L, n);
  const int32_t lo = half(x, false), hi = half(x, true);
  int64_t rlo, rhi;
  if constexpr (Signed) {
    rlo = emu__arm_signedSat(lo, int64_t{k} + 1);
    rhi = emu__arm_signedSat(hi, int64_t{k} + 1);
  } else {
    rlo = static_cast<int64_t>(emu__arm_unsignedSat(lo, k));
    rhi = static_cast<int64_t>(emu__arm_unsignedSat(hi, k));
  }
  // The low result is masked to 16 bits so that a negative value does not spill into the top
  // halfword. The high result's upper bits shift out.
  const uint32_t v = (static_cast<uint32_t>(rlo) & 0xFFFFu) | static_cast<uint32_t>(rhi) << 16;
  return put<S>(L, d, {v, rlo != lo || rhi != hi});
}

// ---- Extension of Rm rotated right by 8 * rot, with optional addition of Rn.

enum class Ext { SB, SH, UB, UH, SB16, UB16 };

template <Ext E>
[[gnu::always_inline]] constexpr uint32_t extend(uint32_t v) {
  // For example, v 0x00800080 gives 0xFF80FF80 with SB16 and 0x00800080 with UB16; SB on 0x80
  // gives 0xFFFFFF80.
  switch (E) {
    case Ext::SB:
      return static_cast<uint32_t>(static_cast<int8_t>(v));
    case Ext::SH:
      return static_cast<uint32_t>(static_cast<int16_t>(v));
    case Ext::UB:
      return v & 0xFFu;
    case Ext::UH:
      return v & 0xFFFFu;
    case Ext::SB16:
      return (static_cast<uint32_t>(static_cast<int8_t>(v)) & 0xFFFFu) |
             static_cast<uint32_t>(static_cast<int8_t>(v >> 16)) << 16;
    case Ext::UB16:
      return v & 0x00FF00FFu;
  }
  return v;
}

template <Set S, Ext E, bool Add>
[[gnu::always_inline]] inline Exit xt(Loop& L, uint32_t d, uint32_t n, uint32_t m, uint32_t rot) {
  // rot counts bytes, so rot 1 rotates right by 8 and brings byte 1 to byte 0. For example, Rm
  // 0x11223344 with rot 1 and UB gives 0x33.
  const uint32_t e = extend<E>(ror(get<S>(L, m), 8 * rot));
  // Without Add, Rn is never read, so the forms pass 0 for n.
  if constexpr (!Add) return put<S>(L, d, {e});
  const uint32_t a = get<S>(L, n);
  if constexpr (E == Ext::SB16 || E == Ext::UB16)  // each halfword modulo 2^16
    return put<S>(L, d, {((a + e) & 0xFFFFu) | ((a >> 16) + (e >> 16)) << 16});
  return put<S>(L, d, {a + e});
}

// ---- PKHBT, PKHTB (imm5 0 with ASR shifts by 32), SEL, USAD8, USADA8.

template <Set S>
[[gnu::always_inline]] inline Exit packBT(Loop& L, uint32_t d, uint32_t n, uint32_t m, uint32_t imm5) {
  // Shift type 0 (LSL) by imm5 goes through the Thumb shift helper, which the A32 form uses too.
  // Rn supplies the bottom halfword and the shifted Rm the top.
  const uint32_t b = emu__thumb_computeShifted(L.cpu, 0, get<S>(L, m), imm5);
  return put<S>(L, d, {(get<S>(L, n) & 0xFFFFu) | (b & 0xFFFF0000u)});
}
template <Set S>
[[gnu::always_inline]] inline Exit packTB(Loop& L, uint32_t d, uint32_t n, uint32_t m, uint32_t imm5) {
  // Shift type 2 (ASR) by imm5 goes through the same helper; Rn supplies the top halfword and the
  // shifted Rm the bottom.
  const uint32_t b = emu__thumb_computeShifted(L.cpu, 2, get<S>(L, m), imm5);
  return put<S>(L, d, {(get<S>(L, n) & 0xFFFF0000u) | (b & 0xFFFFu)});
}

struct Sel {
  static Res f(cpu_t* cpu, uint32_t n, uint32_t m, uint32_t) {
    // Each set GE bit takes its byte from Rn, and each clear bit takes it from Rm: GE0 and GE2 set
    // gives mask 0x00FF00FF.
    const uint32_t mask = (emu__arm_getCpsr_ge(cpu, 0) ? 0xFFu : 0u) | (emu__arm_getCpsr_ge(cpu, 1) ? 0xFF00u : 0u) |
                          (emu__arm_getCpsr_ge(cpu, 2) ? 0xFF0000u : 0u) |
                          (emu__arm_getCpsr_ge(cpu, 3) ? 0xFF000000u : 0u);
    return {(n & mask) | (m & ~mask)};
  }
};

struct Usad {
  [[gnu::always_inline]] static uint32_t absDiff(uint32_t n, uint32_t m, int i) {
    // The bytes are widened to int32_t before the subtraction, so the difference is exact: 0x10
    // and 0xF0 give 224.
    const int32_t x = static_cast<int32_t>((n >> i) & 0xFFu) - static_cast<int32_t>((m >> i) & 0xFFu);
    return static_cast<uint32_t>(x < 0 ? -x : x);
  }
  static Res f(cpu_t*, uint32_t n, uint32_t m, uint32_t a) {
    // USAD8 gets a = 0 through dnm, while USADA8 gets Ra; the total wraps modulo 2^32.
    return {a + absDiff(n, m, 0) + absDiff(n, m, 8) + absDiff(n, m, 16) + absDiff(n, m, 24)};
  }
};

// ---- Bit fields. The mask of bits lsb..msb is empty when msb < lsb.

[[gnu::always_inline]] constexpr uint32_t fieldMask(uint32_t lsb, uint32_t msb) {
  // For example, lsb 4 and msb 7 give 0x000000FF & 0xFFFFFFF0 = 0x000000F0, and msb 31 keeps every
  // bit from lsb up.
  return (0xFFFFFFFFu >> (31 - msb)) & (0xFFFFFFFFu << lsb);
}

// BFC (Insert false) and BFI.
template <Set S, bool Insert>
[[gnu::always_inline]] inline Exit bitfield(Loop& L, uint32_t d, uint32_t n, uint32_t lsb, uint32_t msb) {
  const uint32_t mask = fieldMask(lsb, msb);
  // BFI shifts Rn left by lsb so that its low bits land in the field, while BFC inserts zeros. Rd
  // is read, so bits outside the field keep their value.
  const uint32_t src = Insert ? get<S>(L, n) << lsb : 0;
  return put<S>(L, d, {(get<S>(L, d) & ~mask) | (src & mask)});
}

// The Thumb BFC and BFI refuse msb < lsb.
[[gnu::always_inline]] inline bool refuseBitfield(Loop& L, uint32_t lsb, uint32_t msb) {
  // When this returns true, the Thumb handler returns Exit::Trap without touching Rd, after the
  // error is logged and L.trap is set.
  if (__builtin_expect(msb >= lsb, 1)) return false;
  oxle_logError(L.cpu, "unpredictable bfi t1 executed");
  L.trap = TrapUndefinedInstruction;
  return true;
}

// SBFX and UBFX: the field at lsb, extended from bit widthm1; bits above bit 31
// of Rn count as 0. The Thumb forms leave Rd alone when the field runs past bit 31.
template <Set S, bool Signed>
[[gnu::always_inline]] inline Exit extract(Loop& L, uint32_t d, uint32_t n, uint32_t lsb, uint32_t widthm1) {
  // The Thumb form ends here, before Rn is read, when lsb + widthm1 exceeds 31.
  if constexpr (S == Set::Thumb)
    if (lsb + widthm1 > 31) return done<S>(L);
  // The right shift by lsb and the left shift by 31 - widthm1 leave the field's top bit at bit 31,
  // so one arithmetic or logical shift brings it back down. For example, Rn 0xF0 with lsb 4 and
  // widthm1 3 gives up 0xF0000000: SBFX gives 0xFFFFFFFF and UBFX 0x0000000F.
  const uint32_t up = (get<S>(L, n) >> lsb) << (31 - widthm1);
  return put<S>(L, d,
                {Signed ? static_cast<uint32_t>(static_cast<int32_t>(up) >> (31 - widthm1)) : up >> (31 - widthm1)});
}

// ---- Count leading zeros and reversals: f(Rm).

struct Clz {
  static uint32_t f(uint32_t v) { return static_cast<uint32_t>(oxle_clz32(v)); }
};
struct Rbit {
  static uint32_t f(uint32_t v) { return oxle_bitreverse32(v); }
};
struct Rev {
  static uint32_t f(uint32_t v) { return oxle_swap32(v); }
};
struct Rev16 {
  static uint32_t f(uint32_t v) {
    // Each halfword is byte-swapped in place: 0x11223344 gives 0x22114433.
    return oxle_swap16(static_cast<uint16_t>(v)) | uint32_t{oxle_swap16(static_cast<uint16_t>(v >> 16))} << 16;
  }
};
struct RevSh {
  static uint32_t f(uint32_t v) {
    // Swaps the low halfword's bytes, then sign-extends: 0x00000080 gives 0x8000 and then
    // 0xFFFF8000. The top halfword of v is ignored.
    return static_cast<uint32_t>(static_cast<int16_t>(oxle_swap16(static_cast<uint16_t>(v))));
  }
};

}  // namespace oxle::arm::loop::mm

// ---- The forms.

#define OXLE_MM_F(form, field) emu__getField_##form##_##field##_u(instr)

// Rd = op(Rn, Rm) and Rd = op(Rn, Rm, Ra): one A32 and one Thumb form.
#define OXLE_MM_DNM(a32, t32, ...)                                                                             \
  OXLE_HANDLER(a32) {                                                                                          \
    return mm::dnm<mm::A32, mm::__VA_ARGS__>(L, OXLE_MM_F(a32, Rd), OXLE_MM_F(a32, Rn), OXLE_MM_F(a32, Rm));   \
  }                                                                                                            \
  OXLE_HANDLER(t32) {                                                                                          \
    OXLE_THUMB_CONDITION(L);                                                                                   \
    return mm::dnm<mm::Thumb, mm::__VA_ARGS__>(L, OXLE_MM_F(t32, Rd), OXLE_MM_F(t32, Rn), OXLE_MM_F(t32, Rm)); \
  }
#define OXLE_MM_DNMA(a32, t32, ...)                                                                            \
  OXLE_HANDLER(a32) {                                                                                          \
    return mm::dnma<mm::A32, mm::__VA_ARGS__>(L, OXLE_MM_F(a32, Rd), OXLE_MM_F(a32, Rn), OXLE_MM_F(a32, Rm),   \
                                              OXLE_MM_F(a32, Ra));                                             \
  }                                                                                                            \
  OXLE_HANDLER(t32) {                                                                                          \
    OXLE_THUMB_CONDITION(L);                                                                                   \
    return mm::dnma<mm::Thumb, mm::__VA_ARGS__>(L, OXLE_MM_F(t32, Rd), OXLE_MM_F(t32, Rn), OXLE_MM_F(t32, Rm), \
                                                OXLE_MM_F(t32, Ra));                                           \
  }
// OXLE_MM_DNM puts mm:: before its trailing arguments, so Parallel is named bare here while its
// template arguments are written in full.
#define OXLE_MM_PAR(a32, t32, P, O) OXLE_MM_DNM(a32, t32, Parallel<mm::Pre::P, mm::Pop::O>)

// RdHi:RdLo = op(Rn, Rm, RdHi:RdLo); HI and LO name the destination fields.
#define OXLE_MM_LONG_A32(form, HI, LO, FLAGS, ...)                                                 \
  OXLE_HANDLER(form) {                                                                             \
    return mm::dlong<mm::A32, FLAGS, mm::__VA_ARGS__>(L, OXLE_MM_F(form, HI), OXLE_MM_F(form, LO), \
                                                      OXLE_MM_F(form, Rn), OXLE_MM_F(form, Rm));   \
  }
// The Thumb long multiplies never set N and Z: Flags is always false.
#define OXLE_MM_LONG_T(form, ...)                                                                        \
  OXLE_HANDLER(form) {                                                                                   \
    OXLE_THUMB_CONDITION(L);                                                                             \
    return mm::dlong<mm::Thumb, false, mm::__VA_ARGS__>(L, OXLE_MM_F(form, RdHi), OXLE_MM_F(form, RdLo), \
                                                        OXLE_MM_F(form, Rn), OXLE_MM_F(form, Rm));       \
  }
// Pairs an A32 form without flags and its Thumb form on the same Op, both using the RdHi and RdLo
// fields.
#define OXLE_MM_LONG(a32, t32, ...) \
  OXLE_MM_LONG_A32(a32, RdHi, RdLo, false, __VA_ARGS__) OXLE_MM_LONG_T(t32, __VA_ARGS__)

// 32-bit multiplies; A is the accumulator register (unused without accumulation).
#define OXLE_MM_MUL_A32(form, ACC, NZ, A)                                                            \
  OXLE_HANDLER(form) {                                                                               \
    return mm::mul32<mm::A32, mm::Acc::ACC, mm::Nz::NZ>(L, OXLE_MM_F(form, Rd), OXLE_MM_F(form, Rn), \
                                                        OXLE_MM_F(form, Rm), A);                     \
  }
// Thumb 32-bit forms pass Nz::None, so they never write N or Z.
#define OXLE_MM_MUL_T(form, ACC, A)                                                                      \
  OXLE_HANDLER(form) {                                                                                   \
    OXLE_THUMB_CONDITION(L);                                                                             \
    return mm::mul32<mm::Thumb, mm::Acc::ACC, mm::Nz::None>(L, OXLE_MM_F(form, Rd), OXLE_MM_F(form, Rn), \
                                                            OXLE_MM_F(form, Rm), A);                     \
  }

// Rd = op(Rm).
#define OXLE_MM_DM_A32(form, OP)                                                 \
  OXLE_HANDLER(form) {                                                           \
    return mm::dm<mm::A32, mm::OP>(L, OXLE_MM_F(form, Rd), OXLE_MM_F(form, Rm)); \
  }
#define OXLE_MM_DM_T(form, OP)                                                     \
  OXLE_HANDLER(form) {                                                             \
    OXLE_THUMB_CONDITION(L);                                                       \
    return mm::dm<mm::Thumb, mm::OP>(L, OXLE_MM_F(form, Rd), OXLE_MM_F(form, Rm)); \
  }

// Extension, with (XTA) or without (XT) the addition of Rn.
#define OXLE_MM_XT_(a32, t32, E, ADD, N_A32, N_T32)                                             \
  OXLE_HANDLER(a32) {                                                                           \
    return mm::xt<mm::A32, mm::Ext::E, ADD>(L, OXLE_MM_F(a32, Rd), N_A32, OXLE_MM_F(a32, Rm),   \
                                            OXLE_MM_F(a32, rotate_xtab));                       \
  }                                                                                             \
  OXLE_HANDLER(t32) {                                                                           \
    OXLE_THUMB_CONDITION(L);                                                                    \
    return mm::xt<mm::Thumb, mm::Ext::E, ADD>(L, OXLE_MM_F(t32, Rd), N_T32, OXLE_MM_F(t32, Rm), \
                                              OXLE_MM_F(t32, rotate));                          \
  }
#define OXLE_MM_XT(a32, t32, E) OXLE_MM_XT_(a32, t32, E, false, 0, 0)
#define OXLE_MM_XTA(a32, t32, E) OXLE_MM_XT_(a32, t32, E, true, OXLE_MM_F(a32, Rn), OXLE_MM_F(t32, Rn))
// The 16-bit extensions have no rotation and no Rn, so rot and n are both 0.
#define OXLE_MM_XT16(form, E)                                                                       \
  OXLE_HANDLER(form) {                                                                              \
    OXLE_THUMB_CONDITION(L);                                                                        \
    return mm::xt<mm::Thumb, mm::Ext::E, false>(L, OXLE_MM_F(form, Rd), 0, OXLE_MM_F(form, Rm), 0); \
  }

// SSAT and USAT: A32 shifts inline (sh 1 with imm5 0 is ASR #32), Thumb through the shifter.
#define OXLE_MM_SAT_A32(form, SIGNED)                                                                                 \
  OXLE_HANDLER(form) {                                                                                                \
    const uint32_t n = armReg(L, OXLE_MM_F(form, Rn_ssat)), amount = OXLE_MM_F(form, imm5_ssat);                      \
    const uint32_t op = OXLE_MM_F(form, sh) ? emu__arm_asr_imm(static_cast<int32_t>(n), amount) : n << amount;        \
    return mm::saturate<mm::A32, SIGNED>(L, OXLE_MM_F(form, Rd), static_cast<int32_t>(op), OXLE_MM_F(form, sat_imm)); \
  }
// TYPE 0 is LSL and 2 is ASR, as in packBT and packTB. The 64-bit result of the shift is cut to
// its low 32 bits as a signed operand.
#define OXLE_MM_SAT_T(form, SIGNED, TYPE)                                                                  \
  OXLE_HANDLER(form) {                                                                                     \
    OXLE_THUMB_CONDITION(L);                                                                               \
    const uint64_t op =                                                                                    \
        emu__thumb_computeShifted64(L.cpu, TYPE, thumbReg(L, OXLE_MM_F(form, Rn)), OXLE_MM_F(form, imm5)); \
    return mm::saturate<mm::Thumb, SIGNED>(L, OXLE_MM_F(form, Rd), static_cast<int32_t>(op),               \
                                           OXLE_MM_F(form, sat_imm));                                      \
  }
// The A32 form takes its register from Rn_ssat and its width from sat16_imm; the Thumb form uses
// Rn and sat_imm.
#define OXLE_MM_SAT16(a32, t32, SIGNED)                                                                                \
  OXLE_HANDLER(a32) {                                                                                                  \
    return mm::saturate16<mm::A32, SIGNED>(L, OXLE_MM_F(a32, Rd), OXLE_MM_F(a32, Rn_ssat), OXLE_MM_F(a32, sat16_imm)); \
  }                                                                                                                    \
  OXLE_HANDLER(t32) {                                                                                                  \
    OXLE_THUMB_CONDITION(L);                                                                                           \
    return mm::saturate16<mm::Thumb, SIGNED>(L, OXLE_MM_F(t32, Rd), OXLE_MM_F(t32, Rn), OXLE_MM_F(t32, sat_imm));      \
  }

// Bit fields: the Thumb forms call lsb imm5.
#define OXLE_MM_BF(a32, t32, INSERT, N_A32, N_T32)                                                                \
  OXLE_HANDLER(a32) {                                                                                             \
    return mm::bitfield<mm::A32, INSERT>(L, OXLE_MM_F(a32, Rd), N_A32, OXLE_MM_F(a32, lsb), OXLE_MM_F(a32, msb)); \
  }                                                                                                               \
  OXLE_HANDLER(t32) {                                                                                             \
    OXLE_THUMB_CONDITION(L);                                                                                      \
    const uint32_t lsb = OXLE_MM_F(t32, imm5), msb = OXLE_MM_F(t32, msb);                                         \
    if (mm::refuseBitfield(L, lsb, msb)) return Exit::Trap;                                                       \
    return mm::bitfield<mm::Thumb, INSERT>(L, OXLE_MM_F(t32, Rd), N_T32, lsb, msb);                               \
  }
#define OXLE_MM_BFX(a32, t32, SIGNED)                                                                      \
  OXLE_HANDLER(a32) {                                                                                      \
    return mm::extract<mm::A32, SIGNED>(L, OXLE_MM_F(a32, Rd), OXLE_MM_F(a32, Rn), OXLE_MM_F(a32, lsb),    \
                                        OXLE_MM_F(a32, widthm1));                                          \
  }                                                                                                        \
  OXLE_HANDLER(t32) {                                                                                      \
    OXLE_THUMB_CONDITION(L);                                                                               \
    return mm::extract<mm::Thumb, SIGNED>(L, OXLE_MM_F(t32, Rd), OXLE_MM_F(t32, Rn), OXLE_MM_F(t32, imm5), \
                                          OXLE_MM_F(t32, widthm1));                                        \
  }

// Divides and packs: Rd, Rn, Rm and one more argument.
#define OXLE_MM_DNMX(a32, t32, FN, X_A32, X_T32)                                                    \
  OXLE_HANDLER(a32) {                                                                               \
    return mm::FN<mm::A32>(L, OXLE_MM_F(a32, Rd), OXLE_MM_F(a32, Rn), OXLE_MM_F(a32, Rm), X_A32);   \
  }                                                                                                 \
  OXLE_HANDLER(t32) {                                                                               \
    OXLE_THUMB_CONDITION(L);                                                                        \
    return mm::FN<mm::Thumb>(L, OXLE_MM_F(t32, Rd), OXLE_MM_F(t32, Rn), OXLE_MM_F(t32, Rm), X_T32); \
  }

namespace oxle::arm::loop {

// 32-bit multiplies
OXLE_MM_MUL_A32(mul, None, None, 0)
OXLE_MM_MUL_A32(muls, None, Always, 0)
OXLE_MM_MUL_A32(mla, Add, None, OXLE_MM_F(mla, Ra))
OXLE_MM_MUL_A32(mlas, Add, Always, OXLE_MM_F(mlas, Ra))
OXLE_MM_MUL_A32(mls, Sub, None, OXLE_MM_F(mls, Ra))
OXLE_MM_MUL_T(mul_thumb, None, 0)
OXLE_MM_MUL_T(mla_thumb, Add, OXLE_MM_F(mla_thumb, Ra))
OXLE_MM_MUL_T(mls_thumb, Sub, OXLE_MM_F(mls_thumb, Ra))
// MULS Rdm, Rn, Rdm: flags only outside an IT block
OXLE_HANDLER(mul_t1) {
  // Rdm is both the destination and the second operand, so Rn * Rdm is written back to Rdm.
  OXLE_THUMB_CONDITION(L);
  const uint32_t dm = OXLE_MM_F(mul_t1, Rdm);
  return mm::mul32<mm::Thumb, mm::Acc::None, mm::Nz::OutsideIt>(L, dm, OXLE_MM_F(mul_t1, Rn), dm, 0);
}

// Long multiplies; the A32 UMAAL calls RdHi Rd and RdLo Ra
OXLE_MM_LONG_A32(umull, RdHi, RdLo, false, Umull)
OXLE_MM_LONG_A32(umulls, RdHi, RdLo, true, Umull)
OXLE_MM_LONG_A32(smull, RdHi, RdLo, false, Smull)
OXLE_MM_LONG_A32(smulls, RdHi, RdLo, true, Smull)
OXLE_MM_LONG_A32(umlal, RdHi, RdLo, false, Umlal)
OXLE_MM_LONG_A32(umlals, RdHi, RdLo, true, Umlal)
OXLE_MM_LONG_A32(smlal, RdHi, RdLo, false, Smlal)
OXLE_MM_LONG_A32(smlals, RdHi, RdLo, true, Smlal)
OXLE_MM_LONG_A32(umaal, Rd, Ra, false, Umaal)
OXLE_MM_LONG_T(thumb_umull, Umull)
OXLE_MM_LONG_T(thumb_smull, Smull)
OXLE_MM_LONG_T(umlal_thumb, Umlal)
OXLE_MM_LONG_T(smlal_t1, Smlal)
OXLE_MM_LONG_T(umaal_thumb, Umaal)
OXLE_MM_LONG(smlalbb, smlalbb_t1, SmlalXY<false, false>)
OXLE_MM_LONG(smlalbt, smlalbt_t1, SmlalXY<false, true>)
OXLE_MM_LONG(smlaltb, smlaltb_t1, SmlalXY<true, false>)
OXLE_MM_LONG(smlaltt, smlaltt_t1, SmlalXY<true, true>)
OXLE_MM_LONG(smlald, smlald_thumb, SmlalD<false, false>)
OXLE_MM_LONG(smlaldx, smlaldx_thumb, SmlalD<true, false>)
OXLE_MM_LONG(smlsld, smlsld_thumb, SmlalD<false, true>)
OXLE_MM_LONG(smlsldx, smlsldx_thumb, SmlalD<true, true>)

// Halfword and word-by-halfword multiplies
OXLE_MM_DNM(smulbb, smulbb_thumb, SmulXY<false, false>)
OXLE_MM_DNM(smulbt, smulbt_thumb, SmulXY<false, true>)
OXLE_MM_DNM(smultb, smultb_thumb, SmulXY<true, false>)
OXLE_MM_DNM(smultt, smultt_thumb, SmulXY<true, true>)
OXLE_MM_DNMA(smlabb, smlabb_thumb, SmlaXY<false, false>)
OXLE_MM_DNMA(smlabt, smlabt_thumb, SmlaXY<false, true>)
OXLE_MM_DNMA(smlatb, smlatb_thumb, SmlaXY<true, false>)
OXLE_MM_DNMA(smlatt, smlatt_thumb, SmlaXY<true, true>)
OXLE_MM_DNM(smulwb, smulwb_thumb, SmulwY<false>)
OXLE_MM_DNM(smulwt, smulwt_thumb, SmulwY<true>)
OXLE_MM_DNMA(smlawb, smlawb_thumb, SmlawY<false>)
OXLE_MM_DNMA(smlawt, smlawt_thumb, SmlawY<true>)

// Dual and most-significant-word multiplies
OXLE_MM_DNM(smuad, smuad_thumb, Dual<false, false>)
OXLE_MM_DNM(smuadx, smuadx_thumb, Dual<true, false>)
OXLE_MM_DNM(smusd, smusd_thumb, Dual<false, true>)
OXLE_MM_DNM(smusdx, smusdx_thumb, Dual<true, true>)
OXLE_MM_DNMA(smlad, smlad_thumb, Dual<false, false>)
OXLE_MM_DNMA(smladx, smladx_thumb, Dual<true, false>)
OXLE_MM_DNMA(smlsd, smlsd_thumb, Dual<false, true>)
OXLE_MM_DNMA(smlsdx, smlsdx_thumb, Dual<true, true>)
OXLE_MM_DNM(smmul, smmul_thumb, Smm<mm::Acc::None, false>)
OXLE_MM_DNM(smmulr, smmulr_thumb, Smm<mm::Acc::None, true>)
OXLE_MM_DNMA(smmla, smmla_thumb, Smm<mm::Acc::Add, false>)
OXLE_MM_DNMA(smmlar, smmlar_thumb, Smm<mm::Acc::Add, true>)
OXLE_MM_DNMA(smmls, smmls_thumb, Smm<mm::Acc::Sub, false>)
OXLE_MM_DNMA(smmlsr, smmlsr_thumb, Smm<mm::Acc::Sub, true>)

// Divides
OXLE_MM_DNMX(Sdiv, thumb_sdiv, divide, true, true)
OXLE_MM_DNMX(Udiv, thumb_udiv, divide, false, false)

// Saturating arithmetic
OXLE_MM_DNM(Qadd, qadd_thumb, Qarith<false, false>)
OXLE_MM_DNM(Qsub, qsub_thumb, Qarith<false, true>)
OXLE_MM_DNM(Qdadd, qdadd_thumb, Qarith<true, false>)
OXLE_MM_DNM(Qdsub, qdsub_thumb, Qarith<true, true>)

// Parallel additions and subtractions
OXLE_MM_PAR(Sadd16, sadd16_thumb, S, Add16)
OXLE_MM_PAR(Sasx, sasx_thumb, S, Asx)
OXLE_MM_PAR(Ssax, ssax_thumb, S, Sax)
OXLE_MM_PAR(Ssub16, ssub16_thumb, S, Sub16)
OXLE_MM_PAR(Sadd8, sadd8_thumb, S, Add8)
OXLE_MM_PAR(Ssub8, ssub8_thumb, S, Sub8)
OXLE_MM_PAR(Qadd16, qadd16_thumb, Q, Add16)
OXLE_MM_PAR(Qasx, qasx_thumb, Q, Asx)
OXLE_MM_PAR(Qsax, qsax_thumb, Q, Sax)
OXLE_MM_PAR(Qsub16, qsub16_thumb, Q, Sub16)
OXLE_MM_PAR(Qadd8, qadd8_thumb, Q, Add8)
OXLE_MM_PAR(Qsub8, qsub8_thumb, Q, Sub8)
OXLE_MM_PAR(ShAdd16, shadd16_thumb, SH, Add16)
OXLE_MM_PAR(ShAsx, shasx_thumb, SH, Asx)
OXLE_MM_PAR(ShSax, shsax_thumb, SH, Sax)
OXLE_MM_PAR(ShSub16, shsub16_thumb, SH, Sub16)
OXLE_MM_PAR(ShAdd8, shadd8_thumb, SH, Add8)
OXLE_MM_PAR(ShSub8, shsub8_thumb, SH, Sub8)
OXLE_MM_PAR(Uadd16, uadd16_thumb, U, Add16)
OXLE_MM_PAR(Uasx, uasx_thumb, U, Asx)
OXLE_MM_PAR(Usax, usax_thumb, U, Sax)
OXLE_MM_PAR(Usub16, usub16_thumb, U, Sub16)
OXLE_MM_PAR(Uadd8, uadd8_thumb, U, Add8)
OXLE_MM_PAR(Usub8, usub8_thumb, U, Sub8)
OXLE_MM_PAR(Uqadd16, uqadd16_thumb, UQ, Add16)
OXLE_MM_PAR(Uqasx, uqasx_thumb, UQ, Asx)
OXLE_MM_PAR(Uqsax, uqsax_thumb, UQ, Sax)
OXLE_MM_PAR(Uqsub16, uqsub16_thumb, UQ, Sub16)
OXLE_MM_PAR(Uqadd8, uqadd8_thumb, UQ, Add8)
OXLE_MM_PAR(Uqsub8, uqsub8_thumb, UQ, Sub8)
OXLE_MM_PAR(UhAdd16, uhadd16_thumb, UH, Add16)
OXLE_MM_PAR(UhAsx, uhasx_thumb, UH, Asx)
OXLE_MM_PAR(UhSax, uhsax_thumb, UH, Sax)
OXLE_MM_PAR(UhSub16, uhsub16_thumb, UH, Sub16)
OXLE_MM_PAR(UhAdd8, uhadd8_thumb, UH, Add8)
OXLE_MM_PAR(UhSub8, uhsub8_thumb, UH, Sub8)

// Saturation
OXLE_MM_SAT_A32(Ssat, true)
OXLE_MM_SAT_A32(Usat, false)
OXLE_MM_SAT_T(ssatplainimm32_lsl_thumb, true, 0)
OXLE_MM_SAT_T(ssatplainimm32_1_asr_thumb, true, 2)
OXLE_MM_SAT_T(usatplainimm32_lsl_thumb, false, 0)
OXLE_MM_SAT_T(usatplainimm32_1_asr_thumb, false, 2)
OXLE_MM_SAT16(Ssat16, ssat16plainimm32_thumb, true)
OXLE_MM_SAT16(Usat16, usat16plainimm32_thumb, false)

// Extension; the 16-bit sxtb16, sxth16, uxtb16 and uxth16 are SXTB, SXTH, UXTB and UXTH
OXLE_MM_XT(Sxtb, sxtb_32_thumb, SB)
OXLE_MM_XT(Sxth, sxth_32_thumb, SH)
OXLE_MM_XT(Uxtb, uxtb_32_thumb, UB)
OXLE_MM_XT(Uxth, uxth_32_thumb, UH)
OXLE_MM_XT(Sxtb16, sxtb16_32_thumb, SB16)
OXLE_MM_XT(Uxtb16, uxtb16_32_thumb, UB16)
OXLE_MM_XTA(Sxtab, sxtab_32_thumb, SB)
OXLE_MM_XTA(Sxtah, sxtah_32_thumb, SH)
OXLE_MM_XTA(Uxtab, uxtab_32_thumb, UB)
OXLE_MM_XTA(Uxtah, uxtah_32_thumb, UH)
OXLE_MM_XTA(Sxtab16, sxtab16_32_thumb, SB16)
OXLE_MM_XTA(Uxtab16, uxtab16_32_thumb, UB16)
OXLE_MM_XT16(sxtb16, SB)
OXLE_MM_XT16(sxth16, SH)
OXLE_MM_XT16(uxtb16, UB)
OXLE_MM_XT16(uxth16, UH)

// Pack, select, sum of absolute differences
OXLE_MM_DNMX(Pkhbt, pkhbt32_thumb, packBT, OXLE_MM_F(Pkhbt, imm5), OXLE_MM_F(pkhbt32_thumb, imm5))
OXLE_MM_DNMX(Pkhtb, pkhtb32_thumb, packTB, OXLE_MM_F(Pkhtb, imm5), OXLE_MM_F(pkhtb32_thumb, imm5))
OXLE_MM_DNM(Sel, sel_thumb, Sel)
OXLE_MM_DNM(Usad8, usad8_thumb, Usad)
OXLE_MM_DNMA(Usada8, usada8_thumb, Usad)

// Bit fields
OXLE_MM_BF(bfc, bfc32_t1, false, 0, 0)
OXLE_MM_BF(bfi, bfi32_t1, true, OXLE_MM_F(bfi, Rn), OXLE_MM_F(bfi32_t1, Rn))
OXLE_MM_BFX(Sbfx, sbfx32_thumb, true)
OXLE_MM_BFX(Ubfx, ubfx32_thumb, false)

// Count leading zeros and reversals; the 16-bit rev16 is REV, rev16_16 is REV16
OXLE_MM_DM_A32(Clz, Clz)
OXLE_MM_DM_T(clz_thumb, Clz)
OXLE_MM_DM_A32(Rbit, Rbit)
OXLE_MM_DM_T(rbit_thumb, Rbit)
OXLE_MM_DM_A32(Rev, Rev)
OXLE_MM_DM_T(rev16, Rev)
OXLE_MM_DM_A32(Rev16, Rev16)
OXLE_MM_DM_T(rev16_16, Rev16)
OXLE_MM_DM_A32(RevSH, RevSh)
OXLE_MM_DM_T(revsh_16, RevSh)

}  // namespace oxle::arm::loop

#undef OXLE_MM_F
#undef OXLE_MM_DNM
#undef OXLE_MM_DNMA
#undef OXLE_MM_PAR
#undef OXLE_MM_LONG_A32
#undef OXLE_MM_LONG_T
#undef OXLE_MM_LONG
#undef OXLE_MM_MUL_A32
#undef OXLE_MM_MUL_T
#undef OXLE_MM_DM_A32
#undef OXLE_MM_DM_T
#undef OXLE_MM_XT_
#undef OXLE_MM_XT
#undef OXLE_MM_XTA
#undef OXLE_MM_XT16
#undef OXLE_MM_SAT_A32
#undef OXLE_MM_SAT_T
#undef OXLE_MM_SAT16
#undef OXLE_MM_BF
#undef OXLE_MM_BFX
#undef OXLE_MM_DNMX

#endif
