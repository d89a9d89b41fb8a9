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
;   +B +C +PB +PW +PD +T the best loops of B, C, PB, PW, PD and T (same arguments)
;   *B *C *PB *PW *PD    the strict block loops: B, C, PB, PW, PD unrolled by 32
;   *T adr n text        the strict search: a 2-instruction key test at every address (the
;                        head and tail words as one double word against their copy in a
;                        register, rechecked where it changed), the first byte against a
;                        register, the other bytes through a compare chain of each of the
;                        8 slots entered by one jump (up to 121 bytes)
;   +AF adr x n          the memory test's elements, n double words from adr, best loops
;   +AC adr x n          only: address fill and compare (each double word its address
;   +MF adr v n          XOR x, x 0 or FFFFFFFF: the value steps by 4 or -4), fill with v,
;   +MU adr b n          march up and down (read, compare with b, write NOT b), random
;   +MD adr b n          fill and compare (xorshift32 from the state b, not 0: a step
;   +RF adr b n          before each double word); the final read is +PD with n * 4
;   +RC adr b n          bytes
;   HB adr val n         the lean fill-and-print: n bytes written, read back and printed
;                        as "%02X " (digits from a table, no call an element) into a buffer
;                        written to standard output by one INT 21h 40h when full
;   HW adr val n         the same for n words ("%04X ")
;   HD adr val n         the same for n double words ("%08lX ")
;   HL adr n             the lean dump: n bytes (a multiple of 16) from adr, each read twice as
;                        RZ-K reads it (a line's 16 bytes for the digits, then again for the text),
;                        printed as RZ-K's redirected dump lines ("%8lX:  ", 16 "%02X " with
;                        the separator "-" before the ninth, " ", the text column, CR LF), each
;                        line built once in the buffer, its columns unrolled
;   HA adr n             the lean aging loop: n passes of the key test, RZ-K's value (8 steps
;                        of its rand(), each % 255), write, read back, compare, and the two
;                        values' 16 digits stored as cells at their places on the screen
;                        straight from a table (the labels written once, the cursor set once,
;                        at the first pass)
;
; The plain loops handle one element per iteration (no unrolling) and count with a
; negative index up to 0, so the per-element instructions are the accesses, one index
; step and one branch. The best loops ("+") keep the same access rule but are unrolled
; by 8: the elements of a run that are not a multiple of 8 go first, one per
; iteration, then 8 elements cost their accesses, one index step and one branch; a
; difference leaves the unrolled body for a stub that adds its element's place to the
; index. The best search tests the key and compares the first pattern byte with a
; register at each of 8 addresses per iteration; for a longer pattern the other bytes go
; through one unrolled chain of compares (entered by a call at its place for the
; pattern's length, one "lea" to point it at the address; up to 127 bytes). The compares keep what RZ-K's primitives report at a difference:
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
        lodsb                           ; the command: one or two letters, "+" first
        mov byte [best], 0              ; for the best loop
        mov byte [strict_flag], 0            ; for the strict loop
        cmp al, '+'
        jne .star
        mov byte [best], 0x80
        lodsb
        jmp .plain
.star:  cmp al, '*'
        jne .plain
        mov byte [strict_flag], 0x80
        lodsb
.plain: and al, 0xDF
        mov ah, 0
        cmp si, [tail_end]
        jae .one
        mov dl, [si]
        cmp dl, ' '
        je .one
        and dl, 0xDF
        mov ah, dl
        inc si
.one:   or ah, [best]
        or al, [strict_flag]
        mov [cmd], ax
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
        dw 'B' | 0x8000, best_copy
        dw 'C' | 0x8000, best_compare
        dw 'P' | ('B' | 0x80) << 8, best_pattern_b
        dw 'P' | ('W' | 0x80) << 8, best_pattern_w
        dw 'P' | ('D' | 0x80) << 8, best_pattern_d
        dw 'T' | 0x8000, best_search
        dw 'B' | 0x80, strict_copy
        dw 'C' | 0x80, strict_compare
        dw 'P' | 0x80 | 'B' << 8, strict_pattern_b
        dw 'P' | 0x80 | 'W' << 8, strict_pattern_w
        dw 'P' | 0x80 | 'D' << 8, strict_pattern_d
        dw 'T' | 0x80, strict_search
        dw 'A' | ('F' | 0x80) << 8, mt_address_fill
        dw 'A' | ('C' | 0x80) << 8, mt_address_compare
        dw 'M' | ('F' | 0x80) << 8, mt_fill
        dw 'M' | ('U' | 0x80) << 8, mt_march_up
        dw 'M' | ('D' | 0x80) << 8, mt_march_down
        dw 'R' | ('F' | 0x80) << 8, mt_random_fill
        dw 'R' | ('C' | 0x80) << 8, mt_random_compare
        dw 'H' | 'B' << 8, lean_fill_b
        dw 'H' | 'W' << 8, lean_fill_w
        dw 'H' | 'D' << 8, lean_fill_d
        dw 'H' | 'L' << 8, lean_dump
        dw 'H' | 'A' << 8, lean_aging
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
.addr:  mov ax, [gs:0x41A]
        cmp ax, [gs:0x41C]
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

; ---- the best loops: unrolled by U (8, and 32 for the strict ones), the run's first
; (count mod U) elements one by one ----

; The stubs a difference in the unrolled body jumps to: stub k adds k to ECX (falling
; through the increments of the stubs below it), then goes to %2. %1 = U.
%macro diff_stubs 2
%assign k %1 - 1
%rep %1 - 1
.d %+ k:
        inc ecx
%assign k k-1
%endrep
.d0:    jmp %2
%endmacro

; %1 = U
%macro copy_loop 1
        mov ecx, [arg3]
        test ecx, ecx
        jz say_done
        mov esi, [arg1]
        mov edi, [arg2]
        add esi, ecx
        add edi, ecx
        neg ecx
        test cl, %1 - 1
        jz .u
.r:     mov al, [gs:esi + ecx]
        mov [gs:edi + ecx], al
        inc ecx
        test cl, %1 - 1
        jnz .r
        test ecx, ecx
        jz say_done
.u:
%assign k 0
%rep %1
        mov al, [gs:esi + ecx + k]
        mov [gs:edi + ecx + k], al
%assign k k+1
%endrep
        add ecx, %1
        jnz .u
        jmp say_done
%endmacro

%macro compare_loop 1
        mov ecx, [arg3]
        test ecx, ecx
        jz say_equal
        mov esi, [arg1]
        mov edi, [arg2]
        add esi, ecx
        add edi, ecx
        neg ecx
        test cl, %1 - 1
        jz .u
.r:     mov al, [gs:esi + ecx]
        cmp al, [gs:edi + ecx]
        jne .d0
        inc ecx
        test cl, %1 - 1
        jnz .r
        test ecx, ecx
        jz say_equal
.u:
%assign k 0
%rep %1
        mov al, [gs:esi + ecx + k]
        cmp al, [gs:edi + ecx + k]
        jne .d %+ k
%assign k k+1
%endrep
        add ecx, %1
        jnz .u
        jmp say_equal
        diff_stubs %1, .diff
.diff:  lea eax, [edi + ecx]
        jmp say_differs
%endmacro

best_copy:
        copy_loop 8
best_compare:
        compare_loop 8

; %1 width in bytes, %2 the element register, %3 the pattern register, %4 = U
%macro best_pattern 4
        mov ecx, [arg3]
%if %1 == 2
        shr ecx, 1
%elif %1 == 4
        shr ecx, 2
%endif
        test ecx, ecx
        jz say_equal
        mov esi, [arg1]
        mov %3, [arg2]
        lea esi, [esi + ecx * %1]
        neg ecx
        test cl, %4 - 1
        jz .u
.r:     mov %2, [gs:esi + ecx * %1]
        cmp %2, %3
        jne .d0
        inc ecx
        test cl, %4 - 1
        jnz .r
        test ecx, ecx
        jz say_equal
.u:
%assign k 0
%rep %4
        mov %2, [gs:esi + ecx * %1 + k * %1]
        cmp %2, %3
        jne .d %+ k
%assign k k+1
%endrep
        add ecx, %4
        jnz .u
        jmp say_equal
        diff_stubs %4, .diff
.diff:  lea eax, [esi + ecx * %1]
        jmp say_differs
%endmacro

best_pattern_b:
        best_pattern 1, dl, al, 8
best_pattern_w:
        best_pattern 2, dx, ax, 8
best_pattern_d:
        best_pattern 4, edx, eax, 8

; The strict block loops: the same unrolled by 32, so an element costs its accesses and
; 2/32 of a step and a branch: copy 2.0625 instructions, the compares 3.0625.
strict_copy:
        copy_loop 32
strict_compare:
        compare_loop 32
strict_pattern_b:
        best_pattern 1, dl, al, 32
strict_pattern_w:
        best_pattern 2, dx, ax, 32
strict_pattern_d:
        best_pattern 4, edx, eax, 32

; The reports of slot k of a search walk: a key waits at its address (.k k), the
; pattern is there (.f k).
%macro slot_reports 0
.k %+ k: lea eax, [esi + ecx + k]
        mov si, msg_key
        jmp say_addr
.f %+ k: lea eax, [esi + ecx + k]
        mov si, msg_found
        jmp say_addr
%endmacro

; The pattern (the tail after the count, up to DX bytes, else "usage") copied to end at
; pat_buf_end, its length in pat_len, its first byte in BL.
take_pattern:
        mov si, [text_at]
        call skip_blanks
        mov cx, [tail_end]
        sub cx, si                      ; pattern length
        jz .bad
        cmp cx, dx
        ja .bad
        mov [pat_len], cx
        mov di, pat_buf_end             ; right-aligned copy of the pattern
        sub di, cx
        rep movsb
        mov di, pat_buf_end
        sub di, [pat_len]
        mov bl, [di]
        ret
.bad:   pop ax                          ; the caller's return
        jmp usage

; The search: ESI = adr + n (the end of the start addresses), ECX = -n up to 0, the
; start address at ESI + ECX. BL = the pattern's first byte. A longer pattern's bytes
; 1 to L-1 are compared by the chain: EDX = start address + L, the pattern copied to
; end at pat_buf_end, and BP = the chain's entry for L - 1 bytes; it returns ZF = 1 when
; they all match.
CHAIN equ 127

best_search:
        mov dx, CHAIN + 1
        call take_pattern
        movzx ebp, word [pat_len]
        mov ax, bp
        dec ax
        mov bp, CHAIN                   ; the chain's entry: CHAIN - (L - 1) blocks in
        sub bp, ax
        imul bp, bp, CHAIN_BLOCK
        add bp, chain
        movzx edi, word [pat_len]
        mov ecx, [arg2]
        test ecx, ecx
        jz .none
        mov esi, [arg1]
        add esi, ecx
        add edi, esi                    ; EDI = adr + n + L: EDX = EDI + ECX + k
        neg ecx
        cmp word [pat_len], 1
        je .short
        test cl, 7
        jz .u
.r:     mov ax, [gs:0x41A]
        cmp ax, [gs:0x41C]
        jne .k0
        cmp [gs:esi + ecx], bl
        jne .rn
        lea edx, [edi + ecx]
        call bp
        je .f0
.rn:    inc ecx
        test cl, 7
        jnz .r
        test ecx, ecx
        jz .none
.u:
%assign k 0
%rep 8
        mov ax, [gs:0x41A]
        cmp ax, [gs:0x41C]
        jne .k %+ k
        cmp [gs:esi + ecx + k], bl
        jne .n %+ k
        lea edx, [edi + ecx + k]
        call bp
        je .f %+ k
.n %+ k:
%assign k k+1
%endrep
        add ecx, 8
        jnz .u
.none:  mov dx, msg_notfound
        jmp say
; a one-byte pattern: the first byte is all
.short: test cl, 7
        jz .su
.sr:    mov ax, [gs:0x41A]
        cmp ax, [gs:0x41C]
        jne .k0
        cmp [gs:esi + ecx], bl
        je .f0
        inc ecx
        test cl, 7
        jnz .sr
        test ecx, ecx
        jz .none
.su:
%assign k 0
%rep 8
        mov ax, [gs:0x41A]
        cmp ax, [gs:0x41C]
        jne .k %+ k
        cmp [gs:esi + ecx + k], bl
        je .f %+ k
%assign k k+1
%endrep
        add ecx, 8
        jnz .su
        jmp .none
%assign k 0
%rep 8
        slot_reports
%assign k k+1
%endrep

; CHAIN blocks of CHAIN_BLOCK (13) bytes: block i compares the byte at EDX - (CHAIN - i) with
; pat_buf_end - (CHAIN - i); a difference returns with ZF = 0, the end with ZF = 1.
chain:
%assign i 0
%rep CHAIN
        mov al, [gs:edx - (CHAIN - i)]
        cmp al, [pat_buf_end - (CHAIN - i)]
        jne near .ret
%assign i i+1
%endrep
.ret:   ret
CHAIN_BLOCK equ (chain.ret - chain) / CHAIN

;; ---- the memory test's elements, best loops: 32-bit accesses, unrolled by 8 ----

; Upwards (%3 = 1): ESI = adr + n * 4, ECX = -n up to 0, element k of the body at
; ESI + ECX * 4 + k * 4. Downwards (%3 = -1): ESI = adr, ECX = n down to 0, element k at
; ESI + ECX * 4 - 4 - k * 4. %1 is the body of one element (its offset from ESI + ECX * 4
; as k4), %2 where the run ends; EAX, EBX, EDX, EDI are the element's own.
%macro mt_loop 3
        mov ecx, [arg3]
        test ecx, ecx
        jz %2
        mov esi, [arg1]
%if %3 > 0
        lea esi, [esi + ecx * 4]
        neg ecx
%endif
        test cl, 7
        jz .u
.r:
%assign k 0
%if %3 > 0
%assign k4 0
%else
%assign k4 -4
%endif
        %1
%if %3 > 0
        inc ecx
%else
        dec ecx
%endif
        test cl, 7
        jnz .r
        test ecx, ecx
        jz %2
.u:
%assign k 0
%rep 8
%if %3 > 0
%assign k4 k * 4
%else
%assign k4 -4 - k * 4
%endif
        %1
%assign k k+1
%endrep
%if %3 > 0
        add ecx, 8
%else
        sub ecx, 8
%endif
        jnz .u
        jmp %2
%endmacro

; A compare's stubs: stub k moves ECX k elements on (the way of %1, as mt_loop's %3) to
; the element that differed, whose address is reported.
%macro mt_diff 1
%assign k 7
%rep 7
.d %+ k:
%if %1 > 0
        inc ecx
