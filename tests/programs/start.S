@ Start-up of the test programs (A32): vectors at address 0, a stack per mode,
@ .bss cleared, main called (in A32 or Thumb), its result written to the exit
@ register. IRQs enter irq_handler and undefined instructions und_handler, C
@ functions of the program. An exception the program does not handle ends the
@ run with a console line naming it and the address it came from, and an exit
@ status of its own.
        .syntax unified
        .arm

        .section .vectors, "ax"
        .global _start
_start:
        b       reset           @ 0x00 reset
        b       und_entry       @ 0x04 undefined instruction
        b       svc_entry       @ 0x08 supervisor call
        b       pabt_entry      @ 0x0c prefetch abort
        b       dabt_entry      @ 0x10 data abort
        b       unused_entry    @ 0x14
        b       irq_entry       @ 0x18 IRQ
        b       fiq_entry       @ 0x1c FIQ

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

@ The address of the undefined instruction or the SVC: the return address less 2
@ in Thumb, less 4 in A32. und_handler, where the program has one, runs first; if
@ it returns, the run ends as without it.
und_entry:
        mrs     r0, spsr
        tst     r0, #0x20
        subne   r4, lr, #2
        subeq   r4, lr, #4
        ldr     r12, =und_handler
        cmp     r12, #0
        blxne   r12
        mov     r1, r4
        adr     r0, und_text
        mov     r2, #225
        b       unhandled

svc_entry:
        mrs     r0, spsr
        tst     r0, #0x20
        subne   r1, lr, #2
        subeq   r1, lr, #4
        adr     r0, svc_text
        mov     r2, #226
        b       unhandled

pabt_entry:
        sub     r1, lr, #4
        adr     r0, pabt_text
        mov     r2, #227
        b       unhandled

dabt_entry:
        sub     r1, lr, #8
        adr     r0, dabt_text
        mov     r2, #228
        b       unhandled

@ No exception enters here: a branch to 0x14 did.
unused_entry:
        mov     r1, #0x14
        adr     r0, unused_text
        mov     r2, #229
        b       unhandled

fiq_entry:
        sub     r1, lr, #4
        adr     r0, fiq_text
        mov     r2, #231
        b       unhandled

@ Writes the text at r0 and r1 in hex as a line to the console, then ends the run
@ with exit status r2.
unhandled:
        ldr     r3, =0xFFF00000
1:      ldrb    r12, [r0], #1
        cmp     r12, #0
        strbne  r12, [r3]
        bne     1b
        mov     r0, #28
2:      lsr     r12, r1, r0
        and     r12, r12, #15
        cmp     r12, #10
        addlo   r12, r12, #'0'
        addhs   r12, r12, #'a' - 10
        strb    r12, [r3]
        subs    r0, r0, #4
        bpl     2b
        mov     r12, #'\n'
        strb    r12, [r3]
        str     r2, [r3, #4]
        b       hang

und_text:       .asciz  "unhandled undefined instruction at 0x"
svc_text:       .asciz  "unhandled SVC at 0x"
pabt_text:      .asciz  "unhandled prefetch abort at 0x"
dabt_text:      .asciz  "unhandled data abort at 0x"
unused_text:    .asciz  "unhandled branch to the unused vector at 0x"
fiq_text:       .asciz  "unhandled FIQ at 0x"
        .balign 4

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

@ A weak handler for the programs that take no interrupt.
        .weak   irq_handler
        .type   irq_handler, %function
irq_handler:
        bx      lr

@ und_handler is optional: without one its address is 0.
        .weak   und_handler

        .ltorg

