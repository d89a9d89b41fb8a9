; waitkey.asm - WAITKEY.COM of the station floppy: waits up to N seconds (the first
; number of the command tail, 5 without one, at most 3600) for a key. A key pressed in
; that time is taken from the buffer and the program ends with errorlevel 1; when the
; time runs out, with errorlevel 0. AUTOEXEC.BAT uses it where DOS has no CHOICE.
; Time is the BIOS tick count at 0040:006Ch (18.2 a second); the keyboard is polled
; through INT 16h, so it works on any DOS and on any PC (8086 instructions only).
        cpu 8086
        org 100h

start:
        mov si, 81h             ; command tail, ends with CR
        xor bx, bx              ; seconds
        xor cx, cx              ; digits read
.blank: lodsb
        cmp al, ' '
        je .blank
        cmp al, 9
        je .blank
.digit: cmp al, '0'
        jb .parsed
        cmp al, '9'
        ja .parsed
        sub al, '0'
        xor ah, ah
        xchg ax, bx             ; bx = digit, ax = seconds so far
        mov dx, 10
        mul dx
        add ax, bx
        mov bx, ax
        inc cx
        cmp bx, 3600
        ja .cap
        lodsb
        jmp .digit
.cap:   mov bx, 3600
.parsed:
        test cx, cx
        jnz .ticks
        mov bx, 5
.ticks: mov ax, bx              ; ticks = seconds * 182 / 10
        mov dx, 182
        mul dx
        mov cx, 10
        div cx
        mov di, ax
        xor ax, ax
        mov es, ax
        mov bp, [es:046Ch]
.wait:  mov ah, 1               ; a key waiting?
        int 16h
        jnz .key
        mov ax, [es:046Ch]
        sub ax, bp              ; ticks since the start (a midnight wrap ends early)
        cmp ax, di
        jb .wait
        mov ax, 4C00h
        int 21h
.key:   xor ah, ah              ; take it
        int 16h
        mov ax, 4C01h
        int 21h
