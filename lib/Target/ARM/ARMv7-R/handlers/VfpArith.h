// VFP data processing: arithmetic, multiply-accumulate, sign operations,
// moves, comparisons and conversions, in A32 and Thumb, single and double.
//
// Each operation is written once (namespace vfp), templated over the
// instruction set (A32 calls the release-2 style provider entry points, Thumb
// the release-3 style ones) and the precision (uint32_t single, uint64_t
// double); the forms at the end only pass their fields.
#ifndef OXLE_LIB_TARGET_ARM_ARMV7R_HANDLERS_VFPARITH_H
#define OXLE_LIB_TARGET_ARM_ARMV7R_HANDLERS_VFPARITH_H

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "ARMv7-R/isa/FieldsInline.h"
#include "Fpu/softfloat.h"
#include "Target/ARM/ARMv7-R/HandlerSupport.h"
#include "Target/ARM/Intrinsics.h"
#include "Target/ARM/IntrinsicsFp.h"

namespace oxle::arm::loop::vfp {

enum class Set { A32, Thumb };
inline constexpr Set A32 = Set::A32, Thumb = Set::Thumb;

using S32 = uint32_t;  // single precision
using D64 = uint64_t;  // double precision

template <class T>
inline constexpr bool isSingle = sizeof(T) == 4;

// ---- Register file: Sn is word n, Dn is words 2n (low) and 2n + 1 (high).

template <class T>
[[gnu::always_inline]] inline T rd(const Loop& L, uint32_t r) {
  const uint32_t* f = L.cpu->FPRegs;
  if constexpr (isSingle<T>) {
    return f[r];
  } else if constexpr (std::endian::native == std::endian::little) {
    uint64_t v;  // the low word first: one load
    std::memcpy(&v, f + 2 * r, sizeof v);
    return v;
  } else {
    return uint64_t{f[2 * r]} | uint64_t{f[2 * r + 1]} << 32;
  }
}

template <class T>
[[gnu::always_inline]] inline void wr(const Loop& L, uint32_t r, T v) {
  uint32_t* f = L.cpu->FPRegs;
  if constexpr (isSingle<T>) {
    f[r] = v;
  } else if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(f + 2 * r, &v, sizeof v);
  } else {
    f[2 * r] = static_cast<uint32_t>(v);
    f[2 * r + 1] = static_cast<uint32_t>(v >> 32);
  }
}

template <class T>
inline constexpr T SignBit = T{1} << (8 * sizeof(T) - 1);

template <class T>
[[gnu::always_inline]] inline T neg(T v) {
  return v ^ SignBit<T>;
}

// ---- Provider calls of one instruction, all on the same context.

[[gnu::always_inline]] inline sf_ctxt_t context(const Loop& L) { return {0, emu__arm_getFpscr_rmode(L.cpu)}; }

#define OXLE_VFP_BINARY(op)                                                           \
  template <Set S, class T>                                                           \
  [[gnu::always_inline]] inline T op(sf_ctxt_t& c, T a, T b) {                        \
    if constexpr (S == Set::A32 && isSingle<T>)                                       \
      return float32_##op(&c.exceptionFlags, c.roundingMode, a, b);                   \
    else if constexpr (S == Set::A32)                                                 \
      return float64_##op(&c.exceptionFlags, c.roundingMode, a, b);                   \
    else if constexpr (isSingle<T>)                                                   \
      return f32_##op(&c, a, b);                                                      \
    else                                                                              \
      return f64_##op(&c, a, b);                                                      \
  }
OXLE_VFP_BINARY(add)
OXLE_VFP_BINARY(sub)
OXLE_VFP_BINARY(mul)
OXLE_VFP_BINARY(div)
#undef OXLE_VFP_BINARY

template <Set S, class T>
[[gnu::always_inline]] inline T sqrt(sf_ctxt_t& c, T a) {
  if constexpr (S == Set::A32 && isSingle<T>)
    return float32_sqrt(&c.exceptionFlags, c.roundingMode, a);
  else if constexpr (S == Set::A32)
    return float64_sqrt(&c.exceptionFlags, c.roundingMode, a);
  else if constexpr (isSingle<T>)
    return f32_sqrt(&c, a);
  else
    return f64_sqrt(&c, a);
}

