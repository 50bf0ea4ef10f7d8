@ Interpreter workload: an endless A32 loop of data processing (immediate, shifted
@ and register-shifted operands, flag setting) and branches (conditional taken and
@ not taken, BL and BX LR). About 30 instructions per iteration.
        .syntax unified
        .arm
        .text
        .global _start
_start:
        mov     r0, #0
        mov     r1, #1
        movw    r2, #0x5678
        movt    r2, #0x1234
        mov     r3, #3
        mov     r4, #0
outer:
        mov     r5, #8
inner:
        add     r0, r0, r1
        eor     r2, r2, r0, ror #7
        adds    r4, r4, r2, lsr #3
        adc     r6, r4, r0
        sub     r7, r6, r2, lsl r3
        orr     r8, r7, #0xFF00
        bic     r9, r8, r0, asr #2
        rsb     r10, r9, #0x100
        mvn     r11, r10
        and     r12, r11, r2
        tst     r12, #0x80000000
        movne   r12, r12, lsr #1
        cmp     r0, r2
        addhi   r0, r0, #4
        subls   r0, r0, #2
        bl      mix
        subs    r5, r5, #1
        bne     inner
        teq     r4, r6
        add     r1, r1, #1
        b       outer

mix:
        movs    r12, r0, lsl #1
        rscs    r12, r12, r1
        cmn     r12, r3
        bx      lr
