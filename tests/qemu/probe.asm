; probe.asm - PROBE.COM, the QEMU rig's own test program. Its command tail is a list
; of words, each a letter with an optional ":argument" (numbers in hex), run in order;
; every result is printed on standard output followed by one blank. '#' ends the list.
;   T       tail as received: length, '|', the bytes, '|', the byte after them
;   P       start state: SP, the word at SS:SP, segments equal, PSP top, environment,
;           the two bytes at PSP:0
;   W:text  write text to handle 1 ('_' is a blank)      N   CR LF to handle 1
;   e:text  write text to handle 2
;   9:text  the same through INT 21h 09h                 2:text  through 02h
;   I:h     IOCTL 4400h on handle h: D or F and DX
;   C:name  create (the current handle h)  O:name open read/write  r:name read only
;   F:text  write text to h            B:n  write n zero bytes to h, 512 at a time
;   R:n     read n bytes from h and copy them to handle 1
;   S:n     seek h to n                E    seek h to its end       K  close h
;   D:name  delete                     X:n  exit with errorlevel n
;   A:n     allocate n paragraphs      M:n  resize the program block  L  free the last
;   Z U G   divide error, invalid opcode, general protection (word at offset FFFFh)
;   V       DOS version                Q:xx call INT 21h function xx (AL = 0)
;   Y       wait for a key             H    key waiting?  (INT 16h)
;   J       loop for ever              t    date and time
;   q       return from the program's first level (to INT 20h at PSP:0)
;   v:nn    point vector nn at 1234:5678 and leave it so
;   c       CR0 as eight hex digits ("c=60000010"): the cache bits a program left
;   o:n     set BREAK to n (INT 21h 3301h)    g    BREAK as two hex digits ("g=01")

        bits 16
        cpu 386
        org 0x100

start:
        cld
        mov di, bss_begin               ; DOS leaves a program's bss as it finds it
        mov cx, bss_finish - bss_begin
        xor al, al
        rep stosb
        mov [entry_sp], sp
        mov ax, [ss:0xFFFE]
        mov [entry_word], ax
        mov ax, cs
        xor bx, bx
        mov dx, ds
        cmp dx, ax
        jne .seg
        mov dx, es
        cmp dx, ax
        jne .seg
        mov dx, ss
        cmp dx, ax
        jne .seg
        inc bx
.seg:   mov [entry_segs], bl
        mov word [handle], 0xFFFF

        mov si, 0x81
        movzx cx, byte [0x80]
        add cx, si
        mov [tail_end], cx
next:   mov si, [pos]
        test si, si
        jnz .have
        mov si, 0x81
.have:  cmp si, [tail_end]
        jae done
        lodsb
        cmp al, ' '
        je .save
        cmp al, '#'
        je done
        mov [cmd], al
        mov byte [arg], 0
        mov di, arg
        cmp si, [tail_end]
        jae .run
        cmp byte [si], ':'
        jne .run
        inc si
.a:     cmp si, [tail_end]
        jae .aend
        mov al, [si]
        cmp al, ' '
        je .aend
        mov [di], al
        inc si
        inc di
        jmp .a
.aend:  mov byte [di], 0
.run:   mov [pos], si
        call command
        mov dl, ' '
        call putc
        jmp next
.save:  mov [pos], si
        jmp next
done:   mov ax, 0x4C00
        int 0x21

command:
        mov al, [cmd]
        mov si, table
.f:     cmp byte [si], 0
        je .none
        cmp al, [si]
        je .go
        add si, 3
        jmp .f
.go:    jmp [si + 1]
.none:  mov dl, '?'
        jmp putc

table:
        db 'T'
        dw c_tail
        db 'P'
        dw c_psp
        db 'W'
        dw c_write
        db 'N'
        dw c_newline
        db 'e'
        dw c_stderr
        db '9'
        dw c_09
        db '2'
        dw c_02
        db 'I'
        dw c_ioctl
        db 'C'
        dw c_create
        db 'O'
        dw c_open
        db 'r'
        dw c_open_ro
        db 'F'
        dw c_fwrite
        db 'B'
        dw c_bulk
        db 'R'
        dw c_read
        db 'S'
        dw c_seek
        db 'E'
        dw c_seek_end
        db 'K'
        dw c_close
        db 'D'
        dw c_delete
        db 'X'
        dw c_exit
        db 'A'
        dw c_alloc
        db 'M'
        dw c_resize
        db 'L'
        dw c_free
        db 'Z'
        dw c_div
        db 'U'
        dw c_ud
        db 'G'
        dw c_gp
        db 'V'
        dw c_version
        db 'Q'
        dw c_call
        db 'Y'
        dw c_key
        db 'H'
        dw c_kbhit
        db 'J'
        dw c_hang
        db 'q'
        dw c_return
        db 't'
        dw c_time
        db 'v'
        dw c_vector
        db 'c'
        dw c_cr0
        db 'o'
        dw c_break_set
        db 'g'
        dw c_break_get
        db 0

