/* Integer workload of the speed benchmark: sorting, a checksum, a matrix product,
   list walks, a byte scanner and divisions, and two kernels that keep everything in
   registers (greatest common divisors, bit mixing), repeated; prints one checksum per
   kernel. */
#include "rt.h"

/* Rounds of main's loop; each calls all eight kernels once. */
#define ROUNDS 1500

static uint32_t seed = 12345;

/* Steps the shared state modulo 2^32 and returns its top 24 bits, dropping the low bits, which
   cycle with short periods. */
static uint32_t lcg(void) {
  seed = seed * 1103515245u + 12345u;
  return seed >> 8;
}

/* n must be 1..31, as a shift by 32 is undefined; the calls use 1, 3, 5, 7 and c - 15 with c in
   17..32, that is 2..17. */
static uint32_t rotl(uint32_t v, unsigned n) { return v << n | v >> (32 - n); }

/* Quicksort with an insertion sort below eight elements. */
static void sort(int32_t *a, int n) {
  /* Recurses only on the left part, then moves a and n past it and loops on the right one. */
  while (n > 8) {
    /* The middle element is the pivot; both scans stop at an element equal to it, which keeps them
       inside the array without bound checks. */
    int32_t pivot = a[n / 2];
    int i = 0, j = n - 1;
    for (;;) {
      while (a[i] < pivot) ++i;
      while (a[j] > pivot) --j;
      /* On break, a[0..j] holds values no greater than the pivot and a[j+1..n-1] values no
         smaller. */
      if (i >= j) break;
      int32_t t = a[i];
      a[i++] = a[j];
      a[j--] = t;
    }
    sort(a, j + 1);
    a += j + 1;
    n -= j + 1;
  }
  /* Insertion sort finishes the last part of at most eight elements, or the whole array when n <=
     8. */
  for (int i = 1; i < n; ++i) {
    int32_t v = a[i];
    int k = i;
    for (; k > 0 && a[k - 1] > v; --k) a[k] = a[k - 1];
    a[k] = v;
  }
}

static uint32_t sort_kernel(void) {
  static int32_t a[300];
  /* Values in -32768..32767. */
  for (int i = 0; i < 300; ++i) a[i] = (int32_t)(lcg() & 0xFFFF) - 0x8000;
  sort(a, 300);
  uint32_t h = 0;
  for (int i = 0; i < 300; i += 7) h = rotl(h, 5) ^ (uint32_t)a[i];
  /* Adds one per neighbour pair out of order, so a correct sort adds nothing. */
  for (int i = 1; i < 300; ++i) h += a[i - 1] > a[i];
  return h;
}

/* Filled once by main before the first round; crc_kernel only reads it. */
static uint32_t crc_table[256];

static uint32_t crc_kernel(void) {
  static uint8_t buf[512];
  for (unsigned i = 0; i < sizeof buf; ++i) buf[i] = (uint8_t)lcg();
  uint32_t c = 0xFFFFFFFFu;
  /* One table lookup per byte on the reflected register, started from all ones and inverted at the
     end. */
  for (unsigned i = 0; i < sizeof buf; ++i) c = crc_table[(c ^ buf[i]) & 0xFF] ^ (c >> 8);
  return ~c;
}

#define N 10
static uint32_t matrix_kernel(void) {
  static int32_t a[N][N], b[N][N], c[N][N];
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) {
      /* Entries in -128..127, so each sum of ten products stays within 10 * 16384 = 163840 and
         cannot overflow. */
      a[i][j] = (int32_t)(lcg() & 0xFF) - 128;
      b[i][j] = (int32_t)(lcg() & 0xFF) - 128;
    }
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) {
      int32_t s = 0;
      for (int k = 0; k < N; ++k) s += a[i][k] * b[k][j];
      c[i][j] = s;
    }
  uint32_t h = 0;
  /* Samples one element per row, in column (3 * i) mod 10. */
  for (int i = 0; i < N; ++i) h = rotl(h, 3) + (uint32_t)c[i][(i * 3) % N];
  return h;
}

struct node {
  struct node *next;
  uint32_t value;
  uint16_t tag;
  uint8_t kind;
};

static uint32_t list_kernel(void) {
  static struct node pool[128];
  struct node *head = 0;
  for (int i = 0; i < 128; ++i) {
    /* 37 is odd, so (i * 37) & 127 visits each of the 128 slots exactly once while scattering list
       order across the pool. */
    struct node *n = &pool[(i * 37) & 127];
    n->value = lcg();
    n->tag = (uint16_t)i;
    n->kind = (uint8_t)(n->value & 3);
    /* Pushes onto the head, so the list runs in reverse insertion order until the reversal below. */
    n->next = head;
    head = n;
  }
  struct node *rev = 0;
  while (head) {
    struct node *next = head->next;
    head->next = rev;
    rev = head;
    head = next;
  }
  uint32_t h = 0;
  for (struct node *n = rev; n; n = n->next) {
    /* kind is value & 3; the default case takes kind 3. */
    switch (n->kind) {
      case 0: h += n->value; break;
      case 1: h ^= n->value >> 3; break;
      case 2: h = rotl(h, 7) - n->tag; break;
      /* The tag is read as a signed 16-bit value; tags are 0..127, so it stays the same. */
      default: h = h * 33 + (int32_t)(short)n->tag; break;
    }
  }
  return h;
}

