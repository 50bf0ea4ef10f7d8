/* Soft-float workload of the speed benchmark: IEEE 754 binary32 and binary64 add,
   multiply and divide written in integer C (round to nearest even, subnormals,
   infinities, one default NaN), as the floating-point library of a processor without
   an FPU has them. Two kernels keep their operands and sums in registers; the third
   writes every result to a table. Prints one checksum per kernel. */
#include "rt.h"

#define ROUNDS 900

typedef unsigned long long u64;
typedef long long i64;

/* The one NaN that every invalid operation and every NaN input returns; input payloads are not
   passed on. */
#define F32_NAN 0x7FC00000u
#define F64_NAN 0x7FF8000000000000ull

/* Shifts right, ORing into bit 0 whether any shifted-out bit was set, so rounding still sees an
   inexact value: jam32(0x13, 2) == 0x5. dist must be at least 1, which every call meets, and 31 or
   more leaves only whether a was nonzero. */
static uint32_t jam32(uint32_t a, int dist) {
  return dist < 31 ? a >> dist | ((a << (-dist & 31)) != 0) : (a != 0);
}

static u64 jam64(u64 a, int dist) {
  return dist < 63 ? a >> dist | ((a << (-dist & 63)) != 0) : (a != 0);
}

/* a must be nonzero, as the builtin's result for zero is undefined. */
static int clz64(u64 a) {
  uint32_t hi = (uint32_t)(a >> 32);
  return hi ? __builtin_clz(hi) : 32 + __builtin_clz((uint32_t)a);
}

/* ---- binary32: sig holds the leading one at bit 30 and seven rounding bits; exp is one
   below the result's biased exponent, which the leading one's carry restores. */

static uint32_t f32_round(uint32_t sign, int exp, uint32_t sig) {
  uint32_t bits = sig & 0x7F;
  /* One unsigned compare catches both a negative exp and exp >= 0xFD. */
  if ((unsigned)exp >= 0xFD) {
    if (exp < 0) {
      /* Below the smallest exponent the value is denormalized with sticky bits and packed with
         exponent field 0. */
      sig = jam32(sig, -exp);
      exp = 0;
      bits = sig & 0x7F;
    } else if (exp > 0xFD || sig + 0x40 >= 0x80000000u) {
      return sign | 0x7F800000u;
    }
  }
  /* Adds half an ulp (0x40) and drops the seven bits; on an exact tie the low bit is cleared. sig
     == 0x40000040 gives 0x800001, then 0x800000. */
  sig = (sig + 0x40) >> 7;
  if (bits == 0x40) sig &= ~1u;
  if (!sig) exp = 0;
  /* Adding rather than ORing lets a rounding carry to 2^24 raise the exponent one further. */
  return sign + ((uint32_t)exp << 23) + sig;
}

static uint32_t f32_normRound(uint32_t sign, int exp, uint32_t sig) {
  int shift = __builtin_clz(sig) - 1;
  exp -= shift;
  /* With seven or more zero bits below the last place the value is exact, so it is packed without
     rounding. */
  if (shift >= 7 && (unsigned)exp < 0xFD) return sign + ((uint32_t)(sig ? exp : 0) << 23) + (sig << (shift - 7));
  return f32_round(sign, exp, sig << shift);
}

