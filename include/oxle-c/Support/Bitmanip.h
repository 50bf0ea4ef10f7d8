/* Bit utilities: zero counts, population count, bit and byte reversal.
   Inline for callers; the runtime library also exports one copy of each. */
#ifndef OXLE_SUPPORT_BITMANIP_H
#define OXLE_SUPPORT_BITMANIP_H

#include <stdint.h>

#ifdef __cplusplus
#ifdef OXLE_BITMANIP_EMIT
/* With OXLE_BITMANIP_EMIT defined, a C++ unit turns these into ordinary external definitions,
   which makes the one exported copy. */
#define OXLE_BITMANIP_INLINE extern "C"
#else
/* Otherwise gnu_inline applies: the body is used only for inlining, and calls that are not inlined
   bind to the exported copy. */
#define OXLE_BITMANIP_INLINE extern "C" inline __attribute__((gnu_inline))
#endif
#else
#define OXLE_BITMANIP_INLINE static inline
#endif

#pragma GCC visibility push(default)

/* __builtin_clz and __builtin_ctz are undefined for zero, so both functions answer 32 for a zero
   word. */
OXLE_BITMANIP_INLINE int oxle_clz32(uint32_t word) { return word ? __builtin_clz(word) : 32; }

OXLE_BITMANIP_INLINE int oxle_ctz32(uint32_t word) { return word ? __builtin_ctz(word) : 32; }

OXLE_BITMANIP_INLINE int oxle_popcount32(uint32_t word) { return __builtin_popcount(word); }

OXLE_BITMANIP_INLINE uint32_t oxle_bitreverse32(uint32_t word) {
  /* The three steps swap adjacent bits, then bit pairs, then nibbles, and the byte swap finishes
     the job. For example, 0x00000001 becomes 2, then 8, then 0x80, then 0x80000000. */
  word = ((word >> 1) & 0x55555555u) | ((word & 0x55555555u) << 1);
  word = ((word >> 2) & 0x33333333u) | ((word & 0x33333333u) << 2);
  word = ((word >> 4) & 0x0F0F0F0Fu) | ((word & 0x0F0F0F0Fu) << 4);
  return __builtin_bswap32(word);
}

OXLE_BITMANIP_INLINE uint32_t oxle_swap32(uint32_t word) { return __builtin_bswap32(word); }

OXLE_BITMANIP_INLINE uint16_t oxle_swap16(uint16_t halfword) { return __builtin_bswap16(halfword); }

#pragma GCC visibility pop

#endif
