/* String and memory routines: copies at every alignment, overlapping moves, fills,
   comparisons and the C string functions, checked against byte-by-byte references. */
#include "rt.h"

/* Each case compares all 96 bytes of dst with ref, so a write outside the target range also counts
   as bad. */
static unsigned char src[96], dst[96], ref[96];

/* A linear congruential sequence; bits 23:16 of each state become a byte, so the same seed always
   gives the same bytes. */
static void fill(unsigned char *p, size_t n, unsigned seed) {
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    p[i] = (unsigned char)(seed >> 16);
  }
}

static unsigned sum(const unsigned char *p, size_t n) {
  unsigned s = 0;
  /* A polynomial hash, sensitive to byte order. */
  for (size_t i = 0; i < n; ++i) s = s * 31 + p[i];
  return s;
}

static int copies(void) {
  int bad = 0;
  /* Source and destination offsets 0..3 with lengths 0, 3, …, 39 give 224 copies over every
     alignment pair. The largest index touched is 3 + 38 = 41. */
  for (unsigned so = 0; so < 4; ++so)
    for (unsigned d = 0; d < 4; ++d)
      for (unsigned n = 0; n < 40; n += 3) {
        /* The seed varies with the case, so each copy moves different bytes. */
        fill(src, sizeof src, so * 7 + d * 3 + n);
        fill(dst, sizeof dst, 99);
        fill(ref, sizeof ref, 99);
        for (unsigned i = 0; i < n; ++i) ref[d + i] = src[so + i];
        memcpy(dst + d, src + so, n);
        bad += memcmp(dst, ref, sizeof dst) != 0;
      }
  return bad;
}

static int moves(void) {
  int bad = 0;
  /* Shifts −5..5 move the 40 bytes at offset 20 onto ranges that overlap the source from either
     side, and shift 0 moves them onto themselves. */
  for (int shift = -5; shift <= 5; ++shift) {
    fill(dst, sizeof dst, 7);
    memcpy(ref, dst, sizeof ref);
    unsigned char tmp[40];
    /* The reference goes through tmp, so its source bytes are all read before any is overwritten. */
    for (int i = 0; i < 40; ++i) tmp[i] = ref[20 + i];
    for (int i = 0; i < 40; ++i) ref[20 + shift + i] = tmp[i];
    memmove(dst + 20 + shift, dst + 20, 40);
    bad += memcmp(dst, ref, sizeof dst) != 0;
  }
  return bad;
}

static int fills(void) {
  int bad = 0;
  /* Lengths 0, 7, 14, 21 and 28 at offsets 0..3 exercise memset's leading bytes, its word loop and
     its tail. */
  for (unsigned d = 0; d < 4; ++d)
    for (unsigned n = 0; n < 30; n += 7) {
      fill(dst, sizeof dst, 3);
      memcpy(ref, dst, sizeof ref);
      for (unsigned i = 0; i < n; ++i) ref[d + i] = 0xA5;
      memset(dst + d, 0xA5, n);
      bad += memcmp(dst, ref, sizeof dst) != 0;
    }
  return bad;
}

static void reverse(char *s) {
  size_t n = strlen(s);
  /* Swaps pairs from both ends; the middle character of an odd length stays put. */
  for (size_t i = 0; i < n / 2; ++i) {
    char c = s[i];
    s[i] = s[n - 1 - i];
    s[n - 1 - i] = c;
  }
}

static void upper(char *s) {
  /* Only ASCII lowercase letters change. */
  for (; *s; ++s)
    if (*s >= 'a' && *s <= 'z') *s = (char)(*s - 'a' + 'A');
}

int main(void) {
  put_str("strings\n");
  check("memcpy", copies() == 0);
  check("memmove", moves() == 0);
  check("memset", fills() == 0);

  fill(src, sizeof src, 1);
  put_str("checksum ");
  put_hex(sum(src, sizeof src));
  put_char('\n');

  static const char hello[] = "Hello, big-endian world";
  char buf[64];
  strcpy(buf, hello);
  put_line("strlen", (int)strlen(buf));
  check("strcpy", strcmp(buf, hello) == 0);
  check("strcmp less", strcmp("abc", "abd") < 0);
  check("strcmp greater", strcmp("abd", "abc") > 0);
  check("strcmp prefix", strcmp("ab", "abc") < 0);
  check("strncmp", strncmp("abcdef", "abcxyz", 3) == 0 && strncmp("abcdef", "abcxyz", 4) < 0);
  /* In hello, 'b' is at index 7 and the terminator at index 23, the length strlen printed. */
  check("strchr", strchr(hello, 'b') == hello + 7 && strchr(hello, 'z') == 0 && strchr(hello, 0) == hello + 23);
  reverse(buf);
  put_str(buf);
  put_char('\n');
  upper(buf);
  put_str(buf);
  put_char('\n');
  check("memcmp", memcmp("abcd", "abce", 4) < 0 && memcmp("abcd", "abcd", 4) == 0);

  /* Byte order: the first byte of a word in memory is its most significant. */
  uint32_t word = 0x11223344u;
  const unsigned char *bytes = (const unsigned char *)&word;
  /* On a little-endian layout bytes[0] would be 0x44 instead. */
  check("big-endian", bytes[0] == 0x11 && bytes[3] == 0x44);
  uint16_t half[2] = {0xA1B2, 0xC3D4};
  /* The second halfword starts at byte 2, and its high byte 0xC3 comes first. */
  check("halfwords", ((const unsigned char *)half)[2] == 0xC3);

  put_line("failures", failures);
  return failures;
}