// Equal and less than, quiet (VCMP) or signalling (VCMPE).
template <Set S, class T, bool Signalling>
[[gnu::always_inline]] inline bool eq(sf_ctxt_t& c, T a, T b) {
  uint8_t* fl = &c.exceptionFlags;
  if constexpr (S == Set::A32 && isSingle<T>)
    return Signalling ? float32_eq_signaling(fl, a, b) : float32_eq(fl, a, b);
  else if constexpr (S == Set::A32)
    return Signalling ? float64_eq_signaling(fl, a, b) : float64_eq(fl, a, b);
  else if constexpr (isSingle<T>)
    return Signalling ? f32_eq_signaling(&c, a, b) : f32_eq(&c, a, b);
  else
    return Signalling ? f64_eq_signaling(&c, a, b) : f64_eq(&c, a, b);
}
template <Set S, class T, bool Signalling>
[[gnu::always_inline]] inline bool lt(sf_ctxt_t& c, T a, T b) {
  uint8_t* fl = &c.exceptionFlags;
  if constexpr (S == Set::A32 && isSingle<T>)
    return Signalling ? float32_lt(fl, a, b) : float32_lt_quiet(fl, a, b);
  else if constexpr (S == Set::A32)
    return Signalling ? float64_lt(fl, a, b) : float64_lt_quiet(fl, a, b);
  else if constexpr (isSingle<T>)
    return Signalling ? f32_lt(&c, a, b) : f32_lt_quiet(&c, a, b);
  else
    return Signalling ? f64_lt(&c, a, b) : f64_lt_quiet(&c, a, b);
}

// ---- End of an instruction.

// The runtime's fold; it leaves through the jump buffer when a flag's trap is
// enabled. No flags leave FPSCR as it is and cannot trap.
[[gnu::always_inline]] inline void fold(Loop& L, sf_ctxt_t& c, uint32_t instr) {
  if (c.exceptionFlags == 0) return;
  writeBack(L);
  emu__arm_raisePendingFPExceptions(L.cpu, &c, instr);
}

template <Set S>
[[gnu::always_inline]] inline Exit done(Loop& L) {
  if constexpr (S == Set::Thumb) itAdvance(L);
  return Exit::Next;
}

template <Set S>
[[gnu::always_inline]] inline Exit finish(Loop& L, sf_ctxt_t& c, uint32_t instr) {
  fold(L, c, instr);
  return done<S>(L);
}

// ---- Host fast path.
//
// With FPSCR rounding to nearest and inexact already recorded and not trapped, an
// operation whose result is a normal number clear of the underflow boundary, or an exact
// zero, can raise only inexact, which leaves FPSCR as it is: the host's IEEE 754
// arithmetic then gives the provider's bits. The provider neither flushes subnormals nor
// flags them as inputs, so only the result needs a look: a NaN or infinite operand makes
// a NaN or an infinity, except a non-zero finite number divided by an infinity, which
// the provider takes. Everything else (subnormal or infinite results, NaNs, results near
// underflow or overflow, division by zero) takes the provider.

template <class T>
using Host = std::conditional_t<isSingle<T>, float, double>;
template <class T>
inline constexpr int ExpShift = isSingle<T> ? 23 : 52;
template <class T>
inline constexpr T ExpMax = isSingle<T> ? 0xFF : 0x7FF;

template <class T>
[[gnu::always_inline]] inline T expOf(T v) {
  return (v >> ExpShift<T>) & ExpMax<T>;
}
template <class T>
[[gnu::always_inline]] inline bool isZero(T v) {
  return static_cast<T>(v << 1) == 0;
}
template <class T>
[[gnu::always_inline]] inline bool isNan(T v) {
  return static_cast<T>(v << 1) > static_cast<T>(ExpMax<T> << (ExpShift<T> + 1));
}
// Normal result above the smallest normal's binade: not tiny before rounding either.
template <class T>
[[gnu::always_inline]] inline bool plainResult(T v) {
  return expOf(v) - 2 < ExpMax<T> - 2;
}

inline constexpr uint32_t Ixc = 1u << 4, Ixe = Ixc << rt::FpscrTrapShift;
inline constexpr uint32_t HostFpscrMask = rt::FpscrRMode | Ixe | Ixc;
inline constexpr uint32_t HostFpscr = Ixc;  // FPSCR under HostFpscrMask for the fast path

// One compare: Loop::hostFpscr is ~0u, which no masked FPSCR equals, when the host's
// own modes rule the fast path out.
[[gnu::always_inline]] inline bool hostInexactOnly(const Loop& L) {
  return (emu__arm_getFpscr(L.cpu) & HostFpscrMask) == L.hostFpscr;
}

