; PROBE.COM: the DOSBox rig's own test program.
;   PROBE <level> [<file>]   prints "TAIL=[<command tail>]" to standard output,
;                            writes the command tail into <file> when one is
;                            named, and exits with errorlevel <level> (0..255,
;                            taken modulo 256).
;   PROBE H                  never returns (the rig's hang detection).
;   PROBE K                  reads every key waiting in the BIOS buffer and
;                            prints "KEYS=[SSAA SSAA ...]" (scan code, character,
;                            hexadecimal); errorlevel: the number of keys.
; Errors of its own (a file that cannot be created) end it with errorlevel 200
; after "PROBE: cannot create" on standard output.

        cpu     8086
        org     100h

TAIL_LEN        equ     80h             ; PSP: length of the command tail
TAIL_TEXT       equ     81h             ; PSP: tail text, ends with CR
MAX_KEYS        equ     32              ; the BIOS buffer holds 15; bound the loop anyway

start:
        mov     dx, msg_open
        mov     cx, msg_open_len
        call    write_stdout
        mov     dx, TAIL_TEXT
        xor     ch, ch
        mov     cl, [TAIL_LEN]
        call    write_stdout
        mov     dx, msg_close
        mov     cx, msg_close_len
        call    write_stdout

        mov     si, TAIL_TEXT
        call    skip_blanks
        mov     al, [si]
        or      al, 20h                 ; fold to lower case
        cmp     al, 'h'
        jne     .keys
.hang:  jmp     .hang

.keys:  cmp     al, 'k'
        jne     .number
        mov     dx, msg_keys
        mov     cx, msg_keys_len
        call    write_stdout
.key:   mov     ah, 01h                 ; ZF set: no key waiting
        int     16h
        jz      .keys_done
        xor     ah, ah
        int     16h
        cmp     byte [level], 0
        je      .first
        push    ax
        mov     dx, msg_space
        mov     cx, 1
        call    write_stdout
        pop     ax
.first: inc     byte [level]
        call    write_hex_word
        cmp     byte [level], MAX_KEYS
        jb      .key
.keys_done:
        mov     dx, msg_close
        mov     cx, msg_close_len
        call    write_stdout
        jmp     .exit

.number:                                ; decimal errorlevel into BL, modulo 256
        xor     bl, bl
.digit: mov     al, [si]
        sub     al, '0'
        cmp     al, 9
        ja      .level_done
        mov     bh, al
        mov     al, bl
        mov     ah, 10
        mul     ah
        add     al, bh
        mov     bl, al
        inc     si
        jmp     .digit
.level_done:
        mov     [level], bl

        call    skip_blanks
        cmp     byte [si], 0Dh
        je      .exit
        mov     dx, si                  ; file name: up to the next blank or CR
.name:  mov     al, [si]
        cmp     al, ' '
        je      .name_end
        cmp     al, 09h
        je      .name_end
        cmp     al, 0Dh
        je      .name_end
        inc     si
        jmp     .name
.name_end:
        mov     byte [si], 0            ; ASCIIZ for INT 21h; the tail is reread below
        mov     [saved_char], al

        mov     ah, 3Ch                 ; create or truncate
        xor     cx, cx
        int     21h
        jc      .create_failed
        mov     bx, ax
        mov     al, [saved_char]        ; put the tail back as it came
        mov     [si], al
        mov     ah, 40h
        mov     dx, TAIL_TEXT
        xor     ch, ch
        mov     cl, [TAIL_LEN]
        int     21h
        mov     ah, 3Eh
        int     21h

.exit:  mov     ah, 4Ch
        mov     al, [level]
        int     21h

.create_failed:
        mov     dx, msg_fail
        mov     cx, msg_fail_len
        call    write_stdout
        mov     ax, 4CC8h
        int     21h

; SI -> first character that is neither a space nor a tab
skip_blanks:
        cmp     byte [si], ' '
        je      .next
        cmp     byte [si], 09h
        jne     .done
.next:  inc     si
        jmp     skip_blanks
.done:  ret

; AX as four hexadecimal digits -> handle 1
write_hex_word:
        mov     di, hex_text
        mov     cx, 4
.nibble:
        push    cx
        mov     cl, 4
        rol     ax, cl
        pop     cx
        mov     bl, al
        and     bl, 0Fh
        add     bl, '0'
        cmp     bl, '9'
        jbe     .store
        add     bl, 'A' - '9' - 1
.store: mov     [di], bl
        inc     di
        loop    .nibble
        mov     dx, hex_text
        mov     cx, 4
        jmp     write_stdout

; DS:DX, CX bytes -> handle 1
write_stdout:
        mov     ah, 40h
        mov     bx, 1
        int     21h
        ret

msg_open        db      'TAIL=['
msg_open_len    equ     $ - msg_open
msg_close       db      ']', 0Dh, 0Ah
msg_close_len   equ     $ - msg_close
msg_keys        db      'KEYS=['
msg_keys_len    equ     $ - msg_keys
msg_space       db      ' '
hex_text        db      '0000'
msg_fail        db      'PROBE: cannot create', 0Dh, 0Ah
msg_fail_len    equ     $ - msg_fail
level           db      0
saved_char      db      0