static const char text[] =
    "The quick brown fox jumps over the lazy dog, 42 times; then 7 more times!\n"
    "Pack my box with five dozen liquor jugs. Sphinx of black quartz, judge my vow.\n";

static uint32_t scan_kernel(void) {
  enum { SPACE, WORD, NUMBER } state = SPACE;
  uint32_t words = 0, numbers = 0, value = 0, sum = 0, upper = 0;
  for (const char *p = text; *p; ++p) {
    char ch = *p;
    int digit = ch >= '0' && ch <= '9';
    /* ORing 0x20 folds ASCII upper case onto lower case, so one range test covers both. */
    int alpha = (ch | 0x20) >= 'a' && (ch | 0x20) <= 'z';
    upper += ch >= 'A' && ch <= 'Z';
    switch (state) {
      case SPACE:
        /* A digit after a non-letter starts a number; its digits build value, which is added to
           sum at the first non-digit, so "42 " adds 42. */
        if (digit) state = NUMBER, value = (uint32_t)(ch - '0'), ++numbers;
        else if (alpha) state = WORD, ++words;
        break;
      case WORD:
        if (!alpha) state = SPACE;
        break;
      case NUMBER:
        if (digit) value = value * 10 + (uint32_t)(ch - '0');
        else state = SPACE, sum += value;
        break;
    }
  }
  /* Each count is shifted into its own byte; a count over 255 spills into the next field. */
  return words << 24 | numbers << 16 | sum << 8 | upper;
}

static uint32_t divide_kernel(void) {
  uint32_t h = 0;
  for (int i = 1; i < 64; ++i) {
    uint32_t x = lcg() | 1;
    int32_t y = (int32_t)lcg() - 0x400000;
    /* i - 32 is replaced by 1 at i == 32, so the signed divisors run -31..31 and never reach zero. */
    h += x / (uint32_t)i + (uint32_t)(y / (i - 32 ? i - 32 : 1)) + x % 10;
  }
  return h;
}

/* Store-free: binary greatest common divisors of a local generator's pairs. */
static uint32_t gcd_kernel(void) {
  /* Starts from the shared seed but steps a local copy, so the shared generator does not advance. */
  uint32_t x = seed, h = 0;
  for (int i = 0; i < 16; ++i) {
    x = x * 1103515245u + 12345u;
    /* ORing 1 makes a odd; ORing 2 makes b nonzero, so the count of its trailing zeros is defined. */
    uint32_t a = x >> 4 | 1;
    x = x * 1103515245u + 12345u;
    uint32_t b = x >> 6 | 2;
    b >>= __builtin_ctz(b);
    /* Binary GCD on two odd numbers: subtract the smaller from the larger and strip the zeros from
       the even difference. With a = 9, b = 15: b = 6 becomes 3, swap to a = 3 and b = 9, b = 6
       becomes 3, and both are 3. */
    while (a != b) {
      if (a > b) {
        uint32_t t = a;
        a = b;
        b = t;
      }
      b -= a;
      b >>= __builtin_ctz(b);
    }
    h = rotl(h, 3) ^ a;
  }
  return h;
}

/* Store-free: shifts, rotates, bit counts and conditional selects on a running value. */
static uint32_t bits_kernel(void) {
  /* ORing 1 keeps v nonzero, since the xorshift steps below map zero to zero. */
  uint32_t v = seed | 1, h = 0x9E3779B9u;
  for (int i = 0; i < 120; ++i) {
    v ^= v << 13;
    v ^= v >> 17;
    v ^= v << 5;
    /* Bit count by parallel addition of 2-, 4- and 8-bit fields; the multiply sums the bytes into
       the top byte, so c ends in 0..32. */
    uint32_t c = v - ((v >> 1) & 0x55555555u);
    c = (c & 0x33333333u) + ((c >> 2) & 0x33333333u);
    c = (((c + (c >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24;
    h += c > 16 ? rotl(v, c - 15) : ~v >> (c & 7);
    /* v | 1 keeps the argument of the leading-zero count nonzero. */
    h ^= (h >> 11) + (uint32_t)__builtin_clz(v | 1);
    h = (int32_t)h < 0 ? h * 3 : h - (v & 0xFF);
  }
  return h;
}

int main(void) {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    /* Builds the reflected table: entry i is the register after eight shifts of the byte i alone. */
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    crc_table[i] = c;
  }
  uint32_t sums[8] = {0};
  for (int r = 0; r < ROUNDS; ++r) {
    sums[0] = rotl(sums[0], 1) ^ sort_kernel();
    sums[1] = rotl(sums[1], 1) ^ crc_kernel();
    sums[2] = rotl(sums[2], 1) ^ matrix_kernel();
    sums[3] = rotl(sums[3], 1) ^ list_kernel();
    sums[4] = rotl(sums[4], 1) ^ scan_kernel();
    sums[5] = rotl(sums[5], 1) ^ divide_kernel();
    sums[6] = rotl(sums[6], 1) ^ gcd_kernel();
    sums[7] = rotl(sums[7], 1) ^ bits_kernel();
  }
  static const char *const names[8] = {"sort", "crc", "matrix", "list", "scan", "divide", "gcd", "bits"};
  put_str("intmix\n");
  for (int k = 0; k < 8; ++k) {
    put_str(names[k]);
    put_char(' ');
    put_hex(sums[k]);
    put_char('\n');
  }
  return 0;
}
