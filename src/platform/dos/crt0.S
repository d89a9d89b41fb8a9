// crt0.S - entry of RZ-K.COM and the software-interrupt primitive.
// DOS enters with CS at the code segment, SS:SP at the top of the data segment (from the
// header) and DS = ES = the PSP. The entry points DS, ES and SS at the data segment (the
// header's one relocated word, kept in the code segment), clears the BSS, keeps the PSP's
// segment, hands DOS back the memory beyond the stack (or ends with errorlevel 255 when
// DOS cannot resize the block), puts its own routine in the PSP's terminate address and
// hands over to __rzk_start. The primitive runs INT 10h/15h/16h/21h with a full register
// block in and out.
//
// 16-bit code as gcc -m16 expects it: 32-bit calls (calll/retl) and 32-bit stack offsets,
// so ESP must have its top half clear whenever C++ code runs. Code is reached through CS
// only, data through DS and SS only: nothing here reads data through CS but the words
// below, which belong to the code segment.

    .code16
    .section .note.GNU-stack, "", @progbits

    PSP_TERMINATE = 0x0A            // the terminate address DOS jumps to at the end

    .section .text.rzk_entry, "ax", @progbits
    .globl _start, __rzk_data_segment
_start:
    cld
    movw    %es, %bx                // the PSP
    movw    %cs:__rzk_data_segment, %ax
    cli
    movw    %ax, %ss
    movl    $__stack_top, %esp
    sti
    movw    %ax, %ds
    movw    %ax, %es
    xorl    %eax, %eax
    movw    $__bss_start, %di
    movw    $__bss_end, %cx
    subw    %di, %cx
    rep stosb
    movw    %bx, __rzk_psp
    // The block runs from the PSP to the end of the data segment (DOS gave at least
    // that); the far heap (INT 21h 48h) takes memory from what lies beyond it.
    movw    %ds, %ax
    subw    %bx, %ax
    addw    $__data_paragraphs, %ax
    movw    %bx, %es
    movw    %ax, %bx
    movb    $0x4A, %ah
    int     $0x21
    jc      .Lno_memory
    movl    %es:PSP_TERMINATE, %eax
    movl    %eax, %cs:.Ldos_terminate
    movw    $__rzk_int22, %es:PSP_TERMINATE
    movw    %cs, %es:PSP_TERMINATE+2
    movw    %ds, %ax
    movw    %ax, %es
    xorl    %ebp, %ebp
    calll   __rzk_start             // never returns
.Lno_memory:
    movb    $0x09, %ah
    movw    $.Lno_memory_text, %dx
    int     $0x21
    movw    $0x4CFF, %ax
    int     $0x21
// The data segment's paragraph, relative to the load segment in the file: the header's
// relocation entry names this word, and DOS adds the load segment to it.
__rzk_data_segment:
    .word   __data_paragraph
.Ldos_terminate:                    // DOS's own terminate address (offset, segment)
    .long   0
.Lparent_esp:                       // DOS's stack while __rzk_int22 runs on ours
    .long   0
.Lparent_ss:
    .word   0

// Where DOS goes when the program ends, by exit or behind its back (a critical error
// answered Abort): DOS has closed the files and freed the memory, whose contents stay
// until the parent allocates again. On a stack of ours, __rzk_terminated puts back what
// the run changed; then every register is DOS's again and DOS's terminate address
// follows, with vector 22h pointing there again too.
    .globl __rzk_int22
__rzk_int22:
    pushfl                          // on DOS's stack: taken back last
    cli
    movw    %ss, %cs:.Lparent_ss
    movl    %esp, %cs:.Lparent_esp
    movw    %cs:__rzk_data_segment, %ss
    movl    $__stack_top, %esp
    sti
    pushal
    pushw   %ds
    pushw   %es
    pushw   %fs
    pushw   %gs
    movw    %ss, %ax
    movw    %ax, %ds
    movw    %ax, %es
    cld
    movw    $0, __rzk_xsp           // the stack starts afresh: no crossing is under way
    calll   __rzk_terminated
    movw    $0x2522, %ax
    ldsw    %cs:.Ldos_terminate, %dx
    int     $0x21
    popw    %gs
    popw    %fs
    popw    %es
    popw    %ds
    popal
    lssl    %cs:.Lparent_esp, %esp
    popfl
    ljmpw   *%cs:.Ldos_terminate

    .section .rodata.rzk_entry, "a", @progbits
.Lno_memory_text:
    .ascii  "Not enough memory for RZ-K\r\n$"

// void vIntNN(DOSREGS *pRegs): each entry pushes the address of its own `int` stub and
// joins the common body. Stack at .Lintcall: thunk(4), return address(4), pRegs(4).
    .section .text.rzk_intcall, "ax", @progbits
    .globl vInt10, vInt15, vInt16, vInt21, vInt2F
vInt10:
    pushl   $.Lthunk10
    jmp     .Lintcall
vInt15:
    pushl   $.Lthunk15
    jmp     .Lintcall
vInt16:
    pushl   $.Lthunk16
    jmp     .Lintcall
vInt21:
    pushl   $.Lthunk21
    jmp     .Lintcall
