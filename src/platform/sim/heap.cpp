// heap.cpp - the far heap of the simulated PC: paragraph-aligned blocks, first fit, in an
// arena of conventional memory, so blocks have real linear addresses the memory
// primitives reach; and movedata, the real-mode copy between segments. An allocation
// that cannot be met (or that the description makes fail) returns 0.
#include "platform/farmem.h"

#include "platform/sim/sim.h"

uint32_t farmalloc(uint32_t dwBytes)
{
    sim::Machine &m = sim::machine();
    const sim::Config &c = m.config();
    ++m.stats.farmalloc_calls;
    uint32_t nth = ++m.heap_allocs;
    if (c.heap_fail_all || nth == c.heap_fail_nth || dwBytes == 0 || dwBytes > 0xFFFF0) return 0;
    uint32_t size = (dwBytes + 15) & ~15u;
    uint32_t base = (c.heap.base + 15) & ~15u;
    size_t i = 0;
    for (; i < m.heap_blocks.size(); ++i) {
        if (m.heap_blocks[i].base >= base + size) break;  // the gap before this block
        base = m.heap_blocks[i].base + m.heap_blocks[i].size;
    }
    if (uint64_t(base) + size - 1 > c.heap.last) return 0;
    m.heap_blocks.insert(m.heap_blocks.begin() + static_cast<long>(i), {base, size});
    m.heap_used.push_back({base, base + size - 1});
    return base;
}

void farfree(uint32_t dwBlock)
{
    sim::Machine &m = sim::machine();
    ++m.stats.farfree_calls;
    for (size_t i = 0; i < m.heap_blocks.size(); ++i)
        if (m.heap_blocks[i].base == dwBlock) {
            m.heap_blocks.erase(m.heap_blocks.begin() + static_cast<long>(i));
            return;
        }
    ++m.stats.bad_frees;  // DOS would answer "invalid memory block address"
}

// The program itself lives on the host: its own memory here is its far blocks.
unsigned nOwnMemory(uint32_t *pdwFirst, uint32_t *pdwLast, unsigned nMax)
{
    sim::Machine &m = sim::machine();
    unsigned n = 0;
    for (; n < nMax && n < m.heap_blocks.size(); ++n) {
        pdwFirst[n] = m.heap_blocks[n].base;
        pdwLast[n] = m.heap_blocks[n].base + m.heap_blocks[n].size - 1;
    }
    return n;
}

void movedata(uint16_t wSrcSeg, uint16_t wSrcOff, uint16_t wDstSeg, uint16_t wDstOff, uint16_t wCount)
{
    // rep movsb with 16-bit SI and DI: the offsets wrap inside their segments.
    sim::Memory &mem = sim::machine().mem;
    for (uint16_t i = 0; i < wCount; ++i) {
        uint32_t src = uint32_t(wSrcSeg) * 16 + static_cast<uint16_t>(wSrcOff + i);
        uint32_t dst = uint32_t(wDstSeg) * 16 + static_cast<uint16_t>(wDstOff + i);
        mem.write8(dst, mem.read8(src));
    }
}
