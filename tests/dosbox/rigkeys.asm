; RIGKEYS.COM: puts keys into the BIOS keyboard buffer for the program the
; batch runs next, which finds them waiting (INT 16h 01h) and reads them
; (INT 16h 00h) as if typed.
;   RIGKEYS [SSAA ...]   each word: scan code SS and character AA, hexadecimal
; Keys still waiting from an earlier program are read away first, so every
; line starts with exactly the keys it was given. Errorlevel 0, or 1 when the
; BIOS refused a key (buffer full) or a word was not hexadecimal.

        cpu     8086
        org     100h

TAIL_TEXT       equ     81h             ; PSP: command tail, ends with CR
MAX_DRAIN       equ     64              ; the BIOS buffer holds 15 keys; bound the loop anyway

start:
        mov     cx, MAX_DRAIN
.drain: mov     ah, 01h                 ; ZF set: no key waiting
        int     16h
        jz      .drained
        xor     ah, ah
        int     16h
        loop    .drain
.drained:
        mov     si, TAIL_TEXT
.next_word:
        lodsb
        cmp     al, ' '
        je      .next_word
        cmp     al, 09h
        je      .next_word
        cmp     al, 0Dh
        je      .done
        dec     si
        xor     dx, dx                  ; four hex digits into DX
        mov     cx, 4
.digit: lodsb
        call    hex_value
        jc      .fail
        shl     dx, 1
        shl     dx, 1
        shl     dx, 1
        shl     dx, 1
        or      dl, al
        loop    .digit
        mov     cx, dx
        mov     ah, 05h                 ; store CH scan code, CL character
        int     16h
        or      al, al                  ; AL=1: buffer full
        jnz     .fail
        jmp     .next_word

.done:  mov     ax, 4C00h
        int     21h
.fail:  mov     ax, 4C01h
        int     21h

; AL: ASCII hex digit -> AL value, CF set when it is none
hex_value:
        sub     al, '0'
        cmp     al, 9
        jbe     .ok
        or      al, 20h                 ; 'A'..'F' and 'a'..'f' alike
        sub     al, 'a' - '0'
        cmp     al, 5
        ja      .bad
        add     al, 10
.ok:    clc
        ret
.bad:   stc
        ret
