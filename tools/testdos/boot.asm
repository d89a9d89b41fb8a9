; boot.asm - the disk image's first sector plus the kernel behind it.
; Loads the kernel to KSEG:0 with INT 13h extended reads (SeaBIOS offers them for hard
; disks only, which is why the image is an IDE disk) and jumps there with DL = boot
; drive and SI = first sector of the job. On any disk error it ends QEMU at once
; through isa-debug-exit (status 125) instead of hanging at a dark screen.
; Assemble with -I pointing at the folder that holds kernel.bin.

%include "layout.inc"

        bits 16
        org 0x7C00

start:
        cli
        xor ax, ax
        mov ds, ax
        mov es, ax
        mov ss, ax
        mov sp, 0x7C00
        sti
        cld
        mov [drive], dl

        mov ah, 0x41                    ; extensions present?
        mov bx, 0x55AA
        int 0x13
        jc fail
        cmp bx, 0xAA55
        jne fail

        mov si, dap
        mov ah, 0x42
        mov dl, [drive]
        int 0x13
        jc fail

        mov dl, [drive]
        mov si, KERNEL_SECTORS + 1
        jmp KSEG:0

fail:
        mov al, EXIT_BOOTFAIL
        out DEBUG_EXIT_PORT, al
.halt:  hlt
        jmp .halt

drive:  db 0
dap:    db 16, 0
        dw KERNEL_SECTORS
        dw 0, KSEG
        dd 1, 0

        times 510 - ($ - $$) db 0
        dw 0xAA55

kernel: incbin "kernel.bin"
        times (512 - ($ - kernel) % 512) % 512 db 0
kernel_end:

KERNEL_SECTORS equ (kernel_end - kernel) / 512
