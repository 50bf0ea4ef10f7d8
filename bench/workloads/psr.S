@ Status-register workload: A32 code dense in CPSR writes and exception returns, as an
@ R-profile kernel runs them. Each round runs
@   - critical sections: CPSID and CPSIE around work, with a nested section inside (MRS,
@     CPSID, MSR back) that leaves the mask as it is;
@   - supervisor calls whose handler returns with MOVS pc, lr;
@   - supervisor calls whose handler saves its return state with SRS, changes to System mode
@     with CPS, unmasks IRQ with MSR for its work, masks it with CPSID, changes back with CPS
@     and returns with RFE.
@ The loops run in System mode with IRQ unmasked, so every entry and return and every
@ section changes CPSR.I, which calls the interrupt controller the runner connects. The run
@ ends with 0 in the exit register when the checksum of the work and of the CPSR values read
@ matches, 1 otherwise. About 330 instructions per round, 21.8 million in all; linked at 0,
@ where the vectors are. oxle-uc-run takes no supervisor call: unicorn does not run it.
        .syntax unified
        .arm
        .equ    ROUNDS, 65536
        .equ    EXPECTED, 0xBB771A5B
        .text
        .global _start
_start:
        b       reset           @ 0x00 reset
        b       hang            @ 0x04 undefined instruction
        b       svc_entry       @ 0x08 supervisor call
        b       hang            @ 0x0c prefetch abort
        b       hang            @ 0x10 data abort
        b       hang            @ 0x14
        b       hang            @ 0x18 IRQ
        b       hang            @ 0x1c FIQ

reset:
        msr     cpsr_c, #0xD3           @ Supervisor, IRQ and FIQ masked
        ldr     sp, =0x000E0000
        msr     cpsr_c, #0x5F           @ System, IRQ unmasked
        ldr     sp, =0x000F0000
        mov     r4, #0                  @ checksum
        movw    r6, #(ROUNDS & 0xFFFF)
        movt    r6, #(ROUNDS >> 16)
round:
        mov     r1, #8
section:
        cpsid   i
        add     r4, r4, r1
        mrs     r2, cpsr                @ nested section: IRQ already masked
        cpsid   i
        eor     r4, r4, r4, ror #13
        msr     cpsr_c, r2
        cpsie   i
        mrs     r3, cpsr
        add     r4, r4, r3
        subs    r1, r1, #1
        bne     section
        mov     r1, #8
plain_calls:
        mov     r0, r1, lsl #1          @ even: returned by MOVS pc, lr
        svc     #0
        eor     r4, r4, r0, ror #7
        subs    r1, r1, #1
        bne     plain_calls
        mov     r1, #8
frame_calls:
        mov     r0, r1, lsl #1
        orr     r0, r0, #1              @ odd: returned by RFE
        svc     #1
        add     r4, r4, r0
        mrs     r3, cpsr
        eor     r4, r4, r3, ror #3
        subs    r1, r1, #1
        bne     frame_calls
        subs    r6, r6, #1
        bne     round
        movw    r0, #0
        movt    r0, #0xFFF0
        ldr     r1, =EXPECTED
        cmp     r4, r1
        moveq   r1, #0
        movne   r1, #1
        str     r1, [r0, #4]
hang:   b       hang

svc_entry:
        tst     r0, #1
        bne     svc_frame
        add     r0, r0, r0, lsl #2
        movs    pc, lr
svc_frame:
        srsdb   sp!, #0x13              @ LR and SPSR to the Supervisor stack
        cps     #0x1F                   @ System, IRQ still masked
        mrs     r2, cpsr
        bic     r2, r2, #0x80
        msr     cpsr_c, r2              @ IRQ unmasked for the work
        eor     r0, r0, r0, lsl #9
        cpsid   i
        cps     #0x13
        rfeia   sp!

        .ltorg