static uint32_t f32_addMags(uint32_t a, uint32_t b) {
  int ea = (a >> 23) & 0xFF, eb = (b >> 23) & 0xFF;
  uint32_t sa = a & 0x7FFFFF, sb = b & 0x7FFFFF, sign = a & 0x80000000u, sz;
  int d = ea - eb, ez;
  if (!d) {
    /* Both subnormal or zero: the fraction fields add as integers, and a carry into bit 23 is
       already the exponent 1 of the smallest normal (0x00400000 + 0x00400000 == 0x00800000). */
    if (!ea) return a + sb;
    if (ea == 0xFF) return sa | sb ? F32_NAN : a;
    ez = ea;
    /* The two hidden ones make 2, so sz has its leading one at bit 24; the shift below moves it to
       bit 30. */
    sz = 0x01000000u + sa + sb;
    /* If the dropped low bit is zero, halving is exact and the result is packed directly; below
       0xFE the carry cannot reach infinity. */
    if (!(sz & 1) && ez < 0xFE) return sign + ((uint32_t)ez << 23) + (sz >> 1);
    sz <<= 6;
  } else {
    sa <<= 6;
    sb <<= 6;
    if (d < 0) {
      if (eb == 0xFF) return sb ? F32_NAN : sign | 0x7F800000u;
      ez = eb;
      /* The smaller operand gets its hidden one, or is doubled if subnormal (exponent field 0
         weighs like 1), and is jammed right by the difference. */
      sa = jam32(sa + (ea ? 0x20000000u : sa), -d);
    } else {
      if (ea == 0xFF) return sa ? F32_NAN : a;
      ez = ea;
      sb = jam32(sb + (eb ? 0x20000000u : sb), d);
    }
    sz = 0x20000000u + sa + sb;
    /* A sum below 2 leaves bit 30 clear; one shift left and one less exponent restore f32_round's
       layout. */
    if (sz < 0x40000000u) {
      --ez;
      sz <<= 1;
    }
  }
  return f32_round(sign, ez, sz);
}

static uint32_t f32_subMags(uint32_t a, uint32_t b) {
  int ea = (a >> 23) & 0xFF, eb = (b >> 23) & 0xFF;
  uint32_t sa = a & 0x7FFFFF, sb = b & 0x7FFFFF, sign = a & 0x80000000u;
  int d = ea - eb;
  if (!d) {
    if (ea == 0xFF) return sa | sb ? F32_NAN : F32_NAN;
    /* Equal exponents: the hidden ones cancel and the fraction difference is exact. */
    int32_t diff = (int32_t)(sa - sb);
    /* Exact cancellation gives +0. */
    if (!diff) return 0;
    /* One below, because the leading one, placed at bit 23 by the shift, carries it back; the
       packed value keeps diff's scale. */
    if (ea) --ea;
    if (diff < 0) {
      sign ^= 0x80000000u;
      diff = -diff;
    }
    int shift = __builtin_clz((uint32_t)diff) - 8;
    int ez = ea - shift;
    /* If normalizing would go below exponent field 0, the shift stops at ea and a subnormal is
       packed. */
    if (ez < 0) {
      shift = ea;
      ez = 0;
    }
    return sign + ((uint32_t)ez << 23) + ((uint32_t)diff << shift);
  }
  sa <<= 7;
  sb <<= 7;
  uint32_t x, y;
  int ez;
  if (d < 0) {
    /* a and b have opposite signs and b is larger, so the result takes b's sign. */
    sign ^= 0x80000000u;
    if (eb == 0xFF) return sb ? F32_NAN : sign | 0x7F800000u;
    ez = eb - 1;
    x = sb | 0x40000000u;
    y = sa + (ea ? 0x40000000u : sa);
    d = -d;
  } else {
    if (ea == 0xFF) return sa ? F32_NAN : a;
    ez = ea - 1;
    x = sa | 0x40000000u;
    y = sb + (eb ? 0x40000000u : sb);
  }
  /* The jammed smaller operand keeps the difference's sticky bit right; f32_normRound moves the
     leading one back up to bit 30. */
  return f32_normRound(sign, ez, x - jam32(y, d));
}

static uint32_t f32_add(uint32_t a, uint32_t b) {
  return (a ^ b) >> 31 ? f32_subMags(a, b) : f32_addMags(a, b);
}

/* A subnormal significand made normal; answers the exponent it stands for. */
static int f32_norm(uint32_t *sig) {
  /* For sig == 1, the smallest subnormal, shift is 23 and the answer -22, since 1.0 * 2^(-22 -
     127) == 2^-149. */
  int shift = __builtin_clz(*sig) - 8;
  *sig <<= shift;
  return 1 - shift;
}

