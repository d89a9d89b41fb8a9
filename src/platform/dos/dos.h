// dos.h - the DOS runtime's own interfaces: the one BIOS/DOS call primitive and the
// pieces the runtime's files share. Nothing here is seen by the portable core.
#ifndef RZK_DOS_DOS_H
#define RZK_DOS_DOS_H

#include <stdint.h>

// Register block of a software interrupt, laid out as the primitive pops and pushes it.
// EFLAGS carries the result flags (bit 0 is the carry that DOS and the BIOS report with).
struct DOSREGS {
    uint16_t gs, fs, es, ds;
    uint32_t edi, esi, ebp, esp_unused, ebx, edx, ecx, eax;
    uint32_t eflags;
};
enum { EFLAGS_CF = 0x0001, EFLAGS_ZF = 0x0040, EFLAGS_IF = 0x0200 };

// Clears the block and gives it our data segment in DS, ES, FS and GS; the flags the call
// starts with have interrupts enabled, as for any program calling DOS.
void vInitRegs(DOSREGS *pRegs);
// INT 10h, 15h, 16h or 21h with the registers of *pRegs; the results come back in the same
// block. Every register of the caller survives (some BIOSes clobber EDX, ESI or the high
// halves), and the top half of ESP is cleared again on return.
extern "C" void vInt10(DOSREGS *pRegs);
extern "C" void vInt15(DOSREGS *pRegs);
extern "C" void vInt16(DOSREGS *pRegs);
extern "C" void vInt21(DOSREGS *pRegs);
extern "C" void vInt2F(DOSREGS *pRegs);

// The program has two segments: the code (CS: functions and function pointers are
// offsets in it) and the data (DS = SS = ES: constants, variables, BSS and the stack).
// Every buffer of ours is named to DOS or the BIOS as DS:offset.
static inline uint16_t wDataSegment()
{
    uint16_t w;
    __asm__("movw %%ds, %0" : "=rm"(w));
    return w;
}

static inline uint16_t wCodeSegment()
{
    uint16_t w;
    __asm__("movw %%cs, %0" : "=rm"(w));
    return w;
}

static inline uint16_t wOffsetOf(const void *p)
{
    return (uint16_t)(uint32_t)p;  // our data pointers are offsets in the data segment
}

// stdio: flushes every stream and closes the files the program opened (exit path).
void vStdioShutdown();

// objfrm: the caches as the run found them if it turned them off (End does so itself;
// this is for a run that DOS ended behind End's back).
void vCachesBackOn();

#endif
