// memory.cpp - sparse 4 GB physical memory: RAM allocated per 4 KB page on first write,
// holes that read FFh, read-only ROM, faulty cells, and the diff against the contents
// the machine started with. Accesses cannot fail; a write to ROM or a hole is lost.
#include "platform/sim/sim.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {

// splitmix64: a cheap, well-mixed function of (seed, address) so that any page of the
// pattern can be produced alone, in any order.
uint64_t mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The byte of ram_init=random:SEED at address a.
uint8_t pattern(uint32_t seed, uint32_t a)
{
    return static_cast<uint8_t>(mix((uint64_t(seed) << 32) | (a >> 3)) >> ((a & 7) * 8));
}

}  // namespace

// The page map is painted over the pages the areas reach and cleared again over just
// those at the next build; a page that an area boundary cuts is MIXED and gets the kind
// of each of its bytes, so no access searches the areas.
void Memory::paint(uint32_t first, uint32_t last, uint8_t k)
{
    std::memset(&m_pageKind[first], k, last - first + 1);
    m_painted.push_back({first, last});
}

void Memory::mix_page(uint32_t p)
{
    Page &pg = m_pages[p];
    if (!pg.kinds) {
        pg.kinds.reset(new uint8_t[PAGE_SIZE]);
        m_mixed.push_back(p);
    }
    m_pageKind[p] = MIXED;
    m_painted.push_back({p, p});
    for (uint32_t i = 0; i < PAGE_SIZE; ++i) pg.kinds[i] = kind_slow((p << PAGE_SHIFT) + i);
}

void Memory::build(const Config &c)
{
    m_areas.clear();
    for (const Range &r : c.ram) m_areas.push_back({r, RAM});
    for (const Range &r : c.rom) m_areas.push_back({r, ROM});
    m_areas.push_back({{SCREEN_BASE, SCREEN_LAST}, RAM});
    for (const Range &r : c.holes) m_areas.push_back({r, HOLE});

    // Only the pages that were given contents are emptied: machines are rebuilt often
    // (in-process tests, fuzzing), and 4 GB of page slots are many. Their buffers are kept
    // for the pages of the next run.
    if (m_pages.size() != PAGE_COUNT) {
        m_pages.resize(PAGE_COUNT);
        m_pageKind.assign(PAGE_COUNT, HOLE);
        m_pageFaulty.assign(PAGE_COUNT, 0);
    }
    for (uint32_t p : m_touched) {
        Page &pg = m_pages[p];
        if (pg.data && m_spare.size() < 1024) m_spare.push_back(std::move(pg.data));  // 4 MB at most
        pg.data.reset();
        pg.initial.reset();
    }
    m_touched.clear();
    for (uint32_t p : m_mixed) m_pages[p].kinds.reset();
    m_mixed.clear();
    for (const auto &r : m_painted) std::memset(&m_pageKind[r.first], HOLE, r.second - r.first + 1);
    m_painted.clear();
    for (const Fault &f : m_faults) m_pageFaulty[f.addr >> PAGE_SHIFT] = 0;
    // Pages no area reaches stay holes; a page is of one kind unless a boundary of some
    // area falls inside it. Painted in order, so a page wholly inside several areas gets
    // the kind of the last one.
    for (const auto &area : m_areas) paint(area.first.base >> PAGE_SHIFT, area.first.last >> PAGE_SHIFT, area.second);
    for (const auto &area : m_areas) {
        const Range &r = area.first;
        if (r.base & (PAGE_SIZE - 1)) m_pageKind[r.base >> PAGE_SHIFT] = MIXED;
        if ((r.last & (PAGE_SIZE - 1)) != PAGE_SIZE - 1) m_pageKind[r.last >> PAGE_SHIFT] = MIXED;
    }
    for (const auto &area : m_areas) {
        for (uint32_t p : {area.first.base >> PAGE_SHIFT, area.first.last >> PAGE_SHIFT})
            if (m_pageKind[p] == MIXED && !m_pages[p].kinds) mix_page(p);
    }

    m_screenRam = true;
    for (uint32_t a = SCREEN_BASE; a <= SCREEN_LAST && m_screenRam; ++a) m_screenRam = kind(a) == RAM;

    m_faults = c.faults;
    for (const Fault &f : m_faults) m_pageFaulty[f.addr >> PAGE_SHIFT] = 1;
    m_random = c.ram_random;
    m_seed = c.ram_seed;
    a20 = m_a20Built = c.a20_open;
    for (int i = 0; i < 3; ++i) reads[i] = writes[i] = 0;
    uncached = false;
    uncached_accesses = 0;
}

