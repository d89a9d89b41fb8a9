; kernel.asm - the DOS stand-in that QEMU boots to run .COM programs in tests.
; It reads a job (runs like the lines of a batch file, plus files) from the disk image,
; keeps the files in a RAM file system, runs each program with the DOS services it
; needs, and reports every run (errorlevel, standard output, screen, cursor, faults,
; unknown DOS calls) and finally every file over COM1. The last act is a write to the
; isa-debug-exit port; a failure of the kernel itself is reported as a panic record
; and ends QEMU with its own status, never with a hang.
; Lives at KSEG:0 with DS = CS; the program arena, the RAM file system and the kernel
; share conventional memory (see layout.inc and tools/testdos/README.md).

%include "layout.inc"

        bits 16
        org 0

PSP_SEG         equ ARENA_SEG + 1       ; the one program segment: its MCB opens the arena
MAX_UNKNOWN     equ 16                  ; unknown INT 21h calls kept per run
MAX_VECTORS     equ 16                  ; changed interrupt vectors kept per run
JOBBUF_SIZE     equ 16384
STACK_SIZE      equ 2048

        section .text

entry:
        cli
        mov ax, cs
        mov ds, ax
        mov es, ax
        mov ss, ax
        mov sp, stack_top
        cld
        mov di, bss_start               ; no pushes yet: the stack is inside bss
        mov cx, bss_end - bss_start
        xor al, al
        rep stosb
        sti
        mov [boot_drive], dl
        mov [job_lba], si

        call com_init
        mov si, magic_text              ; the stream's opening bytes
        mov cx, 4
        call com_send_near

        mov si, msg_too_big
        cmp word [size_check], KSIZE_MAX
        ja panic
        push es                         ; the EBDA must lie above the kernel
        mov ax, 0x40
        mov es, ax
        mov ax, [es:0x13]
        mov [base_kb], ax
        pop es
        shl ax, 6
        mov si, msg_low_memory
        cmp ax, KSEG + KSIZE_MAX / 16
        jb panic

        call detect_tsc
        mov ax, 0x0003                  ; mode 3 clears SeaBIOS's boot messages
        int 0x10
        push es
        mov ax, 0x40
        mov es, ax
        mov eax, [es:0x6C]
        mov [boot_ticks], eax
        pop es

        call job_load
        call fs_load
        call send_boot
        call vectors_install

        mov cx, [jobbuf + JOB_NRUNS]
        mov si, [jobbuf + JOB_RUNS]
        add si, jobbuf
        xor dx, dx
.next_run:
        jcxz .all_done
        push cx
        push si
        push dx
        mov [run_index], dx
        mov [run_ptr], si
        call run_one
        pop dx
        pop si
        pop cx
        add si, [si + RUN_SIZE]
        inc dx
        dec cx
        jmp .next_run
.all_done:
        call send_files
        mov al, REC_DONE
        xor ecx, ecx
        call rec_header
        mov al, EXIT_DONE
        jmp qemu_exit

; panic: SI = NUL-terminated reason. Reports it and ends QEMU.
panic:
        push cs
        pop ds
        mov di, si
        xor cx, cx
.len:   cmp byte [di], 0
        je .send
        inc di
        inc cx
        jmp .len
.send:  mov al, REC_PANIC
        movzx ecx, cx
        call rec_header
        call com_send_near
        mov al, EXIT_PANIC
        ; fall through
; qemu_exit: AL = isa-debug-exit value; QEMU's status becomes AL * 2 + 1.
qemu_exit:
        out DEBUG_EXIT_PORT, al
.halt:  cli
        hlt
        jmp .halt

; detect_tsc: has_tsc = 1 when CPUID exists and reports a time stamp counter.
detect_tsc:
        pushad
        pushfd
        pop eax
        mov ecx, eax
        xor eax, 0x200000               ; the ID flag toggles only where CPUID exists
        push eax
        popfd
        pushfd
        pop eax
        push ecx
        popfd
        xor eax, ecx
        test eax, 0x200000
        jz .done
        mov eax, 1
        cpuid
        test edx, 0x10
        jz .done
        mov byte [has_tsc], 1
