// A floppy's boot sector and the little of DOS that DIAPO.COM asks for, to
// run it in Bochs, a PC emulator that enforces real mode's segment limits.
// The sectors after these four hold the program, then its two pictures;
// the test that writes the floppy fills in their lengths at `lengths`.
// Everything DOS would print, and what the screen holds at each key wait,
// goes out in hexadecimal on Bochs's port E9h, one record a line:
//   W<handle><bytes>  what the program wrote to a handle (int 21h, 40h)
//   S<dac><vram>  at a key wait (07h): the 768 DAC values, then the 64000
//                 bytes of display memory; the key given is a space
//   V<ah><al>     a call of the BIOS video service (int 10h), which then
//                 goes on to the BIOS
//   v             its return (the BIOS calls its own service meanwhile)
//   X<status>     the end (4Ch)
//   G             a general-protection or stack fault: an offset past a
//                 segment's limit
//   U<function>   an int 21h function this DOS does not know
// Picture files are served from memory, as a read-only file system of two
// names. With `virtual_8086` set, the program runs in virtual 8086 mode
// instead, as under EMM386, where this DOS answers only what a program that
// refuses to run there asks for: its message and its end.
        .code16
        .text
        .globl  _start
_start:
        ljmp    $0, $1f
1:      xorw    %ax, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %ss
        movw    $0x7C00, %sp
        movb    %dl, drive
        movw    $1, %ax                 // the rest of this DOS
        movw    $0x07E0, %bx
        movw    $3, %cx
        call    read_sectors
        movw    $0x1010, %bx            // the program, behind its PSP
        movw    com_sectors, %cx
        call    read_sectors
        movw    $0x2000, %bx            // the first picture at 20000h
        movw    first_sectors, %cx
        call    read_sectors
        movw    $0x4000, %bx            // the second at 40000h
        movw    second_sectors, %cx
        call    read_sectors
        jmp     start_program

// Reads CX sectors from sector AX on into segment BX on, one at a time.
read_sectors:
        jcxz    3f
2:      pushw   %ax
        pushw   %bx
        pushw   %cx
        xorw    %dx, %dx
        movw    $18, %di
        divw    %di                     // AX: track (both heads), DX: sector
        movb    %dl, %cl
        incb    %cl
        xorw    %dx, %dx
        movw    $2, %di
        divw    %di                     // AX: cylinder, DX: head
        movb    %al, %ch
        movb    %dl, %dh
        movb    drive, %dl
        movw    %bx, %es
        xorw    %bx, %bx
        movw    $0x0201, %ax
        int     $0x13
        jc      fault
        popw    %cx
        popw    %bx
        popw    %ax
        incw    %ax
        addw    $0x20, %bx
        loop    2b
3:      ret

drive:
        .byte   0
        .org    0x1D0
lengths:
com_sectors:
        .word   0
first_sectors:
        .word   0
second_sectors:
        .word   0
virtual_8086:
        .word   0
first_size:
        .long   0
second_size:
        .long   0
        .org    0x1FE
        .byte   0x55, 0xAA

// ---------------------------------------------------------------- DOS
start_program:
        movw    $dos, 0x21 * 4
        movw    $0, 0x21 * 4 + 2
        movw    $fault, 0x0C * 4
        movw    $0, 0x0C * 4 + 2
        movw    $fault, 0x0D * 4
        movw    $0, 0x0D * 4 + 2
        movl    0x10 * 4, %eax
        movl    %eax, bios_video
        movw    $video, 0x10 * 4
        movw    $0, 0x10 * 4 + 2
        movw    $0x1000, %ax
        movw    %ax, %ds
        movw    $0x20CD, 0              // the PSP: INT 20h at its start,
        movw    $0x9000, 2              // the end of its memory block
        movw    $0, 0xFFFE              // where a RET would go: INT 20h
        cmpw    $0, %cs:virtual_8086
        jne     enter_virtual_8086
        movw    %ax, %es
        movw    %ax, %ss
        movw    $0xFFFE, %sp
        ljmp    $0x1000, $0x100

// Protected mode, every interrupt gate to `v86_fault` but 21h's, the TSS
// for the ring-0 stack, then IRET into virtual 8086 mode with IOPL 3 (INT
// goes through the gates) and interrupts off (the PICs masked as well).
enter_virtual_8086:
        cli
        movb    $0xFF, %al
        outb    %al, $0x21
        outb    %al, $0xA1
        xorw    %ax, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    $0x8800, %di
        movw    $256, %cx
17:     movw    $v86_fault, (%di)
        movw    $8, 2(%di)
        movw    $0xEE00, 4(%di)         // present, DPL 3, 32-bit interrupt gate
        movw    $0, 6(%di)
        addw    $8, %di
        loop    17b
        movw    $v86_dos, 0x8800 + 0x21 * 8
        lgdtl   gdt_pointer
        lidtl   idt_pointer
        movl    %cr0, %eax
        orb     $1, %al
        movl    %eax, %cr0
        ljmpl   $8, $protected_mode

        .code32