Memory::Kind Memory::kind_slow(uint32_t a) const
{
    Kind k = HOLE;
    for (const auto &area : m_areas)
        if (a >= area.first.base && a <= area.first.last) k = area.second;
    return k;
}

Memory::Kind Memory::kind(uint32_t a) const
{
    Kind k = static_cast<Kind>(m_pageKind[a >> PAGE_SHIFT]);
    return k == MIXED ? static_cast<Kind>(m_pages[a >> PAGE_SHIFT].kinds[a & (PAGE_SIZE - 1)]) : k;
}

void Memory::make_rom(uint32_t base, uint32_t last)
{
    m_areas.push_back({{base, last}, ROM});
    if (base <= SCREEN_LAST && last >= SCREEN_BASE) m_screenRam = false;
    for (uint32_t p = base >> PAGE_SHIFT;; ++p) {
        uint32_t lo = p << PAGE_SHIFT;
        bool whole = base <= lo && last >= lo + (PAGE_SIZE - 1);
        if (whole) {
            m_pageKind[p] = ROM;
            m_painted.push_back({p, p});
        } else {
            mix_page(p);
        }
        if (p == last >> PAGE_SHIFT) break;
    }
}

uint8_t *Memory::screen()
{
    if (!m_screenRam) return nullptr;
    static_assert((SCREEN_BASE >> PAGE_SHIFT) == (SCREEN_LAST >> PAGE_SHIFT), "the screen lies in one page");
    return page_for_write(SCREEN_BASE).data.get() + (SCREEN_BASE & (PAGE_SIZE - 1));
}

uint8_t Memory::generated(uint32_t a) const
{
    if (kind(a) == ROM) return 0xFF;  // blank ROM reads as erased flash
    return m_random ? pattern(m_seed, a) : 0;
}

Memory::Page &Memory::page_for_write(uint32_t a)
{
    Page &pg = m_pages[a >> PAGE_SHIFT];
    if (!pg.data) {
        m_touched.push_back(a >> PAGE_SHIFT);
        if (!m_spare.empty()) {
            pg.data = std::move(m_spare.back());
            m_spare.pop_back();
        } else {
            pg.data.reset(new uint8_t[PAGE_SIZE]);
        }
        uint32_t lo = a & ~(PAGE_SIZE - 1);
        if (!m_random && m_pageKind[a >> PAGE_SHIFT] == RAM)
            std::memset(pg.data.get(), 0, PAGE_SIZE);  // what generated() gives RAM
        else
            for (uint32_t i = 0; i < PAGE_SIZE; ++i) pg.data[i] = generated(lo + i);
    }
    return pg;
}

// The kind looked up once: every read of the program comes here (the SMBIOS scan of the
// F segment alone reads thousands of bytes a run).
uint8_t Memory::peek(uint32_t a) const
{
    const Page &pg = m_pages[a >> PAGE_SHIFT];
    uint8_t k = m_pageKind[a >> PAGE_SHIFT];
    if (k == MIXED) k = pg.kinds[a & (PAGE_SIZE - 1)];
    if (k == HOLE || (k == ROM && !pg.data)) return 0xFF;  // blank ROM reads as erased flash
    if (pg.data) return pg.data[a & (PAGE_SIZE - 1)];
    return m_random ? pattern(m_seed, a) : 0;
}

