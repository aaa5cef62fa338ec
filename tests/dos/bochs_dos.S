// A floppy's boot sector and the little of DOS that DIAPO.COM asks for, to
// run it in Bochs, a PC emulator that enforces real mode's segment limits.
// The sectors after these four hold the program, then its two pictures;
// the test that writes the floppy fills in their lengths at `lengths`.
// Everything DOS would print, and what the screen holds at each key wait,
// goes out in hexadecimal on Bochs's port E9h, one record a line:
//   W<bytes>      what the program wrote to a handle (int 21h, 40h)
//   S<dac><vram>  at a key wait (07h): the 768 DAC values, then the 64000
//                 bytes of display memory; the key given is a space
//   X<status>     the end (4Ch)
//   G             a general-protection or stack fault: an offset past a
//                 segment's limit
//   U<function>   an int 21h function this DOS does not know
// Picture files are served from memory, as a read-only file system of two
// names.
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
        movw    $0x1000, %ax
        movw    %ax, %ds
        movw    $0x20CD, 0              // the PSP: INT 20h at its start,
        movw    $0x9000, 2              // the end of its memory block
        movw    %ax, %es
        movw    %ax, %ss
        movw    $0xFFFE, %sp
        pushw   $0
        ljmp    $0x1000, $0x100

fault:
        movb    $'G', %al
        outb    %al, $0xE9
        jmp     halt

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
        .p2align 2
bases:
        .long   0x20000, 0x40000
sizes = first_size
first_name:
        .asciz  "babylon5.pcx"
second_name:
        .asciz  "nuages.bmp"
        .org    2048