.done:  popad
        ret

; disk_read: EAX = LBA, CX = sectors, ES:BX = destination (offset 0 or small).
; disk_write: the same the other way. Both panic on a disk error and move 64 sectors
; (32 KB) per call at most.
disk_read:
        mov byte [disk_fn], 0x42
        jmp disk_xfer
disk_write:
        mov byte [disk_fn], 0x43
disk_xfer:
        pushad
        push es
.chunk: jcxz .done
        mov dx, cx
        cmp dx, 64
        jbe .n
        mov dx, 64
.n:     mov word [dap], 16
        mov [dap + 2], dx
        mov [dap + 4], bx
        mov [dap + 6], es
        mov [dap + 8], eax
        mov dword [dap + 12], 0
        push eax
        push dx
        push cx
        mov si, dap
        mov dl, [boot_drive]
        mov ah, [disk_fn]
        xor al, al                      ; (write: no verify)
        int 0x13
        pop cx
        pop dx
        pop eax
        mov si, msg_disk
        jc panic
        movzx edx, dx
        add eax, edx
        sub cx, dx
        mov si, es                      ; 32 KB further on
        add si, 0x800
        mov es, si
        jmp .chunk
.done:  pop es
        popad
        ret

; job_load: the job block into jobbuf; checks it and sets arena_end.
job_load:
        xor eax, eax
        mov ax, [job_lba]
        mov cx, 1
        mov bx, jobbuf
        call disk_read
        mov si, msg_job
        cmp dword [jobbuf], JOB_MAGIC0
        jne panic
        cmp dword [jobbuf + 4], JOB_MAGIC1
        jne panic
        mov cx, [jobbuf + JOB_SECTORS]
        cmp cx, JOBBUF_SIZE / 512
        ja panic
        xor eax, eax
        mov ax, [job_lba]
        mov bx, jobbuf
        call disk_read
        mov ax, [jobbuf + JOB_ARENA_END]
        test ax, ax
        jnz .set
        mov ax, ARENA_END_DEF
.set:   mov si, msg_arena               ; room for a PSP and 64 KB, and for files
        cmp ax, PSP_SEG + 0x1010
        jb panic
        cmp ax, KSEG - 0x100
        ja panic
        mov [arena_end], ax
        ret

; vectors_install: INT 20h, 21h, the timer and the processor faults; the BIOS keeps
; the rest. The old timer and IRQ4/IRQ5 handlers are chained.
vectors_install:
        cli
        push es
        xor ax, ax
        mov es, ax
        mov eax, [es:0x08 * 4]
        mov [old_08], eax
        mov eax, [es:0x0C * 4]
        mov [old_0c], eax
        mov eax, [es:0x0D * 4]
        mov [old_0d], eax
        mov word [es:0x00 * 4], fault_00
        mov [es:0x00 * 4 + 2], cs
        mov word [es:0x06 * 4], fault_06
        mov [es:0x06 * 4 + 2], cs
        mov word [es:0x08 * 4], int08
        mov [es:0x08 * 4 + 2], cs
        mov word [es:0x0C * 4], fault_0c
        mov [es:0x0C * 4 + 2], cs
        mov word [es:0x0D * 4], fault_0d
        mov [es:0x0D * 4 + 2], cs
        mov word [es:0x20 * 4], int20
        mov [es:0x20 * 4 + 2], cs
        mov word [es:0x21 * 4], int21
        mov [es:0x21 * 4 + 2], cs
        pop es
        sti
        ret

; ivt_snapshot / ivt_restore: a program that leaves a vector pointing into its freed
; memory would break the next run; the vector is put back and named in the report.
ivt_snapshot:
        pushad
        push ds
        push es
        push ds
        pop es
        xor si, si
        mov ds, si
        mov di, ivt_save
        mov cx, 512
        cli
        rep movsw
        sti
        pop es
        pop ds
        popad
        ret

ivt_restore:
        pushad
        push es
        xor ax, ax
        mov es, ax
        xor bx, bx                      ; vector number
        cli
