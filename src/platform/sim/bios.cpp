// bios.cpp - INT 15h of the simulated PC: E820h from the machine's map, E801h from its
// registers, and the faults the description asks for. Every failure is the carry flag
// with AH = 86h (function not supported), as a PC BIOS reports it.
#include "platform/bios.h"

#include <string.h>

#include "platform/pc.h"
#include "platform/sim/sim.h"

namespace {

enum : uint32_t { NOT_SUPPORTED = 0x86 };

void set_fail(BIOSREGS *pRegs)
{
    pRegs->eax = (pRegs->eax & 0xFFFF00FFu) | NOT_SUPPORTED << 8;
    pRegs->cf = 1;
}

void handle_15e820(sim::Machine &m, BIOSREGS *pRegs, void *pBuffer)
{
    const sim::Config &c = m.config();
    uint64_t call = ++m.stats.e820_calls;
    // As SeaBIOS checks them: the signature in EDX, a buffer of at least 20 bytes, and a
    // continuation value that names an entry.
    uint32_t index = pRegs->ebx;
    size_t count = m.e820.size();
    if (!c.e820_supported || (c.e820_fail_call && call == c.e820_fail_call) || pRegs->edx != SMAP ||
        pRegs->ecx < E820_ENTRY_SIZE || count == 0 || (!c.e820_endless && index >= count))
        return set_fail(pRegs);
    const sim::E820Entry &e = m.e820[index % count];
    uint8_t d[E820_ENTRY_SIZE];
    for (int i = 0; i < 8; ++i) {
        d[i] = static_cast<uint8_t>(e.base >> (8 * i));
        d[8 + i] = static_cast<uint8_t>(e.length >> (8 * i));
    }
    for (int i = 0; i < 4; ++i) d[16 + i] = static_cast<uint8_t>(e.type >> (8 * i));
    memcpy(pBuffer, d, sizeof d);
    pRegs->eax = c.e820_signature;
    pRegs->ecx = e.ecx;
    // The last entry returns 0; an endless map counts on and never does.
    pRegs->ebx = c.e820_endless ? index + 1 : (index + 1 == count ? 0 : index + 1);
    if (c.e820_endless && pRegs->ebx == 0) pRegs->ebx = 1;
    pRegs->cf = 0;
}

void handle_15e801(sim::Machine &m, BIOSREGS *pRegs)
{
    ++m.stats.e801_calls;
    if (m.e801_cf) return set_fail(pRegs);
    pRegs->eax = (pRegs->eax & 0xFFFF0000u) | m.e801[0];
    pRegs->ebx = (pRegs->ebx & 0xFFFF0000u) | m.e801[1];
    pRegs->ecx = (pRegs->ecx & 0xFFFF0000u) | m.e801[2];
    pRegs->edx = (pRegs->edx & 0xFFFF0000u) | m.e801[3];
    pRegs->cf = 0;
}

}  // namespace

void vBiosInt15(BIOSREGS *pRegs, void *pBuffer)
{
    sim::Machine &m = sim::machine();
    ++m.stats.int15_calls;
    switch (pRegs->eax & 0xFFFF) {
    case 0xE820: return handle_15e820(m, pRegs, pBuffer);
    case 0xE801: return handle_15e801(m, pRegs);
    default: return set_fail(pRegs);
    }
}
