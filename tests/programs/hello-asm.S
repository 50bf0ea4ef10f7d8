@ A first program of one's own in assembly (tools/build-program.sh builds it): main
@ writes a line to the console byte by byte and returns the run's exit status.
        .syntax unified
        .arm

        .text
        .global main
        .type   main, %function
main:
        ldr     r1, =0xFFF00000         @ console
        adr     r2, text
1:      ldrb    r0, [r2], #1
        cmp     r0, #0
        strbne  r0, [r1]
        bne     1b
        mov     r0, #3
        bx      lr

text:   .asciz  "hello from assembly\n"
        .align  2
        .ltorg
