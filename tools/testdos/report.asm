; report.asm - the report over COM1 (3F8h), polled, no interrupts: "RZKQ", then
; records of a type byte, a 32-bit length and the payload. QEMU writes the port to a
; file at once; a port that never gets ready drops bytes after SERIAL_WAIT polls
; rather than hanging the run.

COM1            equ 0x3F8
SERIAL_WAIT     equ 0x8000

com_init:
        push ax
        push dx
        mov dx, COM1 + 1
        xor al, al
        out dx, al                      ; no interrupts
        mov dx, COM1 + 3
        mov al, 0x80
        out dx, al                      ; divisor latch
        mov dx, COM1
        mov al, 1
        out dx, al                      ; 115200 baud
        inc dx
        xor al, al
        out dx, al
        mov dx, COM1 + 3
        mov al, 0x03
        out dx, al                      ; 8N1
        mov dx, COM1 + 2
        mov al, 0x07
        out dx, al                      ; FIFO on and cleared
        mov dx, COM1 + 4
        mov al, 0x03
        out dx, al                      ; DTR, RTS; OUT2 off keeps IRQ4 quiet
        pop dx
        pop ax
        ret

; com_byte: AL out.
com_byte:
        push cx
        push dx
        push ax
        mov dx, COM1 + 5
        mov cx, SERIAL_WAIT
.w:     in al, dx
        test al, 0x20
        jnz .ready
        loop .w
.ready: pop ax
        mov dx, COM1
        out dx, al
        pop dx
        pop cx
        ret

com_word:
        call com_byte
        xchg al, ah
        call com_byte
        xchg al, ah
        ret

com_dword:
        call com_word
        ror eax, 16
        call com_word
        ror eax, 16
        ret

; com_send_near: CX bytes from DS:SI. com_send_far: CX bytes from ES:SI.
com_send_near:
        push es
        push ds
        pop es
        call com_send_far
        pop es
        ret

com_send_far:
        push ax
        push cx
        push si
        jcxz .done
.b:     mov al, [es:si]
        call com_byte
        inc si
        loop .b
.done:  pop si
        pop cx
        pop ax
        ret

; rec_header: AL = record type, ECX = payload length.
rec_header:
        push eax
        call com_byte
        mov eax, ecx
        call com_dword
        pop eax
        ret

send_boot:
        pushad
        mov al, REC_BOOT
        mov ecx, 9 + version_end - version_text
        call rec_header
        mov ax, [base_kb]
        call com_word
        mov ax, [fs_blocks]
        call com_word
        mov ax, [arena_end]
        call com_word
        mov ax, [fs_seg]
        call com_word
        mov al, [has_tsc]
        call com_byte
        mov si, version_text
        mov cx, version_end - version_text
        call com_send_near
        popad
        ret

; send_end: the run's end record (END_* in layout.inc).
send_end:
        pushad
        push es
        mov di, end_rec
        mov ax, [run_index]
        mov [di + END_RUN], ax
        mov al, [exit_kind]
        mov [di + END_KIND], al
        mov al, [exit_level]
        mov [di + END_LEVEL], al
        mov al, [fault_vec]
        mov [di + END_VECTOR], al
        mov ax, 0x40
        mov es, ax
        mov ax, [es:0x50]               ; page 0 cursor: column, row
        mov [di + END_CURX], ax
        mov ax, [es:0x60]               ; cursor shape: end, start scan line
        mov [di + END_SHAPE], ah
        mov [di + END_SHAPE + 1], al
        mov al, [tsc_ok]
        mov [di + END_TSCOK], al
        mov eax, [tsc_delta]
        mov [di + END_TSC], eax
        mov eax, [tsc_delta + 4]
        mov [di + END_TSC + 4], eax
        mov eax, [run_ticks]
        mov [di + END_TICKS], eax
        mov ax, [fault_ip]
        mov [di + END_FAULTIP], ax
        mov ax, [fault_cs]
        mov [di + END_FAULTCS], ax
        mov al, [n_unknown]
        mov [di + END_NUNKNOWN], al
        mov al, [n_vectors]
        mov [di + END_NVECTORS], al
        movzx ecx, byte [n_unknown]
        shl cx, 1
        movzx eax, byte [n_vectors]
        add ecx, eax
        add ecx, END_LISTS
        mov al, REC_END
        call rec_header
        mov si, end_rec
        mov cx, END_LISTS
        call com_send_near
        mov si, unknown
        movzx cx, byte [n_unknown]
        shl cx, 1
        call com_send_near
        mov si, vectors
        movzx cx, byte [n_vectors]
        call com_send_near
        pop es
        popad
        ret

