/* Memory protection: programs two MPU regions with MCR p15 (all of memory with full access,
   and one 4 KiB region privileged read/write, User no access), enables the MPU, drops to User
   mode and writes and reads a word of the protected region. A runner with the protection
   unit logs both accesses as denied and still carries them out, so the word reads back. */
#include "rt.h"

#define PROTECTED_BASE 0x000F8000u
#define PROTECTED ((volatile uint32_t *)PROTECTED_BASE)

/* Region size and enable: size 2^(field+1) bytes in bits 5:1, enable in bit 0. */
#define SIZE_ENABLE(log2) ((((log2) - 1u) << 1) | 1u)
/* Access control: AP in bits 10:8, XN in bit 12, TEX 1 (normal, non-cacheable). */
#define ACCESS(ap, xn) (((xn) << 12) | ((ap) << 8) | (1u << 3))

#define SCTLR_M 1u

/* CP15 and mode changes are A32 only: these helpers are A32 in either build. */
void mpu_set_region(unsigned region, unsigned base, unsigned size_enable, unsigned access);
unsigned mpu_get_base(unsigned region);
unsigned mpu_get_size(unsigned region);
unsigned mpu_get_access(unsigned region);
void sctlr_set(unsigned value);
void enter_user(void);

#ifdef __thumb__
#define RESUME_ISA ".thumb\n"
#else
#define RESUME_ISA ".arm\n"
#endif

__asm__(".pushsection .text.pmsa_a32, \"ax\", %progbits\n"
        ".arm\n"
        ".balign 4\n"
        ".global mpu_set_region\n.type mpu_set_region, %function\n"
        "mpu_set_region:\n"
        "  mcr p15, 0, r0, c6, c2, 0\n"  /* RGNR */
        "  mcr p15, 0, r1, c6, c1, 0\n"  /* region base */
        "  mcr p15, 0, r3, c6, c1, 4\n"  /* access control */
        "  mcr p15, 0, r2, c6, c1, 2\n"  /* size and enable */
        "  bx lr\n"
        ".global mpu_get_base\n.type mpu_get_base, %function\n"
        "mpu_get_base:\n"
        "  mcr p15, 0, r0, c6, c2, 0\n"
        "  mrc p15, 0, r0, c6, c1, 0\n"
        "  bx lr\n"
        ".global mpu_get_size\n.type mpu_get_size, %function\n"
        "mpu_get_size:\n"
        "  mcr p15, 0, r0, c6, c2, 0\n"
        "  mrc p15, 0, r0, c6, c1, 2\n"
        "  bx lr\n"
        ".global mpu_get_access\n.type mpu_get_access, %function\n"
        "mpu_get_access:\n"
        "  mcr p15, 0, r0, c6, c2, 0\n"
        "  mrc p15, 0, r0, c6, c1, 4\n"
        "  bx lr\n"
        ".global sctlr_set\n.type sctlr_set, %function\n"
        "sctlr_set:\n"
        "  mcr p15, 0, r0, c1, c0, 0\n"
        "  mcr p15, 0, r0, c7, c5, 4\n"  /* CP15ISB */
        "  bx lr\n"
        /* User mode takes over the current stack; its LR is another register. */
        ".global enter_user\n.type enter_user, %function\n"
        "enter_user:\n"
        "  mov r0, sp\n"
        "  mov r1, lr\n"
        "  cps #0x10\n"
        "  mov sp, r0\n"
        "  bx r1\n"
        ".popsection\n" RESUME_ISA);

int main(void) {
  put_str("pmsa\n");
  PROTECTED[0] = 0x11111111u;

  /* Region 0: all 4 GiB, full access (RAM, stacks, the device page, the exit register).
     Region 1, of higher priority: privileged read/write, User no access, never executed. */
  mpu_set_region(0, 0x00000000u, SIZE_ENABLE(32), ACCESS(3u, 0u));
  mpu_set_region(1, PROTECTED_BASE, SIZE_ENABLE(12), ACCESS(1u, 1u));
  check("region 0 read back", mpu_get_base(0) == 0 && mpu_get_size(0) == SIZE_ENABLE(32) &&
                                  mpu_get_access(0) == ACCESS(3u, 0u));
  check("region 1 read back", mpu_get_base(1) == PROTECTED_BASE && mpu_get_size(1) == SIZE_ENABLE(12) &&
                                  mpu_get_access(1) == ACCESS(1u, 1u));

  sctlr_set(sctlr_get() | SCTLR_M);
  check("mpu enabled", (sctlr_get() & SCTLR_M) != 0);

  /* Privileged: allowed. */
  PROTECTED[1] = 0x22222222u;
  check("privileged access", PROTECTED[0] == 0x11111111u && PROTECTED[1] == 0x22222222u);

  /* User mode (MRS hides its mode bits; the log of the denied accesses shows it): denied
     by region 1, carried out all the same. */
  enter_user();
  PROTECTED[0] = 0xCAFEF00Du;
  uint32_t v = PROTECTED[0];
  put_str("user read ");
  put_hex(v);
  put_char('\n');
  check("user access carried out", v == 0xCAFEF00Du);

  put_line("failures", failures);
  return failures;
}