%else
        dec ecx
%endif
%assign k k-1
%endrep
.d0:
%if %1 > 0
        lea eax, [esi + ecx * 4]
%else
        lea eax, [esi + ecx * 4 - 4]
%endif
        jmp say_differs
%endmacro

; one step of xorshift32 on EAX, EDX scratch (RZ-K's generator of the random data)
%macro xorshift 0
        mov edx, eax
        shl edx, 13
        xor eax, edx
        mov edx, eax
        shr edx, 17
        xor eax, edx
        mov edx, eax
        shl edx, 5
        xor eax, edx
%endmacro

%macro el_address_fill 0
        mov [gs:esi + ecx * 4 + k4], eax
        add eax, edx
%endmacro
%macro el_address_compare 0
        mov eax, [gs:esi + ecx * 4 + k4]
        cmp eax, ebx
        jne .d %+ k
        add ebx, edx
%endmacro
%macro el_fill 0
        mov [gs:esi + ecx * 4 + k4], eax
%endmacro
%macro el_march 0
        mov eax, [gs:esi + ecx * 4 + k4]
        mov [gs:esi + ecx * 4 + k4], edi
        cmp eax, ebx
        jne .d %+ k
%endmacro
%macro el_random_fill 0
        xorshift
        mov [gs:esi + ecx * 4 + k4], eax
%endmacro
%macro el_random_compare 0
        xorshift
        mov ebx, [gs:esi + ecx * 4 + k4]
        cmp ebx, eax
        jne .d %+ k
%endmacro

; the value steps by 4, or by -4 for the complement
mt_step:
        mov edx, 4
        cmp dword [arg2], 0
        je .e
        mov edx, -4
.e:     ret

mt_address_fill:
        call mt_step
        mov eax, [arg1]
        xor eax, [arg2]
        mt_loop el_address_fill, say_done, 1

mt_address_compare:
        call mt_step
        mov ebx, [arg1]
        xor ebx, [arg2]
        mt_loop el_address_compare, say_equal, 1
        mt_diff 1

mt_fill:
        mov eax, [arg2]
        mt_loop el_fill, say_done, 1

; the march: read, compare with b, write NOT b
mt_march_up:
        mov ebx, [arg2]
        mov edi, ebx
        not edi
        mt_loop el_march, say_equal, 1
        mt_diff 1

mt_march_down:
        mov ebx, [arg2]
        mov edi, ebx
        not edi
        mt_loop el_march, say_equal, -1
        mt_diff -1

mt_random_fill:
        mov eax, [arg2]
        mt_loop el_random_fill, say_done, 1

mt_random_compare:
        mov eax, [arg2]
        mt_loop el_random_compare, say_equal, 1
        mt_diff 1

;; ---- the strict search ----

; ESI = adr + n, ECX runs from -n - s (s = the slots before the first address, (-n) mod 8)
; up by 8; the address of slot k is ESI + ECX + k. EDX = the keyboard buffer's head and
; tail as one double word, as last seen: a slot compares it with memory (2 instructions)
; and only where it changed looks whether a key waits (head and tail differ) or the
; buffer only moved. BL = the pattern's first byte. A longer pattern's bytes 1 to L-1
; go through the chain of the slot, entered by one jump at its block for L - 1 bytes:
; block d (d = STRICT_CH down to 1) compares the byte at the address + L - d, as
; [EDI + ECX + k - d - 8] with EDI = ESI + L + 8 (so that every displacement is one
; byte, -128 to -2, and every block the same size), with pat_buf_end - d; a difference
; goes on at the next slot, the chain's end is a match.
STRICT_CH equ 120

strict_search:
        mov dx, STRICT_CH + 1
        call take_pattern
        mov ax, STRICT_CH + 1           ; the chains' entries: block STRICT_CH - (L - 1)
        sub ax, [pat_len]
        imul ax, ax, STRICT_BLOCK
        xor di, di
.e:     mov dx, [.chains + di]
        add dx, ax
        mov [.entry + di], dx
        add di, 2
        cmp di, 16
        jb .e
        mov ecx, [arg2]
        test ecx, ecx
        jz .none
        mov esi, [arg1]
        add esi, ecx
        movzx edi, word [pat_len]
        lea edi, [esi + edi + 8]
        neg ecx                         ; -n
        mov eax, ecx
        and eax, 7                      ; s = (-n) mod 8
        sub ecx, eax                    ; ECX = -n - s
        mov bp, ax
        add bp, bp
        mov edx, [gs:0x41A]             ; a key waiting already stops at the first address
        mov eax, edx
        shr eax, 16
        cmp ax, dx
        jne .key_first
        add bp, .long_slots             ; slot s of the walk for this length
        cmp word [pat_len], 1
        jne .go
        add bp, .short_slots - .long_slots
.go:    jmp [ds:bp]
.key_first:
        mov eax, [arg1]
        mov si, msg_key
        jmp say_addr
.none:  mov dx, msg_notfound
        jmp say

; the long walk: slot k, then its key recheck, its chain
%assign k 0
%rep 8
.l %+ k:
        cmp edx, [gs:0x41A]
        jne .c %+ k
.a %+ k:
        cmp [gs:esi + ecx + k], bl
%assign k1 k+1
        jne near .l %+ k1
        jmp [.entry + 2 * k]
%assign k k+1
%endrep
.l8:    add ecx, 8
        jnz .l0
        jmp .none

; the short walk (one byte)
%assign k 0
%rep 8
.s %+ k:
        cmp edx, [gs:0x41A]
        jne .sc %+ k
.sa %+ k:
        cmp [gs:esi + ecx + k], bl
        je .f %+ k
%assign k k+1
%endrep
        add ecx, 8
        jnz .s0
        jmp .none

; where the head and tail changed: a key waits, or the buffer moved (then on at the slot)
%assign k 0
%rep 8
.c %+ k:
        mov edx, [gs:0x41A]
        mov eax, edx
        shr eax, 16
        cmp ax, dx
        jne .k %+ k
        jmp .a %+ k
.sc %+ k:
        mov edx, [gs:0x41A]
        mov eax, edx
        shr eax, 16
        cmp ax, dx
        jne .k %+ k
        jmp .sa %+ k
        slot_reports
%assign k k+1
%endrep

; the chains, one a slot
%assign k 0
%rep 8
.ch %+ k:
%assign k1 k+1
%assign d STRICT_CH
%rep STRICT_CH
        mov al, [gs:edi + ecx + (k - d - 8)]
        cmp al, [pat_buf_end - d]
        jne near .l %+ k1
%assign d d-1
%endrep
.ce %+ k:
        jmp .f %+ k
%assign k k+1
%endrep
STRICT_BLOCK equ (.ce0 - .ch0) / STRICT_CH

.chains:
%assign k 0
%rep 8
        dw .ch %+ k
%assign k k+1
%endrep
.long_slots:
%assign k 0
%rep 8
        dw .l %+ k
%assign k k+1
%endrep
.short_slots:
%assign k 0
%rep 8
        dw .s %+ k
%assign k k+1
%endrep
.entry: times 8 dw 0

;; ---- the lean output paths: write, read back, digits from a table into a buffer,
;; one INT 21h 40h a buffer ----

; The buffer from out_buf to DI goes out by INT 21h 40h; DI = out_buf again.
out_flush:
        push ax
        push bx
        push cx
        push dx
        mov cx, di
        sub cx, out_buf
        jz .e
        mov ah, 0x40
        mov bx, 1
        mov dx, out_buf
        int 0x21
.e:     mov di, out_buf
        pop dx
        pop cx
        pop bx
        pop ax
        ret

; The elements go in runs that fill the buffer: ESI = the run's end, ECX = minus its
; count up to 0 (the element at ESI + ECX * width), EBP = the elements after the run.
; %1 = the width, %2 = the elements a buffer holds; DI = out_buf.
%macro lean_runs 2
        mov esi, [arg1]
        mov ebp, [arg3]
        mov di, out_buf
%%run:  test ebp, ebp
        jz %%end
        mov ecx, %2
        cmp ebp, ecx
        jae %%c
        mov ecx, ebp
%%c:    sub ebp, ecx
        lea esi, [esi + ecx * %1]
        neg ecx
        call .run
        call out_flush
        jmp %%run
%%end:  jmp say_done
%endmacro

; a byte: written, read back, "XX " as one double word from hex3 (its fourth byte is
; written over by the next)
lean_fill_b:
        mov dl, [arg2]
        lean_runs 1, 170
.run:   mov [gs:esi + ecx], dl
        movzx ebx, byte [gs:esi + ecx]
        mov eax, [hex3 + ebx * 4]
        mov [di], eax
        add di, 3
        inc ecx
        jnz .run
        ret

; a word: "XXXX ", the high byte from hex2, the low byte with the blank from hex3
lean_fill_w:
        mov dx, [arg2]
        lean_runs 2, 102
.run:   mov [gs:esi + ecx * 2], dx
        mov ax, [gs:esi + ecx * 2]
        movzx ebx, al
        mov ebx, [hex3 + ebx * 4]
        mov [di + 2], ebx
        movzx ebx, ah
        mov bx, [hex2 + ebx * 2]
        mov [di], bx
        add di, 5
        inc ecx
        jnz .run
        ret

; a double word: "XXXXXXXX "
lean_fill_d:
        mov edx, [arg2]
        mov [value], edx
        lean_runs 4, 56
.run:   mov edx, [value]
        mov [gs:esi + ecx * 4], edx
        mov edx, [gs:esi + ecx * 4]
        movzx ebx, dl
        mov eax, [hex3 + ebx * 4]
        mov [di + 6], eax
        movzx ebx, dh
        mov ax, [hex2 + ebx * 2]
        mov [di + 4], ax
        shr edx, 16
        movzx ebx, dl
        mov ax, [hex2 + ebx * 2]
        mov [di + 2], ax
        movzx ebx, dh
        mov ax, [hex2 + ebx * 2]
        mov [di], ax
        add di, 9
        inc ecx
        jnz .run
        ret

;; ---- the lean dump: each line's 16 bytes read twice (ascending for the digits, then ascending
;; again for the text column, one byte-wide read each time), the line built once in out_buf ----

