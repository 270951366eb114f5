// Start-up of a DOS .COM program built from -m16 C++: DOS enters at 100h
// with CS = DS = ES = SS = the PSP and only SP set.
        .code16
        .section .text.start, "ax"
        .globl  _start
_start:
        // DOS may enter with SP at the top of the segment whatever the size
        // of the block it gave us, so first check the block's real size, in
        // 8086 code and with interrupts off: nothing is written to memory
        // (no stack either) until the block is known to hold us.
        cli
        movw    %cs, %bx
        movw    %bx, %ds
        movw    %bx, %es
        movw    2, %ax                  // PSP: the first paragraph past the block
        subw    %bx, %ax
        jb      .Lno_memory
        cmpw    $__paragraphs_needed, %ax
        jb      .Lno_memory
        // The stack at the top of the block, or of the segment when the
        // block is larger.
        movw    %bx, %ss
        movw    $0xfffc, %sp
        cmpw    $0x1000, %ax
        jae     .Lcpu
        movb    $4, %cl
        shlw    %cl, %ax
        movw    %ax, %sp
.Lcpu:
        sti
        // Refuse an 8086 or a 286 before the first 386 instruction: on an
        // 8086 FLAGS bits 12-15 stay set, on a 286 in real mode they stay
        // clear.
        pushf
        pushf
        popw    %ax
        andw    $0x0fff, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        andw    $0xf000, %ax
        cmpw    $0xf000, %ax
        je      .Lno_386
        orw     $0x7000, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        testw   $0x7000, %ax
        jz      .Lno_386
        popf
        // -m16 code addresses the stack through ESP: its high word must be 0.
        movzwl  %sp, %esp
        cld
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        movw    $__init_array_start, %si
.Lctors:
        cmpw    $__init_array_end, %si
        jae     .Lmain
        pushw   %si
        calll   *(%si)
        popw    %si
        addw    $4, %si
        jmp     .Lctors
.Lmain:
        calll   DosMain
        movw    $0x4c63, %ax
        int     $0x21
.Lno_386:
        popf
        movw    $.Lno_386_text, %si
        jmp     .Lputc
.Lno_memory:
        // The loaded image is ours: a stack below its end for the BIOS.
        movw    %bx, %ss
        movw    $__image_end, %sp
        andw    $0xfffe, %sp
        sti
        movw    $.Lno_memory_text, %si
.Lputc:
        lodsb
        testb   %al, %al
        jz      .Lquit
        movb    $0x0e, %ah
        xorw    %bx, %bx
        int     $0x10
        jmp     .Lputc
.Lquit:
        movw    $0x4c63, %ax
        int     $0x21
.Lno_memory_text:
        .asciz  "Not enough memory\r\n"
.Lno_386_text:
        .asciz  "PLYN needs a 386 or later\r\n"

// What the compiler may call. Addresses lie below 64 KiB, so the 32-bit
// registers serve as the 16-bit ones.
        .text
        .globl  memcpy
memcpy:
        pushl   %esi
        pushl   %edi
        movl    12(%esp), %edi
        movl    16(%esp), %esi
        movl    20(%esp), %ecx
        movl    %edi, %eax
        rep movsb
        popl    %edi
        popl    %esi
        retl

        .globl  memmove
memmove:
        movl    4(%esp), %eax
        cmpl    8(%esp), %eax
        jbe     memcpy
        // Overlapping upwards: copy from the end.
        pushl   %esi
        pushl   %edi
        movl    16(%esp), %esi
        movl    20(%esp), %ecx
        leal    -1(%esi,%ecx), %esi
        leal    -1(%eax,%ecx), %edi
        std
        rep movsb
        cld
        popl    %edi
        popl    %esi
        retl

        .globl  memset
memset:
        pushl   %edi
        movl    8(%esp), %edi
        movzbl  12(%esp), %eax
        movl    16(%esp), %ecx
        rep stosb
        movl    8(%esp), %eax
        popl    %edi
        retl