; send_arena: the run's arena record (ARENA_* in layout.inc).
send_arena:
        pushad
        mov al, REC_ARENA
        mov ecx, ARENA_SIZE
        call rec_header
        mov si, arena_peak
        mov cx, ARENA_SIZE
        call com_send_near
        popad
        ret

send_screen:
        pushad
        push es
        mov al, REC_SCREEN
        mov ecx, 4000
        call rec_header
        mov ax, 0xB800
        mov es, ax
        xor si, si
        mov cx, 4000
        call com_send_far
        pop es
        popad
        ret

; send_files: every file but the hidden ones, in folder order. With an output area
; on the disk (JOB_OUTLBA) the contents go there, a sector per block, and the record
; says where: a few hundred KB take milliseconds that way against a second or more
; through the serial port.
send_files:
        pushad
        push es
        mov eax, [jobbuf + JOB_OUTLBA]
        mov [out_lba], eax
        movzx eax, word [jobbuf + JOB_OUTSECTORS]
        add eax, [out_lba]
        mov [out_end], eax
        mov bx, dir
.e:     mov al, [bx + D_USED]
        test al, DU_USED
        jz .nx
        test al, DU_HIDDEN
        jnz .nx
        call fmt_name
        cmp dword [out_lba], 0
        jne .disk
        mov ecx, [bx + D_SIZE]
        add ecx, 12
        mov al, REC_FILE
        call rec_header
        mov si, namefmt
        mov cx, 12
        call com_send_near
        mov edx, [bx + D_SIZE]
        mov ax, [bx + D_FIRST]
.blk:   test edx, edx
        jz .nx
        mov cx, 512
        cmp edx, 512
        jae .n
        mov cx, dx
.n:     cmp ax, [fs_blocks]
        jae .pad                        ; a broken chain: keep the stream in step
        push ax
        call blk_seg
        mov es, ax
        xor si, si
        call com_send_far
        pop ax
        mov si, ax
        shl si, 1
        mov ax, [fat + si]
        jmp .sent
.pad:   push ax
        push cx
        xor al, al
.z:     call com_byte
        loop .z
        pop cx
        pop ax
.sent:  movzx ecx, cx
        sub edx, ecx
        jmp .blk
.disk:  mov al, REC_DISKFILE
        mov ecx, 20
        call rec_header
        mov si, namefmt
        mov cx, 12
        call com_send_near
        mov eax, [bx + D_SIZE]
        call com_dword
        mov eax, [out_lba]
        call com_dword
        mov ax, [bx + D_FIRST]
.dblk:  cmp ax, [fs_blocks]
        jae .nx
        mov edx, [out_lba]
        mov si, msg_outfull
        cmp edx, [out_end]
        jae panic
        push ax
        push bx
        call blk_seg
        mov es, ax
        xor bx, bx
        mov eax, edx
        mov cx, 1
        call disk_write
        pop bx
        pop ax
        inc dword [out_lba]
        mov si, ax
        shl si, 1
        mov ax, [fat + si]
        jmp .dblk
.nx:    add bx, D_ENTRY
        cmp bx, dir + NFILES * D_ENTRY
        jb .e
        pop es
        popad
        ret
