; ramfs.asm - the RAM file system and the file handles. Files live in 512-byte blocks
; between the program arena and the kernel, chained through a table like a FAT; names
; are 8.3, stored upper case as in an FCB. Bytes past a file's end inside its last
; block are always 0, so extending a file shows zeros. Failures come back as CF.

NFILES          equ 64
D_NAME          equ 0           ; 11 bytes, blank padded
D_USED          equ 11          ; DU_*
D_SIZE          equ 12          ; dd
D_FIRST         equ 16          ; dw first block or BLK_END
D_ENTRY         equ 32
DU_USED         equ 1
DU_HIDDEN       equ 2

NHANDLES        equ 20
H_TYPE          equ 0           ; HT_*
H_MODE          equ 1           ; 0 read, 1 write, 2 both
H_FILE          equ 2           ; directory entry
H_POS           equ 4           ; dd
H_CBLK          equ 8           ; the block of file block index H_CIDX (a walk cache)
H_CIDX          equ 10          ; FFFFh: no cache
H_ENTRY         equ 16
HT_FREE         equ 0
HT_CON          equ 1
HT_FILE         equ 2
HT_NUL          equ 3
HT_COM1         equ 4           ; the device COM1 opened by name: writes go to REC_SERIAL

BLOCK_MAX       equ 1024
BLK_END         equ 0xFFFF
BLK_FREE        equ 0xFFFE

; parse_name: ES:DI = NUL-terminated path; its last component into namebuf as 8.3.
; Drive and folders are dropped (there is one folder). Longer parts are cut like DOS
; does. CF for an empty name or a character DOS does not allow.
parse_name:
        pusha
        mov bx, di                      ; start of the last component
        mov cx, 128
.scan:  mov al, [es:di]
        test al, al
        jz .found
        cmp al, '\'
        je .sep
        cmp al, '/'
        je .sep
        cmp al, ':'
        jne .nx
.sep:   lea bx, [di + 1]
.nx:    inc di
        loop .scan
        jmp .bad
.found: mov di, namebuf
        mov cx, 11
.blank: mov byte [di], ' '
        inc di
        loop .blank
        mov di, namebuf
        mov dx, 8
.part:  xor cx, cx
.ch:    mov al, [es:bx]
        test al, al
        jz .end
        inc bx
        cmp al, '.'
        je .dot
        call name_char
        jc .bad
        cmp cx, dx
        jae .ch
        push bx
        mov bx, cx
        mov [di + bx], al
        pop bx
        inc cx
        jmp .ch
.dot:   cmp dx, 3                       ; a second dot
        je .bad
        mov di, namebuf + 8
        mov dx, 3
        jmp .part
.end:   cmp byte [namebuf], ' '
        je .bad
        popa
        clc
        ret
.bad:   popa
        stc
        ret

; name_char: AL upper case; CF when DOS does not allow it in a name.
name_char:
        cmp al, 'a'
        jb .chk
        cmp al, 'z'
        ja .chk
        sub al, 0x20
.chk:   cmp al, ' '
        jbe .bad
        push di
        push cx
        push es
        push cs
        pop es
        mov di, bad_chars
        mov cx, bad_chars_end - bad_chars
        repne scasb
        pop es
        pop cx
        pop di
        je .bad
        clc
        ret
.bad:   stc
        ret
bad_chars:      db '"*+,;<=>?[]|'
bad_chars_end:

; fs_find: BX = the used entry named namebuf; CF when there is none.
fs_find:
        push cx
        push si
        push di
        push es
        push ds
        pop es
        mov bx, dir
.e:     test byte [bx + D_USED], DU_USED
        jz .nx
        mov si, namebuf
        mov di, bx
        mov cx, 11
        repe cmpsb
        je .hit
.nx:    add bx, D_ENTRY
        cmp bx, dir + NFILES * D_ENTRY
        jb .e
        stc
        jmp .ret
.hit:   clc
.ret:   pop es
        pop di
        pop si
        pop cx
        ret

; fs_new_entry: BX = a new empty entry named namebuf; CF when the folder is full.
fs_new_entry:
        push cx
        push si
        push di
        push es
        push ds
        pop es
        mov bx, dir
.e:     test byte [bx + D_USED], DU_USED
        jz .got
        add bx, D_ENTRY
        cmp bx, dir + NFILES * D_ENTRY
        jb .e
        stc
        jmp .ret
