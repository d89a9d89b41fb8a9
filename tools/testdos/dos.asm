; dos.asm - INT 21h: the DOS services a small C runtime uses. Runs on the caller's
; stack with the caller's registers in a frame (F_*); a failing call sets CF and
; AX = DOS error code. A function we do not have sets CF, AX = 1 and is named in the
; run's report instead of being ignored silently.

F_ES    equ 0
F_DS    equ 2
F_DI    equ 4
F_SI    equ 8
F_BX    equ 20
F_BL    equ 20
F_BH    equ 21
F_DX    equ 24
F_DL    equ 24
F_DH    equ 25
F_CX    equ 28
F_CL    equ 28
F_CH    equ 29
F_AX    equ 32
F_AL    equ 32
F_AH    equ 33
F_FLAGS equ 40

ERR_FUNCTION    equ 1
ERR_NOFILE      equ 2
ERR_NOPATH      equ 3
ERR_NOHANDLES   equ 4
ERR_ACCESS      equ 5
ERR_HANDLE      equ 6
ERR_ARENA       equ 7
ERR_NOMEM       equ 8
ERR_BLOCK       equ 9
ERR_ACCESSCODE  equ 12

int21:
        sti
        cld
        pushad
        push ds
        push es
        mov bp, sp
        push cs
        pop ds
        and byte [bp + F_FLAGS], 0xFE
        mov al, [bp + F_AH]
        mov si, dos_table
.find:  cmp si, dos_table_end
        jae .unknown
        cmp al, [si]
        je .call
        add si, 3
        jmp .find
.call:  call [si + 1]
.ret:   pop es
        pop ds
        popad
        iret
.unknown:
        call dos_unknown
        jmp .ret

dos_table:
        db 0x00
        dw dos_00
        db 0x02
        dw dos_02
        db 0x09
        dw dos_09
        db 0x0B
        dw dos_0b
        db 0x19
        dw dos_19
        db 0x25
        dw dos_25
        db 0x2A
        dw dos_2a
        db 0x2C
        dw dos_2c
        db 0x30
        dw dos_30
        db 0x33
        dw dos_33
        db 0x35
        dw dos_35
        db 0x3C
        dw dos_3c
        db 0x3D
        dw dos_3d
        db 0x3E
        dw dos_3e
        db 0x3F
        dw dos_3f
        db 0x40
        dw dos_40
        db 0x41
        dw dos_41
        db 0x42
        dw dos_42
        db 0x44
        dw dos_44
        db 0x48
        dw dos_48
        db 0x49
        dw dos_49
        db 0x4A
        dw dos_4a
        db 0x4C
        dw dos_4c
        db 0x51
        dw dos_62
        db 0x62
        dw dos_62
dos_table_end:

; dos_error: AX = DOS error code into the caller's AX, with CF set.
dos_error:
        mov [bp + F_AX], ax
        or byte [bp + F_FLAGS], 1
        ret

dos_unknown:
        movzx si, byte [n_unknown]
        cmp si, MAX_UNKNOWN
        jae .err
        shl si, 1
        mov ax, [bp + F_AX]
        mov [unknown + si], ax
        inc byte [n_unknown]
.err:   mov ax, ERR_FUNCTION
        jmp dos_error

; critical_write: in a run with RF_CRITICAL, a write to a file is a critical error as
; DOS raises it for a drive that is not ready: INT 24h with AH = write, data area, Retry
; and Abort allowed (no Fail, no Ignore), AL = drive A:, DI = 2 (not ready), BP:SI = a
; device header. Retry asks again (three times at most); any other answer, or the third
; Retry, is Abort: the program ends (program_end). Returns at once in the other runs.
critical_write:
        push si
        mov si, [run_ptr]
        test byte [si + RUN_FLAGS], RF_CRITICAL
        pop si
        jz .ret
        mov cx, 3
.ask:   push cx
        push bp
        mov ax, 0x1700
        mov di, 0x0002
        mov bp, cs
        mov si, crit_device
        pushf
        cli
        push ds
        xor bx, bx
        mov ds, bx
        mov bx, [0x24 * 4]
        mov [cs:crit_vector], bx
        mov bx, [0x24 * 4 + 2]
        mov [cs:crit_vector + 2], bx
        pop ds
        call far [cs:crit_vector]
        pop bp
        pop cx
        cmp al, 1
        jne .abort
        loop .ask
.abort: mov ax, KIND_ABORT << 8
        jmp program_end