static uint32_t f32_mul(uint32_t a, uint32_t b) {
  int ea = (a >> 23) & 0xFF, eb = (b >> 23) & 0xFF;
  uint32_t sa = a & 0x7FFFFF, sb = b & 0x7FFFFF, sign = (a ^ b) & 0x80000000u;
  /* A NaN operand or infinity times zero gives the default NaN; otherwise a signed infinity. */
  if (ea == 0xFF || eb == 0xFF) {
    if ((ea == 0xFF && sa) || (eb == 0xFF && sb)) return F32_NAN;
    if ((ea | sa) == 0 || (eb | sb) == 0) return F32_NAN;
    return sign | 0x7F800000u;
  }
  if (!ea) {
    if (!sa) return sign;
    ea = f32_norm(&sa);
  }
  if (!eb) {
    if (!sb) return sign;
    eb = f32_norm(&sb);
  }
  /* The product of two [1,2) significands is in [1,4); with f32_round's layout a product of 2 or
     more comes out at ea + eb - 0x7E. */
  int ez = ea + eb - 0x7F;
  /* Leading ones at bits 30 and 31 put the product's leading one at bit 61 or 62; the low word
     folds into a sticky bit. */
  u64 p = (u64)((sa | 0x00800000u) << 7) * ((sb | 0x00800000u) << 8);
  uint32_t sz = (uint32_t)(p >> 32) | ((uint32_t)p != 0);
  if (sz < 0x40000000u) {
    --ez;
    sz <<= 1;
  }
  return f32_round(sign, ez, sz);
}

static uint32_t f32_div(uint32_t a, uint32_t b) {
  int ea = (a >> 23) & 0xFF, eb = (b >> 23) & 0xFF;
  uint32_t sa = a & 0x7FFFFF, sb = b & 0x7FFFFF, sign = (a ^ b) & 0x80000000u;
  if (ea == 0xFF) {
    if (sa || eb == 0xFF) return F32_NAN;
    return sign | 0x7F800000u;
  }
  if (eb == 0xFF) return sb ? F32_NAN : sign;
  if (!eb) {
    /* A nonzero divided by zero gives infinity, zero by zero the default NaN. */
    if (!sb) return (ea | sa) ? sign | 0x7F800000u : F32_NAN;
    eb = f32_norm(&sb);
  }
  if (!ea) {
    if (!sa) return sign;
    ea = f32_norm(&sa);
  }
  /* 0x7E is the bias less one; with sa >= sb the quotient is in [1,2) and comes out at ea - eb +
     0x7F. */
  int ez = ea - eb + 0x7E;
  sa |= 0x00800000u;
  sb |= 0x00800000u;
  /* Restoring division: q = sa * 2^k / sb with the leading one at bit 30. */
  uint32_t q = 0, r = sa;
  int k = 30;
  /* When sa < sb the first quotient bit is 0; one more step and one less exponent keep the leading
     one at bit 30. */
  if (sa < sb) {
    --ez;
    k = 31;
  } else {
    q = 1;
    r = sa - sb;
  }
  /* Each step yields one quotient bit; r stays below 2 * sb < 2^25, so shifting it cannot
     overflow. */
  for (; k > 0; --k) {
    r <<= 1;
    q <<= 1;
    if (r >= sb) {
      r -= sb;
      q |= 1;
    }
  }
  /* A nonzero remainder becomes the sticky bit. */
  return f32_round(sign, ez, q | (r != 0));
}

/* ---- binary64: the leading one at bit 62, ten rounding bits. */

static u64 f64_round(u64 sign, int exp, u64 sig) {
  uint32_t bits = (uint32_t)sig & 0x3FF;
  if ((unsigned)exp >= 0x7FD) {
    if (exp < 0) {
      sig = jam64(sig, -exp);
      exp = 0;
      bits = (uint32_t)sig & 0x3FF;
    } else if (exp > 0x7FD || sig + 0x200 >= 0x8000000000000000ull) {
      return sign | 0x7FF0000000000000ull;
    }
  }
  sig = (sig + 0x200) >> 10;
  /* Ties to even, as in binary32, with half an ulp at 0x200. */
  if (bits == 0x200) sig &= ~1ull;
  if (!sig) exp = 0;
  return sign + ((u64)exp << 52) + sig;
}

