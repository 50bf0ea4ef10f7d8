@ Start-up of the test programs (A32): vectors at address 0, a stack per mode,
@ .bss cleared, main called (in A32 or Thumb), its result written to the exit
@ register. IRQs enter irq_handler and undefined instructions und_handler, C
@ functions of the program.
        .syntax unified
        .arm

        .section .vectors, "ax"
        .global _start
_start:
        b       reset           @ 0x00 reset
        b       und_entry       @ 0x04 undefined instruction
        b       hang            @ 0x08 supervisor call
        b       hang            @ 0x0c prefetch abort
        b       hang            @ 0x10 data abort
        b       hang            @ 0x14
        b       irq_entry       @ 0x18 IRQ
        b       hang            @ 0x1c FIQ

        .text
reset:
        msr     cpsr_c, #0xD2           @ IRQ mode, IRQ and FIQ masked
        ldr     sp, =__irq_stack_top
        msr     cpsr_c, #0xD1           @ FIQ
        ldr     sp, =__fiq_stack_top
        msr     cpsr_c, #0xD7           @ Abort
        ldr     sp, =__abt_stack_top
        msr     cpsr_c, #0xDB           @ Undefined
        ldr     sp, =__und_stack_top
        msr     cpsr_c, #0xDF           @ System
        ldr     sp, =__sys_stack_top
        msr     cpsr_c, #0xD3           @ Supervisor: main runs here
        ldr     sp, =__svc_stack_top
        ldr     r0, =__bss_start
        ldr     r1, =__bss_end
        mov     r2, #0
1:      cmp     r0, r1
        strlo   r2, [r0], #4
        blo     1b
#ifdef __ARM_PCS_VFP
        @ Floating point on before main saves its first register: FPEXC.EN
        @ (CPACR already grants cp10 and cp11 out of reset).
        .fpu    vfpv3-d16
        mov     r0, #0x40000000
        vmsr    fpexc, r0
#endif
        bl      main
        ldr     r1, =0xFFF00004
        str     r0, [r1]
hang:   b       hang

irq_entry:
        push    {r0-r3, r12, lr}
        bl      irq_handler
        pop     {r0-r3, r12, lr}
        subs    pc, lr, #4

und_entry:
        bl      und_handler
        b       hang

@ Status-register helpers, A32 so that Thumb code needs no MRS, MSR or CPS.
        .global get_cpsr
        .type   get_cpsr, %function
get_cpsr:
        mrs     r0, cpsr
        bx      lr

        .global get_spsr
        .type   get_spsr, %function
get_spsr:
        mrs     r0, spsr
        bx      lr

        .global irq_enable
        .type   irq_enable, %function
irq_enable:
        mrs     r0, cpsr
        bic     r0, r0, #0x80
        msr     cpsr_c, r0
        bx      lr

        .global irq_disable
        .type   irq_disable, %function
irq_disable:
        mrs     r0, cpsr
        orr     r0, r0, #0x80
        msr     cpsr_c, r0
        bx      lr

@ CP15 reads (MRC is A32 only).
        .global sctlr_get
        .type   sctlr_get, %function
sctlr_get:
        mrc     p15, 0, r0, c1, c0, 0
        bx      lr

        .global cpacr_get
        .type   cpacr_get, %function
cpacr_get:
        mrc     p15, 0, r0, c1, c0, 2
        bx      lr

@ Weak handlers for the programs that take no interrupt and meet no undefined instruction.
        .weak   irq_handler
        .type   irq_handler, %function
irq_handler:
        bx      lr

        .weak   und_handler
        .type   und_handler, %function
und_handler:
        bx      lr

        .ltorg

