// int86(interrupt, in, out): a software interrupt with the registers of
// `in`, those after it in `out` (cflag: the carry). INT takes its number
// from the instruction itself, so the number is written there first; the
// jump after the write empties a 386's prefetch queue of the old byte.
// The i386 calling convention: arguments on the stack above the 32-bit
// return address; EBX, ESI, EDI and EBP kept.
        .code16
        .text
// The C++ name of `void int86(int, const REGS *, REGS *)`.
        .globl  _Z5int86iPK4REGSPS_
_Z5int86iPK4REGSPS_:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movb    20(%esp), %al
        movb    %al, .Linstruction + 1
        movl    24(%esp), %esi
        movw    0(%esi), %ax
        movw    2(%esi), %bx
        movw    4(%esi), %cx
        movw    6(%esi), %dx
        movw    10(%esi), %di
        movw    8(%esi), %si
        jmp     .Linstruction
.Linstruction:
        int     $0
        pushfw
        pushw   %si
        movl    32(%esp), %esi          // out, above the two words just pushed
        popw    8(%esi)
        movw    %ax, 0(%esi)
        movw    %bx, 2(%esi)
        movw    %cx, 4(%esi)
        movw    %dx, 6(%esi)
        movw    %di, 10(%esi)
        popw    %ax
        andw    $1, %ax
        movw    %ax, 12(%esi)
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl
