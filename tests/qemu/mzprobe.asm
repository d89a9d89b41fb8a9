; mzprobe.asm - MZPROBE.EXE, the QEMU rig's check of the stand-in's MZ loader: a header
; of three paragraphs with two relocations (one in the code, one in the data segment),
; 256 bytes of code and one paragraph of data. It prints, in hex and blank-separated:
; C= CS less the PSP's segment, S= SS less it, P= SP, R= the two relocated words less
; it, T= the PSP's memory top less it, D= the data segment's first byte through DS,
; A= the segment INT 21h 48h gives for 10h paragraphs less it (F= the largest free
; block when there is none).

        bits 16
        cpu 386

        section header start=0
        dw 'MZ'
        dw file_bytes % 512
        dw (file_bytes + 511) / 512
        dw 2                            ; relocations
        dw 3                            ; header paragraphs
        dw 0x0100                       ; paragraphs needed beyond the module
        dw 0x0200                       ; and allowed
        dw 0x0010                       ; SS, relative: the data segment
        dw 0x0200                       ; SP
        dw 0
        dw entry                        ; IP
        dw 0                            ; CS, relative
        dw 0x1C
        dw 0
        dw reloc_code, 0                ; the word in the code segment
        dw reloc_data, 0x0010           ; the word in the data segment
        times 48 - ($ - $$) db 0

        section code follows=header vstart=0
entry:
        mov bp, es                      ; the PSP
        mov ax, [cs:reloc_code]
        mov ds, ax
        mov al, 'C'
        mov bx, cs
        call item
        mov al, 'S'
        mov bx, ss
        call item
        mov al, 'P'
        mov bx, sp
        add bx, bp                      ; printed as is
        call item
        mov al, 'R'
        mov bx, [cs:reloc_code]
        call item
        mov bx, [reloc_data]
        call value
        mov al, 'T'
        mov es, bp
        mov bx, [es:2]
        call item
        mov al, 'D'
        call label
        mov al, [0]
        call hex8
        call blank
        mov ah, 0x48                    ; 10h paragraphs from what lies beyond the block
        mov bx, 0x0010
        int 0x21
        jc .full
        mov bx, ax
        mov al, 'A'
        call item
        jmp .exit
.full:  mov al, 'F'                     ; the largest free block, as is
        call label
        add bx, bp
        call value
.exit:  mov ax, 0x4C00
        int 0x21

item:   call label                      ; AL = letter, BX = segment: "L=" BX-PSP " "
value:  sub bx, bp
        mov ax, bx
        xchg al, ah
        call hex8
        xchg al, ah
        call hex8
blank:  mov dl, ' '
        jmp putc
label:  mov dl, al
        call putc
        mov dl, '='
        jmp putc
hex8:   push ax
        shr al, 4
        call digit
        pop ax
        push ax
        call digit
        pop ax
        ret
digit:  and al, 0x0F
        add al, '0'
        cmp al, '9'
        jbe .p
        add al, 7
.p:     mov dl, al
putc:   push ax
        mov ah, 0x02
        int 0x21
        pop ax
        ret
reloc_code:
        dw 0x0010                       ; the data segment, relative
        times 256 - ($ - $$) db 0x90

        section data follows=code vstart=0
        db 'D'
reloc_data:
        dw 0x0005
        times 16 - ($ - $$) db 0

file_bytes equ 48 + 256 + 16