protected_mode:
        movw    $16, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %ss
        movl    $0x7000, %esp
        movw    $24, %ax
        ltr     %ax
        pushl   $0x1000                 // GS, FS, DS, ES
        pushl   $0x1000
        pushl   $0x1000
        pushl   $0x1000
        pushl   $0x1000                 // SS:ESP
        pushl   $0xFFFE
        pushl   $0x23002                // EFLAGS: VM, IOPL 3
        pushl   $0x1000                 // CS:EIP
        pushl   $0x100
        iretl

v86_fault:
        movw    $16, %ax
        movw    %ax, %ds
        movb    $'G', %al
        outb    %al, $0xE9
        jmp     v86_halt

// From virtual 8086 mode: EIP, CS, EFLAGS, ESP, SS, ES, DS on the stack,
// and DS, ES, FS and GS null.
v86_dos:
        pushl   %eax
        movw    $16, %ax
        movw    %ax, %ds
        popl    %eax
        cmpb    $0x40, %ah
        je      v86_write
        cmpb    $0x4C, %ah
        je      v86_end
        pushl   %eax
        movb    $'U', %al
        outb    %al, $0xE9
        popl    %eax
        movb    %ah, %al
        call    hex32
        jmp     v86_halt
v86_end:
        pushl   %eax
        movb    $'X', %al
        outb    %al, $0xE9
        popl    %eax
        call    hex32
v86_halt:
        movb    $'\n', %al
        outb    %al, $0xE9
18:     hlt
        jmp     18b
v86_write:
        movzwl  24(%esp), %esi
        shll    $4, %esi
        movzwl  %dx, %edx
        addl    %edx, %esi
        movzwl  %cx, %ecx
        movb    $'W', %al
        outb    %al, $0xE9
        movb    %bl, %al
        call    hex32
        jecxz   20f
19:     lodsb
        call    hex32
        loop    19b
20:     movb    $'\n', %al
        outb    %al, $0xE9
        iretl

hex32:
        pushl   %eax
        shrb    $4, %al
        call    digit32
        popl    %eax
        pushl   %eax
        andb    $15, %al
        call    digit32
        popl    %eax
        ret
digit32:
        addb    $'0', %al
        cmpb    $'9', %al
        jbe     21f
        addb    $'A' - '9' - 1, %al
21:     outb    %al, $0xE9
        ret
        .code16

fault:
        movb    $'G', %al
        outb    %al, $0xE9
        jmp     halt

video:
        pushw   %ax
        movb    $'V', %al
        outb    %al, $0xE9
        movb    %ah, %al
        call    hex
        popw    %ax
        call    hex
        pushw   %ax
        movb    $'\n', %al
        outb    %al, $0xE9
        popw    %ax
        pushfw
        lcall   *%cs:bios_video
        pushw   %ax
        movb    $'v', %al
        outb    %al, $0xE9
        movb    $'\n', %al
        outb    %al, $0xE9
        popw    %ax
        iret

dos:
        sti
        cmpb    $0x3D, %ah
        je      open
        cmpb    $0x3F, %ah
        je      read
        cmpb    $0x42, %ah
        je      seek
        cmpb    $0x3E, %ah
        je      done
        cmpb    $0x40, %ah
        je      write
        cmpb    $0x07, %ah
        je      key
        cmpb    $0x4C, %ah
        je      end
        pushw   %ax
        movb    $'U', %al
        outb    %al, $0xE9
        popw    %ax
        movb    %ah, %al
        call    hex
        jmp     halt

end:
        pushw   %ax
        movb    $'X', %al
        outb    %al, $0xE9
        popw    %ax
        call    hex
halt:
        movb    $'\n', %al
        outb    %al, $0xE9
        cli
4:      hlt
        jmp     4b

done:
        clc
        lret    $2                      // the flags as they are now: CF
failed:
        stc
        lret    $2

// DS:DX: the name, one of the two pictures'.
open:
        pushw   %si
        pushw   %di
        pushw   %cx
        pushw   %es
        pushw   %cs
        popw    %es
        movw    $first_name, %di
        xorl    %eax, %eax
        call    same_name
        je      5f
        movw    $second_name, %di
        incw    %ax
        call    same_name
        je      5f
        popw    %es
        popw    %cx
        popw    %di
        popw    %si
        movw    $2, %ax                 // file not found
        jmp     failed
5:      movl    %eax, %cs:current
        movl    $0, %cs:position
        popw    %es
        popw    %cx
        popw    %di
        popw    %si
        movw    $5, %ax
        jmp     done