void Memory::load(uint32_t a, const uint8_t *p, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i, ++a)
        if (kind(a) != HOLE) page_for_write(a).data[a & (PAGE_SIZE - 1)] = p[i];
}

uint8_t Memory::apply_faults(uint32_t a, uint8_t v) const
{
    for (const Fault &f : m_faults) {
        if (f.addr != a) continue;
        uint8_t m = static_cast<uint8_t>(1u << f.bit);
        if (f.kind == Fault::STUCK0)
            v &= static_cast<uint8_t>(~m);
        else if (f.kind == Fault::STUCK1)
            v |= m;
        else if (f.kind == Fault::FLIP)
            v ^= m;
    }
    return v;
}

// The address decoder: an aliased address reaches the other cell, a dead one none.
bool Memory::decode(uint32_t *pa) const
{
    for (const Fault &f : m_faults) {
        if (f.addr != *pa) continue;
        if (f.kind == Fault::NOCELL) return false;
        if (f.kind == Fault::ALIAS) {
            *pa = f.other;
            return true;
        }
    }
    return true;
}

// A write on a page with faults: the decoder, the cell's transition faults, then the
// coupling faults the change of the cell's bits sets off (on the victim's stored bit).
void Memory::write_faulty(uint32_t a, uint8_t v)
{
    if (!decode(&a) || kind(a) != RAM) return;
    uint8_t &cell = page_for_write(a).data[a & (PAGE_SIZE - 1)];
    uint8_t old = cell;
    for (const Fault &f : m_faults) {
        if (f.addr != a) continue;
        uint8_t m = static_cast<uint8_t>(1u << f.bit);
        if (f.kind == Fault::NORISE && !(old & m)) v &= static_cast<uint8_t>(~m);
        if (f.kind == Fault::NOFALL && (old & m)) v |= m;
    }
    cell = v;
    for (const Fault &f : m_faults) {
        if (f.addr != a || f.kind < Fault::COUPLE_INVERT) continue;
        uint8_t m = static_cast<uint8_t>(1u << f.bit);
        bool rose = !(old & m) && (v & m), fell = (old & m) && !(v & m);
        if (!(f.trigger == Fault::RISE ? rose : f.trigger == Fault::FALL ? fell : rose || fell)) continue;
        if (kind(f.other) != RAM) continue;
        uint8_t &victim = page_for_write(f.other).data[f.other & (PAGE_SIZE - 1)];
        uint8_t vm = static_cast<uint8_t>(1u << f.otherBit);
        if (f.kind == Fault::COUPLE_INVERT)
            victim ^= vm;
        else if (f.kind == Fault::COUPLE_SET)
            victim |= vm;
        else
            victim &= static_cast<uint8_t>(~vm);
    }
}

uint8_t Memory::read8(uint32_t a)
{
    ++reads[0];
    if (uncached) ++uncached_accesses;
    return rd(a);
}

void Memory::write8(uint32_t a, uint8_t v)
{
    ++writes[0];
    if (uncached) ++uncached_accesses;
    wr(a, v);
}

uint8_t Memory::rd(uint32_t a)
{
    if (!a20) a &= ~ONE_MB;  // A20 closed: the address wraps at 1 MB
    if (!m_pageFaulty[a >> PAGE_SHIFT]) return peek(a);
    if (!decode(&a)) return 0xFF;  // no cell: the bus floats
    return apply_faults(a, peek(a));
}

void Memory::wr(uint32_t a, uint8_t v)
{
    if (!a20) a &= ~ONE_MB;
    if (m_pageFaulty[a >> PAGE_SHIFT]) return write_faulty(a, v);
    if (kind(a) != RAM) return;  // ROM and holes drop writes
    page_for_write(a).data[a & (PAGE_SIZE - 1)] = v;
}

// Wider accesses are composed bytewise so that one crossing FFFFFFFFh wraps to 0.
uint16_t Memory::read16(uint32_t a)
{
    ++reads[1];
    if (uncached) ++uncached_accesses;
    return static_cast<uint16_t>(rd(a) | (rd(a + 1) << 8));
}