.got:   mov si, namebuf
        mov di, bx
        mov cx, 11
        rep movsb
        mov byte [bx + D_USED], DU_USED
        mov dword [bx + D_SIZE], 0
        mov word [bx + D_FIRST], BLK_END
        clc
.ret:   pop es
        pop di
        pop si
        pop cx
        ret

; blk_seg: AX = block number -> AX = its segment.
blk_seg:
        shl ax, 5
        add ax, [fs_seg]
        ret

; fs_alloc: AX = a free block, now zeroed and the end of a chain; CF when full.
fs_alloc:
        push cx
        push di
        push es
        mov cx, [fs_blocks]
        xor di, di
.s:     jcxz .full
        cmp word [fat + di], BLK_FREE
        je .found
        add di, 2
        dec cx
        jmp .s
.found: mov word [fat + di], BLK_END
        mov ax, di
        shr ax, 1
        push ax
        call blk_seg
        mov es, ax
        xor di, di
        xor ax, ax
        mov cx, 256
        rep stosw
        pop ax
        clc
        jmp .ret
.full:  stc
.ret:   pop es
        pop di
        pop cx
        ret

; fs_free_chain: AX = first block of a chain to free.
fs_free_chain:
        push ax
        push di
.l:     cmp ax, [fs_blocks]
        jae .done                       ; BLK_END, or a broken link
        mov di, ax
        shl di, 1
        mov ax, [fat + di]
        mov word [fat + di], BLK_FREE
        jmp .l
.done:  pop di
        pop ax
        ret

caches_invalidate:
        push si
        mov si, handles
.h:     mov word [si + H_CIDX], 0xFFFF
        add si, H_ENTRY
        cmp si, handles + NHANDLES * H_ENTRY
        jb .h
        pop si
        ret

; file_cut: BX = entry, EAX = new size, not above the old one. Frees the blocks
; behind it and zeroes the rest of the last block.
file_cut:
        pushad
        push es
        call caches_invalidate
        mov [bx + D_SIZE], eax
        test eax, eax
        jnz .keep
        mov ax, [bx + D_FIRST]
        mov word [bx + D_FIRST], BLK_END
        call fs_free_chain
        jmp .done
.keep:  mov edx, eax
        mov ecx, eax
        add ecx, 511
        shr ecx, 9
        dec cx                          ; steps to the last block kept
        mov ax, [bx + D_FIRST]
.w:     jcxz .last
        cmp ax, [fs_blocks]
        jae .done
        mov di, ax
        shl di, 1
        mov ax, [fat + di]
        dec cx
        jmp .w
.last:  cmp ax, [fs_blocks]
        jae .done
        mov di, ax
        shl di, 1
        push ax
        mov ax, [fat + di]
        mov word [fat + di], BLK_END
        call fs_free_chain
        pop ax
        and dx, 511
        jz .done
        call blk_seg
        mov es, ax
        mov di, dx
        mov cx, 512
        sub cx, dx
        xor al, al
        rep stosb
.done:  pop es
        popad
        ret

; file_create: BX = the entry named namebuf, emptied or new; CF when the folder is full.
file_create:
        call fs_find
        jc fs_new_entry
        push eax
        xor eax, eax
        call file_cut
        pop eax
        clc
        ret

; fs_delete: BX = entry. Handles still open on it are closed.
fs_delete:
        push ax
        push si
        mov ax, [bx + D_FIRST]
        call fs_free_chain
        mov byte [bx + D_USED], 0
        mov si, handles
.h:     cmp byte [si + H_TYPE], HT_FILE
        jne .nx
        cmp [si + H_FILE], bx
        jne .nx
        mov byte [si + H_TYPE], HT_FREE
.nx:    add si, H_ENTRY
        cmp si, handles + NHANDLES * H_ENTRY
        jb .h
        pop si
        pop ax
        ret

; handles_reset: 0-2 the console, 3-4 (AUX, PRN) swallow everything, the rest closed.
handles_reset:
        pusha
        push es
        push ds
        pop es
        mov di, handles
        mov cx, NHANDLES * H_ENTRY / 2
        xor ax, ax
        rep stosw
        mov byte [handles + 0 * H_ENTRY + H_TYPE], HT_CON
        mov byte [handles + 1 * H_ENTRY + H_TYPE], HT_CON
        mov byte [handles + 2 * H_ENTRY + H_TYPE], HT_CON
        mov byte [handles + 3 * H_ENTRY + H_TYPE], HT_NUL
        mov byte [handles + 4 * H_ENTRY + H_TYPE], HT_NUL
        call caches_invalidate
        pop es
        popa
        ret

