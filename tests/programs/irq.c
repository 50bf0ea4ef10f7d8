/* An interrupt handler: the runner raises IRQ at a given cycle (the test's --irq);
   main works with IRQs enabled until the handler has run, then reports what the
   handler saw. The work's result does not depend on when the interrupt comes. */
#include "rt.h"

static volatile int irq_count;
static volatile unsigned handler_mode, interrupted_mode, interrupted_i;
static volatile unsigned scratch_seen;

void irq_handler(void) {
  ++irq_count;
  handler_mode = get_cpsr() & 0x1F;
  unsigned spsr = get_spsr();
  interrupted_mode = spsr & 0x1F;
  interrupted_i = (spsr >> 7) & 1;
  /* Clobber the caller-saved registers: the entry code must have saved them. */
  scratch_seen = 0xDEADBEEF;
}

static unsigned work(unsigned seed, int rounds) {
  unsigned a = seed, b = 1, c = 0;
  for (int i = 0; i < rounds; ++i) {
    a = a * 1103515245u + 12345u;
    b ^= a >> 7;
    c += (b << 3) | (a >> 29);
    b = (b << 5) | (b >> 27);
  }
  return a ^ b ^ c;
}

int main(void) {
  put_str("irq\n");
  irq_enable();
  unsigned result = 0;
  int rounds = 0;
  /* Keep working until the interrupt has come and the work is done. */
  while (rounds < 40 || (!irq_count && rounds < 200000)) {
    result += work(result + (unsigned)rounds, 50);
    ++rounds;
    if (rounds == 40) {
      put_str("work ");
      put_hex(result);
      put_char('\n');
    }
  }
  irq_disable();
  put_line("irq count", irq_count);
  put_line("handler mode", (int)handler_mode);
  put_line("interrupted mode", (int)interrupted_mode);
  put_line("interrupted with i", (int)interrupted_i);
  check("handler ran", irq_count == 1 && scratch_seen == 0xDEADBEEF);
  put_line("failures", failures);
  return failures;
}