.v:     mov di, bx
        shl di, 2
        mov eax, [ivt_save + di]
        cmp eax, [es:di]
        je .same
        mov [es:di], eax
        movzx si, byte [n_vectors]
        cmp si, MAX_VECTORS
        jae .same
        mov [vectors + si], bl
        inc byte [n_vectors]
.same:  inc bx
        cmp bx, 256
        jb .v
        sti
        pop es
        popad
        ret

; run_one: one run of the job (run_ptr, run_index): load, start, report.
run_one:
        mov al, REC_RUN
        mov ecx, 2
        call rec_header
        mov ax, [run_index]
        call com_word

        mov byte [n_unknown], 0
        mov byte [n_vectors], 0
        mov byte [exit_kind], KIND_NOSTART
        mov byte [exit_level], 0
        mov byte [fault_vec], 0
        mov dword [fault_ip], 0
        mov byte [tsc_ok], 0
        mov dword [tsc_delta], 0
        mov dword [tsc_delta + 4], 0
        mov dword [run_ticks], 0
        mov word [arena_peak], 0
        mov word [arena_top], 0
        mov word [arena_calls], 0
        mov word [arena_largest], 0

        mov si, [run_ptr]
        test byte [si + RUN_FLAGS], RF_CLS
        jz .nocls
        call screen_clear
.nocls: call handles_reset

        lea di, [si + RUN_PROG]
        call parse_name
        mov di, msg_noprog
        jc .loaderr
        call fs_find
        jc .loaderr
        mov di, msg_bigmem              ; the file itself must fit above the PSP
        movzx eax, word [arena_end]
        sub eax, PSP_SEG + 0x10
        shl eax, 4
        cmp [bx + D_SIZE], eax
        ja .loaderr
        call arena_init
        call psp_build
        call program_copy
        call program_setup
        jc .loaderr

        test byte [si + RUN_FLAGS], RF_REDIRECT
        jz .keys
        lea di, [si + RUN_REDIR]
        call parse_name
        mov di, msg_redir
        jc .loaderr
        mov bx, 1
        xor ax, ax                      ; ">": create or empty
        test byte [si + RUN_FLAGS], RF_APPEND
        jz .open
        inc ax                          ; ">>": open or create, at the end
.open:  call redirect_open
        jc .loaderr

.keys:  lea ax, [si + RUN_KEYS]
        mov [keys_ptr], ax
        mov ax, [si + RUN_NKEYS]
        mov [keys_left], ax
        call ivt_snapshot
        ; The timer starts a full tick period afresh (channel 0, mode 3, divisor 65536,
        ; as the BIOS set it), so its ticks, and keys scheduled after N of them, fall at
        ; the same instruction of the run whatever the boot before took: under icount a
        ; run's count then repeats exactly even when it spans ticks. A tick already
        ; pending is taken here, before the run counts them.
        cli
        mov al, 0x36
        out 0x43, al
        xor al, al
        out 0x40, al
        out 0x40, al
        sti
        nop
        cli
        mov byte [run_active], 1
        call keys_pump
        call program_start              ; returns when the program has ended
        call handles_reset
        call ivt_restore
        jmp .report

.loaderr:                               ; DI = reason
        mov si, di
        xor cx, cx
.l:     cmp byte [di], 0
        je .ls
        inc di
        inc cx
        jmp .l
.ls:    mov al, REC_LOADERR
        movzx ecx, cx
        call rec_header
        call com_send_near
.report:
        call send_end
        call send_arena
        call send_screen
        ret

; program_start: enters the program with DS = ES = PSP at the CS:IP and SS:SP that
; program_setup found: a .COM at PSP:100h with SS = PSP, SP = FFFEh and a 0 word on the
; stack (a RET ends it through INT 20h at PSP:0), an MZ program where its header says.
; Returns through terminate, which puts the kernel stack back.
program_start:
        pushad
        push ds
        push es
        mov [kernel_sp], sp
        cmp byte [has_tsc], 0
        je .go
        rdtsc
        mov [tsc_start], eax
        mov [tsc_start + 4], edx
.go:    cli
        mov ax, [prog_ss]
        mov ss, ax
        mov sp, [prog_sp]
        cmp byte [prog_mz], 0
        jne .regs
        mov bx, sp
        mov word [ss:bx], 0
