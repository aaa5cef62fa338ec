// The start of DIAPO.COM. DOS loads it at offset 100h of a segment that it
// also puts in DS, ES and SS, with SP at the top of that segment. Before
// the show runs: the CPU must be a 386 or later in real mode (not virtual
// 8086 mode, where the protected mode of another program would refuse what
// follows), the display a VGA, the BSS is cleared, the data segments get a 4 GiB limit
// ("unreal mode": 32-bit offsets then reach display memory at A0000h on a
// real CPU, which enforces real mode's 64 KiB limits) and the static
// constructors run. main's result is the exit status.
//
// The checks use only 8086 instructions, so that an older CPU reaches its
// message.
        .code16
        .section .start, "ax"
        .globl _start
_start:
        pushfw                          // DOS's flags, back after the tests
        // An 8086 or 80186 keeps bits 12-15 of FLAGS set.
        pushfw
        popw    %ax
        andw    $0x0FFF, %ax
        pushw   %ax
        popfw
        pushfw
        popw    %ax
        andw    $0xF000, %ax
        cmpw    $0xF000, %ax
        je      .Lold_cpu
        // An 80286 in real mode keeps bits 12-14 clear.
        movw    $0x7000, %ax
        pushw   %ax
        popfw
        pushfw
        popw    %ax
        testw   $0x7000, %ax
        jz      .Lold_cpu
        popfw
        // The machine status word's PE bit: set in virtual 8086 mode.
        smsw    %ax
        testb   $1, %al
        jnz     .Lvirtual_8086
        // The program, its data and its stack take the whole segment: the
        // memory block that DOS gave ends at the segment in PSP:0002.
        movw    2, %ax
        movw    %cs, %bx
        subw    %bx, %ax
        cmpw    $0x1000, %ax
        jb      .Lno_memory
        // The display combination: a VGA (or an MCGA, which has mode 13h
        // too) answers 1Ah in AL; an EGA, a CGA or a Hercules card does not
        // know the function. The BIOS may take BX for its answer.
        movw    $0x1A00, %ax
        int     $0x10
        cmpb    $0x1A, %al
        jne     .Lno_vga
        movw    %cs, %bx

        // A 386 from here on: the 32-bit registers that the compiled code
        // uses start with clear upper halves.
        cld
        movzwl  %sp, %esp
        xorl    %ebp, %ebp
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb

        // The segment's linear address, for MK_FP, and the GDT's.
        movzwl  %bx, %eax
        shll    $4, %eax
        movl    %eax, dos_segment_base
        addl    $unreal_gdt, %eax
        movl    %eax, unreal_gdt_pointer + 2

        // Protected mode for as long as it takes to load DS and ES with a
        // 4 GiB descriptor; back in real mode, loading them again sets
        // their bases and keeps the limit.
        cli
        lgdtl   unreal_gdt_pointer
        movl    %cr0, %eax
        orb     $1, %al
        movl    %eax, %cr0
        jmp     1f
1:      movw    $8, %dx
        movw    %dx, %ds
        movw    %dx, %es
        andb    $0xFE, %al
        movl    %eax, %cr0
        jmp     2f
2:      movw    %bx, %ds
        movw    %bx, %es
        sti

        movw    $__init_array_start, %si
3:      cmpw    $__init_array_end, %si
        jae     4f
        calll   *(%si)
        addw    $4, %si
        jmp     3b
4:      calll   main
        movb    $0x4C, %ah              // ends with AL = main's result
        int     $0x21

.Lold_cpu:
        movw    $old_cpu, %dx
        movw    $old_cpu_end - old_cpu, %cx
        popfw
        jmp     .Lrefuse
.Lvirtual_8086:
        movw    $virtual_8086, %dx
        movw    $virtual_8086_end - virtual_8086, %cx
        jmp     .Lrefuse
.Lno_memory:
        movw    $no_memory, %dx
        movw    $no_memory_end - no_memory, %cx
        jmp     .Lrefuse
.Lno_vga:
        movw    $no_vga, %dx
        movw    $no_vga_end - no_vga, %cx
// One line on the standard error handle, then the end with status 1.
.Lrefuse:
        movw    $2, %bx
        movb    $0x40, %ah
        int     $0x21
        movw    $0x4C01, %ax
        int     $0x21

        .section .rodata.start, "a"
// In code page 437: 202 is é.
old_cpu:
        .ascii  "diaporama: il faut un processeur 386 ou plus r\202cent\r\n"
old_cpu_end:
virtual_8086:
        .ascii  "diaporama: le processeur est en mode virtuel 8086 (EMM386 ?), il faut le mode r\202el\r\n"
virtual_8086_end:
no_memory:
        .ascii  "diaporama: il faut 64 Kio de m\202moire libre\r\n"
no_memory_end:
no_vga:
        .ascii  "diaporama: il faut une carte VGA\r\n"
no_vga_end:

        .section .data.start, "aw"
        .p2align 3
// The null descriptor, then data: base 0, limit FFFFFh in 4 KiB pages,
// present, writable.
unreal_gdt:
        .quad   0
        .word   0xFFFF, 0
        .byte   0, 0x92, 0x8F, 0
unreal_gdt_pointer:
        .word   15
        .long   0

        .section .bss.start, "aw", @nobits
        .p2align 2
        .globl  dos_segment_base
dos_segment_base:
        .long   0
