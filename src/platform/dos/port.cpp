// port.cpp - processor I/O ports: IN and OUT, and the short delay after a port write.
#include "platform/port.h"

uint8_t inportb(uint16_t wPort)
{
    uint8_t b;
    __asm__ volatile("inb %w1, %0" : "=a"(b) : "Nd"(wPort));
    return b;
}

void outportb(uint16_t wPort, uint8_t bValue)
{
    __asm__ volatile("outb %0, %w1" : : "a"(bValue), "Nd"(wPort));
}

void vIoDelay()
{
    // One short jump: on the 8042's era of processors it drains the prefetch queue and
    // gives the controller the moment it needs between a write and the next status read.
    __asm__ volatile("jmp 1f\n1:" ::: "memory");
}
