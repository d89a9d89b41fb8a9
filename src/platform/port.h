// port.h - processor I/O ports (the 8042 keyboard controller at 60h/64h).
// DOS: IN/OUT instructions. Simulated PC: the machine's keyboard controller model.
#ifndef RZK_PLATFORM_PORT_H
#define RZK_PLATFORM_PORT_H

#include <stdint.h>

uint8_t inportb(uint16_t wPort);
void outportb(uint16_t wPort, uint8_t bValue);
void vIoDelay();  // the minimal delay after a port write (a short jump)

#endif
