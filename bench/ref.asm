; ref.asm - REF.COM, the reference loops of the benchmarks: the least a loop can do per
; element under RZ-K's access rule (one access of the element's width per element,
; ascending addresses, no string instructions, addresses wrapping at 4 GB). It enters
; flat real mode itself as RZ-K does (a GDT with a 4 GB data descriptor, PE on and off,
; GS = 0) and then runs one loop, chosen by its command tail (numbers in hex):
;
;   N                    nothing: start and end
;   B  src dst n         copy n bytes
;   C  src dst n         compare n bytes of two blocks
;   PB adr pat n         compare n bytes with a byte pattern
;   PW adr pat n         compare n bytes (n/2 words) with a word pattern
;   PD adr pat n         compare n bytes (n/4 double words) with a double word pattern
;   FB adr val n         fill n bytes            FW adr val n   fill n words
;   FD adr val n         fill n double words
;   R  adr n             read n bytes (one read each, nothing kept)
;   T  adr n text        compare the bytes of text at each of the n start addresses from
;                        adr, one after the other, with a key test before each (the
;                        BIOS keyboard buffer's head and tail words at 0040:001Ah/1Ch)
;
; Every loop handles one element per iteration (no unrolling) and counts with a
; negative index up to 0, so the per-element instructions are the accesses, one index
; step and one branch. The compares keep what RZ-K's primitives report at a difference:
; the address, and the value as it was read for the comparison (so a pattern compare
; loads the element into a register: comparing against memory directly would leave no
; value to report but by a second read). It prints one line: "equal", "differs at X", "found at X",
; "not found", "key at X" or "done"; a bad tail prints "usage" (errorlevel 1).

        bits 16
        cpu 386
        org 0x100

start:
        cld
        mov si, 0x81
        movzx cx, byte [0x80]
        add cx, si
        mov [tail_end], cx

        call skip_blanks
        lodsb                           ; the command: one or two letters
        and al, 0xDF
        mov ah, 0
        cmp si, [tail_end]
        jae .one
        mov dl, [si]
        cmp dl, ' '
        je .one
        and dl, 0xDF
        mov ah, dl
        inc si
.one:   mov [cmd], ax
        call hex_arg
        mov [arg1], eax
        call hex_arg
        mov [arg2], eax
        mov [text_at], si               ; "T": the text starts after the count
        call hex_arg
        mov [arg3], eax

        call flat_mode

        mov ax, [cmd]
        mov bx, commands
.find:  cmp word [bx], 0
        je usage
        cmp ax, [bx]
        je .run
        add bx, 4
        jmp .find
.run:   call [bx + 2]
        mov ax, 0x4C00
        int 0x21

usage:  mov dx, msg_usage
        mov ah, 9
        int 0x21
        mov ax, 0x4C01
        int 0x21

commands:
        dw 'N', do_nothing
        dw 'B', do_copy
        dw 'C', do_compare
        dw 'P' | 'B' << 8, do_pattern_b
        dw 'P' | 'W' << 8, do_pattern_w
        dw 'P' | 'D' << 8, do_pattern_d
        dw 'F' | 'B' << 8, do_fill_b
        dw 'F' | 'W' << 8, do_fill_w
        dw 'F' | 'D' << 8, do_fill_d
        dw 'R', do_read
        dw 'T', do_search
        dw 0

; ---- the loops: ESI/EDI one past the block's end, ECX = -count up to 0 ----

do_nothing:
        jmp say_done

do_copy:
        mov ecx, [arg3]
        test ecx, ecx
        jz say_done
        mov esi, [arg1]
        mov edi, [arg2]
        add esi, ecx
        add edi, ecx
        neg ecx
.l:     mov al, [gs:esi + ecx]
        mov [gs:edi + ecx], al
        inc ecx
        jnz .l
        jmp say_done

do_compare:
        mov ecx, [arg3]
        test ecx, ecx
        jz say_equal
        mov esi, [arg1]
        mov edi, [arg2]
        add esi, ecx
        add edi, ecx
        neg ecx
.l:     mov al, [gs:esi + ecx]
        cmp al, [gs:edi + ecx]
        jne .diff
        inc ecx
        jnz .l
        jmp say_equal
.diff:  lea eax, [edi + ecx]
        jmp say_differs

do_pattern_b:
        mov ecx, [arg3]
        test ecx, ecx
        jz say_equal
        mov esi, [arg1]
        mov al, [arg2]
        add esi, ecx
        neg ecx
.l:     mov dl, [gs:esi + ecx]
        cmp dl, al
        jne pattern_diff
        inc ecx
        jnz .l
        jmp say_equal

do_pattern_w:
        mov ecx, [arg3]
        shr ecx, 1
        test ecx, ecx
        jz say_equal
        mov esi, [arg1]
        mov ax, [arg2]
        lea esi, [esi + ecx * 2]
        neg ecx
.l:     mov dx, [gs:esi + ecx * 2]
        cmp dx, ax
        jne .diff
        inc ecx
        jnz .l
        jmp say_equal
.diff:  lea eax, [esi + ecx * 2]
        jmp say_differs

do_pattern_d:
        mov ecx, [arg3]
        shr ecx, 2
        test ecx, ecx
        jz say_equal
        mov esi, [arg1]
        mov eax, [arg2]
        lea esi, [esi + ecx * 4]
        neg ecx
.l:     mov edx, [gs:esi + ecx * 4]
        cmp edx, eax
        jne .diff
        inc ecx
        jnz .l
        jmp say_equal
.diff:  lea eax, [esi + ecx * 4]
        jmp say_differs

pattern_diff:
        lea eax, [esi + ecx]
        jmp say_differs

do_fill_b:
        mov ecx, [arg3]
        test ecx, ecx
        jz say_done
        mov esi, [arg1]
        mov al, [arg2]
        add esi, ecx
        neg ecx
.l:     mov [gs:esi + ecx], al
        inc ecx
        jnz .l
        jmp say_done

do_fill_w:
        mov ecx, [arg3]
        test ecx, ecx
        jz say_done
        mov esi, [arg1]
        mov ax, [arg2]
        lea esi, [esi + ecx * 2]
        neg ecx
.l:     mov [gs:esi + ecx * 2], ax
        inc ecx
        jnz .l
        jmp say_done

do_fill_d:
        mov ecx, [arg3]
        test ecx, ecx
        jz say_done
        mov esi, [arg1]
        mov eax, [arg2]
        lea esi, [esi + ecx * 4]
        neg ecx
.l:     mov [gs:esi + ecx * 4], eax
        inc ecx
        jnz .l
        jmp say_done

do_read:
        mov ecx, [arg2]
        test ecx, ecx
        jz say_done
        mov esi, [arg1]
        add esi, ecx
        neg ecx
.l:     mov al, [gs:esi + ecx]
        inc ecx
        jnz .l
        jmp say_done

; "T": the text, up to the tail's end, is the pattern (in DS); SI runs from -length up
; to 0 over it (from BP, its end) while EDI + ESI runs over memory. ES = 40h for the key test.
do_search:
        mov si, [text_at]
        call skip_blanks
        mov di, [tail_end]
        sub di, si                      ; pattern length
        jz usage
        mov [pat_len], di
        mov bx, [tail_end]
        mov [pat_end], bx
        mov ecx, [arg2]
        test ecx, ecx
        jz .none
        movzx edx, di
        neg edx                         ; EDX = -length
        mov edi, [arg1]
        sub edi, edx                    ; EDI = start + length
        mov bp, [pat_end]
        mov ax, 0x40
        mov es, ax
.addr:  mov ax, [es:0x1A]
        cmp ax, [es:0x1C]
        jne .key
        mov esi, edx
.byte:  mov al, [gs:edi + esi]
        cmp al, [ds:bp + si]
        jne .next
        inc esi
        jnz .byte
        lea eax, [edi + edx]
        mov si, msg_found
        jmp say_addr
.next:  inc edi
        dec ecx
        jnz .addr
.none:  mov dx, msg_notfound
        jmp say
.key:   lea eax, [edi + edx]
        mov si, msg_key
        jmp say_addr

; ---- results ----

say_done:
        mov dx, msg_done
        jmp say
say_equal:
        mov dx, msg_equal
        jmp say
say_differs:                            ; EAX = address
        mov si, msg_differs
say_addr:                               ; SI = text, EAX = address
        mov di, line
.c:     lodsb
        test al, al
        jz .n
        stosb
        jmp .c
.n:
        mov cx, 8
.d:     rol eax, 4
        mov bl, al
        and bx, 0x0F
        mov bl, [hex_digits + bx]
        mov [di], bl
        inc di
        loop .d
        mov word [di], 0x0A0D
        mov byte [di + 2], '$'
        mov dx, line
say:    mov ah, 9
        int 0x21
        ret

; ---- flat real mode, as RZ-K enters it: GS = 0 with a 4 GB limit, A20 open ----

flat_mode:
        xor eax, eax
        mov ax, cs
        shl eax, 4
        add eax, gdt
        mov [gdtr + 2], eax
        cli
        lgdt [gdtr]
        mov eax, cr0
        or al, 1
        mov cr0, eax
        jmp short .pm
.pm:    mov bx, 0x08
        mov gs, bx
        and al, 0xFE
        mov cr0, eax
        jmp short .rm
.rm:    xor ax, ax
        mov gs, ax
        sti
        in al, 0x92                     ; fast A20
        or al, 2
        and al, 0xFE
        out 0x92, al
        ret

; ---- command tail ----

skip_blanks:
        cmp si, [tail_end]
        jae .e
        cmp byte [si], ' '
        jne .e
        inc si
        jmp skip_blanks
.e:     ret

hex_arg:                                ; EAX = the next hex number (0 if none)
        call skip_blanks
        xor eax, eax
.d:     cmp si, [tail_end]
        jae .e
        movzx edx, byte [si]
        sub dl, '0'
        cmp dl, 9
        jbe .v
        or dl, 0x20
        sub dl, 'a' - '0'
        cmp dl, 5
        ja .e
        add dl, 10
.v:     shl eax, 4
        or eax, edx
        inc si
        jmp .d
.e:     ret

gdtr:   dw 15
        dd 0
gdt:    dq 0
        dw 0xFFFF, 0x0000               ; 08h: data, base 0, limit 4 GB (4 KB pages)
        db 0x00, 0x92, 0x8F, 0x00

hex_digits:  db '0123456789ABCDEF'
msg_done:    db 'done', 13, 10, '$'
msg_equal:   db 'equal', 13, 10, '$'
msg_notfound: db 'not found', 13, 10, '$'
msg_usage:   db 'usage', 13, 10, '$'
msg_differs: db 'differs at ', 0
msg_found:   db 'found at ', 0
msg_key:     db 'key at ', 0

section .bss
tail_end:    resw 1
cmd:         resw 1
arg1:        resd 1
arg2:        resd 1
arg3:        resd 1
text_at:     resw 1
pat_len:     resw 1
pat_end:     resw 1
line:        resb 32