template <class T>
[[gnu::always_inline]] inline Host<T> host(T v) {
  return std::bit_cast<Host<T>>(v);
}
template <class T>
[[gnu::always_inline]] inline T bitsOf(Host<T> v) {
  return std::bit_cast<T>(v);
}

// a + b (b negated first for a subtraction): a zero sum of finite operands is exact,
// and operands that are not both finite never sum to zero.
template <class T>
[[gnu::always_inline]] inline bool hostAdd(T a, T b, T& r) {
  r = bitsOf<T>(host(a) + host(b));
  return plainResult(r) || isZero(r);
}
// A zero product is exact when an operand is zero (the other one then being finite).
template <class T>
[[gnu::always_inline]] inline bool hostMul(T a, T b, T& r) {
  r = bitsOf<T>(host(a) * host(b));
  return plainResult(r) || (isZero(r) && (isZero(a) || isZero(b)));
}
// A zero quotient is exact when the dividend is zero (the divisor then being neither a
// zero nor a NaN).
template <class T>
[[gnu::always_inline]] inline bool hostDiv(T a, T b, T& r) {
  r = bitsOf<T>(host(a) / host(b));
  return plainResult(r) || (isZero(r) && isZero(a));
}

// ---- Operations.

enum class Op { Add, Sub, Mul, Div, Nmul, Mla, Mls, Nmla, Nmls };

// The operation on the host, or false where the provider must decide.
template <class T, Op O>
[[gnu::always_inline]] inline bool hostArith(T a, T b, T old, T& r) {
  if constexpr (O == Op::Add) {
    return hostAdd(a, b, r);
  } else if constexpr (O == Op::Sub) {
    return hostAdd(a, neg(b), r);
  } else if constexpr (O == Op::Mul) {
    return hostMul(a, b, r);
  } else if constexpr (O == Op::Div) {
    return hostDiv(a, b, r);
  } else if constexpr (O == Op::Nmul) {
    if (!hostMul(a, b, r)) return false;
    r = neg(r);
    return true;
  } else {
    T p;
    if (!hostMul(a, b, p)) return false;
    if constexpr (O == Op::Mls || O == Op::Nmla) p = neg(p);
    return hostAdd((O == Op::Nmla || O == Op::Nmls) ? neg(old) : old, p, r);
  }
}

// Two-operand arithmetic and the multiply-accumulate group (multiply, round,
// then add to the old Vd: never fused).
template <Set S, class T, Op O>
[[gnu::always_inline]] inline Exit arith(Loop& L, uint32_t instr, uint32_t d, uint32_t n, uint32_t m) {
  const T a = rd<T>(L, n), b = rd<T>(L, m);
  T r;
  if (hostInexactOnly(L) && hostArith<T, O>(a, b, rd<T>(L, d), r)) {
    wr<T>(L, d, r);
    return done<S>(L);
  }
  sf_ctxt_t c = context(L);
  if constexpr (O == Op::Add) {
    r = add<S>(c, a, b);
  } else if constexpr (O == Op::Sub) {
    r = sub<S>(c, a, b);
  } else if constexpr (O == Op::Mul) {
    r = mul<S>(c, a, b);
  } else if constexpr (O == Op::Div) {
    r = div<S>(c, a, b);
  } else if constexpr (O == Op::Nmul) {
    r = neg(mul<S>(c, a, b));
  } else {
    const T old = rd<T>(L, d);
    T p = mul<S>(c, a, b);
    if constexpr (O == Op::Mls || O == Op::Nmla) p = neg(p);
    r = add<S>(c, (O == Op::Nmla || O == Op::Nmls) ? neg(old) : old, p);
  }
  wr<T>(L, d, r);
  return finish<S>(L, c, instr);
}

template <Set S, class T>
[[gnu::always_inline]] inline Exit squareRoot(Loop& L, uint32_t instr, uint32_t d, uint32_t m) {
  sf_ctxt_t c = context(L);
  wr<T>(L, d, sqrt<S>(c, rd<T>(L, m)));
  return finish<S>(L, c, instr);
}

enum class Bits { Abs, Neg, Mov };

// Sign operations and register moves: no provider call, no flag.
template <Set S, class T, Bits B>
[[gnu::always_inline]] inline Exit bits(Loop& L, uint32_t d, uint32_t m) {
  const T v = rd<T>(L, m);
  wr<T>(L, d, B == Bits::Abs ? (v & ~SignBit<T>) : B == Bits::Neg ? neg(v) : v);
  return done<S>(L);
}