uint32_t Memory::read32(uint32_t a)
{
    ++reads[2];
    if (uncached) ++uncached_accesses;
    uint32_t v = 0;
    for (uint32_t i = 0; i < 4; ++i) v |= uint32_t(rd(a + i)) << (8 * i);
    return v;
}

void Memory::write16(uint32_t a, uint16_t v)
{
    ++writes[1];
    if (uncached) ++uncached_accesses;
    wr(a, static_cast<uint8_t>(v));
    wr(a + 1, static_cast<uint8_t>(v >> 8));
}

void Memory::write32(uint32_t a, uint32_t v)
{
    ++writes[2];
    if (uncached) ++uncached_accesses;
    for (uint32_t i = 0; i < 4; ++i) wr(a + i, static_cast<uint8_t>(v >> (8 * i)));
}

void Memory::restore()
{
    for (size_t i = m_baseTouched; i < m_touched.size(); ++i) {
        Page &pg = m_pages[m_touched[i]];
        if (m_spare.size() < 1024) m_spare.push_back(std::move(pg.data));
        pg.data.reset();
    }
    m_touched.resize(m_baseTouched);
    for (uint32_t p : m_touched) std::memcpy(m_pages[p].data.get(), m_pages[p].initial.get(), PAGE_SIZE);
    a20 = m_a20Built;
    for (int i = 0; i < 3; ++i) reads[i] = writes[i] = 0;
    uncached = false;
    uncached_accesses = 0;
}

void Memory::baseline()
{
    m_baseTouched = m_touched.size();
    for (uint32_t p : m_touched) {
        Page &pg = m_pages[p];
        pg.initial.reset(new uint8_t[PAGE_SIZE]);
        std::memcpy(pg.initial.get(), pg.data.get(), PAGE_SIZE);
    }
}

std::vector<Range> Memory::changed(const std::vector<Range> &exclude) const
{
    std::vector<Range> out;
    auto excluded = [&](uint32_t a) {
        for (const Range &r : exclude)
            if (a >= r.base && a <= r.last) return true;
        return false;
    };
    std::vector<uint32_t> pages = m_touched;
    std::sort(pages.begin(), pages.end());
    for (uint32_t p : pages) {
        const Page &pg = m_pages[p];
        uint32_t lo = p << PAGE_SHIFT;
        for (uint32_t i = 0; i < PAGE_SIZE; ++i) {
            uint32_t a = lo + i;
            uint8_t was = pg.initial ? pg.initial[i] : generated(a);
            if (pg.data[i] == was || excluded(a)) continue;
            if (!out.empty() && out.back().last + 1 == a)
                out.back().last = a;
            else
                out.push_back({a, a});
        }
    }
    return out;
}

void Memory::get_pages(std::string *pOut) const
{
    uint32_t n = static_cast<uint32_t>(m_touched.size());
    pOut->append(reinterpret_cast<const char *>(&n), sizeof n);
    for (uint32_t p : m_touched) {
        pOut->append(reinterpret_cast<const char *>(&p), sizeof p);
        pOut->append(reinterpret_cast<const char *>(m_pages[p].data.get()), PAGE_SIZE);
    }
}

bool Memory::put_pages(const std::string &in, size_t *pAt)
{
    uint32_t n = 0;
    if (in.size() - *pAt < sizeof n) return false;
    std::memcpy(&n, in.data() + *pAt, sizeof n);
    *pAt += sizeof n;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t p = 0;
        if (in.size() - *pAt < sizeof p + PAGE_SIZE) return false;
        std::memcpy(&p, in.data() + *pAt, sizeof p);
        if (p >= PAGE_COUNT) return false;
        std::memcpy(page_for_write(p << PAGE_SHIFT).data.get(), in.data() + *pAt + sizeof p, PAGE_SIZE);
        *pAt += sizeof p + PAGE_SIZE;
    }
    return true;
}

}  // namespace sim