.regs:  push word [prog_cs]
        push word [prog_ip]
        mov ax, PSP_SEG
        mov ds, ax
        mov es, ax
        xor eax, eax
        xor ebx, ebx
        xor ecx, ecx
        xor edx, edx
        xor esi, esi
        xor edi, edi
        xor ebp, ebp
        sti
        retf

; terminate: AL = errorlevel, AH = KIND_*; from any stack of the running program.
; program_end is DOS's way out of a program (INT 20h, INT 21h 00h/4Ch, a critical
; error's Abort): vectors 22h, 23h and 24h get the PSP's values back and the program's
; terminate address (PSP:0Ah, which psp_build points at program_ended and a program may
; point at a routine of its own that goes on there) runs on the kernel's stack with
; the run still active. A fault ends the run at once.
program_end:
        cli
        call end_note
        push ds
        push es
        mov ax, PSP_SEG
        mov ds, ax
        xor ax, ax
        mov es, ax
        mov eax, [0x0A]
        mov [es:0x22 * 4], eax
        mov eax, [0x0E]
        mov [es:0x23 * 4], eax
        mov eax, [0x12]
        mov [es:0x24 * 4], eax
        pop es
        pop ds
        mov ax, cs
        mov ss, ax
        mov sp, [kernel_sp]
        sti
        push PSP_SEG
        pop ds
        jmp far [0x0A]

program_ended:
        cli
        mov bx, cs
        mov ds, bx
        jmp terminate.back

terminate:
        cli
        call end_note
.back:  cmp byte [run_active], 0
        mov si, msg_kfault              ; a fault outside any run is the kernel's own
        je panic
        mov byte [run_active], 0
        mov ss, bx
        mov sp, [kernel_sp]
        sti
        cld
        pop es
        pop ds
        popad
        ret

; end_note: AL = errorlevel, AH = KIND_*: noted with the time stamp counter's count;
; DS = BX = the kernel's segment after it.
end_note:
        mov bx, cs
        mov ds, bx
        mov [exit_level], al
        mov [exit_kind], ah
        cmp byte [has_tsc], 0
        je .notsc
        push eax
        push edx
        rdtsc
        sub eax, [tsc_start]
        sbb edx, [tsc_start + 4]
        mov [tsc_delta], eax
        mov [tsc_delta + 4], edx
        mov byte [tsc_ok], 1
        pop edx
        pop eax
.notsc: ret

int20:
        mov ax, KIND_INT20 << 8
        jmp program_end

; Processor faults in real mode: the frame holds the CS:IP of the faulting instruction
; (on 286 and later). Vectors 0Ch and 0Dh are also IRQ4 and IRQ5: the PIC's in-service
; register tells a hardware interrupt, which goes on to the old handler.
fault_00:
        push word 0x00
        jmp fault_common
fault_06:
        push word 0x06
        jmp fault_common
fault_0c:
        push ax
        call pic_isr
        test al, 0x10
        pop ax
        jz .fault
        jmp far [cs:old_0c]
.fault: push word 0x0C
        jmp fault_common
fault_0d:
        push ax
        call pic_isr
        test al, 0x20
        pop ax
        jz .fault
        jmp far [cs:old_0d]
.fault: push word 0x0D
        jmp fault_common

; pic_isr: AL = the master PIC's in-service register; the PIC reads IRR again after.
pic_isr:
        mov al, 0x0B
        out 0x20, al
        in al, 0x20
        push ax
        mov al, 0x0A
        out 0x20, al
        pop ax
        ret

fault_common:                           ; [SP] vector, then IP, CS, FLAGS
        mov bp, sp
        mov ax, cs
        mov ds, ax
        mov ax, [ss:bp]
        mov [fault_vec], al
        mov ax, [ss:bp + 2]
        mov [fault_ip], ax
        mov ax, [ss:bp + 4]
        mov [fault_cs], ax
        mov ax, (KIND_FAULT << 8) | 0xFF
        jmp terminate

; int08: the timer. The BIOS handler runs first (tick count, EOI, INT 1Ch); then the
; run's tick count advances and keys that are due go into the BIOS buffer.
int08:
        pushf
        call far [cs:old_08]
        push ds
        pushad
        push cs
        pop ds
        cmp byte [run_active], 0
        je .out
        inc dword [run_ticks]
        call keys_pump
