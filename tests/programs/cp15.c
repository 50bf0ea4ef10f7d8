/* CP15 as start-up code meets it: reads SCTLR and CPACR with MRC and prints them. On a
   processor without the coprocessor the first MRC is undefined and the handler ends the
   run with status 3. */
#include "rt.h"

void und_handler(void) {
  put_str("undefined instruction\n");
  EXIT_REGISTER = 3;
}

int main(void) {
  put_str("cp15\n");
  unsigned sctlr = sctlr_get();
  put_str("sctlr ");
  put_hex(sctlr);
  put_str("\ncpacr ");
  put_hex(cpacr_get());
  put_char('\n');
  check("exceptions big-endian (SCTLR.EE)", (sctlr & (1u << 25)) != 0);
  return failures;
}
