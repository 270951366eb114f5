/* A flat .COM image: code and data from offset 100h of the PSP segment. */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.start))
        /* Kept in memory by a resident program; empty otherwise. */
        KEEP(*(.text.resident))
        KEEP(*(.data.resident))
        __resident_end = .;
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT(.init_array.*)))
        KEEP(*(.init_array .ctors))
        __init_array_end = .;
    }
    .data : { *(.data .data.*) }
    __image_end = .;
    Psp = 0;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(2);
        __bss_end = .;
    }
    /* Room for the stack above the BSS. */
    __stack_floor = __bss_end + 4096;
    /* What the block must hold from the PSP on, in paragraphs. */
    __paragraphs_needed = (__stack_floor + 15) / 16;
    ASSERT(__stack_floor <= 0xFFF0, "the program does not fit in one 64 KiB segment")
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gnu*) }
}