.out:   popad
        pop ds
        iret

; keys_pump: moves the keys whose tick has come (keys_ptr, keys_left) into the BIOS
; ring at 0040:001Eh (head 1Ah, tail 1Ch, bounds 80h/82h). A full ring keeps the rest
; for the next tick. Call with interrupts off.
keys_pump:
        pushad
        push es
        cmp byte [run_active], 0
        je .done
        mov ax, 0x40
        mov es, ax
        mov cx, [keys_left]
        mov si, [keys_ptr]
.key:   jcxz .save
        movzx eax, word [si]
        cmp eax, [run_ticks]
        ja .save
        mov bx, [es:0x1C]
        lea di, [bx + 2]
        mov dx, [es:0x82]
        test dx, dx                     ; BIOSes that never set the bounds use 1Eh..3Eh
        jnz .end_ok
        mov dx, 0x3E
.end_ok:
        cmp di, dx
        jb .wrap_ok
        mov di, [es:0x80]
        test di, di
        jnz .wrap_ok
        mov di, 0x1E
.wrap_ok:
        cmp di, [es:0x1A]
        je .save                        ; full
        mov ax, [si + 2]
        mov [es:bx], ax
        mov [es:0x1C], di
        add si, 4
        dec cx
        jmp .key
.save:  mov [keys_ptr], si
        mov [keys_left], cx
.done:  pop es
        popad
        ret

; screen_clear: like CLS: blank page in light grey, cursor home.
screen_clear:
        pushad
        mov ax, 0x0600
        mov bh, 0x07
        xor cx, cx
        mov dx, 0x184F
        int 0x10
        mov ah, 0x02
        xor bh, bh
        xor dx, dx
        int 0x10
        popad
        ret

; arena_init: one free-for-all block owned by the program, as DOS hands a .COM all
; memory; the program shrinks it (INT 21h 4Ah) to allocate from the rest.
arena_init:
        push es
        push ax
        mov ax, ARENA_SEG
        mov es, ax
        mov byte [es:0], 'Z'
        mov word [es:1], PSP_SEG
        mov ax, [arena_end]
        sub ax, ARENA_SEG + 1
        mov [es:3], ax
        mov ax, [namebuf]               ; the program's name, as DOS 4+ keeps it
        mov [es:8], ax
        mov ax, [namebuf + 2]
        mov [es:10], ax
        mov ax, [namebuf + 4]
        mov [es:12], ax
        mov ax, [namebuf + 6]
        mov [es:14], ax
        pop ax
        pop es
        ret

; psp_build: the PSP of the run at PSP_SEG:0 with the run's command tail (SI = run).
psp_build:
        pushad
        push es
        mov ax, PSP_SEG
        mov es, ax
        xor di, di
        xor ax, ax
        mov cx, 128
        rep stosw
        mov word [es:0x00], 0x20CD      ; INT 20h
        mov ax, [arena_end]
        mov [es:0x02], ax               ; first segment beyond the program's memory
        push ds
        xor ax, ax
        mov ds, ax
        mov word [0x22 * 4], program_ended  ; the terminate address, as DOS's EXEC sets it
        mov [0x22 * 4 + 2], cs
        mov eax, [0x22 * 4]
        mov [es:0x0A], eax              ; terminate, Ctrl-Break, critical error vectors
        mov eax, [0x23 * 4]
        mov [es:0x0E], eax
        mov eax, [0x24 * 4]
        mov [es:0x12], eax
        pop ds
        mov word [es:0x16], PSP_SEG     ; parent: itself, like a shell
        mov di, 0x18                    ; job file table: standard handles, rest closed
        mov dword [es:di], 0x00010101
        mov byte [es:di + 4], 0x02
        add di, 5
        mov al, 0xFF
        mov cx, 15
        rep stosb
        mov word [es:0x2C], 0           ; no environment
        mov word [es:0x32], 20
        mov word [es:0x34], 0x18
        mov word [es:0x36], PSP_SEG
        mov word [es:0x50], 0x21CD      ; INT 21h / RETF
        mov byte [es:0x52], 0xCB
        mov di, 0x5D                    ; two blank FCBs
        mov al, ' '
        mov cx, 11
        rep stosb
        mov di, 0x6D
        mov cx, 11
        rep stosb
        movzx cx, byte [si + RUN_TAILLEN]
        cmp cx, 126
        jbe .tail
        mov cx, 126
