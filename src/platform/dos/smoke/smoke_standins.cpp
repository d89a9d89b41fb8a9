// smoke_standins.cpp - weak stand-ins so the smoke program links while the portable
// console layer or the portable A20 members are not in the tree; the real ones win.
#include <stdarg.h>
#include <stdio.h>

#include "objfrm.h"
#include "platform/conio.h"
#include "platform/port.h"

__attribute__((weak)) int cprintf(const char *szFormat, ...)
{
    va_list ap;
    va_start(ap, szFormat);
    int n = vprintf(szFormat, ap);
    va_end(ap);
    return n;
}

namespace {

enum { KBC_STATUS = 0x64, KBC_DATA = 0x60, KBC_INPUT_FULL = 0x02 };

void vWaitInputEmpty()
{
    while (inportb(KBC_STATUS) & KBC_INPUT_FULL)
        vIoDelay();
}

} // namespace

__attribute__((weak)) void obj_FRM::EnableA20()
{
    vWaitInputEmpty();
    outportb(KBC_STATUS, 0xD1);
    vIoDelay();
    vWaitInputEmpty();
    outportb(KBC_DATA, 0xDF);
    vIoDelay();
    vWaitInputEmpty();
    outportb(KBC_STATUS, 0xFF);
    vIoDelay();
}