DUMP_LINE equ 79                        ; 11 + 16 * 3 + 1 + 1 + 16 + 2

lean_dump:
        mov esi, [arg1]
        mov ebp, [arg2]
        shr ebp, 4                      ; lines
        mov di, out_buf
        test ebp, ebp
        jz .end
.line:  mov edx, esi                    ; the address, "%8lX:  " (blanks for its zeros)
%assign k 0
%rep 4
        rol edx, 8
        movzx ebx, dl
        mov ax, [hex2 + ebx * 2]
        mov [di + 2 * k], ax
%assign k k+1
%endrep
        mov cx, 7                       ; leading zeros but the last digit become blanks
        mov bx, di
.z:     cmp byte [bx], '0'
        jne .nz
        mov byte [bx], ' '
        inc bx
        loop .z
.nz:    mov dword [di + 8], 0x2020203A  ; ":  " and one byte more, written over next
%assign k 0
%rep 16                                 ; the first read: the digits, "XX " each
        movzx ebx, byte [gs:esi + k]
        mov eax, [hex3 + ebx * 4]
%if k < 8
        mov [di + 11 + 3 * k], eax
%else
        mov [di + 12 + 3 * k], eax
%endif
%if k == 7
        mov byte [di + 35], '-'         ; the separator before the ninth
