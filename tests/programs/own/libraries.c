/* Calls on the C library and libgcc, which programs do not have: it does not link. */
#include <stdint.h>

int printf(const char *format, ...);

int main(void) {
  volatile uint64_t n = 1000000000000u, d = 7;
  printf("%u\n", (unsigned)(n / d));
  return 0;
}