; handle_get: BX = handle number -> SI = its entry; CF when it is not open.
handle_get:
        cmp bx, NHANDLES
        jae .bad
        mov si, bx
        shl si, 4
        add si, handles
        cmp byte [si + H_TYPE], HT_FREE
        je .bad
        clc
        ret
.bad:   stc
        ret

; handle_free: SI = entry, DX = number of the lowest closed handle; CF when none.
handle_free:
        xor dx, dx
        mov si, handles
.h:     cmp byte [si + H_TYPE], HT_FREE
        je .got
        inc dx
        add si, H_ENTRY
        cmp dx, NHANDLES
        jb .h
        stc
        ret
.got:   clc
        ret

; redirect_open: handle 1 to the file named namebuf, write only. AX = 0 empties the
; file (">"), AX = 1 opens it at its end (">>"); either creates it. CF on failure.
redirect_open:
        pushad
        mov di, ax
        call fs_find
        jnc .have
        call fs_new_entry
        jc .fail
        jmp .set
.have:  test di, di
        jnz .set
        xor eax, eax
        call file_cut
.set:   mov si, handles + 1 * H_ENTRY
        mov byte [si + H_TYPE], HT_FILE
        mov byte [si + H_MODE], 1
        mov [si + H_FILE], bx
        mov eax, [bx + D_SIZE]
        mov [si + H_POS], eax
        mov word [si + H_CIDX], 0xFFFF
        popad
        clc
        ret
.fail:  popad
        stc
        ret

; hnd_block: SI = handle, DX = block index in its file, AL = 1 to add the blocks that
; are missing. AX = block number; CF when it is missing (or the file system is full).
hnd_block:
        push bx
        push cx
        push di
        mov [hb_alloc], al
        mov bx, [si + H_FILE]
        mov cx, [si + H_CIDX]
        cmp cx, dx
        ja .start                       ; FFFFh, no cache, lies above every index
        mov di, [si + H_CBLK]
        jmp .walk
.start: xor cx, cx
        mov di, [bx + D_FIRST]
        cmp di, BLK_END
        jne .walk
        cmp byte [hb_alloc], 0
        je .miss
        call fs_alloc
        jc .miss
        mov [bx + D_FIRST], ax
        mov di, ax
.walk:  cmp cx, dx
        je .hit
        mov bx, di
        shl bx, 1
        mov ax, [fat + bx]
        cmp ax, BLK_END
        jne .step
        cmp byte [hb_alloc], 0
        je .miss
        call fs_alloc
        jc .miss
        mov [fat + bx], ax
.step:  mov di, ax
        inc cx
        jmp .walk
.hit:   mov [si + H_CBLK], di
        mov [si + H_CIDX], cx
        mov ax, di
        clc
        jmp .ret
.miss:  stc
.ret:   pop di
        pop cx
        pop bx
        ret

; file_rw: SI = handle on a file, ES:DI = buffer, CX = count, AL = 0 read, 1 write.
; AX = bytes moved: a read stops at the end of the file, a write when the file system
; is full (so the caller sees fewer bytes written, as DOS reports a full disk).
file_rw:
        push ebx
        push ecx
        push edx
        push di
        push es
        mov [rw_dir], al
        mov [rw_off], di
        mov [rw_seg], es
        movzx ecx, cx
        mov word [rw_done], 0
        test al, al
        jnz .go
        mov bx, [si + H_FILE]
        mov eax, [bx + D_SIZE]
        sub eax, [si + H_POS]
        jbe .end
        cmp eax, ecx
        jae .go
        mov ecx, eax
.go:    mov [rw_left], cx
.loop:  cmp word [rw_left], 0
        je .end
        mov edx, [si + H_POS]
        mov ebx, edx
        and bx, 511                     ; offset in the block
        shr edx, 9
        cmp edx, 0xFFFF
        jae .end
        mov al, [rw_dir]
        call hnd_block
        jc .end
        call blk_seg
        mov cx, 512
        sub cx, bx
        cmp cx, [rw_left]
        jbe .n
        mov cx, [rw_left]
.n:     mov dx, cx
        push si
        push ds
        cmp byte [rw_dir], 0
        jne .w
        les di, [rw_off]                ; block to buffer
        mov si, bx
        mov ds, ax
        rep movsb
        jmp .moved