%endif
%assign k k+1
%endrep
        mov byte [di + 60], ' '
        mov bx, text_of
%assign k 0
%rep 16                                 ; the second read: the text column
        mov al, [gs:esi + k]
        xlatb
        mov [di + 61 + k], al
%assign k k+1
%endrep
        mov word [di + 77], 0x0A0D
        add di, DUMP_LINE
        add esi, 16
        cmp di, out_buf + 512 - DUMP_LINE
        jbe .more
        call out_flush
.more:  dec ebp
        jnz .line
.end:   call out_flush
        jmp say_done

;; ---- the lean aging loop ----

AGING_ROW equ 5                         ; the values' row and first column, 0-based
AGING_COL equ 29
AGING_W equ (AGING_ROW * 80 + AGING_COL + 12) * 2   ; the first cell of each value
AGING_R equ (AGING_ROW * 80 + AGING_COL + 32) * 2

; EDX = the value: its 8 digits as 4 double words of two cells each, from cells_of, at
; ES:%1 (EBX, EAX and EDX used)
%macro value_cells 1
        movzx ebx, dl
        mov eax, [cells_of + ebx * 4]
        mov [es:%1 + 12], eax
        movzx ebx, dh
        mov eax, [cells_of + ebx * 4]
        mov [es:%1 + 8], eax
        shr edx, 16
        movzx ebx, dl
        mov eax, [cells_of + ebx * 4]
        mov [es:%1 + 4], eax
        movzx ebx, dh
        mov eax, [cells_of + ebx * 4]
        mov [es:%1], eax
