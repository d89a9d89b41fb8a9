// start.cpp - program start and exit: the DOS command tail as argc/argv, the run's own
// Ctrl-Break, Ctrl-C and critical error handlers, the static constructors, main, and
// exit with the destructors, the open files, DOS's handlers back and the errorlevel.
// Failures here have no one to report to: a full destructor table drops the extra ones.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "dos.h"
#include "format.h"
#include "platform/farmem.h"

int main(int argc, char *argv[]);

extern "C" {
typedef void (*PFN_INIT)();
extern PFN_INIT __init_array_start[], __init_array_end[];
void *__dso_handle = &__dso_handle;
int __cxa_atexit(void (*pfnDestructor)(void *), void *pObject, void *pDso);
void __cxa_pure_virtual();
void __rzk_int1b();  // crt0.S
void __rzk_int23();
void __rzk_int24();
[[noreturn]] void __rzk_start();
void __rzk_terminated();
uint16_t __rzk_psp;  // the PSP's segment, kept by crt0.S
}

namespace {

enum {
    PSP_TAIL_LENGTH = 0x80,  // byte count of the command tail
    PSP_TAIL_TEXT = 0x81,    // the tail itself, ended by a carriage return
    TAIL_MAX = 127,
    ARGS_MAX = 64,           // 127 characters hold at most 64 one-letter arguments
    EXIT_HANDLERS_MAX = 32,  // static destructors and atexit handlers together
};

char acArgText[TAIL_MAX + ARGS_MAX + 1];
char *apArgv[ARGS_MAX + 2];

struct stExitHandler {
    void (*pfnHandler)(void *);
    void *pArg;
};
stExitHandler astExitHandler[EXIT_HANDLERS_MAX];
int nExitHandlers;

void vAtExitTrampoline(void *pArg)
{
    ((void (*)())pArg)();
}

// Ctrl-Break (INT 1Bh), Ctrl-C (INT 23h) and critical errors (INT 24h) are the run's:
// DOS never ends the program behind End's back, and a disk error answers Fail. BREAK is
// OFF meanwhile, so DOS looks for Ctrl-C only on console input and output, never in a
// write to a file (no "^C" lands in a redirected dump). exit puts everything back.
struct stVector {
    uint8_t bNumber;
    void (*pfnHandler)();
    uint16_t wOldOffset, wOldSegment;
};
stVector astVector[] = {
    { 0x1B, __rzk_int1b, 0, 0 },
    { 0x23, __rzk_int23, 0, 0 },
    { 0x24, __rzk_int24, 0, 0 },
};
bool blHandlersTaken;
uint8_t bOldBreak;

void vSetVector(uint8_t bNumber, uint16_t wSegment, uint16_t wOffset)
{
    DOSREGS stR;
    vInitRegs(&stR);
    stR.eax = 0x2500 | bNumber;
    stR.ds = wSegment;
    stR.edx = wOffset;
    vInt21(&stR);
}

void vSetBreak(uint8_t bOn)
{
    DOSREGS stR;
    vInitRegs(&stR);
    stR.eax = 0x3301;
    stR.edx = bOn;
    vInt21(&stR);
}

void vTakeHandlers()
{
    DOSREGS stR;
    vInitRegs(&stR);
    stR.eax = 0x3300;
    vInt21(&stR);
    bOldBreak = (uint8_t)stR.edx;
    for (stVector &v : astVector) {
        vInitRegs(&stR);
        stR.eax = 0x3500 | v.bNumber;
        vInt21(&stR);
        v.wOldOffset = (uint16_t)stR.ebx;
        v.wOldSegment = stR.es;
        vSetVector(v.bNumber, wCodeSegment(), (uint16_t)(uint32_t)v.pfnHandler);
    }
    blHandlersTaken = true;
    vSetBreak(0);
}

// The keys a Ctrl-C or Ctrl-Break left at the front of the keyboard buffer (unread by a
// command that never polled, or the handlers' own key, 7F1Bh) are dropped: given to
// the next program or to COMMAND.COM they would break the batch file or stop the next
// test at once.
enum { STOP_KEY = 0x7F1B };
void vDropBreakKeys()
{
    for (;;) {
        DOSREGS stR;
        vInitRegs(&stR);
        stR.eax = 0x0100;
        vInt16(&stR);
        uint16_t wKey = (uint16_t)stR.eax;
        if ((stR.eflags & EFLAGS_ZF) || (wKey != 0 && wKey != STOP_KEY && (wKey & 0xFF) != 0x03))
            return;
        vInitRegs(&stR);
        stR.eax = 0x0000;
        vInt16(&stR);
    }
}

void vGiveBackHandlers()
{
    if (!blHandlersTaken)
        return;
    vDropBreakKeys();
    vSetBreak(bOldBreak);
    for (const stVector &v : astVector)
        vSetVector(v.bNumber, v.wOldSegment, v.wOldOffset);
    blHandlersTaken = false;
}

}  // namespace