.ret:   ret

crit_vector:    dd 0
crit_device:    dd 0xFFFFFFFF           ; a block device header: no next, attribute 0
                dw 0, 0, 0
                db 1, 0, 0, 0, 0, 0, 0, 0

dos_00:                                 ; terminate (CS = PSP)
        xor al, al
        mov ah, KIND_INT20
        jmp program_end

dos_4c:
        mov al, [bp + F_AL]
        mov ah, KIND_EXIT
        jmp program_end

dos_02:                                 ; DL to standard output
        mov al, [bp + F_DL]
        mov [chbuf], al
        push ds
        pop es
        mov di, chbuf
        mov cx, 1
        mov bx, 1
        call handle_write
        mov al, [bp + F_DL]
        mov [bp + F_AL], al
        ret

dos_09:                                 ; '$'-terminated string at DS:DX to standard output
        mov es, [bp + F_DS]
        mov di, [bp + F_DX]
        mov si, di
        xor cx, cx
.len:   cmp byte [es:si], '$'
        je .out
        inc si
        inc cx
        jnz .len                        ; a string without '$' stops at 64 KB
.out:   mov bx, 1
        call handle_write
        mov byte [bp + F_AL], '$'
        ret

dos_0b:                                 ; AL = FFh when a key is waiting
        mov ah, 0x01
        int 0x16
        mov al, 0
        jz .set
        mov al, 0xFF
.set:   mov [bp + F_AL], al
        ret

dos_19:                                 ; current drive: C:
        mov byte [bp + F_AL], 2
        ret

dos_25:                                 ; set vector AL to DS:DX
        push es
        xor bx, bx
        mov es, bx
        mov bl, [bp + F_AL]
        shl bx, 2
        mov ax, [bp + F_DX]
        mov dx, [bp + F_DS]
        cli
        mov [es:bx], ax
        mov [es:bx + 2], dx
        sti
        pop es
        ret

dos_33:                                 ; BREAK state: 00h get into DL, 01h set from DL
        mov al, [bp + F_AL]
        cmp al, 1
        ja dos_unknown
        je .set
        mov al, [break_state]
        mov [bp + F_DL], al
        ret
.set:   mov al, [bp + F_DL]
        mov [break_state], al
        ret

break_state:    db 0                    ; kept, never acted on: no Ctrl-C checks here

dos_35:                                 ; get vector AL into ES:BX
        push es
        xor bx, bx
        mov es, bx
        mov bl, [bp + F_AL]
        shl bx, 2
        mov ax, [es:bx]
        mov dx, [es:bx + 2]
        pop es
        mov [bp + F_BX], ax
        mov [bp + F_ES], dx
        ret

dos_2a:                                 ; date from the job
        mov ax, [jobbuf + JOB_YEAR]
        mov [bp + F_CX], ax
        mov al, [jobbuf + JOB_MONTH]
        mov [bp + F_DH], al
        mov al, [jobbuf + JOB_DAY]
        mov [bp + F_DL], al
        mov al, [jobbuf + JOB_DOW]
        mov [bp + F_AL], al
        ret

; dos_2c: the job's time of day; with JF_CLOCK_TICKS it advances with the BIOS tick
; count since boot (1573040 ticks a day). The date does not roll over.
dos_2c:
        movzx eax, byte [jobbuf + JOB_HOUR]
        imul eax, eax, 60
        movzx ecx, byte [jobbuf + JOB_MIN]
        add eax, ecx
        imul eax, eax, 60
        movzx ecx, byte [jobbuf + JOB_SEC]
        add eax, ecx
        imul eax, eax, 100
        movzx ecx, byte [jobbuf + JOB_HSEC]
        add eax, ecx                    ; hundredths since midnight
        test byte [jobbuf + JOB_FLAGS], JF_CLOCK_TICKS
        jz .split
        mov ebx, eax
        push es
        mov ax, 0x40
        mov es, ax
        mov eax, [es:0x6C]
        pop es
        sub eax, [boot_ticks]
        jae .ticks
        add eax, 1573040                ; the BIOS count went past midnight
.ticks: mov ecx, 8640000                ; hundredths a day
        mul ecx
        mov ecx, 1573040
        div ecx
        add eax, ebx
