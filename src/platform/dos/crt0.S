// crt0.S - entry of RZ-K.COM and the software-interrupt primitive.
// The entry claims the 64 KB segment (or ends with errorlevel 255 when DOS cannot give
// it), puts the stack at its top, clears the BSS and hands over to __rzk_start. The
// primitive runs INT 10h/15h/16h/21h with a full register block in and out.
//
// 16-bit code as gcc -m16 expects it: 32-bit calls (calll/retl) and 32-bit stack offsets,
// so ESP must have its top half clear whenever C++ code runs.

    .code16
    .section .note.GNU-stack, "", @progbits

    .section .text.rzk_entry, "ax", @progbits
    .globl _start
_start:
    cld
    movw    %cs, %ax
    movw    %ax, %ds
    movw    %ax, %es
    // DOS gives a .COM all free memory, or less than 64 KB when little is left. Shrink
    // (or grow) our block to exactly 64 KB: the far heap (INT 21h 48h) needs the rest,
    // and the stack must fit at the top of our own segment. ES = PSP = our segment.
    movw    $0x4A00, %ax
    movw    $0x1000, %bx
    int     $0x21
    jc      .Lno_memory
    cli
    movw    %cs, %ax
    movw    %ax, %ss
    movl    $__stack_top, %esp
    sti
    xorl    %eax, %eax
    movw    $__bss_start, %di
    movw    $__bss_end, %cx
    subw    %di, %cx
    rep stosb
    xorl    %ebp, %ebp
    calll   __rzk_start             // never returns
.Lno_memory:
    movb    $0x09, %ah
    movw    $.Lno_memory_text, %dx
    int     $0x21
    movw    $0x4CFF, %ax
    int     $0x21
.Lno_memory_text:
    .ascii  "Not enough memory for RZ-K\r\n$"

// void vIntNN(DOSREGS *pRegs): each entry pushes the address of its own `int` stub and
// joins the common body. Stack at .Lintcall: thunk(4), return address(4), pRegs(4).
    .section .text.rzk_intcall, "ax", @progbits
    .globl vInt10, vInt15, vInt16, vInt21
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
    .section .text.rzk_breaks, "ax", @progbits
    .globl __rzk_int1b, __rzk_int23, __rzk_int24
// INT 1Bh: the BIOS calls it on Ctrl-Break after putting key 0000h into its keyboard
// buffer and setting bit 7 of 0040:0071h. That key is the program's; the bit is cleared
// so DOS, which reads it (or would have been told by its own INT 1Bh handler), never
// takes the Ctrl-Break as a break of the program.
__rzk_int1b:
    pushw   %ds
    pushw   %ax
    movw    $0x0040, %ax
    movw    %ax, %ds
    andb    $0x7F, 0x0071
    popw    %ax
    popw    %ds
    iret
// INT 23h: DOS took a Ctrl-C (or Ctrl-Break) out of the keyboard, echoed it on the
// console and asks whether to end the program. The answer is IRET (DOS carries on with
// the call it was in); the key it took is given back as 0000h, the key a Ctrl-Break
// leaves, through INT 16h 05h, so a command that polls the keyboard stops as on a key.
// A full buffer already holds a key that stops it.
__rzk_int23:
    pushal
    pushw   %ds
    pushw   %es
    movw    $0x0500, %ax
    xorw    %cx, %cx
    int     $0x16
    popw    %es
    popw    %ds
    popal
    iret
// INT 24h: a critical error (write-protected or missing disk, ...) is answered Fail:
// the DOS call returns its error and the program's own error path follows. Never
// Abort (DOS would end the run behind its back), never a prompt.
__rzk_int24:
    movb    $0x03, %al
    iret