%endmacro

lean_aging:
        mov esi, [arg1]
        mov ebp, [arg2]
        test ebp, ebp
        jz say_done
        push es
        mov ax, 0xB800
        mov es, ax
        mov di, (AGING_ROW * 80 + AGING_COL) * 2      ; the labels, once
        mov si, msg_aging
        mov ah, 7
.lab:   lodsb
        test al, al
        jz .cur
        stosw
        jmp .lab
.cur:   mov ah, 2                       ; the cursor after the text, once
        mov bh, 0
        mov dx, AGING_ROW << 8 | (AGING_COL + 40)
        int 0x10
        mov esi, [arg1]
.pass:  mov ax, [gs:0x41A]              ; a key ends the loop
        cmp ax, [gs:0x41C]
        jne .end
        xor edi, edi                    ; the value: 8 steps of rand() % 255, shifted
        mov cx, 8 << 8                  ; CH = steps left, CL = the shift
.r:     imul eax, [seed], 22695477
        inc eax
        mov [seed], eax
        shr eax, 16
        and eax, 0x7FFF
        xor edx, edx
        mov ebx, 255
        div ebx
        shl edx, cl
        add edi, edx
        add cl, 8
        and cl, 31
        dec ch
        jnz .r
        mov [gs:esi], edi               ; write, read back, compare
        mov edx, [gs:esi]
        cmp edx, edi
        jne .end
        value_cells AGING_R             ; the value read, then the value written
        mov edx, edi
        value_cells AGING_W
        dec ebp
        jnz .pass