.split: xor edx, edx
        mov ecx, 8640000
        div ecx                         ; EDX = hundredths since midnight, mod one day
        mov eax, edx
        xor edx, edx
        mov ecx, 100
        div ecx
        mov [bp + F_DL], dl
        xor edx, edx
        mov ecx, 60
        div ecx
        mov [bp + F_DH], dl
        xor edx, edx
        div ecx
        mov [bp + F_CL], dl
        mov [bp + F_CH], al
        ret

dos_30:                                 ; version 5.0
        mov word [bp + F_AX], 0x0005
        mov word [bp + F_BX], 0
        mov word [bp + F_CX], 0
        ret

dos_62:                                 ; current PSP (also 51h)
        mov word [bp + F_BX], PSP_SEG
        ret

; dos_name: the caller's DS:DX as a file name into namebuf; CF when it is no name.
dos_name:
        push es
        push di
        mov es, [bp + F_DS]
        mov di, [bp + F_DX]
        call parse_name
        pop di
        pop es
        ret

; dos_device: SI = a free handle entry and DX its number, opened on the device COM1,
; when namebuf names it (DOS takes a device name with any extension); else CF.
dos_device:
        push cx
        push si
        push di
        push es
        push ds
        pop es
        mov si, namebuf
        mov di, name_com1
        mov cx, 8
        repe cmpsb
        pop es
        pop di
        pop si
        pop cx
        jne .no
        call handle_free
        jc .ret
        mov byte [si + H_TYPE], HT_COM1
        mov byte [si + H_MODE], 2
        mov [bp + F_AX], dx
        clc
.ret:   ret
.no:    stc
        ret
name_com1:      db 'COM1    '

dos_3c:                                 ; create or empty DS:DX, open read/write
        call dos_name
        mov ax, ERR_NOPATH
        jc dos_error
        call dos_device
        jnc .ret
        call handle_free
        mov ax, ERR_NOHANDLES
        jc dos_error
        call file_create
        mov ax, ERR_ACCESS
        jc dos_error
        mov al, 2
.open:  mov byte [si + H_TYPE], HT_FILE
        mov [si + H_MODE], al
        mov [si + H_FILE], bx
        mov dword [si + H_POS], 0
        mov word [si + H_CIDX], 0xFFFF
        mov [bp + F_AX], dx
.ret:   ret

dos_3d:                                 ; open DS:DX, AL = access mode
        mov al, [bp + F_AL]
        and al, 7
        cmp al, 2
        mov ax, ERR_ACCESSCODE
        ja dos_error
        call dos_name
        mov ax, ERR_NOFILE
        jc dos_error
        call dos_device
        jnc dos_3c.ret
        call fs_find
        jc dos_error
        call handle_free
        mov ax, ERR_NOHANDLES
        jc dos_error
        mov al, [bp + F_AL]
        and al, 7
        jmp dos_3c.open

dos_3e:                                 ; close BX
        mov bx, [bp + F_BX]
        call handle_get
        mov ax, ERR_HANDLE
        jc dos_error
        mov byte [si + H_TYPE], HT_FREE
        ret

dos_3f:                                 ; read CX bytes from BX into DS:DX
        mov bx, [bp + F_BX]
        call handle_get
        mov ax, ERR_HANDLE
        jc dos_error
        mov es, [bp + F_DS]
        mov di, [bp + F_DX]
        mov cx, [bp + F_CX]
        xor ax, ax
        mov dl, [si + H_TYPE]
        cmp dl, HT_CON
        je .con
        cmp dl, HT_FILE
        jne .set                        ; NUL reads nothing
        cmp byte [si + H_MODE], 1
        mov ax, ERR_ACCESS
        je dos_error
        xor al, al
        call file_rw
.set:   mov [bp + F_AX], ax
        ret
.con:   call con_read
        jmp .set

dos_40:                                 ; write CX bytes from DS:DX to BX
        mov bx, [bp + F_BX]
        mov es, [bp + F_DS]
        mov di, [bp + F_DX]
        mov cx, [bp + F_CX]
        call handle_write
        jc dos_error
        mov [bp + F_AX], ax
        ret

dos_41:                                 ; delete DS:DX
        call dos_name
        mov ax, ERR_NOFILE
        jc dos_error
        call fs_find
        jc dos_error
        call fs_delete
        ret

