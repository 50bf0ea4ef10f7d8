/* Checksums with known answers: CRC-32 (table and bitwise), CRC-16/CCITT-FALSE,
   Adler-32 and Fletcher-16. */
#include "rt.h"

/* This stays all zeros until make_table fills it, so main calls make_table before any crc32_table
   call. */
static uint32_t table[256];

static void make_table(void) {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    /* Each of the eight steps shifts right one bit and, when the bit shifted out was 1, XORs in
       the reflected CRC-32 polynomial. */
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
}

static uint32_t crc32_table(const uint8_t *p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  while (n--) c = table[(c ^ *p++) & 0xFF] ^ (c >> 8);
  return ~c;
}

static uint32_t crc32_bits(const uint8_t *p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  while (n--) {
    c ^= *p++;
    /* 0u - (c & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
       applied without a branch. */
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

static uint16_t crc16_ccitt(const uint8_t *p, size_t n) {
  uint16_t c = 0xFFFF;
  while (n--) {
    /* This variant goes most significant bit first: each byte enters the high half. It starts from
       0xFFFF and has no final XOR. */
    c ^= (uint16_t)(*p++ << 8);
    for (int k = 0; k < 8; ++k) c = (uint16_t)(c & 0x8000 ? (c << 1) ^ 0x1021 : c << 1);
  }
  return c;
}

static uint32_t adler32(const uint8_t *p, size_t n) {
  uint32_t a = 1, b = 0;
  while (n--) {
    /* Reducing modulo 65521 at every step keeps a and b below 65521, so b << 16 | a packs both
       halves without overlap. */
    a = (a + *p++) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

static uint16_t fletcher16(const uint8_t *p, size_t n) {
  uint16_t s1 = 0, s2 = 0;
  while (n--) {
    s1 = (uint16_t)((s1 + *p++) % 255);
    s2 = (uint16_t)((s2 + s1) % 255);
  }
  return (uint16_t)(s2 << 8 | s1);
}

static void show(const char *label, uint32_t v) {
  put_str(label);
  put_char(' ');
  put_hex(v);
  put_char('\n');
}

int main(void) {
  static const char digits[] = "123456789";
  static const char wiki[] = "Wikipedia";
  static uint8_t big[4096];
  make_table();
  put_str("crc\n");
  uint32_t t = crc32_table((const uint8_t *)digits, 9);
  show("crc32", t);
  check("crc32 known", t == 0xCBF43926u);
  check("crc32 bitwise", crc32_bits((const uint8_t *)digits, 9) == t);
  uint16_t c16 = crc16_ccitt((const uint8_t *)digits, 9);
  show("crc16", c16);
  check("crc16 known", c16 == 0x29B1);
  uint32_t ad = adler32((const uint8_t *)wiki, 9);
  show("adler32", ad);
  check("adler32 known", ad == 0x11E60398u);
  uint16_t f16 = fletcher16((const uint8_t *)"abcde", 5);
  show("fletcher16", f16);
  check("fletcher16 known", f16 == 0xC8F0);
  /* A 4096-byte pattern that is not all zeros checks that the table and bitwise versions agree on
     a longer input. */
  for (unsigned i = 0; i < sizeof big; ++i) big[i] = (uint8_t)(i * 7 + (i >> 8));
  uint32_t bt = crc32_table(big, sizeof big);
  show("crc32 4k", bt);
  check("crc32 4k bitwise", crc32_bits(big, sizeof big) == bt);
  put_line("failures", failures);
  return failures;
}
