/* Freestanding runtime of the test programs: console output through the device page,
   string and memory routines (our own: the toolchain's libraries are little-endian). */
#ifndef OXLE_TESTS_PROGRAMS_RT_H
#define OXLE_TESTS_PROGRAMS_RT_H

#include <stddef.h>
#include <stdint.h>

#define CONSOLE (*(volatile unsigned char *)0xFFF00000u)
#define EXIT_REGISTER (*(volatile unsigned *)0xFFF00004u) /* a word written ends the run */

void put_char(char c);
void put_str(const char *s);
void put_dec(int v);
void put_udec(unsigned v);
void put_hex(unsigned v);
void put_line(const char *label, int v);
/* Prints "label ok" or "label FAIL" and counts the failures. */
void check(const char *label, int good);
extern int failures;

void *memcpy(void *dst, const void *src, size_t n);
void *memmove(void *dst, const void *src, size_t n);
void *memset(void *dst, int c, size_t n);
int memcmp(const void *a, const void *b, size_t n);
size_t strlen(const char *s);
int strcmp(const char *a, const char *b);
int strncmp(const char *a, const char *b, size_t n);
char *strcpy(char *dst, const char *src);
char *strchr(const char *s, int c);

/* A32 helpers in start.S. */
unsigned get_cpsr(void);
unsigned get_spsr(void);
void irq_enable(void);
void irq_disable(void);
unsigned sctlr_get(void);
unsigned cpacr_get(void);

#endif