static u64 f64_normRound(u64 sign, int exp, u64 sig) {
  int shift = clz64(sig) - 1;
  exp -= shift;
  /* Ten or more zero bits below the last place make the value exact. */
  if (shift >= 10 && (unsigned)exp < 0x7FD) return sign + ((u64)(sig ? exp : 0) << 52) + (sig << (shift - 10));
  return f64_round(sign, exp, sig << shift);
}

#define F64_EXP(x) ((int)((x) >> 52) & 0x7FF)
#define F64_SIG(x) ((x) & 0x000FFFFFFFFFFFFFull)
#define F64_SIGN 0x8000000000000000ull

static u64 f64_addMags(u64 a, u64 b) {
  int ea = F64_EXP(a), eb = F64_EXP(b);
  u64 sa = F64_SIG(a), sb = F64_SIG(b), sign = a & F64_SIGN, sz;
  int d = ea - eb, ez;
  if (!d) {
    if (!ea) return a + sb;
    if (ea == 0x7FF) return sa | sb ? F64_NAN : a;
    ez = ea;
    /* The hidden ones give 2 at bit 53; the shift by 9 places it at bit 62, without the exact
       shortcut of binary32. */
    sz = (0x0020000000000000ull + sa + sb) << 9;
  } else {
    sa <<= 9;
    sb <<= 9;
    if (d < 0) {
      if (eb == 0x7FF) return sb ? F64_NAN : sign | 0x7FF0000000000000ull;
      ez = eb;
      /* As in binary32, a subnormal smaller operand is doubled instead of gaining a hidden one. */
      sa = jam64(ea ? sa + 0x2000000000000000ull : sa << 1, -d);
    } else {
      if (ea == 0x7FF) return sa ? F64_NAN : a;
      ez = ea;
      sb = jam64(eb ? sb + 0x2000000000000000ull : sb << 1, d);
    }
    sz = 0x2000000000000000ull + sa + sb;
    if (sz < 0x4000000000000000ull) {
      --ez;
      sz <<= 1;
    }
  }
  return f64_round(sign, ez, sz);
}

static u64 f64_subMags(u64 a, u64 b) {
  int ea = F64_EXP(a), eb = F64_EXP(b);
  u64 sa = F64_SIG(a), sb = F64_SIG(b), sign = a & F64_SIGN;
  int d = ea - eb;
  if (!d) {
    if (ea == 0x7FF) return F64_NAN;
    i64 diff = (i64)(sa - sb);
    if (!diff) return 0;
    if (ea) --ea;
    if (diff < 0) {
      sign ^= F64_SIGN;
      diff = -diff;
    }
    int shift = clz64((u64)diff) - 11;
    int ez = ea - shift;
    if (ez < 0) {
      shift = ea;
      ez = 0;
    }
    return sign + ((u64)ez << 52) + ((u64)diff << shift);
  }
  sa <<= 10;
  sb <<= 10;
  u64 x, y;
  int ez;
  if (d < 0) {
    sign ^= F64_SIGN;
    if (eb == 0x7FF) return sb ? F64_NAN : sign | 0x7FF0000000000000ull;
    ez = eb;
    x = sb | 0x4000000000000000ull;
    y = ea ? sa + 0x4000000000000000ull : sa << 1;
    d = -d;
  } else {
    if (ea == 0x7FF) return sa ? F64_NAN : a;
    ez = ea;
    x = sa | 0x4000000000000000ull;
    y = eb ? sb + 0x4000000000000000ull : sb << 1;
  }
  return f64_normRound(sign, ez - 1, x - jam64(y, d));
}

static u64 f64_add(u64 a, u64 b) { return (a ^ b) >> 63 ? f64_subMags(a, b) : f64_addMags(a, b); }

static int f64_norm(u64 *sig) {
  int shift = clz64(*sig) - 11;
  *sig <<= shift;
  return 1 - shift;
}

