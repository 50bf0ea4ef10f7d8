/* A program with a large static buffer (BUFFER_SIZE bytes, given when it is built): it fills
   all of it, then sums every 4096th byte and the last; the sum's last two decimal digits are
   its exit status. */
#include <stddef.h>
#include <stdint.h>

#include "rt.h"

static uint8_t buffer[BUFFER_SIZE];

int main(void) {
  memset(buffer, 0x5A, sizeof buffer);
  buffer[BUFFER_SIZE - 1] = 1;
  uint32_t sum = buffer[BUFFER_SIZE - 1];
  for (size_t i = 0; i < BUFFER_SIZE; i += 4096) sum += buffer[i];
  put_str("buffer sum ");
  put_udec(sum);
  put_char('\n');
  return (int)(sum % 100);
}