; --- output helpers: all through INT 21h 40h on handle 1 ---
putc:                                   ; DL
        mov [chr], dl
        mov dx, chr
        mov cx, 1
write1:                                 ; CX bytes at DS:DX
        mov bx, 1
        mov ah, 0x40
        int 0x21
        ret
puts:                                   ; NUL-terminated DS:SI
        mov dx, si
        xor cx, cx
.l:     cmp byte [si], 0
        je write1
        inc si
        inc cx
        jmp .l
hex_digit:                              ; low nibble of AL
        and al, 0x0F
        add al, '0'
        cmp al, '9'
        jbe .p
        add al, 7
.p:     mov dl, al
        jmp putc
hex8:   push ax
        shr al, 4
        call hex_digit
        pop ax
        jmp hex_digit
hex16:  push ax
        mov al, ah
        call hex8
        pop ax
        jmp hex8
hex32:  push eax
        shr eax, 16
        call hex16
        pop eax
        jmp hex16
label:                                  ; AL = letter, then '='
        mov dl, al
        call putc
        mov dl, '='
        jmp putc
; print_err: after a call with CF set: "E=" and AX.
print_err:
        push ax
        mov al, 'E'
        call label
        pop ax
        jmp hex16
; arg_hex: EAX = the argument as a hex number.
arg_hex:
        xor eax, eax
        mov si, arg
.d:     movzx ebx, byte [si]
        sub bl, '0'
        jb .done
        cmp bl, 9
        jbe .add
        and bl, 0xDF
        sub bl, 'A' - '0' - 10
        cmp bl, 10
        jb .done
        cmp bl, 15
        ja .done
.add:   shl eax, 4
        or eax, ebx
        inc si
        jmp .d
.done:  ret
; arg_text: the argument with '_' as a blank; CX = its length, DX = arg.
arg_text:
        mov si, arg
        xor cx, cx
.l:     mov al, [si]
        test al, al
        jz .e
        cmp al, '_'
        jne .n
        mov byte [si], ' '
.n:     inc si
        inc cx
        jmp .l
.e:     mov dx, arg
        ret

; --- commands ---
c_tail:
        movzx ax, byte [0x80]
        call hex8
        mov dl, '|'
        call putc
        movzx cx, byte [0x80]
        mov dx, 0x81
        call write1
        mov dl, '|'
        call putc
        movzx bx, byte [0x80]
        mov al, [0x81 + bx]
        jmp hex8

c_psp:
        mov si, s_sp
        call puts
        mov ax, [entry_sp]
        call hex16
        mov si, s_word
        call puts
        mov ax, [entry_word]
        call hex16
        mov si, s_segs
        call puts
        mov al, [entry_segs]
        call hex_digit
        mov si, s_top
        call puts
        mov ax, [0x02]
        call hex16
        mov si, s_env
        call puts
        mov ax, [0x2C]
        call hex16
        mov si, s_int20
        call puts
        mov ax, [0x00]
        xchg al, ah
        jmp hex16

c_write:
        call arg_text
        jmp write1

c_stderr:
        call arg_text
        mov bx, 2
        mov ah, 0x40
        int 0x21
        ret

c_newline:
        mov dx, crlf
        mov cx, 2
        jmp write1

c_09:
        call arg_text
        mov di, dx
        add di, cx
        mov byte [di], '$'
        mov ah, 0x09
        int 0x21
        ret

c_02:
        call arg_text
        mov si, arg
.l:     mov dl, [si]
        test dl, dl
        jz .e
        cmp dl, '$'
        je .e
        mov ah, 0x02
        int 0x21
        inc si
        jmp .l
.e:     ret

c_ioctl:
        call arg_hex
        mov bx, ax
        mov ax, 0x4400
        int 0x21
        jc print_err
        push dx
        mov bp, sp
        mov dl, 'F'
        test byte [bp], 0x80            ; DX bit 7: a device
        jz .f
        mov dl, 'D'
.f:     call putc
        pop ax
        jmp hex16

report_handle:                          ; after create/open
        jc print_err
        mov [handle], ax
        push ax
        mov al, 'h'
        call label
        pop ax
        jmp hex8

c_create:
        mov dx, arg
        xor cx, cx
        mov ah, 0x3C
        int 0x21
        jmp report_handle

c_open:
        mov ax, 0x3D02
        jmp open_common
c_open_ro:
        mov ax, 0x3D00
open_common:
        mov dx, arg
        int 0x21
        jmp report_handle

c_fwrite:
        call arg_text
        mov bx, [handle]
        mov ah, 0x40
        int 0x21
        jc print_err
        push ax
        mov al, 'w'
        call label
        pop ax
        jmp hex16

c_bulk:
        call arg_hex
        mov [bulk_left], eax
        mov dword [bulk_done], 0
.l:     mov ecx, [bulk_left]
        jecxz .e
        cmp ecx, 512
        jbe .n
        mov cx, 512
.n:     mov dx, zeros
        mov bx, [handle]
        mov ah, 0x40
        int 0x21
        jc print_err
        movzx eax, ax
        add [bulk_done], eax
        sub [bulk_left], eax
        test ax, ax
        jz .e
        cmp ax, cx
        je .l