template <class T>
[[gnu::always_inline]] inline Exit moveImmediate(Loop& L, uint32_t d, uint32_t imm8) {
  if constexpr (isSingle<T>)
    wr<T>(L, d, emu__arm_vfpExpandImm32(imm8));
  else
    wr<T>(L, d, emu__arm_vfpExpandImm64(imm8));
  return done<Set::Thumb>(L);
}

// Vd against Vm or +0.0: equal 0110, less 1000, greater 0010, unordered 0011.
// Ordered operands compare on the host without raising anything.
template <Set S, class T, bool Signalling, bool WithZero>
[[gnu::always_inline]] inline Exit compare(Loop& L, uint32_t instr, uint32_t d, uint32_t m) {
  const T a = rd<T>(L, d);
  const T b = WithZero ? T{0} : rd<T>(L, m);
  if (L.hostFpscr == HostFpscr && !isNan(a) && !isNan(b)) {
    const Host<T> x = host(a), y = host(b);
    emu__arm_setFpscr_nzcv(L.cpu, x == y ? 6 : x < y ? 8 : 2);
    return done<S>(L);
  }
  sf_ctxt_t c = context(L);
  uint8_t nzcv = 3;
  if (eq<S, T, Signalling>(c, a, b))
    nzcv = 6;
  else if (lt<S, T, Signalling>(c, a, b))
    nzcv = 8;
  else if (lt<S, T, Signalling>(c, b, a))
    nzcv = 2;
  emu__arm_setFpscr_nzcv(L.cpu, nzcv);
  return finish<S>(L, c, instr);
}

// Single to double (To = D64) or double to single (To = S32).
template <Set S, class To>
[[gnu::always_inline]] inline Exit convertPrecision(Loop& L, uint32_t instr, uint32_t d, uint32_t m) {
  sf_ctxt_t c = context(L);
  if constexpr (isSingle<To>) {
    const D64 a = rd<D64>(L, m);
    wr<S32>(L, d, S == Set::A32 ? float64_to_float32(&c.exceptionFlags, c.roundingMode, a) : f64_to_f32(&c, a));
  } else {
    const S32 a = rd<S32>(L, m);
    wr<D64>(L, d, S == Set::A32 ? float32_to_float64(&c.exceptionFlags, a) : f32_to_f64(&c, a));
  }
  return finish<S>(L, c, instr);
}

// 32-bit integer in Sm to floating point in Vd.
template <Set S, class T, bool Signed>
[[gnu::always_inline]] inline Exit fromInteger(Loop& L, uint32_t instr, uint32_t d, uint32_t m) {
  sf_ctxt_t c = context(L);
  const uint32_t v = rd<S32>(L, m);
  T r;
  if constexpr (isSingle<T>)
    r = Signed ? i32_to_f32(&c, static_cast<int32_t>(v)) : ui32_to_f32(&c, v);
  else
    r = Signed ? i32_to_f64(&c, static_cast<int32_t>(v)) : ui32_to_f64(&c, v);
  wr<T>(L, d, r);
  return finish<S>(L, c, instr);
}

// Floating point in Vm to a 32-bit integer in Sd, towards zero or by FPSCR.RMode.
template <Set S, class T, bool Signed, bool ByFpscr>
[[gnu::always_inline]] inline Exit toInteger(Loop& L, uint32_t instr, uint32_t d, uint32_t m) {
  sf_ctxt_t c = context(L);
  const T a = rd<T>(L, m);
  uint32_t r;
  if constexpr (isSingle<T> && Signed)
    r = static_cast<uint32_t>(ByFpscr ? f32_to_i32(&c, a, c.roundingMode, true) : f32_to_i32_r_minMag(&c, a, true));
  else if constexpr (isSingle<T>)
    r = ByFpscr ? f32_to_ui32(&c, a, c.roundingMode, true) : f32_to_ui32_r_minMag(&c, a, true);
  else if constexpr (Signed)
    r = static_cast<uint32_t>(ByFpscr ? f64_to_i32(&c, a, c.roundingMode, true) : f64_to_i32_r_minMag(&c, a, true));
  else
    r = ByFpscr ? f64_to_ui32(&c, a, c.roundingMode, true) : f64_to_ui32_r_minMag(&c, a, true);
  wr<S32>(L, d, r);
  return finish<S>(L, c, instr);
}

