// farcall.S - calls between RZ-K.COM's main code segment and its far code segment.
// Whole modules may live in a second code segment (the far module, link.ld's .fartext);
// farseg.py gives every function one side calls on the other a thunk on the caller's
// side: it loads the callee's offset into ECX and jumps here. The caller's near return
// address moves from the stack to a return stack of its own in DS, a far jump crosses
// to the other segment, and a near indirect call there pushes a return address of that
// segment: the callee sees its arguments and a return address exactly where a direct
// call leaves them. Its result in EAX:EDX and the callee-saved registers come back
// untouched; ECX is taken on the way in and out (the C convention leaves it to the
// callee), EAX on the way in: a function with a thunk is global, and gcc passes a global
// function's arguments on the stack (only local functions may get them in registers).
// The return stack holds XCALL_DEPTH crossings; one more ends the run with a message
// and errorlevel 255 before anything is overwritten.
//
// The four far jumps name a segment each; link.ld lists their segment words (the last
// two bytes before each __rzk_fix_* label) as the MZ header's relocations, so DOS adds
// the load segment to them as it does to the data segment's word. A thunk call costs
// the caller's thunk (movl $f,%ecx; jmp: 9 bytes), the return stack's push and pop, two
// far jumps and a near indirect call.

    .code16
    .section .note.GNU-stack, "", @progbits

    XCALL_DEPTH = RZK_XCALL_DEPTH   // crossings that may be under way at once (CMakeLists.txt)

    .section .bss.rzk_farcall, "aw", @nobits
    .balign 4
__rzk_xret:                         // the callers' near return addresses
    .space  XCALL_DEPTH * 4
    .globl __rzk_xsp
__rzk_xsp:                          // bytes in use in __rzk_xret (__rzk_int22 clears it)
    .space  2

// The caller's return address from the stack to the return stack (EAX free).
.macro XPUSH
    movzwl  __rzk_xsp, %eax
    cmpw    $XCALL_DEPTH * 4, %ax
    jae     .Lxdeep
    popl    __rzk_xret(%eax)
    addw    $4, %ax
    movw    %ax, __rzk_xsp
.endm
// The return stack's top into ECX's address (EAX:EDX kept).
.macro XPOP
    movzwl  __rzk_xsp, %ecx
    subw    $4, %cx
    movw    %cx, __rzk_xsp
.endm

    .section .text.rzk_farcall, "ax", @progbits
    .globl __rzk_main_to_far, __rzk_main_back, __rzk_main_callout
    .globl __rzk_fix_main_to_far, __rzk_fix_main_ret
// A main-segment thunk of far function ECX: [ESP] = the return address in the main segment.
__rzk_main_to_far:
    XPUSH
    ljmpw   $__far_paragraph, $__rzk_far_callout
__rzk_fix_main_to_far:
// The far function has returned (__rzk_far_callout): back to its caller.
__rzk_main_back:
    XPOP
    jmpl    *__rzk_xret(%ecx)
// A far-segment thunk of main function ECX (__rzk_far_to_main): [ESP] = the return
// address in the far segment.
__rzk_main_callout:
    XPUSH
    calll   *%ecx
    XPOP
    pushl   __rzk_xret(%ecx)
    ljmpw   $__far_paragraph, $__rzk_far_ret
__rzk_fix_main_ret:
.Lxdeep:
    movb    $0x09, %ah
    movw    $.Lxdeep_text, %dx
    int     $0x21
    movw    $0x4CFF, %ax
    int     $0x21

    .section .fartext.rzk_farcall, "ax", @progbits
    .globl __rzk_far_to_main, __rzk_far_callout, __rzk_far_ret
    .globl __rzk_fix_far_back, __rzk_fix_far_to_main
__rzk_far_callout:
    calll   *%ecx
    ljmpw   $0, $__rzk_main_back
__rzk_fix_far_back:
__rzk_far_to_main:
    ljmpw   $0, $__rzk_main_callout
__rzk_fix_far_to_main:
__rzk_far_ret:
    retl

    .section .rodata.rzk_farcall, "a", @progbits
.Lxdeep_text:
    .ascii  "RZ-K: calls between its code segments nested too deep\r\n$"