static u64 f64_mul(u64 a, u64 b) {
  int ea = F64_EXP(a), eb = F64_EXP(b);
  u64 sa = F64_SIG(a), sb = F64_SIG(b), sign = (a ^ b) & F64_SIGN;
  if (ea == 0x7FF || eb == 0x7FF) {
    if ((ea == 0x7FF && sa) || (eb == 0x7FF && sb)) return F64_NAN;
    if ((ea == 0 && sa == 0) || (eb == 0 && sb == 0)) return F64_NAN;
    return sign | 0x7FF0000000000000ull;
  }
  if (!ea) {
    if (!sa) return sign;
    ea = f64_norm(&sa);
  }
  if (!eb) {
    if (!sb) return sign;
    eb = f64_norm(&sb);
  }
  int ez = ea + eb - 0x3FF;
  /* Shifts of 10 and 11 put the leading ones at bits 62 and 63, so the high word's leading one is
     at bit 61 or 62. */
  sa = (sa | 0x0010000000000000ull) << 10;
  sb = (sb | 0x0010000000000000ull) << 11;
  /* The high 64 bits of the 128-bit product, with the low bits as a sticky bit. */
  uint32_t a0 = (uint32_t)sa, a1 = (uint32_t)(sa >> 32), b0 = (uint32_t)sb, b1 = (uint32_t)(sb >> 32);
  u64 ll = (u64)a0 * b0, lh = (u64)a0 * b1, hl = (u64)a1 * b0, hh = (u64)a1 * b1;
  /* Three values below 2^32 each fit in 64 bits; their upper part carries into hi. */
  u64 mid = (ll >> 32) + (uint32_t)lh + (uint32_t)hl;
  u64 hi = hh + (lh >> 32) + (hl >> 32) + (mid >> 32);
  /* The low product word is mid's low half over ll's low half; any set bit there becomes the
     sticky bit. */
  u64 sz = hi | (((uint32_t)mid | (uint32_t)ll) != 0);
  if (sz < 0x4000000000000000ull) {
    --ez;
    sz <<= 1;
  }
  return f64_round(sign, ez, sz);
}

static u64 f64_div(u64 a, u64 b) {
  int ea = F64_EXP(a), eb = F64_EXP(b);
  u64 sa = F64_SIG(a), sb = F64_SIG(b), sign = (a ^ b) & F64_SIGN;
  if (ea == 0x7FF) {
    if (sa || eb == 0x7FF) return F64_NAN;
    return sign | 0x7FF0000000000000ull;
  }
  if (eb == 0x7FF) return sb ? F64_NAN : sign;
  if (!eb) {
    if (!sb) return (ea || sa) ? sign | 0x7FF0000000000000ull : F64_NAN;
    eb = f64_norm(&sb);
  }
  if (!ea) {
    if (!sa) return sign;
    ea = f64_norm(&sa);
  }
  int ez = ea - eb + 0x3FE;
  sa |= 0x0010000000000000ull;
  sb |= 0x0010000000000000ull;
  u64 q = 0, r = sa;
  int k = 62;
  if (sa < sb) {
    --ez;
    k = 63;
  } else {
    q = 1;
    r = sa - sb;
  }
  /* r stays below 2 * sb < 2^54. */
  for (; k > 0; --k) {
    r <<= 1;
    q <<= 1;
    if (r >= sb) {
      r -= sb;
      q |= 1;
    }
  }
  return f64_round(sign, ez, q | (r != 0));
}

/* ---- Operands: mostly normal numbers near 1, now and then a tiny, huge or zero one. */

static uint32_t seed = 2024;

static uint32_t lcg(void) {
  seed = seed * 1664525u + 1013904223u;
  return seed;
}

static uint32_t f32_operand(void) {
  uint32_t r = lcg();
  /* The top five bits give biased exponents 115..146, magnitudes from 2^-12 to below 2^20. */
  uint32_t exp = 0x7F - 12 + (r >> 27);
  /* One draw in 64 has its six low bits zero and gets exponent 0 (zero or subnormal) or 0xF0,
     whose products with each other overflow. */
  if ((r & 0x3F) == 0) exp = r & 0x40 ? 0 : 0xF0;
  /* The fraction's 23 bits come from a second draw. */
  return (r & 0x80000000u) | exp << 23 | (lcg() >> 9);
}

