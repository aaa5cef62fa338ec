/* DIAPO.COM: one segment, loaded by DOS at offset 100h behind the PSP.
   The code and data that the file holds, then the BSS, which the start-up
   clears, then the stack, which starts at the segment's top: SP is 16 bits
   wide in real mode, so all of them share 64 KiB. */
ENTRY(_start)

STACK_RESERVE = 16K;

SECTIONS
{
    . = 0x100;
    .text : { *(.start) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) .init_array))
        __init_array_end = .;
    }
    .data : { *(.data .data.*) }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        __bss_end = .;
    }
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}

ASSERT(__bss_end + STACK_RESERVE <= 0xFFFE,
       "DIAPO.COM: the program and its data leave less than the stack's 16 KiB in its 64 KiB segment")
