// The host's SSE unit as an IEEE 754 oracle: each operation runs under its own MXCSR
// (rounding mode set, all exceptions masked, no FTZ/DAZ) and reports the raised flags in
// the provider's bit order. SSE detects tininess after rounding and has its own NaN rules;
// callers account for both.
#ifndef OXLE_TESTS_FPU_HOSTFPU_H
#define OXLE_TESTS_FPU_HOSTFPU_H

#include <bit>
#include <cstdint>

namespace hostfpu {

// FPSCR rounding mode to MXCSR.RC: nearest 00, down 01, up 10, zero 11.
inline unsigned controlWord(int mode) {
  static const unsigned rc[4] = {0, 2, 1, 3};
  return 0x1F80u | (rc[mode & 3] << 13);
}

// MXCSR flags (IE 0, DE 1, ZE 2, OE 3, UE 4, PE 5) to invalid 1, divide-by-zero 2,
// overflow 4, underflow 8, inexact 16; the denormal-operand flag has no counterpart.
inline uint8_t flagsOf(unsigned csr) { return uint8_t((csr & 1) | ((csr >> 1) & 0x1E)); }

template <class T>
struct Result {
  T value;
  uint8_t flags;
};

#define HOSTFPU_RUN(body, outputs, inputs)                         \
  unsigned csr = controlWord(mode), saved, after;                  \
  asm volatile("stmxcsr %[saved]\n\tldmxcsr %[csr]\n\t" body       \
               "\n\tstmxcsr %[after]\n\tldmxcsr %[saved]"          \
               : outputs, [saved] "=m"(saved), [after] "=m"(after) \
               : inputs, [csr] "m"(csr));

#define HOSTFPU_BINARY(name, insn, T, B)                     \
  inline Result<B> name(B a, B b, int mode) {                \
    T x = std::bit_cast<T>(a), y = std::bit_cast<T>(b);      \
    HOSTFPU_RUN(insn " %[y], %[x]", [x] "+x"(x), [y] "x"(y)) \
    return {std::bit_cast<B>(x), flagsOf(after)};            \
  }

HOSTFPU_BINARY(add32, "addss", float, uint32_t)
HOSTFPU_BINARY(sub32, "subss", float, uint32_t)
HOSTFPU_BINARY(mul32, "mulss", float, uint32_t)
HOSTFPU_BINARY(div32, "divss", float, uint32_t)
HOSTFPU_BINARY(add64, "addsd", double, uint64_t)
HOSTFPU_BINARY(sub64, "subsd", double, uint64_t)
HOSTFPU_BINARY(mul64, "mulsd", double, uint64_t)
HOSTFPU_BINARY(div64, "divsd", double, uint64_t)

inline Result<uint32_t> sqrt32(uint32_t a, int mode) {
  float x = std::bit_cast<float>(a), r;
  HOSTFPU_RUN("sqrtss %[x], %[r]", [r] "=x"(r), [x] "x"(x))
  return {std::bit_cast<uint32_t>(r), flagsOf(after)};
}
inline Result<uint64_t> sqrt64(uint64_t a, int mode) {
  double x = std::bit_cast<double>(a), r;
  HOSTFPU_RUN("sqrtsd %[x], %[r]", [r] "=x"(r), [x] "x"(x))
  return {std::bit_cast<uint64_t>(r), flagsOf(after)};
}

inline Result<uint64_t> f32ToF64(uint32_t a, int mode) {
  float x = std::bit_cast<float>(a);
  double r;
  HOSTFPU_RUN("cvtss2sd %[x], %[r]", [r] "=x"(r), [x] "x"(x))
  return {std::bit_cast<uint64_t>(r), flagsOf(after)};
}
inline Result<uint32_t> f64ToF32(uint64_t a, int mode) {
  double x = std::bit_cast<double>(a);
  float r;
  HOSTFPU_RUN("cvtsd2ss %[x], %[r]", [r] "=x"(r), [x] "x"(x))
  return {std::bit_cast<uint32_t>(r), flagsOf(after)};
}

// Integer to floating point, from a 64-bit signed integer (exact for every 32-bit value).
inline Result<uint32_t> i64ToF32(int64_t a, int mode) {
  float r;
  HOSTFPU_RUN("cvtsi2ssq %[a], %[r]", [r] "=x"(r), [a] "r"(a))
  return {std::bit_cast<uint32_t>(r), flagsOf(after)};
}
inline Result<uint64_t> i64ToF64(int64_t a, int mode) {
  double r;
  HOSTFPU_RUN("cvtsi2sdq %[a], %[r]", [r] "=x"(r), [a] "r"(a))
  return {std::bit_cast<uint64_t>(r), flagsOf(after)};
}
// Above 2^63 the value is halved with its lowest bit kept sticky, which rounds the same.
inline Result<uint64_t> u64ToF64(uint64_t a, int mode) {
  if (int64_t(a) >= 0) return i64ToF64(int64_t(a), mode);
  Result<uint64_t> half = i64ToF64(int64_t((a >> 1) | (a & 1)), mode);
  half.value += uint64_t(1) << 52;  // times two
  return half;
}

// Floating point to a 64-bit signed integer, rounding by the mode; out of range or NaN
// raises invalid.
inline Result<int64_t> f32ToI64(uint32_t a, int mode) {
  float x = std::bit_cast<float>(a);
  int64_t r;
  HOSTFPU_RUN("cvtss2siq %[x], %[r]", [r] "=r"(r), [x] "x"(x))
  return {r, flagsOf(after)};
}
inline Result<int64_t> f64ToI64(uint64_t a, int mode) {
  double x = std::bit_cast<double>(a);
  int64_t r;
  HOSTFPU_RUN("cvtsd2siq %[x], %[r]", [r] "=r"(r), [x] "x"(x))
  return {r, flagsOf(after)};
}

// Comparisons: the quiet form (ucomis) raises invalid for a signalling NaN only, the
// signalling form (comis) for any NaN.
struct Order {
  bool equal, less, unordered;
  uint8_t flags;
};
#define HOSTFPU_COMPARE(name, insn, T, B)                                                     \
  inline Order name(B a, B b) {                                                               \
    T x = std::bit_cast<T>(a), y = std::bit_cast<T>(b);                                       \
    unsigned csr = controlWord(0), saved, after;                                              \
    bool zf, cf, pf;                                                                          \
    asm volatile("stmxcsr %[saved]\n\tldmxcsr %[csr]\n\t" insn                                \
                 " %[y], %[x]"                                                                \
                 "\n\tstmxcsr %[after]\n\tldmxcsr %[saved]"                                   \
                 : [zf] "=@ccz"(zf), [cf] "=@ccc"(cf), [pf] "=@ccp"(pf), [saved] "=m"(saved), \
                   [after] "=m"(after)                                                        \
                 : [x] "x"(x), [y] "x"(y), [csr] "m"(csr));                                   \
    return {zf && !pf, cf && !pf, pf, flagsOf(after)};                                        \
  }

HOSTFPU_COMPARE(compareQuiet32, "ucomiss", float, uint32_t)
HOSTFPU_COMPARE(compareSignalling32, "comiss", float, uint32_t)
HOSTFPU_COMPARE(compareQuiet64, "ucomisd", double, uint64_t)
HOSTFPU_COMPARE(compareSignalling64, "comisd", double, uint64_t)

#undef HOSTFPU_COMPARE
#undef HOSTFPU_BINARY
#undef HOSTFPU_RUN

}  // namespace hostfpu

#endif
