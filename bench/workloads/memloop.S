@ Interpreter workload with memory traffic: an endless A32 loop of word, byte, halfword
@ and dual loads and stores (immediate, scaled-register, post-indexed), load and store
@ multiple, PUSH and POP and a call, walking a 4 KiB buffer; every 16 rounds a Thumb
@ routine does the same with the Thumb forms. About two memory accesses per instruction.
        .syntax unified
        .arm
        .text
        .global _start
_start:
        ldr     sp, =0x00080000
        mov     r9, #0
outer:
        ldr     r8, =0x00040000
        mov     r5, #128
inner:
        ldr     r0, [r8]
        ldr     r1, [r8, #4]
        add     r0, r0, r1
        str     r0, [r8, #8]
        ldrb    r2, [r8, #1]
        strb    r2, [r8, #13]
        ldrh    r3, [r8, #2]
        strh    r3, [r8, #14]
        ldrsh   r4, [r8, #2]
        ldrd    r6, r7, [r8]
        strd    r6, r7, [r8, #16]
        and     r1, r5, #7
        ldr     r1, [r8, r1, lsl #2]
        str     r1, [r8, #24]
        ldm     r8, {r0-r3}
        push    {r0-r3}
        pop     {r0-r3}
        push    {r4, lr}
        bl      leaf
        pop     {r4, lr}
        str     r4, [r8], #32
        subs    r5, r5, #1
        bne     inner
        add     r9, r9, #1
        tst     r9, #15
        bne     outer
        blx     thumbpart
        b       outer

leaf:
        ldr     r0, [sp]
        str     r0, [sp, #-4]
        bx      lr
        .ltorg

        .thumb
        .thumb_func
thumbpart:
        push    {r4-r6, lr}
        ldr     r4, =0x00041000
        movs    r6, #64
1:      ldr     r0, [r4]
        ldr     r1, [r4, #4]
        adds    r0, r0, r1
        str     r0, [r4, #8]
        ldrh    r2, [r4, #2]
        strh    r2, [r4, #12]
        ldrb    r3, [r4, #3]
        strb    r3, [r4, #15]
        ldrd    r0, r1, [r4]
        strd    r0, r1, [r4, #16]
        ldr     r2, [r4, #24]!
        ldm     r4!, {r0, r1}
        subs    r6, #1
        bne     1b
        pop     {r4-r6, pc}
        .ltorg
