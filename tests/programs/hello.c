/* A first program of one's own (tools/build-program.sh builds it): console output through
   the helpers of rt.h; main's result is the run's exit status. The compiler's freestanding
   headers work beside rt.h. */
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "rt.h"

/* Steps of the Collatz sequence from n down to 1. */
static uint32_t collatz(uint32_t n) {
  uint32_t steps = 0;
  for (; n != 1; ++steps) n = n % 2 ? 3 * n + 1 : n / 2;
  return steps;
}

int main(void) {
  put_str("hello, world\n");
  volatile uint32_t n = 27, d = 7;
  put_line("collatz 27 steps", (int)collatz(n));
  put_str("1000000 / 7 = ");
  put_udec(1000000u / d);
  put_str(", remainder ");
  put_udec(1000000u % d);
  put_str("\n0x");
  put_hex(0xC0FFEEu);
  put_char('\n');
  size_t len = strlen("hello");
  bool good = len == 5;
  check("strlen", good);
  return failures;
}