dos_42:                                 ; move BX's pointer: AL origin, CX:DX offset
        mov bx, [bp + F_BX]
        call handle_get
        mov ax, ERR_HANDLE
        jc dos_error
        mov ax, [bp + F_CX]
        shl eax, 16
        mov ax, [bp + F_DX]
        xor edx, edx                    ; devices stay at 0
        cmp byte [si + H_TYPE], HT_FILE
        jne .set
        mov dl, [bp + F_AL]
        cmp dl, 2
        ja .bad
        mov edx, eax
        cmp byte [bp + F_AL], 0
        je .store
        add edx, [si + H_POS]
        cmp byte [bp + F_AL], 1
        je .store
        sub edx, [si + H_POS]
        mov bx, [si + H_FILE]
        add edx, [bx + D_SIZE]
.store: mov [si + H_POS], edx
.set:   mov [bp + F_AX], dx
        shr edx, 16
        mov [bp + F_DX], dx
        ret
.bad:   mov ax, ERR_FUNCTION
        jmp dos_error

dos_44:                                 ; IOCTL: only 00h, device information
        cmp byte [bp + F_AL], 0
        jne dos_unknown
        mov bx, [bp + F_BX]
        call handle_get
        mov ax, ERR_HANDLE
        jc dos_error
        mov ax, 0x80D3                  ; console: device, standard input and output
        cmp byte [si + H_TYPE], HT_CON
        je .set
        mov ax, 0x8084                  ; NUL
        cmp byte [si + H_TYPE], HT_NUL
        je .set
        mov ax, 0x80C0                  ; COM1: a character device
        cmp byte [si + H_TYPE], HT_COM1
        je .set
        mov ax, 0x0002                  ; a file on drive C:, bit 7 clear
.set:   mov [bp + F_DX], ax
        mov [bp + F_AX], ax
        ret

; handle_write: BX = handle, ES:DI = bytes, CX = count. AX = bytes written, or CF and
; AX = error code. The console copies the bytes into the report (handle 2 apart) and
; shows them through the BIOS teletype.
handle_write:
        call handle_get
        mov ax, ERR_HANDLE
        jc .ret
        xor ax, ax
        mov dl, [si + H_TYPE]
        cmp dl, HT_CON
        je .con
        mov al, REC_SERIAL
        cmp dl, HT_COM1
        je .dev
        cmp dl, HT_FILE
        jne .nul
        cmp byte [si + H_MODE], 0
        mov ax, ERR_ACCESS
        je .err
        call critical_write
        jcxz .size
        mov al, 1
        call file_rw
        clc
        ret
.size:  call file_setsize               ; a 0-byte write cuts or extends the file here
        xor ax, ax
        clc
        ret
.nul:   mov ax, cx
        clc
.ret:   ret
.err:   stc
        ret
.dev:   push ecx                        ; COM1: the bytes as a record of their own
        movzx ecx, cx
        call rec_header
        pop ecx
        mov si, di
        call com_send_far
        mov ax, cx
        clc
        ret
.con:   mov al, REC_STDOUT
        cmp bx, 2
        jne .rec
        mov al, REC_STDERR
.rec:   push ecx
        movzx ecx, cx
        call rec_header
        pop ecx
        mov si, di
        call com_send_far
        push cx
        jcxz .done
.tty:   mov al, [es:di]
        call tty_char
        inc di
        loop .tty
.done:  pop ax
        clc
        ret

; tty_char: AL through the BIOS teletype; a tab moves to the next multiple of 8.
tty_char:
        pushad
        cmp al, 9
        jne .put
.tab:   mov ax, 0x0E20
        mov bx, 0x0007
        int 0x10
        push es
        mov ax, 0x40
        mov es, ax
        mov al, [es:0x50]
        pop es
        test al, 7
        jnz .tab
        jmp .done
.put:   mov ah, 0x0E
        mov bx, 0x0007
        int 0x10
.done:  popad
        ret

