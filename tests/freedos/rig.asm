; RIG.COM - the FreeDOS rig's helper in the batch file. The first letter of the
; command tail says what it does:
;   M text  the text and a line end to the debug console (port E9h): a marker the
;           host waits for before it sends keys
;   S       the text screen (B800:0000, 4000 bytes), the cursor shape (0040:0060h)
;           and position (0040:0050h), 2 bytes each, to standard output
;   V       INT 1Bh, 23h and 24h, the BREAK flag and whether an XMS driver answers
;           (INT 2Fh AX=4300h) as a text line to standard output
;   K       the keys waiting in the BIOS buffer as a text line ("-" for none), read
;           out so the next line starts with an empty buffer
;   A text  after a line, all to standard output: the screen and cursor as S, then
;           "text" (the line's errorlevel as the batch found it), the K line and the
;           V line, each ended by CR LF
;   X       power off: a byte to port F4h (isa-debug-exit)
        org 0x100
        cld
        mov si, 0x81
.skip:  lodsb
        cmp al, ' '
        je .skip
        and al, 0xDF
        cmp al, 'M'
        je marker
        cmp al, 'S'
        je screen
        cmp al, 'V'
        je vectors
        cmp al, 'K'
        je keys
        cmp al, 'X'
        je poweroff
        cmp al, 'A'
        je after
        mov ax, 0x4C01
        int 0x21

marker:
        mov dx, 0xE9
.next:  lodsb
        cmp al, 0x0D
        je .end
        out dx, al
        jmp .next
.end:   mov al, 0x0A
        out dx, al
        jmp done

after:
        mov [tailptr], si
        call put_screen
        mov si, [tailptr]
        mov di, line
.copy:  lodsb
        cmp al, 0x0D
        je .copied
        stosb
        jmp .copy
.copied:
        call put_line
        call put_keys
        call put_vectors
        jmp done

screen:
        call put_screen
        jmp done
vectors:
        call put_vectors
        jmp done
keys:
        call put_keys
        jmp done

put_screen:
        mov ax, 0x40
        mov es, ax
        mov ax, [es:0x60]
        mov [tail], ax
        mov ax, [es:0x50]
        mov [tail + 2], ax
        push ds
        pop es
        push ds
        mov ax, 0xB800
        mov ds, ax
        xor dx, dx
        mov cx, 4000
        mov bx, 1
        mov ah, 0x40
        int 0x21
        pop ds
        mov dx, tail
        mov cx, 4
        mov bx, 1
        mov ah, 0x40
        int 0x21
        ret

put_vectors:
        mov di, line
        mov al, 0x1B
        call vector
        mov al, 0x23
        call vector
        mov al, 0x24
        call vector
        mov ax, 0x3300
        int 0x21
        mov al, 'B'
        stosb
        mov al, '='
        stosb
        mov al, dl
        add al, '0'
        stosb
        push di
        mov ax, 0x4300
        int 0x2F
        pop di
        mov ah, al
        mov al, ' '
        stosb
        mov al, 'X'
        stosb
        mov al, '='
        stosb
        mov al, '0'
        cmp ah, 0x80
        jne .noxms
        mov al, '1'
.noxms: stosb
        jmp put_line

; vector: "NN=SSSS:OOOO " for vector AL at DI
vector:
        push ax
        call hex8
        mov al, '='
        stosb
        pop ax
        mov ah, 0x35
        int 0x21
        mov dx, es
        push ds
        pop es
        mov ax, dx
        call hex16
        mov al, ':'
        stosb
        mov ax, bx
        call hex16
        mov al, ' '
        stosb
        ret

put_keys:
        mov di, line
        mov byte [count], 0
.next:  mov ah, 0x01
        int 0x16
        jz .none
        mov ah, 0x00
        int 0x16
        call hex16
        mov al, ' '
        stosb
        inc byte [count]
        cmp byte [count], 32
        jb .next
.none:  cmp byte [count], 0
        jne put_line
        mov al, '-'
        stosb
        ; the line from line to DI, CR LF added, to standard output
put_line:
        mov ax, 0x0A0D
        stosw
        mov cx, di
        sub cx, line
        mov dx, line
        mov bx, 1
        mov ah, 0x40
        int 0x21
        ret

done:   mov ax, 0x4C00
        int 0x21

poweroff:
        mov dx, 0xF4
        mov al, 0x2A
        out dx, al
        jmp done

hex16:  push ax
        mov al, ah
        call hex8
        pop ax
hex8:   push ax
        shr al, 4
        call hex4
        pop ax
hex4:   and al, 0x0F
        add al, '0'
        cmp al, '9'
        jbe .out
        add al, 7
.out:   stosb
        ret

tail:   dw 0, 0
tailptr: dw 0
count:  db 0
line:   times 200 db 0
