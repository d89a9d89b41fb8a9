// start.cpp - program start and exit: the DOS command tail as argc/argv, the static
// constructors, main, and exit with the destructors, the open files and the errorlevel.
// Failures here have no one to report to: a full destructor table drops the extra ones.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "dos.h"
#include "format.h"

int main(int argc, char *argv[]);

extern "C" {
typedef void (*PFN_INIT)();
extern PFN_INIT __init_array_start[], __init_array_end[];
void *__dso_handle = &__dso_handle;
[[noreturn]] void __rzk_start();
int __cxa_atexit(void (*pfnDestructor)(void *), void *pObject, void *pDso);
void __cxa_pure_virtual();
}

namespace {

enum {
    PSP_TAIL_LENGTH = 0x80,     // byte count of the command tail
    PSP_TAIL_TEXT = 0x81,       // the tail itself, ended by a carriage return
    TAIL_MAX = 127,
    ARGS_MAX = 64,              // 127 characters hold at most 64 one-letter arguments
    EXIT_HANDLERS_MAX = 32,     // static destructors and atexit handlers together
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

} // namespace

void __rzk_start()
{
    const volatile uint8_t *pPsp;
    __asm__("" : "=r"(pPsp) : "0"(0));      // offset 0 of our segment: the PSP
    char acTail[TAIL_MAX + 1];
    int nLength = pPsp[PSP_TAIL_LENGTH];
    if (nLength > TAIL_MAX)
        nLength = TAIL_MAX;
    int n = 0;
    while (n < nLength && pPsp[PSP_TAIL_TEXT + n] != '\r')
        acTail[n] = (char)pPsp[PSP_TAIL_TEXT + n], n++;
    int argc = nSplitCommandTail(acTail, n, acArgText, apArgv, ARGS_MAX);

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
    DOSREGS stR;
    vInitRegs(&stR);
    stR.eax = 0x4C00 | ((unsigned)nCode & 0xFF);
    vInt21(&stR);
    for (;;) {
    }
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