// Compares DS:DX's name with ES:DI's, both ended by a zero: ZF if equal.
same_name:
        movw    %dx, %si
6:      movb    (%si), %cl
        cmpb    %es:(%di), %cl
        jne     7f
        incw    %si
        incw    %di
        testb   %cl, %cl
        jnz     6b
7:      ret

// CX bytes of the open file to DS:DX.
read:
        pushal
        pushw   %ds
        pushw   %es
        movl    %cs:current, %ebx
        movl    %cs:position, %eax
        movl    %cs:sizes(,%ebx,4), %esi
        subl    %eax, %esi
        jae     8f
        xorl    %esi, %esi
8:      movzwl  %cx, %ecx
        cmpl    %ecx, %esi
        jae     9f
        movl    %esi, %ecx
9:      addl    %ecx, %cs:position
        movw    %cx, %cs:count
        movl    %cs:bases(,%ebx,4), %esi
        addl    %eax, %esi
        pushw   %ds
        popw    %es
        movw    %dx, %di
        movl    %esi, %eax
        shrl    $4, %eax
        movw    %ax, %ds
        andw    $15, %si
        cld
        rep movsb
        popw    %es
        popw    %ds
        popal
        movw    %cs:count, %ax
        jmp     done

// AL: from the start, the position or the end; CX:DX: the distance.
seek:
        pushl   %ebx
        movl    %cs:current, %ebx
        movzbl  %al, %eax
        cmpb    $1, %al
        movl    $0, %eax
        jb      10f
        movl    %cs:position, %eax
        je      10f
        movl    %cs:sizes(,%ebx,4), %eax
10:     popl    %ebx
        pushw   %cx
        pushw   %dx
        addl    (%esp), %eax            // CX:DX, as the two words lie
        popw    %dx
        popw    %cx
        js      11f
        movl    %eax, %cs:position
        movl    %eax, %edx
        shrl    $16, %edx
        jmp     done
11:     movw    $0x19, %ax              // seek error
        jmp     failed

// CX bytes at DS:DX, whatever the handle.
write:
        pushw   %si
        pushw   %cx
        pushw   %ax
        movb    $'W', %al
        outb    %al, $0xE9
        movb    %bl, %al
        call    hex
        movw    %dx, %si
        jcxz    13f
12:     lodsb
        call    hex
        loop    12b
13:     movb    $'\n', %al
        outb    %al, $0xE9
        popw    %ax
        popw    %cx
        popw    %si
        movw    %cx, %ax
        jmp     done

// The screen as it is, then a space.
key:
        pushw   %ds
        pushw   %si
        pushw   %cx
        pushw   %dx
        movb    $'S', %al
        outb    %al, $0xE9
        movw    $0x3C7, %dx
        xorb    %al, %al
        outb    %al, %dx
        movw    $0x3C9, %dx
        movw    $768, %cx
14:     inb     %dx, %al
        call    hex
        loop    14b
        movw    $0xA000, %ax
        movw    %ax, %ds
        xorw    %si, %si
        movw    $64000, %cx
        cld
15:     lodsb
        call    hex
        loop    15b
        movb    $'\n', %al
        outb    %al, $0xE9
        popw    %dx
        popw    %cx
        popw    %si
        popw    %ds
        movb    $' ', %al
        jmp     done

// AL in two hexadecimal digits on port E9h.
hex:
        pushw   %ax
        shrb    $4, %al
        call    digit
        popw    %ax
        pushw   %ax
        andb    $15, %al
        call    digit
        popw    %ax
        ret
digit:
        addb    $'0', %al
        cmpb    $'9', %al
        jbe     16f
        addb    $'A' - '9' - 1, %al
16:     outb    %al, $0xE9
        ret

        .p2align 2
current:
        .long   0
position:
        .long   0
count:
        .word   0
bios_video:
        .long   0
        .p2align 2
bases:
        .long   0x20000, 0x40000
sizes = first_size
// Null, code and data (base 0, 4 GiB), the TSS.
        .p2align 3
gdt:
        .quad   0
        .word   0xFFFF, 0
        .byte   0, 0x9A, 0xCF, 0
        .word   0xFFFF, 0
        .byte   0, 0x92, 0xCF, 0
        .word   103, tss
        .byte   0, 0x89, 0, 0
gdt_pointer:
        .word   31
        .long   gdt
idt_pointer:
        .word   256 * 8 - 1
        .long   0x8800
// The ring-0 stack (SS0:ESP0) for interrupts from virtual 8086 mode, and
// no I/O permission map: the program's own port accesses would fault.
        .p2align 2
tss:
        .long   0, 0x7000, 16
        .fill   22, 4, 0
        .word   0, 104
first_name:
        .asciz  "babylon5.pcx"
second_name:
        .asciz  "nuages.bmp"
        .org    2048