; con_read: CX bytes at most from the keyboard into ES:DI, up to and including a
; carriage return (then a line feed follows, as DOS's console gives a line). No echo.
; AX = bytes stored.
con_read:
        push bx
        push cx
        push di
        xor bx, bx
.key:   cmp bx, cx
        jae .done
        xor ah, ah
        int 0x16
        test al, al
        jz .key                         ; extended keys have no character
        mov [es:di + bx], al
        inc bx
        cmp al, 0x0D
        jne .key
        cmp bx, cx
        jae .done
        mov byte [es:di + bx], 0x0A
        inc bx
.done:  mov ax, bx
        pop di
        pop cx
        pop bx
        ret

; The memory arena: memory control blocks from ARENA_SEG to arena_end, 'M' or 'Z',
; owner (0 = free) at 1, size in paragraphs at 3. Free neighbours merge when met.

; mcb_merge: ES = a block; takes in the free blocks that follow it.
mcb_merge:
        push ax
        push ds
.next:  cmp byte [es:0], 'M'
        jne .done
        mov ax, es
        add ax, [es:3]
        inc ax
        mov ds, ax
        cmp byte [0], 'M'
        je .cand
        cmp byte [0], 'Z'
        jne .done
.cand:  cmp word [1], 0
        jne .done
        mov ax, [3]
        inc ax
        add [es:3], ax
        mov al, [0]
        mov [es:0], al
        jmp .next
.done:  pop ds
        pop ax
        ret

; mcb_split: ES = a block, BX = paragraphs it keeps; the rest becomes a free block.
mcb_split:
        push ax
        push cx
        push ds
        mov cx, [es:3]
        cmp cx, bx
        jbe .done
        mov ax, es
        add ax, bx
        inc ax
        mov ds, ax
        mov al, [es:0]
        mov [0], al
        mov word [1], 0
        sub cx, bx
        dec cx
        mov [3], cx
        mov byte [es:0], 'M'
        mov [es:3], bx
        push es
        push ds
        pop es
        call mcb_merge
        pop es
.done:  pop ds
        pop cx
        pop ax
        ret

; mcb_check: ES = the block of the caller's ES (a segment handed out); CF if none.
mcb_check:
        mov ax, [bp + F_ES]
        dec ax
        mov es, ax
        cmp byte [es:0], 'M'
        je .ok
        cmp byte [es:0], 'Z'
        je .ok
        stc
        ret
.ok:    clc
        ret

dos_48:                                 ; allocate BX paragraphs, first fit
        mov bx, [bp + F_BX]
        xor dx, dx                      ; largest free block seen
        mov ax, ARENA_SEG
.walk:  mov es, ax
        cmp byte [es:0], 'M'
        je .ok
        cmp byte [es:0], 'Z'
        jne .broken
.ok:    cmp word [es:1], 0
        jne .next
        call mcb_merge
        mov cx, [es:3]
        cmp cx, bx
        jae .take
        cmp cx, dx
        jbe .next
        mov dx, cx
.next:  cmp byte [es:0], 'Z'
        je .fail
        add ax, [es:3]
        inc ax
        jmp .walk
.take:  call mcb_split
        mov word [es:1], PSP_SEG
        cmp bx, [arena_largest]
        jbe .note
        mov [arena_largest], bx
.note:  inc ax
        mov [bp + F_AX], ax
        jmp arena_note
.fail:  mov [bp + F_BX], dx
        mov ax, ERR_NOMEM
        jmp dos_error
.broken:
        mov ax, ERR_ARENA
        jmp dos_error

dos_49:                                 ; free the block at ES
        call mcb_check
        mov ax, ERR_BLOCK
        jc dos_error
        mov word [es:1], 0
        jmp arena_note

dos_4a:                                 ; resize the block at ES to BX paragraphs
        call mcb_check
        mov ax, ERR_BLOCK
        jc dos_error
        mov bx, [bp + F_BX]
        cmp bx, [es:3]
        jbe .split
        call mcb_merge
        cmp bx, [es:3]
        jbe .split
        mov ax, [es:3]
        mov [bp + F_BX], ax
        mov ax, ERR_NOMEM
        jmp dos_error
.split: call mcb_split
        jmp arena_note

; arena_note: after a memory call of the program, its blocks (owner not 0) and their
; control blocks are counted; the most they held and the highest end are kept for the
; run's arena record.
arena_note:
        pusha
        push es
        inc word [arena_calls]
        xor dx, dx                      ; paragraphs held
        mov ax, ARENA_SEG
.walk:  mov es, ax
        mov bl, [es:0]
        cmp bl, 'M'
        je .blk
        cmp bl, 'Z'
        jne .done
.blk:   mov cx, [es:3]
        inc cx
        add ax, cx                      ; the next block
        cmp word [es:1], 0
        je .next
        add dx, cx
        mov si, ax
        sub si, ARENA_SEG
        cmp si, [arena_top]
        jbe .next
        mov [arena_top], si
.next:  cmp bl, 'Z'
        jne .walk
.done:  cmp dx, [arena_peak]
        jbe .out
        mov [arena_peak], dx
.out:   pop es
        popa
        ret