// A 16-bit fixed-point result: saturation raises invalid alone (no inexact).
template <bool Signed>
[[gnu::always_inline]] inline int64_t saturate16(sf_ctxt_t& c, int64_t v) {
  auto take = [&c](auto sat) {
    if (sat.Saturated) c.exceptionFlags = softfloat_flag_invalid;
    return int64_t{sat.Value};
  };
  if constexpr (Signed)
    return take(SignedSatQ_16(v));
  else
    return take(UnsignedSatQ_16(v));
}

// Fixed point (Thumb): Vd in place, fraction bits = Size - imm5. The fixed-point
// value is the low Size bits of Vd, sign- or zero-extended to Vd's width both
// ways. The fold comes before the write, so a trap leaves Vd unchanged.
template <class T, bool ToFixed, bool Signed, int Size>
[[gnu::always_inline]] inline Exit fixed(Loop& L, uint32_t instr, uint32_t d, uint32_t imm5) {
  cpu_t* cpu = L.cpu;
  const int frac = Size - static_cast<int>(imm5);
  if (frac < 0) {
    writeBack(L);
    oxle_logTargetError(cpu, "unpredictable fp to fixed conversion");
  }
  sf_ctxt_t c = context(L);
  const T v = rd<T>(L, d);
  T r;
  if constexpr (ToFixed) {
    int64_t x;  // the 32-bit result, extended
    if constexpr (isSingle<T> && Signed)
      x = static_cast<int32_t>(emu__arm_FPToFixed_s32(cpu, &c, v, frac, true, true));
    else if constexpr (isSingle<T>)
      x = emu__arm_FPToFixed_u32(cpu, &c, v, frac, true, true);
    else if constexpr (Signed)
      x = emu__arm_FPToFixed_s64(cpu, &c, v, frac, true, true);
    else
      x = static_cast<int64_t>(emu__arm_FPToFixed_u64(cpu, &c, v, frac, true, true));
    if constexpr (Size == 16) x = saturate16<Signed>(c, x);
    r = static_cast<T>(x);
  } else {
    using Fixed = std::conditional_t<Size == 16, std::conditional_t<Signed, int16_t, uint16_t>,
                                     std::conditional_t<Signed, int32_t, uint32_t>>;
    const Fixed x = static_cast<Fixed>(v);
    if constexpr (isSingle<T> && Signed)
      r = emu__arm_FixedToFP_s32(cpu, &c, x, frac, true, true);
    else if constexpr (isSingle<T>)
      r = emu__arm_FixedToFP_u32(cpu, &c, x, frac, true, true);
    else if constexpr (Signed)
      r = emu__arm_FixedToFP_s64(cpu, &c, x, frac, true, true);
    else
      r = emu__arm_FixedToFP_u64(cpu, &c, x, frac, true, true);
  }
  writeBack(L);
  emu__arm_raisePendingFPExceptions(cpu, &c, instr);
  wr<T>(L, d, r);
  return done<Set::Thumb>(L);
}

}  // namespace oxle::arm::loop::vfp