.w:     mov es, ax                      ; buffer to block
        mov di, bx
        lds si, [rw_off]
        rep movsb
.moved: pop ds
        pop si
        add [rw_off], dx
        sub [rw_left], dx
        add [rw_done], dx
        movzx edx, dx
        add [si + H_POS], edx
        cmp byte [rw_dir], 0
        je .loop
        mov edx, [si + H_POS]
        mov bx, [si + H_FILE]
        cmp edx, [bx + D_SIZE]
        jbe .loop
        mov [bx + D_SIZE], edx
        jmp .loop
.end:   mov ax, [rw_done]
        pop es
        pop di
        pop edx
        pop ecx
        pop ebx
        ret

; file_setsize: SI = handle on a file; the file ends at the handle's position now
; (DOS's write of 0 bytes). Extending stops quietly when the file system is full.
file_setsize:
        pushad
        mov bx, [si + H_FILE]
        mov eax, [si + H_POS]
        cmp eax, [bx + D_SIZE]
        je .done
        jb .cut
        mov edx, eax
        dec edx
        shr edx, 9
        cmp edx, 0xFFFF
        jae .done
        push eax
        mov al, 1
        call hnd_block
        pop eax
        jc .done
        mov [bx + D_SIZE], eax
        jmp .done
.cut:   call file_cut
.done:  popad
        ret

; fmt_name: BX = entry -> namefmt = "NAME.EXT", NUL padded to 12 bytes.
fmt_name:
        pusha
        mov di, namefmt
        xor ax, ax
        mov cx, 6
.z:     mov [di], ax
        add di, 2
        loop .z
        mov di, namefmt
        mov si, bx
        mov cx, 8
.n:     mov al, [si]
        cmp al, ' '
        je .ext
        mov [di], al
        inc di
        inc si
        loop .n
.ext:   cmp byte [bx + 8], ' '
        je .done
        mov byte [di], '.'
        inc di
        lea si, [bx + 8]
        mov cx, 3
.e:     mov al, [si]
        cmp al, ' '
        je .done
        mov [di], al
        inc di
        inc si
        loop .e
.done:  popa
        ret

; fs_load: the file system between the arena and the kernel, filled with the job's
; files. A fresh file system hands out blocks in order, so each file is one run of
; blocks read with as few disk calls as possible.
fs_load:
        mov ax, [arena_end]
        mov [fs_seg], ax
        mov ax, KSEG
        sub ax, [fs_seg]
        shr ax, 5
        cmp ax, BLOCK_MAX
        jbe .n
        mov ax, BLOCK_MAX
.n:     mov [fs_blocks], ax
        push es
        push ds
        pop es
        mov di, dir
        mov cx, NFILES * D_ENTRY / 2
        xor ax, ax
        rep stosw
        mov di, fat
        mov cx, BLOCK_MAX
        mov ax, BLK_FREE
        rep stosw
        pop es

        mov cx, [jobbuf + JOB_NFILES]
        mov si, msg_files
        cmp cx, NFILES
        ja panic
        mov si, [jobbuf + JOB_FILES]
        add si, jobbuf
        xor dx, dx                      ; next free block
.file:  jcxz .done
        push cx
        lea di, [si + FILE_NAME]
        call parse_name
        jc .badname
        call fs_find
        jnc .badname
        call fs_new_entry
        mov eax, [si + FILE_SIZE]
        mov [bx + D_SIZE], eax
        test byte [si + FILE_FLAGS], FF_HIDDEN
        jz .vis
        or byte [bx + D_USED], DU_HIDDEN
.vis:   add eax, 511
        shr eax, 9
        jz .next
        mov cx, ax
        add ax, dx
        jc .full
        cmp ax, [fs_blocks]
        ja .full
        mov [bx + D_FIRST], dx
        push cx
        mov di, dx
.link:  lea ax, [di + 1]
        push di
        shl di, 1
        mov [fat + di], ax
        pop di
        inc di
        loop .link
        dec di
        shl di, 1
        mov word [fat + di], BLK_END
        pop cx
        push es
        mov ax, dx
        call blk_seg
        mov es, ax
        xor bx, bx
        mov eax, [si + FILE_LBA]
        call disk_read
        pop es
        add dx, cx
.next:  add si, FILE_ENTRY
        pop cx
        dec cx
        jmp .file
.done:  ret
.badname:
        mov si, msg_fname
        jmp panic
.full:  mov si, msg_files
        jmp panic
