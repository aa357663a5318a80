/* One 64 KB segment from the PSP on: the image at 100h, then bss, the heap
   and the stack at the top. The .EXE header stands before the image, at
   E0h, so that the flat binary of both starts with it; a .COM program
   leaves it out. */
ENTRY(_start)
SECTIONS
{
    .mzheader 0xE0 : {
        SHORT(0x5A4D)                          /* "MZ" */
        SHORT(__exe_bytes % 512)               /* bytes in the last page */
        SHORT((__exe_bytes + 511) / 512)       /* pages of 512 bytes */
        SHORT(0)                               /* no relocations */
        SHORT(2)                               /* header paragraphs: 32 bytes */
        SHORT(__extra_paragraphs)              /* memory beyond the image: the rest */
        SHORT(__extra_paragraphs)              /* ... of the segment, and no more */
        SHORT(0xFFF0)                          /* SS: the PSP */
        SHORT(0xFFFC)                          /* SP: the top of the segment */
        SHORT(0)                               /* checksum */
        SHORT(0x100)                           /* IP */
        SHORT(0xFFF0)                          /* CS: the PSP */
        SHORT(0x1C)                            /* relocation table (empty) */
        SHORT(0)                               /* overlay */
        LONG(0)
    }
    .text 0x100 : { KEEP(*(.startup)) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
    }
    .data : { *(.data .data.*) }
    __image_end = .;
    .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.*) *(COMMON) . = ALIGN(4); __bss_end = .; }
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gcc_except_table*) }
}
__exe_bytes = 32 + (__image_end - 0x100);
__extra_paragraphs = 0x1000 - 0x10 - (__image_end - 0x100 + 15) / 16;
/* The stack and at least 2 KB of heap need room above bss. */
__stack_bytes = 0x1000;
ASSERT(__bss_end + __stack_bytes + 0x800 <= 0xFFFC, "the program does not fit one 64 KB segment")