.end:   pop es
        jmp say_done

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
        mov edx, eax                    ; the text's copy goes through AL
        mov di, line
.c:     lodsb
        test al, al
        jz .n
        stosb
        jmp .c
.n:     mov eax, edx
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

; the digit tables: hex2 a byte's two digits, hex3 the two and a blank (and a 0),
; cells_of the two digits as screen cells (attribute 7), text_of a byte as the dump's
; text column shows it (20h to 7Fh as they are, the others as blanks)
%macro hex_digit 1
%if (%1) < 10
        db '0' + (%1)
%else
        db 'A' - 10 + (%1)
%endif
%endmacro
hex2:
%assign v 0
%rep 256
        hex_digit v >> 4
        hex_digit v & 15
%assign v v+1
%endrep
hex3:
%assign v 0
%rep 256
        hex_digit v >> 4
        hex_digit v & 15
        db ' ', 0
%assign v v+1
%endrep
cells_of:
%assign v 0
%rep 256
        hex_digit v >> 4
        db 7
        hex_digit v & 15
        db 7
%assign v v+1
%endrep
text_of:
%assign v 0
%rep 256
%if v < 0x20 || v > 0x7F
        db ' '
%else
        db v
%endif
%assign v v+1
%endrep
msg_done:    db 'done', 13, 10, '$'
msg_equal:   db 'equal', 13, 10, '$'
msg_notfound: db 'not found', 13, 10, '$'
msg_usage:   db 'usage', 13, 10, '$'
msg_differs: db 'differs at ', 0
msg_found:   db 'found at ', 0
msg_aging:   db 'Write Data: ........ Read Data: ........', 0
seed:        dd 1
msg_key:     db 'key at ', 0

section .bss
tail_end:    resw 1
wdata:       resd 1
cmd:         resw 1
arg1:        resd 1
arg2:        resd 1
arg3:        resd 1
text_at:     resw 1
pat_len:     resw 1
pat_end:     resw 1
best:        resb 1
strict_flag: resb 1
value:       resd 1
pat_buf:     resb 128
pat_buf_end:
out_buf:     resb 512
line:        resb 32