vInt2F:
    pushl   $.Lthunk2F
    jmp     .Lintcall
.Lthunk10:
    int     $0x10
    retw
.Lthunk15:
    int     $0x15
    retw
.Lthunk16:
    int     $0x16
    retw
.Lthunk21:
    int     $0x21
    retw
.Lthunk2F:
    int     $0x2F
    retw

// The register block: gs fs es ds (words), edi esi ebp esp ebx edx ecx eax, eflags.
REGS_SIZE = 44
SAVE_SIZE = 44                      // the caller's flags, registers and segments
.Lintcall:
    pushfl
    pushal
    pushw   %ds
    pushw   %es
    pushw   %fs
    pushw   %gs
    // SAVE_SIZE bytes saved: thunk at SAVE_SIZE(%esp), pRegs at SAVE_SIZE+8(%esp)
    movl    SAVE_SIZE+8(%esp), %esi
    subl    $REGS_SIZE, %esp
    movl    $REGS_SIZE/4, %ecx
1:  movl    -4(%esi,%ecx,4), %eax   // DS = SS here: the block lives in our segment
    movl    %eax, -4(%esp,%ecx,4)
    decl    %ecx
    jnz     1b
    popw    %gs
    popw    %fs
    popw    %es
    popw    %ds
    popal
    popfl
    callw   *SAVE_SIZE(%esp)        // SS-relative: DS may be anything now
    movzwl  %sp, %esp               // some BIOSes leave garbage in the top half of ESP
    pushfl
    pushal
    pushw   %ds
    pushw   %es
    pushw   %fs
    pushw   %gs
    // results on the stack; the caller's save area follows at REGS_SIZE(%esp)
    movw    %ss, %ax
    movw    %ax, %es
    movl    REGS_SIZE+SAVE_SIZE+8(%esp), %edi
    movl    $REGS_SIZE/4, %ecx
2:  movl    -4(%esp,%ecx,4), %eax
    movl    %eax, %es:-4(%edi,%ecx,4)
    decl    %ecx
    jnz     2b
    addl    $REGS_SIZE, %esp
    popw    %gs
    popw    %fs
    popw    %es
    popw    %ds
    popal
    popfl
    addl    $4, %esp                // the thunk address
    retl

// The run's own Ctrl-Break, Ctrl-C and critical error handlers (start.cpp installs them
// for the run and puts DOS's back on exit). Each keeps every register but the answer.
//
// A Ctrl-C or Ctrl-Break stops a command that polls the keyboard as Esc does. The key
// the keyboard leaves for it (03h, or 0000h for Ctrl-Break) may be taken by DOS before
// the command looks: DOS reads a Ctrl-C out to break the program, and FreeDOS's console
// drops a 0000h key whenever it checks for one. So both handlers put a key of their own
// at the end of the BIOS buffer, 7F1Bh: Esc's character under a scan code no key gives
// with it (Esc is 011Bh), low enough that a BIOS's non-enhanced INT 16h read passes it
// on (some drop scan codes above 84h there). DOS leaves it alone, and the runtime drops
// it again on exit if nothing read it.
    .section .text.rzk_breaks, "ax", @progbits
    .globl __rzk_int1b, __rzk_int23, __rzk_int24
    STOP_KEY = 0x7F1B
.Lput_stop_key:                     // DS = 0040h; AX, BX, SI free; a full buffer is left
    pushfw
    cli
    movw    0x001C, %bx             // tail: where the key goes
    leaw    2(%bx), %si
    cmpw    0x0082, %si             // past the buffer's end: wrap to its start
    jb      1f
    movw    0x0080, %si
1:  cmpw    0x001A, %si             // the new tail meets the head: full, it holds a key
    je      2f
    movw    $STOP_KEY, (%bx)
    movw    %si, 0x001C
2:  popfw
    retw
// INT 1Bh: the BIOS calls it on Ctrl-Break (around putting key 0000h into its buffer,
// with bit 7 of 0040:0071h set). The bit is cleared, so DOS, which reads it, never takes
// the Ctrl-Break as a break of the program (and DOS's own INT 1Bh handler is not called).
__rzk_int1b:
    pushw   %ds
    pushw   %ax
    pushw   %bx
    pushw   %si
    movw    $0x0040, %ax
    movw    %ax, %ds
    andb    $0x7F, 0x0071
    callw   .Lput_stop_key
    popw    %si
    popw    %bx
    popw    %ax
    popw    %ds
    iret
// INT 23h: DOS took a Ctrl-C (or Ctrl-Break) out of the keyboard, echoed it on the
// console and asks whether to end the program. The answer is IRET: DOS carries on with
// the call it was in.
__rzk_int23:
    pushw   %ds
    pushw   %ax
    pushw   %bx
    pushw   %si
    movw    $0x0040, %ax
    movw    %ax, %ds
    callw   .Lput_stop_key
    popw    %si
    popw    %bx
    popw    %ax
    popw    %ds
    iret
// INT 24h: a critical error (write-protected or missing disk, ...) is answered Fail:
// the DOS call returns its error and the program's own error path follows. Never
// Abort (DOS would end the run behind its back), never a prompt.
__rzk_int24:
    movb    $0x03, %al
    iret
