/* link.ld - RZ-K.COM: one 64 KB segment, loaded by DOS at offset 100h after the PSP.
   Code, constants, data and BSS follow each other; the stack grows down from the top
   of the segment. The budget counts the file image, the BSS and a stack reserve. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* RZK_BUDGET and RZK_STACK_RESERVE come from the build (--defsym), one number each. */
__stack_top = 0xFFFC;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.rzk_entry))
        *(.text .text.*)
    }
    .rodata : {
        *(.rodata .rodata.*)
    }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
    }
    .data : {
        *(.data .data.*)
    }
    __image_end = .;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }
    _end = .;

    /* destructors are registered with __cxa_atexit; old-style tables would be lost */
    .fini_array : { *(.fini_array .fini_array.*) *(.dtors .dtors.*) *(.ctors .ctors.*) }
    ASSERT(SIZEOF(.fini_array) == 0, "RZ-K.COM: .fini_array/.ctors/.dtors entries are not run by this startup")

    /DISCARD/ : {
        *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.gnu.*)
    }

    ASSERT(_end - 0x100 + RZK_STACK_RESERVE <= RZK_BUDGET,
           "RZ-K.COM: image + BSS + the stack reserve exceed the budget")
}
