/* Test programs: everything in the first MiB of RAM, vectors at 0, stacks below 1 MiB.
   Writable data starts on a page of its own, away from the code. */
ENTRY(_start)

SECTIONS
{
  . = 0x00000000;
  .vectors : { KEEP(*(.vectors)) }
  .text : { *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data ALIGN(0x1000) : { *(.data .data.*) }
  .bss (NOLOAD) : ALIGN(4)
  {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(4);
    __bss_end = .;
  }
  /DISCARD/ : { *(.ARM.exidx*) *(.ARM.extab*) *(.comment) *(.note*) }

  __sys_stack_top = 0x000F0000;
  __svc_stack_top = 0x000E0000;
  __irq_stack_top = 0x000D0000;
  __fiq_stack_top = 0x000C8000;
  __abt_stack_top = 0x000C4000;
  __und_stack_top = 0x000C0000;
}