.tail:  mov [es:0x80], cl
        mov di, 0x81
        push si
        add si, RUN_TAIL
        rep movsb
        pop si
        mov byte [es:di], 0x0D
        pop es
        popad
        ret

; program_copy: BX = file entry of the program; its bytes to PSP:100h.
program_copy:
        pushad
        push es
        mov ecx, [bx + D_SIZE]
        mov ax, [bx + D_FIRST]
        mov dx, PSP_SEG + 0x10
.blk:   jecxz .done
        cmp ax, BLK_END
        je .done
        push cx
        push ax
        cmp ecx, 512
        jbe .n
        mov cx, 512
.n:     call blk_seg
        push ds
        mov es, dx
        xor di, di
        mov ds, ax
        xor si, si
        movzx ebx, cx
        rep movsb
        pop ds
        pop ax
        pop cx
        sub ecx, ebx
        mov si, ax
        shl si, 1
        mov ax, [fat + si]
        add dx, 32
        jmp .blk
.done:  pop es
        popad
        ret

; program_setup: the program's bytes are at PSP:100h (program_copy; BX = its file
; entry). A .COM runs there as it is. An MZ file ("MZ" at its start) is laid out as
; DOS does: its relocations get the load segment (PSP + 10h) added, its load module
; moves down over the header, its block keeps the paragraphs the header asks for
; beyond the module (as many as it allows, as many as the arena has, at least what it
; needs) and the rest of the arena becomes free. CF and DI = the reason when it cannot
; run.
program_setup:
        pushad
        push ds
        push es
        mov ax, PSP_SEG + 0x10
        mov es, ax
        mov byte [prog_mz], 0
        cmp word [es:0], 'MZ'
        je .mz
        mov di, msg_bigprog
        cmp dword [bx + D_SIZE], 0xFF00
        ja .fail
        mov word [prog_cs], PSP_SEG
        mov word [prog_ip], 0x100
        mov word [prog_ss], PSP_SEG
        mov word [prog_sp], 0xFFFE
        jmp .ok
.mz:    mov byte [prog_mz], 1
        movzx eax, word [es:4]          ; 512-byte pages, the last one partly used
        shl eax, 9
        movzx ecx, word [es:2]
        jecxz .whole
        sub eax, 512
        add eax, ecx
.whole: movzx ecx, word [es:8]          ; header paragraphs
        shl ecx, 4
        mov di, msg_badmz
        sub eax, ecx
        jb .fail
        mov edx, [bx + D_SIZE]          ; a short file loads what it has
        sub edx, ecx
        jb .fail
        cmp eax, edx
        jbe .size
        mov eax, edx
.size:  add eax, 15
        shr eax, 4                      ; the load module's paragraphs
        mov [mz_paras], ax
        mov di, msg_bigmem              ; PSP, module and the paragraphs it needs
        movzx ecx, word [es:0x0A]
        lea edx, [eax + ecx + 0x10]
        movzx ecx, word [arena_end]
        sub ecx, PSP_SEG
        cmp edx, ecx
        ja .fail
        movzx edx, word [es:0x0C]       ; as many as it allows and the arena has
        lea edx, [eax + edx + 0x10]
        cmp edx, ecx
        jbe .keep
        mov edx, ecx
.keep:  mov [mz_block], dx
        mov ax, PSP_SEG + 0x10
        mov dx, [es:0x16]
        add dx, ax
        mov [prog_cs], dx
        mov dx, [es:0x14]
        mov [prog_ip], dx
        mov dx, [es:0x0E]
        add dx, ax
        mov [prog_ss], dx
        mov dx, [es:0x10]
        mov [prog_sp], dx
        mov cx, [es:6]                  ; relocations: segment:offset in the module
        mov si, [es:0x18]
        mov dx, [es:8]                  ; the module still sits behind the header
