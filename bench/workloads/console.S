@ Console workload: 200,000 lines of 64 bytes (12.8 MB) stored byte by byte to the
@ console register, or with SILENT defined to an address of the device page that keeps
@ nothing; then 0 to the exit register. Five instructions per byte.
        .syntax unified
        .arm
        .text
        .global _start
_start:
        movw    r0, #0
        movt    r0, #0xFFF0
.ifdef SILENT
        add     r0, r0, #8
.endif
        movw    r2, #(200000 & 0xFFFF)
        movt    r2, #(200000 >> 16)
line:
        adr     r3, text
        mov     r1, #64
byte:
        ldrb    r4, [r3], #1
        strb    r4, [r0]
        subs    r1, r1, #1
        bne     byte
        subs    r2, r2, #1
        bne     line
        movw    r0, #4
        movt    r0, #0xFFF0
        mov     r1, #0
        str     r1, [r0]
        b       .
text:
        .ascii  "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_\n"
