/* Loads and stores of every family, written out with inline assembly and checked against
   the same computation in plain C: word, byte, halfword and signed loads and stores with
   immediate, register and scaled-register offsets, offset, pre- and post-indexed; LDRD and
   STRD; LDM and STM in every addressing mode this instruction set has; PUSH and POP. */
#include "rt.h"

#define N 48

static uint32_t words[N], copy[N];
static uint8_t bytes[4 * N];

static void fill(unsigned seed) {
  for (int i = 0; i < N; ++i) {
    seed = seed * 1103515245u + 12345u;
    words[i] = seed ^ (seed << 13);
  }
  for (int i = 0; i < 4 * N; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes[i] = (uint8_t)(seed >> 16);
  }
}

static uint32_t mix(uint32_t h, uint32_t v) { return (h ^ v) * 16777619u + (h >> 7); }

/* The big-endian view of memory, composed byte by byte in C. */
static uint32_t be32(const uint8_t *p) { return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
static uint32_t be16(const uint8_t *p) { return (uint32_t)p[0] << 8 | p[1]; }

static uint32_t total = 2166136261u;

/* Post-indexed, pre-indexed and offset word loads, upward and downward. */
static int word_loads(void) {
  uint32_t ref = 0, a = 0, b = 0, c = 0, v;
  const uint32_t *p = words, *q = words + N, *r = words - 1;
  for (int i = 0; i < N; ++i) ref = mix(ref, words[i]);
  for (int i = 0; i < N; ++i) {
    __asm__ volatile("ldr %0, [%1], #4" : "=r"(v), "+r"(p) : : "memory");
    a = mix(a, v);
  }
  uint32_t down = 0;
  for (int i = N - 1; i >= 0; --i) down = mix(down, words[i]);
  for (int i = 0; i < N; ++i) {
    __asm__ volatile("ldr %0, [%1, #-4]!" : "=r"(v), "+r"(q) : : "memory");
    b = mix(b, v);
  }
  for (int i = 0; i < N; ++i) {
    __asm__ volatile("ldr %0, [%1, #4]!" : "=r"(v), "+r"(r) : : "memory");
    c = mix(c, v);
  }
  uint32_t off = 0;
  __asm__ volatile("ldr %0, [%1, #12]" : "=r"(off) : "r"(words) : "memory");
  total = mix(total, a);
  return a == ref && b == down && c == ref && p == words + N && q == words && r == words + N - 1 && off == words[3];
}

/* Register and scaled-register offsets (A32 adds and subtracts with every shift). */
static int register_offsets(void) {
  int good = 1;
  for (uint32_t i = 0; i < 8; ++i) {
    uint32_t v, w, bi = i * 4;
    __asm__ volatile("ldr %0, [%1, %2]" : "=r"(v) : "r"(words), "r"(bi) : "memory");
    __asm__ volatile("ldr %0, [%1, %2, lsl #2]" : "=r"(w) : "r"(words), "r"(i) : "memory");
    good &= v == words[i] && w == words[i];
#ifndef __thumb__
    uint32_t x, y, z, s, big = i << 5, neg = (uint32_t)-(int32_t)(i << 4);
    const uint32_t *top = words + 16;
    __asm__ volatile("ldr %0, [%1, -%2, lsl #2]" : "=r"(x) : "r"(top), "r"(i) : "memory");
    __asm__ volatile("ldr %0, [%1, %2, lsr #3]" : "=r"(y) : "r"(words), "r"(big) : "memory");
    __asm__ volatile("ldr %0, [%1, %2, asr #2]" : "=r"(z) : "r"(top), "r"(neg) : "memory");
    __asm__ volatile("ldr %0, [%1, %2, ror #30]" : "=r"(s) : "r"(words), "r"(i) : "memory");
    good &= x == words[16 - i] && y == words[i] && z == words[16 - i] && s == words[i];
#endif
  }
  /* Post-indexed by a register (A32) or an immediate, and stores through scaled offsets. */
  const uint32_t *p = words;
  uint32_t step = 8, acc = 0, v;
  (void)step;
  for (int i = 0; i < N / 2; ++i) {
#ifdef __thumb__
    __asm__ volatile("ldr %0, [%1], #8" : "=r"(v), "+r"(p) : : "memory");
#else
    __asm__ volatile("ldr %0, [%1], %2" : "=r"(v), "+r"(p) : "r"(step) : "memory");
#endif
    acc = mix(acc, v);
  }
  uint32_t ref = 0;
  for (int i = 0; i < N; i += 2) ref = mix(ref, words[i]);
  good &= acc == ref;
  for (uint32_t i = 0; i < N; ++i) {
    uint32_t x = words[i] + 1;
    __asm__ volatile("str %0, [%1, %2, lsl #2]" : : "r"(x), "r"(copy), "r"(i) : "memory");
  }
  for (int i = 0; i < N; ++i) good &= copy[i] == words[i] + 1;
  total = mix(total, acc);
  return good;
}

/* Bytes and halfwords, zero- and sign-extended, against the big-endian view in C. */
static int narrow(void) {
  int good = 1;
  const uint8_t *p = bytes;
  for (int i = 0; i < 2 * N; ++i) {
    uint32_t b, h;
    int32_t sb, sh;
    __asm__ volatile("ldrb %0, [%1, #1]" : "=r"(b) : "r"(p) : "memory");
    __asm__ volatile("ldrh %0, [%1]" : "=r"(h) : "r"(p) : "memory");
    __asm__ volatile("ldrsb %0, [%1, #1]" : "=r"(sb) : "r"(p) : "memory");
    __asm__ volatile("ldrsh %0, [%1]" : "=r"(sh) : "r"(p) : "memory");
    good &= b == p[1] && h == be16(p) && sb == (signed char)p[1] && sh == (short)be16(p);
    total = mix(total, b ^ h ^ (uint32_t)sb ^ (uint32_t)sh);
    p += 2;
  }
  /* Register offsets; the Thumb 16-bit forms take low registers. */
  for (uint32_t i = 0; i < 16; i += 2) {
    int32_t sb, sh;
    uint32_t h;
    __asm__ volatile("ldrsb %0, [%1, %2]" : "=l"(sb) : "l"(bytes), "l"(i) : "memory");
    __asm__ volatile("ldrsh %0, [%1, %2]" : "=l"(sh) : "l"(bytes), "l"(i) : "memory");
    __asm__ volatile("ldrh %0, [%1, %2]" : "=l"(h) : "l"(bytes), "l"(i) : "memory");
    good &= sb == (signed char)bytes[i] && sh == (short)be16(bytes + i) && h == be16(bytes + i);
  }
  /* Stores: post-indexed bytes, pre-indexed halfwords; the word composed big-endian. */
  uint8_t out[16];
  uint8_t *q = out;
  for (uint32_t i = 0; i < 8; ++i) __asm__ volatile("strb %1, [%0], #1" : "+r"(q) : "r"(0xA0 + i) : "memory");
  uint8_t *h = out + 6;
  for (uint32_t i = 0; i < 4; ++i) __asm__ volatile("strh %1, [%0, #2]!" : "+r"(h) : "r"(0xB0C0 + i) : "memory");
  good &= q == out + 8 && h == out + 14;
  good &= be32(out) == 0xA0A1A2A3u && be32(out + 4) == 0xA4A5A6A7u && be32(out + 8) == 0xB0C0B0C1u &&
          be32(out + 12) == 0xB0C2B0C3u;
  return good;
}

/* LDRD and STRD: the word at the address to and from the first register of the pair. */
static int dual(void) {
  int good = 1;
  const uint32_t *p = words;
  uint32_t *q = copy;
  unsigned long long pair;
  for (int i = 0; i < N / 2 - 1; ++i) {
    uint32_t first, second;
    __asm__ volatile("ldrd %0, %H0, [%3], #8\n\tmov %1, %0\n\tmov %2, %H0"
                     : "=&r"(pair), "=r"(first), "=r"(second), "+r"(p) : : "memory");
    /* Stored swapped, one pair further on. */
    __asm__ volatile("mov %0, %3\n\tmov %H0, %2\n\tstrd %0, %H0, [%1, #8]!"
                     : "=&r"(pair), "+r"(q) : "r"(first), "r"(second) : "memory");
  }
  for (int i = 0; i + 3 < N; i += 2) good &= copy[i + 2] == words[i + 1] && copy[i + 3] == words[i];
  uint32_t first, second;
  __asm__ volatile("ldrd %0, %H0, [%3, #-8]\n\tmov %1, %0\n\tmov %2, %H0"
                   : "=&r"(pair), "=r"(first), "=r"(second) : "r"(words + 10) : "memory");
  good &= first == words[8] && second == words[9] && p == words + N - 2;
  total = mix(total, first ^ second);
  return good;
}

/* Block copies with LDM and STM, ascending and descending. */
static int multiple(void) {
  int good = 1;
  for (int i = 0; i < N; ++i) copy[i] = 0;
  const uint32_t *s = words;
  uint32_t *d = copy;
  for (int i = 0; i < N / 4; ++i)
    __asm__ volatile("ldmia %0!, {r4, r5, r6, r8}\n\tstmia %1!, {r4, r5, r6, r8}"
                     : "+r"(s), "+r"(d) : : "r4", "r5", "r6", "r8", "memory");
  for (int i = 0; i < N; ++i) good &= copy[i] == words[i];
  for (int i = 0; i < N; ++i) copy[i] = 0;
  const uint32_t *se = words + N;
  uint32_t *de = copy + N;
  for (int i = 0; i < N / 4; ++i)
    __asm__ volatile("ldmdb %0!, {r4, r5, r6, r8}\n\tstmdb %1!, {r4, r5, r6, r8}"
                     : "+r"(se), "+r"(de) : : "r4", "r5", "r6", "r8", "memory");
  for (int i = 0; i < N; ++i) good &= copy[i] == words[i];
  /* The 16-bit Thumb forms: low registers, base written back. */
  const uint32_t *ls = words;
  uint32_t *ld = copy;
  __asm__ volatile("ldmia %0!, {r4, r5, r6}\n\tstmia %1!, {r4, r5, r6}"
                   : "+l"(ls), "+l"(ld) : : "r4", "r5", "r6", "memory");
  good &= ls == words + 3 && ld == copy + 3;
#ifndef __thumb__
  /* Increment before and decrement after, without and with write-back. */
  for (int i = 0; i < N; ++i) copy[i] = 0;
  const uint32_t *sb = words - 1;
  uint32_t *db = copy - 1;
  for (int i = 0; i < N / 4; ++i)
    __asm__ volatile("ldmib %0!, {r4, r5, r6, r8}\n\tstmib %1!, {r4, r5, r6, r8}"
                     : "+r"(sb), "+r"(db) : : "r4", "r5", "r6", "r8", "memory");
  for (int i = 0; i < N; ++i) good &= copy[i] == words[i];
  const uint32_t *sa = words + N - 1;
  uint32_t *da = copy + N - 1;
  for (int i = 0; i < N / 4; ++i)
    __asm__ volatile("ldmda %0!, {r4, r5}\n\tstmda %1!, {r4, r5}\n\tldmda %0, {r4, r5}\n\t"
                     "stmda %1, {r4, r5}\n\tsub %0, %0, #8\n\tsub %1, %1, #8"
                     : "+r"(sa), "+r"(da) : : "r4", "r5", "memory");
  for (int i = 0; i < N; ++i) good &= copy[i] == words[i];
#endif
  total = mix(total, copy[5] ^ copy[N - 1]);
  return good;
}

/* PUSH and POP of lists and of one register; SP back where it was. */
static int stack(void) {
  uint32_t a = words[0], b = words[1], c = words[2], x = 0, y = 0, z = 0, before, after;
  __asm__ volatile("mov %0, sp" : "=r"(before));
  __asm__ volatile(
      "mov r4, %3\n\tmov r5, %4\n\tmov r6, %5\n\tpush {r4, r5, r6}\n\tmov r4, #0\n\tmov r5, #0\n\t"
      "mov r6, #0\n\tpop {r4, r5, r6}\n\tmov %0, r4\n\tmov %1, r5\n\tmov %2, r6"
      : "=r"(x), "=r"(y), "=r"(z) : "r"(a), "r"(b), "r"(c) : "r4", "r5", "r6", "memory");
  __asm__ volatile("mov %0, sp" : "=r"(after));
  uint32_t w = 0;
  __asm__ volatile("push {r8}\n\tmov r8, %1\n\tpush {r8}\n\tpop {%0}\n\tpop {r8}" : "=r"(w) : "r"(c) : "r8", "memory");
  total = mix(total, x ^ y ^ z);
  return before == after && x == a && y == b && z == c && w == c;
}

/* Deep calls: every frame pushes registers and returns by popping the PC. */
static uint32_t chain(uint32_t n, uint32_t v) {
  if (n == 0) return v;
  uint32_t local[4] = {v, v * 3, v ^ n, words[n % N]};
  return chain(n - 1, mix(local[0] + local[1], local[2] ^ local[3]));
}

int main(void) {
  put_str("ldst\n");
  fill(1);
  check("word loads", word_loads());
  check("register offsets", register_offsets());
  check("bytes and halfwords", narrow());
  check("dual", dual());
  check("multiple", multiple());
  check("stack", stack());
  uint32_t ref = words[40];
  for (uint32_t n = 40; n >= 1; --n) {
    uint32_t local[4] = {ref, ref * 3, ref ^ n, words[n % N]};
    ref = mix(local[0] + local[1], local[2] ^ local[3]);
  }
  check("calls", chain(40, words[40]) == ref);
  put_str("checksum ");
  put_hex(total);
  put_char('\n');
  put_line("failures", failures);
  return failures;
}