.reloc: jcxz .move
        mov di, [es:si]
        mov bx, [es:si + 2]
        add bx, dx
        add bx, ax
        push ds
        mov ds, bx
        add [di], ax
        pop ds
        add si, 4
        dec cx
        jmp .reloc
.move:  mov cx, [mz_paras]              ; down over the header, a paragraph at a time
        mov bx, ax
        add dx, ax
.para:  jcxz .moved
        push cx
        mov ds, dx
        mov es, bx
        xor si, si
        xor di, di
        mov cx, 8
        rep movsw
        pop cx
        inc dx
        inc bx
        dec cx
        jmp .para
.moved: push cs
        pop ds
        mov ax, ARENA_SEG               ; the block: what the header asks for
        mov es, ax
        mov bx, [mz_block]
        call mcb_split
        mov ax, PSP_SEG
        mov es, ax
        add ax, bx
        mov [es:0x02], ax               ; first segment beyond the program's memory
.ok:    pop es
        pop ds
        popad
        clc
        ret
.fail:  mov bp, sp                      ; DI for the caller: above ES and DS
        mov [bp + 4], di
        pop es
        pop ds
        popad
        stc
        ret

%include "dos.asm"
%include "ramfs.asm"
%include "report.asm"

magic_text:     db 'RZKQ'
version_text:   db 'RZ-K testdos 1'
version_end:
msg_too_big:    db 'kernel larger than its room below the EBDA', 0
msg_low_memory: db 'conventional memory ends below the kernel', 0
msg_disk:       db 'disk read error', 0
msg_job:        db 'no valid job on the disk', 0
msg_arena:      db 'program arena size out of range', 0
msg_kfault:     db 'processor fault inside the kernel', 0
msg_noprog:     db 'program file not found', 0
msg_bigprog:    db 'program larger than FF00h bytes', 0
msg_bigmem:     db 'program larger than the memory it may have', 0
msg_badmz:      db 'MZ header longer than the file', 0
msg_redir:      db 'cannot create the redirection file', 0
msg_files:      db 'files do not fit into the RAM file system', 0
msg_fname:      db 'bad or duplicate file name in the job', 0
msg_outfull:    db 'the output area on the disk is too small', 0
size_check:     dw bss_end

        section .bss
bss_start:
boot_drive:     resb 1
disk_fn:        resb 1
has_tsc:        resb 1
run_active:     resb 1
exit_kind:      resb 1
exit_level:     resb 1
fault_vec:      resb 1
tsc_ok:         resb 1
n_unknown:      resb 1
n_vectors:      resb 1
                alignb 4
job_lba:        resw 1
base_kb:        resw 1
arena_end:      resw 1
run_index:      resw 1
run_ptr:        resw 1
kernel_sp:      resw 1
prog_cs:        resw 1              ; where program_start enters the program
prog_ip:        resw 1
prog_ss:        resw 1
prog_sp:        resw 1
mz_paras:       resw 1              ; an MZ file's load module, paragraphs
mz_block:       resw 1              ; and its block, the PSP's paragraphs included
prog_mz:        resb 1
keys_ptr:       resw 1
keys_left:      resw 1
fault_ip:       resw 1
fault_cs:       resw 1
arena_peak:     resw 1              ; ARENA_* of the run, in this order
arena_top:      resw 1
arena_calls:    resw 1
arena_largest:  resw 1
old_08:         resd 1
old_0c:         resd 1
old_0d:         resd 1
boot_ticks:     resd 1
out_lba:        resd 1
out_end:        resd 1
run_ticks:      resd 1
tsc_start:      resd 2
tsc_delta:      resd 2
dap:            resb 16
unknown:        resw MAX_UNKNOWN
vectors:        resb MAX_VECTORS
end_rec:        resb END_LISTS
namebuf:        resb 12
namefmt:        resb 12
chbuf:          resb 2
                alignb 16
ivt_save:       resb 1024
%include "ramfs_bss.inc"
jobbuf:         resb JOBBUF_SIZE
stack:          resb STACK_SIZE
stack_top:
bss_end:
