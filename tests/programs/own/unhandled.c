/* Meets an exception that it does not handle, chosen when it is built (CFLAGS=-DMEET=SVC
   and the like): the start-up's handler ends the run with a line naming the exception and
   the address it came from. The program first prints that address ("expect ..."). With
   UND_HANDLER it has an und_handler, which returns. */
#include "rt.h"

#define UNDEFINED 1
#define SVC 2
#define PREFETCH_ABORT 3
#define DATA_ABORT 4
#define FIQ 5
#define UNUSED_VECTOR 6

#ifdef UND_HANDLER
void und_handler(void) { put_str("und_handler returns\n"); }
#endif

/* Outside the board's RAM and its device page. */
#define OUTSIDE 0x20000000u

/* The instruction that meets the exception. */
extern char meet_at[];

static void expect(unsigned address) {
  put_str("expect ");
  put_hex(address);
  put_char('\n');
}

int main(void) {
#if MEET == PREFETCH_ABORT
  expect(OUTSIDE);
  ((void (*)(void))OUTSIDE)();
#elif MEET == UNUSED_VECTOR
  expect(0x14);
  ((void (*)(void))0x14)();
#else
  expect((unsigned)meet_at & ~1u);
#if MEET == UNDEFINED
  __asm__ volatile("meet_at: udf #0");
#elif MEET == SVC
  __asm__ volatile("meet_at: svc #0");
#elif MEET == DATA_ABORT
  unsigned v;
  __asm__ volatile("meet_at: ldr %0, [%1]" : "=r"(v) : "r"(OUTSIDE));
#elif MEET == FIQ && !defined __thumb__
  /* FIQ unmasked, then a loop on one instruction: the runner's --fiq interrupts it. */
  __asm__ volatile("cpsie f\nmeet_at: b meet_at");
#else
#error "MEET: UNDEFINED, SVC, PREFETCH_ABORT, DATA_ABORT, FIQ (A32) or UNUSED_VECTOR"
#endif
#endif
  put_str("not reached\n");
  return 1;
}
