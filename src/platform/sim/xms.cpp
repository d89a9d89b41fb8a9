// xms.cpp - the simulated PC's XMS driver (version 3.00): it hands out the free blocks
// the description names (xms= keys), a block from the start of the first free range it
// fits in, and answers the functions the memory test uses: 00h version, 08h/88h query
// free memory, 09h/89h allocate, 0Ah free, 0Ch lock, 0Dh unlock. Every other function
// fails with BL=80h (not implemented).
#include "platform/xms.h"

#include <algorithm>

#include "platform/sim/sim.h"

namespace {

void fail(XMSREGS *p, uint8_t bCode)
{
    p->eax &= 0xFFFF0000u;
    p->ebx = (p->ebx & ~0xFFu) | bCode;
}

void ok(XMSREGS *p) { p->eax = (p->eax & 0xFFFF0000u) | 1; }

sim::Machine::XmsBlock *block(sim::Machine &m, uint32_t dwHandle)
{
    for (sim::Machine::XmsBlock &b : m.xms_used)
        if (b.handle == (dwHandle & 0xFFFF)) return &b;
    return nullptr;
}

}  // namespace

Boolean blXmsDriver() { return blOf(!sim::machine().config().xms.empty()); }

void vXmsCall(XMSREGS *p)
{
    sim::Machine &m = sim::machine();
    ++m.stats.xms_calls;
    uint8_t bFunction = static_cast<uint8_t>(p->eax >> 8);
    uint64_t largest = 0, total = 0;
    for (const sim::Range &r : m.xms_free) {
        uint64_t kb = (uint64_t(r.last) - r.base + 1) >> 10;
        largest = std::max(largest, kb);
        total += kb;
    }
    switch (bFunction) {
    case 0x00:
        p->eax = 0x0300;
        p->ebx = 0x0300;
        p->edx = 1;
        return;
    case 0x08:  // 16-bit figures: at most 65535 KB
        p->eax = static_cast<uint32_t>(std::min<uint64_t>(largest, 0xFFFF));
        p->edx = static_cast<uint32_t>(std::min<uint64_t>(total, 0xFFFF));
        p->ebx &= ~0xFFu;
        if (largest == 0) fail(p, 0xA0);
        return;
    case 0x88:
        p->eax = static_cast<uint32_t>(largest);
        p->edx = static_cast<uint32_t>(total);
        p->ebx &= ~0xFFu;
        if (largest == 0) p->ebx |= 0xA0;
        return;
    case 0x09:
    case 0x89: {
        uint64_t kb = bFunction == 0x09 ? (p->edx & 0xFFFF) : p->edx;
        for (size_t i = 0; i < m.xms_free.size(); ++i) {
            sim::Range &r = m.xms_free[i];
            if (((uint64_t(r.last) - r.base + 1) >> 10) < kb) continue;
            sim::Machine::XmsBlock b{r.base, static_cast<uint32_t>(kb), ++m.xms_next_handle, false};
            m.xms_used.push_back(b);
            ++m.stats.xms_allocs;
            if (uint64_t(r.last) - r.base + 1 == kb << 10)
                m.xms_free.erase(m.xms_free.begin() + static_cast<long>(i));
            else
                r.base += static_cast<uint32_t>(kb << 10);
            ok(p);
            p->edx = b.handle;
            return;
        }
        fail(p, 0xA0);
        return;
    }
    case 0x0A: {
        sim::Machine::XmsBlock *b = block(m, p->edx);
        if (!b || b->locked) return fail(p, b ? 0xAB : 0xA2);
        if (b->kb) m.xms_free.push_back({b->base, b->base + (b->kb << 10) - 1});
        m.xms_used.erase(m.xms_used.begin() + (b - m.xms_used.data()));
        ++m.stats.xms_frees;
        return ok(p);
    }
    case 0x0C: {
        sim::Machine::XmsBlock *b = block(m, p->edx);
        if (!b) return fail(p, 0xA2);
        b->locked = true;
        ok(p);
        p->edx = b->base >> 16;
        p->ebx = b->base & 0xFFFF;
        return;
    }
    case 0x0D: {
        sim::Machine::XmsBlock *b = block(m, p->edx);
        if (!b || !b->locked) return fail(p, b ? 0xAA : 0xA2);
        b->locked = false;
        return ok(p);
    }
    default: fail(p, 0x80);
    }
}
