// objfrm.cpp - the part of obj_FRM that is the same on every platform: the way into flat
// real mode and the A20 gate through the 8042 keyboard controller. Every wait on the
// controller is bounded, so a PC without an 8042 (its status port reads FFh) cannot hang
// the program: the wait gives up and the sequence goes on, as if the controller had
// answered.
#include "objfrm.h"

#include "platform/conio.h"
#include "platform/pc.h"
#include "platform/port.h"

// The A20 test byte: in the vector of INT 80h, which real mode does not use, and its
// alias 1 MB higher. With the gate closed both name the same byte.
static const uint32_t A20_TEST_ADDRESS = 0x200;
static const uint32_t A20_TEST_LOOPS = 32;

// About 100000 status reads: a real controller empties its input buffer within a few
// hundred; each read of an ISA port costs about a microsecond, so a missing controller
// costs a tenth of a second per wait.
static const uint32_t MAX_8042_LOOPS = 100000;

static void vWaitInputEmpty()
{
    for (uint32_t dwLoop = 0; dwLoop < MAX_8042_LOOPS; dwLoop++) {
        if ((inportb(KBC_STATUS) & KBC_STATUS_INPUT_FULL) == 0)
            return;
        vIoDelay();
    }
}

static void vWriteOutputPort(uint8_t bValue)
{
    vWaitInputEmpty();
    outportb(KBC_STATUS, KBC_WRITE_OUTPUT);
    vIoDelay();
    vWaitInputEmpty();
    outportb(KBC_DATA, bValue);
    vIoDelay();
    vWaitInputEmpty();
    outportb(KBC_STATUS, KBC_PULSE_NONE);
    vIoDelay();
}

Boolean obj_FRM::blSet()
{
    if (blUnderProtectedModeHost()) {
        cprintf("In Protect Mode, Don't load EMM386.EXE ...\n\r");
        return FALSE;
    }
    vLoadFlatLimits();
    EnableA20();
    return TRUE;
}

void obj_FRM::vA20Wait()
{
    vWaitInputEmpty();
}

// The 8042 first, as every PC has understood it; where that leaves the gate closed (no
// 8042, or one that ignores the command), the fast gate of port 92h.
void obj_FRM::EnableA20()
{
    vWriteOutputPort(KBC_A20_ON);
    if (blA20Open())
        return;
    uint8_t bPortA = inportb(PORT_A);
    if ((bPortA & PORT_A_A20) == 0) {
        outportb(PORT_A, (uint8_t)((bPortA | PORT_A_A20) & ~PORT_A_RESET));
        vIoDelay();
    }
}

// Writes the test byte and reads its alias 1 MB higher: open when the alias does not
// follow. The byte is put back. Needs flat real mode (the alias lies above 1 MB).
Boolean obj_FRM::blA20Open()
{
    uint8_t bSaved = bPeek(A20_TEST_ADDRESS);
    uint8_t bCounter = bSaved;
    Boolean blOpen = FALSE;

    for (uint32_t dwLoop = 0; dwLoop < A20_TEST_LOOPS && !blOpen; dwLoop++) {
        PokeB(A20_TEST_ADDRESS, ++bCounter);
        vIoDelay();
        blOpen = blOf(bPeek(A20_TEST_ADDRESS + ONE_MB) != bCounter);
    }
    PokeB(A20_TEST_ADDRESS, bSaved);
    return blOpen;
}

void obj_FRM::DisableA20()
{
    vWriteOutputPort(KBC_A20_OFF);
    vWriteOutputPort(KBC_A20_OFF);
}