static u64 f64_operand(void) {
  uint32_t r = lcg();
  /* Biased exponents 999..1062; one draw in 64 instead gets 0 or 0x7E0. */
  uint32_t exp = 0x3FF - 24 + (r >> 26);
  if ((r & 0x3F) == 0) exp = r & 0x40 ? 0 : 0x7E0;
  /* High word: sign, exponent at bits 20..30 and 20 fraction bits; a third draw gives the low
     word. */
  return (u64)((r & 0x80000000u) | exp << 20 | (lcg() >> 12)) << 32 | lcg();
}

static uint32_t mix(uint32_t h, uint32_t v) { return (h << 5 | h >> 27) ^ v; }

/* Store-free: a multiply-add series and a quotient chain in binary32. */
static uint32_t f32_kernel(void) {
  uint32_t s = 0, h = 0;
  for (int i = 0; i < 48; ++i) {
    uint32_t a = f32_operand(), b = f32_operand();
    /* Once an infinity or NaN reaches s, it stays there for the rest of the kernel. */
    s = f32_add(s, f32_mul(a, b));
    uint32_t q = f32_div(a, b);
    h = mix(h, q ^ s);
  }
  return h ^ s;
}

/* Store-free: the same in binary64. */
static uint32_t f64_kernel(void) {
  u64 s = 0;
  uint32_t h = 0;
  for (int i = 0; i < 24; ++i) {
    u64 a = f64_operand(), b = f64_operand();
    s = f64_add(s, f64_mul(a, b));
    u64 q = f64_div(a, b);
    /* Folds both halves of the quotient and the high half of the sum; the low half of the sum
       joins at the return. */
    h = mix(mix(h, (uint32_t)(q >> 32)), (uint32_t)q ^ (uint32_t)(s >> 32));
  }
  return h ^ (uint32_t)s;
}

/* Store-heavy: every sum, product and quotient of two tables goes to a third. */
static uint32_t table_kernel(void) {
  /* Static tables, so every operand is loaded and every result stored. */
  static uint32_t x[32], y[32], z[96];
  static u64 dx[16], dy[16], dz[48];
  for (int i = 0; i < 32; ++i) x[i] = f32_operand(), y[i] = f32_operand();
  for (int i = 0; i < 16; ++i) dx[i] = f64_operand(), dy[i] = f64_operand();
  for (int i = 0; i < 32; ++i) {
    z[3 * i] = f32_add(x[i], y[i]);
    z[3 * i + 1] = f32_mul(x[i], y[i]);
    z[3 * i + 2] = f32_div(x[i], y[i]);
  }
  for (int i = 0; i < 16; ++i) {
    dz[3 * i] = f64_add(dx[i], dy[i]);
    dz[3 * i + 1] = f64_mul(dx[i], dy[i]);
    dz[3 * i + 2] = f64_div(dx[i], dy[i]);
  }
  uint32_t h = 0;
  for (int i = 0; i < 96; ++i) h = mix(h, z[i]);
  for (int i = 0; i < 48; ++i) h = mix(mix(h, (uint32_t)(dz[i] >> 32)), (uint32_t)dz[i]);
  return h;
}

int main(void) {
  uint32_t sums[3] = {0};
  for (int r = 0; r < ROUNDS; ++r) {
    sums[0] = mix(sums[0], f32_kernel());
    sums[1] = mix(sums[1], f64_kernel());
    /* Each kernel's result is mixed into its own running checksum. */
    sums[2] = mix(sums[2], table_kernel());
  }
  static const char *const names[3] = {"f32", "f64", "table"};
  put_str("softfloat\n");
  for (int k = 0; k < 3; ++k) {
    put_str(names[k]);
    put_char(' ');
    put_hex(sums[k]);
    put_char('\n');
  }
  return 0;
}
