/* link.ld - RZ-K.COM: a DOS program in the MZ format with segments of its own.
   The main code segment holds the code (offsets from 0 in CS); the far code segment the
   far module's code (objects named *.farseg.o, from farseg.py, with the thunks that
   reach it; offsets from 0 in its own CS); the data segment holds the constants, the
   constructor list, the data, the BSS and the stack above it (offsets from 0 in DS = SS
   = ES). The file is the 48-byte header, the main code padded to a paragraph, the far
   code padded to a paragraph, then the data image: DOS loads them after the PSP, adds
   the load segment to the relocated words (the data segment's, read by the startup and
   the interrupt handlers through CS, and the segments of farcall.S's four far jumps)
   and to the header's SS, and gives the program what the header asks for beyond the
   image: the BSS and the stack reserve. Each segment has its own budget. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* RZK_CODE_BUDGET, RZK_FAR_BUDGET, RZK_DATA_BUDGET and RZK_STACK_RESERVE come from the build (--defsym). */
HEADER_BYTES = 48;

SECTIONS
{
    /* The MZ header: signature, the file's length in 512-byte pages (the last one
       partly used), five relocations, three header paragraphs, the paragraphs needed
       beyond the image (at least and at most alike: DOS gives no more), SS:SP, no
       checksum, CS:IP, the relocation table at 1Ch and its entries (offset, segment
       in the load module): the data segment's word, then the segment words of
       farcall.S's far jumps, each ending where its __rzk_fix_* label stands. */
    .mzheader 0 : AT(0) {
        SHORT(0x5A4D)
        SHORT(__file_bytes % 512)
        SHORT((__file_bytes + 511) / 512)
        SHORT(5)
        SHORT(HEADER_BYTES / 16)
        SHORT(__extra_paragraphs)
        SHORT(__extra_paragraphs)
        SHORT(__data_paragraph)
        SHORT(__stack_top)
        SHORT(0)
        SHORT(_start)
        SHORT(0)
        SHORT(0x1C)
        SHORT(0)
        SHORT(__rzk_data_segment)
        SHORT(0)
        SHORT(__rzk_fix_main_to_far - 2)
        SHORT(0)
        SHORT(__rzk_fix_main_ret - 2)
        SHORT(0)
        SHORT(__rzk_fix_far_back - 2)
        SHORT(__far_paragraph)
        SHORT(__rzk_fix_far_to_main - 2)
        SHORT(__far_paragraph)
    }
    ASSERT(SIZEOF(.mzheader) == HEADER_BYTES, "RZ-K.COM: the MZ header does not fill its paragraphs")

    .text 0 : AT(HEADER_BYTES) {
        KEEP(*(.text.rzk_entry))
        KEEP(*(.text.rzk_farcall))
        EXCLUDE_FILE(*.farseg.o) *(.text .text.*)
    }
    __code_end = .;
    __far_paragraph = (__code_end + 15) / 16;
    __far_file = HEADER_BYTES + __far_paragraph * 16;
    /* the far module, its thunks of main functions and farcall.S's far half */
    .fartext 0 : AT(__far_file) {
        KEEP(*(.fartext.rzk_farcall))
        *(.fartext .fartext.*)
        *.farseg.o(.text .text.*)
    }
    __far_end = .;
    __data_paragraph = __far_paragraph + (__far_end + 15) / 16;
    /* Each data section sits in the file at its offset in the segment: the linker would
       align a load address of its own to the section's alignment. */
    __data_file = HEADER_BYTES + __data_paragraph * 16;

    .rodata 0 : AT(__data_file) {
        *(.rodata .rodata.*)
    }
    .init_array : AT(__data_file + ADDR(.init_array)) {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
    }
    .data : AT(__data_file + ADDR(.data)) {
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
    /* the stack: the reserve above the BSS, its top the end of the data segment */
    __stack_top = ALIGN(_end, 16) + ALIGN(RZK_STACK_RESERVE, 16);
    __data_paragraphs = __stack_top / 16;
    __file_bytes = __data_file + __image_end;
    __extra_paragraphs = __data_paragraphs - (__image_end + 15) / 16;

    /* destructors are registered with __cxa_atexit; old-style tables would be lost */
    .fini_array : { *(.fini_array .fini_array.*) *(.dtors .dtors.*) *(.ctors .ctors.*) }
    ASSERT(SIZEOF(.fini_array) == 0, "RZ-K.COM: .fini_array/.ctors/.dtors entries are not run by this startup")

    /DISCARD/ : {
        *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.gnu.*)
    }

    ASSERT(__code_end <= RZK_CODE_BUDGET, "RZ-K.COM: the code exceeds the code segment's budget")
    ASSERT(__far_end <= RZK_FAR_BUDGET, "RZ-K.COM: the far module exceeds the far code segment's budget")
    ASSERT(__stack_top <= RZK_DATA_BUDGET,
           "RZ-K.COM: data + BSS + the stack reserve exceed the data segment's budget")
}
