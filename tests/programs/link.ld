/* Test programs: vectors at 0, code and data from there up, the stacks at the top of the
   board's 256 MiB of RAM (208 KiB below 0x10000000). Initialised data (.data) starts on a
   page of its own; .bss follows it, or the read-only data straight after in a program
   without .data. */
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

  __sys_stack_top = 0x10000000;
  __svc_stack_top = 0x0FFF0000;
  __irq_stack_top = 0x0FFE0000;
  __fiq_stack_top = 0x0FFD8000;
  __abt_stack_top = 0x0FFD4000;
  __und_stack_top = 0x0FFD0000;
  __stacks_start = 0x0FFCC000;
  ASSERT(__bss_end <= __stacks_start,
         "program too large: its code and data must end by 0x0ffcc000, where the stacks start")
}
