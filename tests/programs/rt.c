/* Freestanding runtime of the test programs. */
#include "rt.h"

/* Counted by check; each program returns it from main as its exit value. */
int failures;

void put_char(char c) { CONSOLE = (unsigned char)c; }

void put_str(const char *s) {
  while (*s) put_char(*s++);
}

/* Digits go into buf least significant first and print in reverse, so 305 is stored as "503". The
   do-while still prints 0 as "0", and 12 bytes hold the ten digits of the largest unsigned. */
void put_udec(unsigned v) {
  char buf[12];
  int i = 0;
  do {
    buf[i++] = (char)('0' + v % 10);
    v /= 10;
  } while (v);
  while (i) put_char(buf[--i]);
}

void put_dec(int v) {
  if (v < 0) {
    put_char('-');
    /* Negating in unsigned arithmetic avoids signed overflow, so INT_MIN prints as -2147483648. */
    put_udec(0u - (unsigned)v);
  } else {
    put_udec((unsigned)v);
  }
}

void put_hex(unsigned v) {
  static const char digits[] = "0123456789abcdef";
  /* Always eight digits, top nibble first, leading zeros kept. */
  for (int s = 28; s >= 0; s -= 4) put_char(digits[(v >> s) & 15]);
}

void put_line(const char *label, int v) {
  put_str(label);
  put_char(' ');
  put_dec(v);
  put_char('\n');
}

void check(const char *label, int good) {
  put_str(label);
  put_str(good ? " ok\n" : " FAIL\n");
  if (!good) ++failures;
}

void *memcpy(void *dst, const void *src, size_t n) {
  unsigned char *d = dst;
  const unsigned char *s = src;
  /* Whole words move only when both pointers are 4-byte aligned. Otherwise, and for the last 0 to
     3 bytes, the copy goes one byte at a time. */
  if ((((unsigned)d | (unsigned)s) & 3) == 0) {
    while (n >= 4) {
      *(uint32_t *)d = *(const uint32_t *)s;
      d += 4;
      s += 4;
      n -= 4;
    }
  }
  while (n--) *d++ = *s++;
  return dst;
}

void *memmove(void *dst, const void *src, size_t n) {
  unsigned char *d = dst;
  const unsigned char *s = src;
  /* When dst lies at or before src, or at or past the source's end, a forward copy is used.
     Otherwise bytes are copied from the end down, so each overlapping source byte is read before
     it is overwritten. */
  if (d <= s || d >= s + n) return memcpy(dst, src, n);
  while (n) {
    --n;
    d[n] = s[n];
  }
  return dst;
}

void *memset(void *dst, int c, size_t n) {
  unsigned char *d = dst;
  while (n && ((unsigned)d & 3)) {
    *d++ = (unsigned char)c;
    --n;
  }
  /* The byte is replicated into all four lanes, so 0xA5 gives 0xA5A5A5A5. The loop above has
     already aligned d. */
  uint32_t w = (unsigned char)c * 0x01010101u;
  while (n >= 4) {
    *(uint32_t *)d = w;
    d += 4;
    n -= 4;
  }
  while (n--) *d++ = (unsigned char)c;
  return dst;
}

int memcmp(const void *a, const void *b, size_t n) {
  const unsigned char *p = a, *q = b;
  for (; n; --n, ++p, ++q)
    if (*p != *q) return *p < *q ? -1 : 1;
  return 0;
}

size_t strlen(const char *s) {
  const char *p = s;
  while (*p) ++p;
  return (size_t)(p - s);
}

int strcmp(const char *a, const char *b) {
  while (*a && *a == *b) ++a, ++b;
  /* Bytes are compared as unsigned chars, so values above 0x7F sort after ASCII. */
  return (unsigned char)*a - (unsigned char)*b;
}

int strncmp(const char *a, const char *b, size_t n) {
  for (; n; --n, ++a, ++b) {
    if (*a != *b) return (unsigned char)*a - (unsigned char)*b;
    /* Equal strings shorter than n stop at their shared terminator. */
    if (!*a) break;
  }
  return 0;
}

char *strcpy(char *dst, const char *src) {
  char *d = dst;
  while ((*d++ = *src++)) {
  }
  return dst;
}

char *strchr(const char *s, int c) {
  for (;; ++s) {
    /* The match test comes before the terminator test, so a c of 0 returns a pointer to the
       terminator. */
    if (*s == (char)c) return (char *)s;
    if (!*s) return 0;
  }
}