namespace oxle::arm::loop {

// The IT condition (the loop tests the A32 one), then FPEXC.EN (clear: undefined
// instruction before any change).
#define OXLE_VFP_ENABLED(L)                                                               \
  if (!emu__arm_getFpexc_en((L).cpu)) return raise((L), TrapUndefinedInstruction)
#define OXLE_VFP_A32(form)                                  \
  OXLE_HANDLER(form) {                                      \
    OXLE_VFP_ENABLED(L);                                    \
    using namespace vfp;                                    \
    [[maybe_unused]] constexpr Set S = Set::A32;
#define OXLE_VFP_THUMB(form)      \
  OXLE_HANDLER(form) {            \
    OXLE_THUMB_CONDITION(L);      \
    OXLE_VFP_ENABLED(L);          \
    using namespace vfp;          \
    [[maybe_unused]] constexpr Set S = Set::Thumb;
#define OXLE_VFP_D(form) emu__getField_##form##_Vd_u(instr)
#define OXLE_VFP_N(form) emu__getField_##form##_Vn_u(instr)
#define OXLE_VFP_M(form) emu__getField_##form##_Vm_u(instr)

// One line per form: set (A32 or THUMB), form, then the operation's template
// arguments after the set.
#define OXLE_VFP_ARITH(set, form, T, O) \
  OXLE_VFP_##set(form) return arith<S, T, Op::O>(L, instr, OXLE_VFP_D(form), OXLE_VFP_N(form), OXLE_VFP_M(form)); }
#define OXLE_VFP_SQRT(set, form, T) \
  OXLE_VFP_##set(form) return squareRoot<S, T>(L, instr, OXLE_VFP_D(form), OXLE_VFP_M(form)); }
#define OXLE_VFP_BITS(set, form, T, B) \
  OXLE_VFP_##set(form) return bits<S, T, Bits::B>(L, OXLE_VFP_D(form), OXLE_VFP_M(form)); }
#define OXLE_VFP_CMP(set, form, T, E) \
  OXLE_VFP_##set(form) return compare<S, T, E, false>(L, instr, OXLE_VFP_D(form), OXLE_VFP_M(form)); }
#define OXLE_VFP_CMPZ(set, form, T, E) \
  OXLE_VFP_##set(form) return compare<S, T, E, true>(L, instr, OXLE_VFP_D(form), 0); }
#define OXLE_VFP_CVTP(set, form, To) \
  OXLE_VFP_##set(form) return convertPrecision<S, To>(L, instr, OXLE_VFP_D(form), OXLE_VFP_M(form)); }
#define OXLE_VFP_FROMINT(set, form, T, Signed) \
  OXLE_VFP_##set(form) return fromInteger<S, T, Signed>(L, instr, OXLE_VFP_D(form), OXLE_VFP_M(form)); }
#define OXLE_VFP_TOINT(set, form, T, Signed, ByFpscr) \
  OXLE_VFP_##set(form) return toInteger<S, T, Signed, ByFpscr>(L, instr, OXLE_VFP_D(form), OXLE_VFP_M(form)); }
#define OXLE_VFP_VMOVI(form, T) \
  OXLE_VFP_THUMB(form) return moveImmediate<T>(L, OXLE_VFP_D(form), emu__getField_##form##_imm8_u(instr)); }
#define OXLE_VFP_FIXED(form, T, ToFixed, Signed, Size) \
  OXLE_VFP_THUMB(form) return fixed<T, ToFixed, Signed, Size>(L, instr, OXLE_VFP_D(form),         \
                                                                emu__getField_##form##_imm5_u(instr)); }

OXLE_VFP_ARITH(A32, vadd32, S32, Add)
OXLE_VFP_ARITH(A32, vadd64, D64, Add)
OXLE_VFP_ARITH(THUMB, vadd_f32_thumb, S32, Add)
OXLE_VFP_ARITH(THUMB, vadd_f64_thumb, D64, Add)
OXLE_VFP_ARITH(A32, vsub32, S32, Sub)
OXLE_VFP_ARITH(A32, vsub64, D64, Sub)
OXLE_VFP_ARITH(THUMB, vsub_f32_thumb, S32, Sub)
OXLE_VFP_ARITH(THUMB, vsub_f64_thumb, D64, Sub)
OXLE_VFP_ARITH(A32, vmul32, S32, Mul)
OXLE_VFP_ARITH(A32, vmul64, D64, Mul)
OXLE_VFP_ARITH(THUMB, vmul_f32_thumb, S32, Mul)
OXLE_VFP_ARITH(THUMB, vmul_f64_thumb, D64, Mul)
OXLE_VFP_ARITH(A32, vdiv32, S32, Div)
OXLE_VFP_ARITH(A32, vdiv64, D64, Div)
OXLE_VFP_ARITH(THUMB, vdiv_f32_thumb, S32, Div)
OXLE_VFP_ARITH(THUMB, vdiv_f64_thumb, D64, Div)
OXLE_VFP_ARITH(A32, vmmul_f32, S32, Nmul)
OXLE_VFP_ARITH(A32, vnmul_f64, D64, Nmul)
OXLE_VFP_ARITH(THUMB, vnmul_f32_thumb, S32, Nmul)
OXLE_VFP_ARITH(THUMB, vnmul_f64_thumb, D64, Nmul)
OXLE_VFP_ARITH(A32, vmla_f32, S32, Mla)
OXLE_VFP_ARITH(A32, vmla_f64, D64, Mla)
OXLE_VFP_ARITH(THUMB, vmla_f32_thumb, S32, Mla)
OXLE_VFP_ARITH(THUMB, vmla_f64_thumb, D64, Mla)
OXLE_VFP_ARITH(A32, vmls_f32, S32, Mls)
OXLE_VFP_ARITH(A32, vmls_f64, D64, Mls)
OXLE_VFP_ARITH(THUMB, vmls_f32_thumb, S32, Mls)
OXLE_VFP_ARITH(THUMB, vmls_f64_thumb, D64, Mls)
OXLE_VFP_ARITH(A32, vnmla_f32, S32, Nmla)
OXLE_VFP_ARITH(A32, vnmla_f64, D64, Nmla)
OXLE_VFP_ARITH(THUMB, vnmla_f32_thumb, S32, Nmla)
OXLE_VFP_ARITH(THUMB, vnmla_f64_thumb, D64, Nmla)
OXLE_VFP_ARITH(A32, vnmls_f32, S32, Nmls)
OXLE_VFP_ARITH(A32, vnmls_f64, D64, Nmls)
OXLE_VFP_ARITH(THUMB, vnmls_f32_thumb, S32, Nmls)
OXLE_VFP_ARITH(THUMB, vnmls_f64_thumb, D64, Nmls)
OXLE_VFP_SQRT(A32, vsqrt32, S32)
OXLE_VFP_SQRT(A32, vsqrt64, D64)
OXLE_VFP_SQRT(THUMB, vsqrt_f32_thumb, S32)
OXLE_VFP_SQRT(THUMB, vsqrt_f64_thumb, D64)

OXLE_VFP_BITS(A32, vabs32, S32, Abs)
OXLE_VFP_BITS(A32, vabs64, D64, Abs)
OXLE_VFP_BITS(THUMB, vabs_f32_thumb, S32, Abs)
OXLE_VFP_BITS(THUMB, vabs_f64_thumb, D64, Abs)
OXLE_VFP_BITS(A32, vneg32, S32, Neg)
OXLE_VFP_BITS(A32, vneg64, D64, Neg)
OXLE_VFP_BITS(THUMB, vneg_f32_thumb, S32, Neg)
OXLE_VFP_BITS(THUMB, vneg_f64_thumb, D64, Neg)
OXLE_VFP_BITS(A32, vmovreg32_a2, S32, Mov)
OXLE_VFP_BITS(A32, vmovreg64_a2, D64, Mov)
OXLE_VFP_BITS(THUMB, vmovreg_f32_t2, S32, Mov)
OXLE_VFP_BITS(THUMB, vmovreg_f64_t2, D64, Mov)
OXLE_VFP_VMOVI(vmov_imm_t2_f32, S32)
OXLE_VFP_VMOVI(vmov_imm_t2_f64, D64)

OXLE_VFP_CMP(A32, vcmp32, S32, false)
OXLE_VFP_CMP(A32, vcmp64, D64, false)
OXLE_VFP_CMP(THUMB, vcmp_f32_thumb, S32, false)
OXLE_VFP_CMP(THUMB, vcmp_f64_thumb, D64, false)
OXLE_VFP_CMP(A32, vcmpe32, S32, true)
OXLE_VFP_CMP(A32, vcmpe64, D64, true)
OXLE_VFP_CMP(THUMB, vcmpe_f32_thumb, S32, true)
OXLE_VFP_CMP(THUMB, vcmpe_f64_thumb, D64, true)
OXLE_VFP_CMPZ(A32, vcmpz32, S32, false)
OXLE_VFP_CMPZ(A32, vcmpz64, D64, false)
OXLE_VFP_CMPZ(THUMB, vcmpzero_f32_thumb, S32, false)
OXLE_VFP_CMPZ(THUMB, vcmpzero_f64_thumb, D64, false)
OXLE_VFP_CMPZ(A32, vcmpze32, S32, true)
OXLE_VFP_CMPZ(A32, vcmpze64, D64, true)
OXLE_VFP_CMPZ(THUMB, vcmpezero_f32_thumb, S32, true)
OXLE_VFP_CMPZ(THUMB, vcmpezero_f64_thumb, D64, true)

OXLE_VFP_CVTP(A32, vcvt32to64, D64)
OXLE_VFP_CVTP(A32, vcvt64to32, S32)
OXLE_VFP_CVTP(THUMB, vcvt_f32_to_f64_thumb, D64)
OXLE_VFP_CVTP(THUMB, vcvt_f64_to_f32_thumb, S32)

OXLE_VFP_FROMINT(A32, vcvt_f32_s32, S32, true)
OXLE_VFP_FROMINT(A32, vcvt_f32_u32, S32, false)
OXLE_VFP_FROMINT(A32, vcvt_f64_s32, D64, true)
OXLE_VFP_FROMINT(A32, vcvt_f64_u32, D64, false)
OXLE_VFP_FROMINT(THUMB, vcvt_i32_f32_thumb, S32, true)
OXLE_VFP_FROMINT(THUMB, vcvt_ui32_f32_thumb, S32, false)
OXLE_VFP_FROMINT(THUMB, vcvt_i32_f64_thumb, D64, true)
OXLE_VFP_FROMINT(THUMB, vcvt_ui32_f64_thumb, D64, false)

OXLE_VFP_TOINT(A32, vcvt_s32_f32, S32, true, false)
OXLE_VFP_TOINT(A32, vcvt_u32_f32, S32, false, false)
OXLE_VFP_TOINT(A32, vcvt_s32_f64, D64, true, false)
OXLE_VFP_TOINT(A32, vcvt_u32_f64, D64, false, false)
OXLE_VFP_TOINT(A32, vcvtr_s32_f32, S32, true, true)
OXLE_VFP_TOINT(A32, vcvtr_u32_f32, S32, false, true)
OXLE_VFP_TOINT(A32, vcvtr_s32_f64, D64, true, true)
OXLE_VFP_TOINT(A32, vcvtr_u32_f64, D64, false, true)
OXLE_VFP_TOINT(THUMB, vcvt_f32_i32_round_zero_thumb, S32, true, false)
OXLE_VFP_TOINT(THUMB, vcvt_f32_ui32_round_zero_thumb, S32, false, false)
OXLE_VFP_TOINT(THUMB, vcvt_f64_i32_round_zero_thumb, D64, true, false)
OXLE_VFP_TOINT(THUMB, vcvt_f64_ui32_round_zero_thumb, D64, false, false)
OXLE_VFP_TOINT(THUMB, vcvt_f32_i32_round_fpscr_thumb, S32, true, true)
OXLE_VFP_TOINT(THUMB, vcvt_f32_ui32_round_fpscr_thumb, S32, false, true)
OXLE_VFP_TOINT(THUMB, vcvt_f64_i32_round_fpscr_thumb, D64, true, true)
OXLE_VFP_TOINT(THUMB, vcvt_f64_ui32_round_fpscr_thumb, D64, false, true)

OXLE_VFP_FIXED(vcvt_fp_to_fix_f32_s16_t1, S32, true, true, 16)
OXLE_VFP_FIXED(vcvt_fp_to_fix_f32_s32_t1, S32, true, true, 32)
OXLE_VFP_FIXED(vcvt_fp_to_fix_f32_u16_t1, S32, true, false, 16)
OXLE_VFP_FIXED(vcvt_fp_to_fix_f32_u32_t1, S32, true, false, 32)
OXLE_VFP_FIXED(vcvt_fp_to_fix_f64_s16_t1, D64, true, true, 16)
OXLE_VFP_FIXED(vcvt_fp_to_fix_f64_s32_t1, D64, true, true, 32)
OXLE_VFP_FIXED(vcvt_fp_to_fix_f64_u16_t1, D64, true, false, 16)
OXLE_VFP_FIXED(vcvt_fp_to_fix_f64_u32_t1, D64, true, false, 32)
OXLE_VFP_FIXED(vcvt_fix_to_fp_f32_s16_t1, S32, false, true, 16)
OXLE_VFP_FIXED(vcvt_fix_to_fp_f32_s32_t1, S32, false, true, 32)
OXLE_VFP_FIXED(vcvt_fix_to_fp_f32_u16_t1, S32, false, false, 16)
OXLE_VFP_FIXED(vcvt_fix_to_fp_f32_u32_t1, S32, false, false, 32)
OXLE_VFP_FIXED(vcvt_fix_to_fp_f64_s16_t1, D64, false, true, 16)
OXLE_VFP_FIXED(vcvt_fix_to_fp_f64_s32_t1, D64, false, true, 32)
OXLE_VFP_FIXED(vcvt_fix_to_fp_f64_u16_t1, D64, false, false, 16)
OXLE_VFP_FIXED(vcvt_fix_to_fp_f64_u32_t1, D64, false, false, 32)

#undef OXLE_VFP_ENABLED
#undef OXLE_VFP_A32
#undef OXLE_VFP_THUMB
#undef OXLE_VFP_D
#undef OXLE_VFP_N
#undef OXLE_VFP_M
#undef OXLE_VFP_ARITH
#undef OXLE_VFP_SQRT
#undef OXLE_VFP_BITS
#undef OXLE_VFP_CMP
#undef OXLE_VFP_CMPZ
#undef OXLE_VFP_CVTP
#undef OXLE_VFP_FROMINT
#undef OXLE_VFP_TOINT
#undef OXLE_VFP_VMOVI
#undef OXLE_VFP_FIXED

}  // namespace oxle::arm::loop

#endif