.e:     mov al, 'w'
        call label
        mov eax, [bulk_done]
        jmp hex32

c_read:
        call arg_hex
        mov cx, ax
        mov dx, buffer
        mov bx, [handle]
        mov ah, 0x3F
        int 0x21
        jc print_err
        mov cx, ax
        mov dx, buffer
        jmp write1

seek_common:                            ; AL = origin, CX:DX = offset
        mov bx, [handle]
        mov ah, 0x42
        int 0x21
        jc print_err
        push dx
        push ax
        mov al, 'p'
        call label
        pop eax
        jmp hex32

c_seek:
        call arg_hex
        mov dx, ax
        shr eax, 16
        mov cx, ax
        mov al, 0
        jmp seek_common

c_seek_end:
        xor cx, cx
        xor dx, dx
        mov al, 2
        jmp seek_common

c_close:
        mov bx, [handle]
        mov ah, 0x3E
        int 0x21
        jc print_err
        mov dl, 'k'
        jmp putc

c_delete:
        mov dx, arg
        mov ah, 0x41
        int 0x21
        jc print_err
        mov dl, 'd'
        jmp putc

c_exit:
        call arg_hex
        mov ah, 0x4C
        int 0x21

c_alloc:
        call arg_hex
        mov bx, ax
        mov ah, 0x48
        int 0x21
        jc .fail
        mov [last_block], ax
        push ax
        mov al, 'a'
        call label
        pop ax
        jmp hex16
.fail:  push bx
        call print_err
        mov dl, ' '
        call putc
        mov al, 'B'
        call label
        pop ax
        jmp hex16

c_resize:
        call arg_hex
        mov bx, ax
        mov ah, 0x4A
        int 0x21
        jc c_alloc.fail
        mov dl, 'm'
        jmp putc

c_free:
        push es
        mov es, [last_block]
        mov ah, 0x49
        int 0x21
        pop es
        jc print_err
        mov dl, 'f'
        jmp putc

c_div:
        xor cx, cx
        div cx
        ret

c_ud:
        ud2
        ret

c_cr0:
        mov al, 'c'
        call label
        mov eax, cr0
        jmp hex32

c_break_set:
        call arg_hex
        mov dl, al
        mov ax, 0x3301
        int 0x21
        ret

c_break_get:
        mov ax, 0x3300
        int 0x21
        push dx
        mov al, 'g'
        call label
        pop ax
        jmp hex8

c_gp:
        mov ax, [0xFFFF]
        ret

c_version:
        mov ah, 0x30
        int 0x21
        push ax
        mov al, 'v'
        call label
        pop ax
        jmp hex16

c_call:
        call arg_hex
        mov ah, al
        xor al, al
        int 0x21
        push ax
        pushf
        mov al, 'c'
        call label
        pop ax
        and al, 1
        call hex_digit
        mov dl, ','
        call putc
        pop ax
        jmp hex16

c_key:
        xor ah, ah
        int 0x16
        push ax
        mov al, 'k'
        call label
        pop ax
        jmp hex16

c_kbhit:
        mov ah, 0x01
        int 0x16
        mov al, '0'
        jz .p
        mov al, '1'
.p:     mov dl, al
        jmp putc

c_hang:
        jmp c_hang

c_return:
        mov sp, [entry_sp]
        ret

c_time:
        mov ah, 0x2A
        int 0x21
        push ax
        push dx
        mov ax, cx
        call hex16
        mov dl, '-'
        call putc
        pop dx
        push dx
        mov al, dh
        call hex8
        mov dl, '-'
        call putc
        pop dx
        mov al, dl
        call hex8
        mov dl, '/'
        call putc
        pop ax
        call hex8
        mov dl, '/'
        call putc
        mov ah, 0x2C
        int 0x21
        push dx
        push cx
        mov al, ch
        call hex8
        mov dl, ':'
        call putc
        pop cx
        mov al, cl
        call hex8
        mov dl, ':'
        call putc
        pop dx
        push dx
        mov al, dh
        call hex8
        mov dl, '.'
        call putc
        pop dx
        mov al, dl
        jmp hex8

c_vector:
        call arg_hex
        push ds
        mov dx, 0x5678
        mov bx, 0x1234
        mov ds, bx
        mov ah, 0x25
        int 0x21
        pop ds
        mov dl, 'x'
        jmp putc

s_sp:   db 'SP=', 0
s_word: db ' W=', 0
s_segs: db ' S=', 0
s_top:  db ' T=', 0
s_env:  db ' V=', 0
s_int20: db ' I=', 0
crlf:   db 13, 10

        section .bss
bss_begin:
entry_sp:       resw 1
entry_word:     resw 1
entry_segs:     resb 1
cmd:            resb 1
chr:            resb 1
                alignb 2
pos:            resw 1
tail_end:       resw 1
handle:         resw 1
last_block:     resw 1
bulk_left:      resd 1
bulk_done:      resd 1
arg:            resb 132
zeros:          resb 512
buffer:         resb 4096
bss_finish:
