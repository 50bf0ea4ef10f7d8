// Generic bit-field extractors under a mask.
#ifndef OXLE_LIB_TARGET_COMMON_INTRINSICFIELDGETTERS_H
#define OXLE_LIB_TARGET_COMMON_INTRINSICFIELDGETTERS_H

#include <cstdint>

#ifdef OXLE_FIELDGETTERS_EMIT
#define OXLE_FIELDGETTER_INLINE extern "C"
#else
#define OXLE_FIELDGETTER_INLINE extern "C" inline __attribute__((gnu_inline))
#endif

namespace oxle::fields {

// Sign-extends the low width bits of v (width 0 gives 0).
constexpr int32_t signExtend(uint32_t v, int width) {
  if (width <= 0) return 0;
  if (width >= 32) return static_cast<int32_t>(v);
  return static_cast<int32_t>(v << (32 - width)) >> (32 - width);
}

}  // namespace oxle::fields

#pragma GCC visibility push(default)  // the contract: exported from the plug-in

// Bits under a contiguous mask, right-aligned.
OXLE_FIELDGETTER_INLINE uint32_t emu__getField_u(uint32_t word, uint32_t mask) {
  return mask ? (word & mask) >> __builtin_ctz(mask) : 0;
}

// As emu__getField_u, sign-extended from the field's top bit.
OXLE_FIELDGETTER_INLINE int32_t emu__getField_s(int32_t word, uint32_t mask) {
  return oxle::fields::signExtend(emu__getField_u(static_cast<uint32_t>(word), mask), __builtin_popcount(mask));
}

// Gathers the bits under a mask of several runs, lowest run in the lowest bits.
OXLE_FIELDGETTER_INLINE uint32_t emu__getSplitField_u(uint32_t word, uint32_t mask) {
  uint32_t result = 0;
  uint32_t out = 1;
  while (mask) {
    uint32_t bit = mask & (~mask + 1);
    if (word & bit) result |= out;
    out <<= 1;
    mask &= mask - 1;
  }
  return result;
}

// As emu__getSplitField_u, sign-extended from its total width; an empty mask gives 0.
OXLE_FIELDGETTER_INLINE int32_t emu__getSplitField_s(int32_t word, uint32_t mask) {
  return oxle::fields::signExtend(emu__getSplitField_u(static_cast<uint32_t>(word), mask), __builtin_popcount(mask));
}

#pragma GCC visibility pop

#endif