// DOS ended the program, by exit or behind its back (crt0.S's __rzk_int22, on a stack of
// ours in the memory DOS has just freed): nothing the run changed stays so.
void __rzk_terminated()
{
    vGiveBackHandlers();
    vCachesBackOn();
}

void __rzk_start()
{
    // The PSP's command tail: its length byte, then the text up to a carriage return.
    uint8_t abTail[1 + TAIL_MAX];
    movedata(__rzk_psp, PSP_TAIL_LENGTH, wDataSegment(), wOffsetOf(abTail), sizeof abTail);
    const char *pText = (const char *)abTail + (PSP_TAIL_TEXT - PSP_TAIL_LENGTH);
    int nLength = abTail[0];
    if (nLength > TAIL_MAX)
        nLength = TAIL_MAX;
    int n = 0;
    while (n < nLength && pText[n] != '\r')
        n++;
    int argc = nSplitCommandTail(pText, n, acArgText, apArgv, ARGS_MAX);
    vTakeHandlers();

    // One translation unit defines pega, MM and Sm in that order; its constructor list
    // runs them in order, and the lists of the files run in link order.
    for (PFN_INIT *p = __init_array_start; p < __init_array_end; p++)
        (*p)();
    exit(main(argc, apArgv));
}

int __cxa_atexit(void (*pfnDestructor)(void *), void *pObject, void *)
{
    if (nExitHandlers >= EXIT_HANDLERS_MAX)
        return -1;
    astExitHandler[nExitHandlers].pfnHandler = pfnDestructor;
    astExitHandler[nExitHandlers].pArg = pObject;
    nExitHandlers++;
    return 0;
}

int atexit(void (*pfnHandler)())
{
    return __cxa_atexit(vAtExitTrampoline, (void *)pfnHandler, &__dso_handle);
}

void exit(int nCode)
{
    // Last registered runs first; a handler that calls exit continues with the rest.
    while (nExitHandlers > 0) {
        stExitHandler *p = &astExitHandler[--nExitHandlers];
        p->pfnHandler(p->pArg);
    }
    vStdioShutdown();
    vGiveBackHandlers();
    DOSREGS stR;
    vInitRegs(&stR);
    stR.eax = 0x4C00 | ((unsigned)nCode & 0xFF);
    vInt21(&stR);
    for (;;) {}
}

void abort()
{
    exit(255);
}

void __cxa_pure_virtual()
{
    exit(255);
}

// Every BIOS and DOS call starts here: the fields are set one by one (a double word a
// store) rather than the block cleared byte by byte first.
void vInitRegs(DOSREGS *pRegs)
{
    uint16_t wSeg = wDataSegment();
    pRegs->ds = pRegs->es = pRegs->fs = pRegs->gs = wSeg;
    pRegs->edi = pRegs->esi = pRegs->ebp = pRegs->esp_unused = 0;
    pRegs->ebx = pRegs->edx = pRegs->ecx = pRegs->eax = 0;
    pRegs->eflags = EFLAGS_IF;
}
