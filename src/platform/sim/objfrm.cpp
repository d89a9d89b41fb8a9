// objfrm.cpp - obj_FRM on the simulated PC: a protected-mode host is CR0.PE of the model
// (the machine description sets it), the caches are CR0 bits of the model, and every
// primitive is one access of its width per element over the machine's physical memory,
// ascending, with 32-bit address arithmetic. blSet, EnableA20, DisableA20 and vA20Wait
// are the portable ones.
#include "objfrm.h"

#include "platform/video.h"
#include "platform/sim/sim.h"

namespace {

enum : uint32_t { CR0_PE = 1u << 0, CR0_NW = 1u << 29, CR0_CD = 1u << 30 };

sim::Memory &mem() { return sim::machine().mem; }

}  // namespace

// The test counts blSet's calls and keeps CR0 as blSet found it (stats=FILE); the
// machine's memory is flat without any limits to load.
Boolean obj_FRM::blUnderProtectedModeHost()
{
    sim::Machine &m = sim::machine();
    ++m.stats.blset_calls;
    m.stats.cr0_blset = m.cr0;
    return blOf((m.cr0 & CR0_PE) != 0);
}

void obj_FRM::vLoadFlatLimits() {}

// WBINVD and INVD need a 486; on a 386, and under a protected-mode host (where the
// program may not write CR0), the bits are never touched. Disabling is WBINVD, INVD,
// CD and NW set, CR0 read back, WBINVD, INVD; enabling clears the two bits. There is no
// cache model: with CD set the memory counts the accesses as uncached.
Boolean obj_FRM::blInternalCacheDisable()
{
    sim::Machine &m = sim::machine();
    ++m.stats.cache_disables;
    if (m.config().cpu386 || (m.cr0 & CR0_PE)) return FALSE;
    ++m.stats.wbinvd;
    ++m.stats.invd;
    m.cr0 |= CR0_CD | CR0_NW;
    m.mem.uncached = true;
    ++m.stats.wbinvd;
    ++m.stats.invd;
    return blOf((m.cr0 & (CR0_CD | CR0_NW)) == (CR0_CD | CR0_NW));
}

Boolean obj_FRM::blInternalCacheEnable() { return blInternalCacheRestore(0); }

// CD alone still keeps the memory uncached (the caches do not fill).
Boolean obj_FRM::blInternalCacheRestore(uint32_t dwBits)
{
    sim::Machine &m = sim::machine();
    ++m.stats.cache_enables;
    if (m.config().cpu386 || (m.cr0 & CR0_PE)) return FALSE;
    m.cr0 = (m.cr0 & ~(CR0_CD | CR0_NW)) | (dwBits & (CR0_CD | CR0_NW));
    m.mem.uncached = (m.cr0 & CR0_CD) != 0;
    return blOf((m.cr0 & (CR0_CD | CR0_NW)) == (dwBits & (CR0_CD | CR0_NW)));
}

uint32_t obj_FRM::dwInternalCacheBits()
{
    sim::Machine &m = sim::machine();
    if (m.config().cpu386 || (m.cr0 & CR0_PE)) return 0;
    return m.cr0 & (CR0_CD | CR0_NW);
}

Boolean obj_FRM::blDisableL1Cache() { return blInternalCacheDisable(); }
Boolean obj_FRM::blEnableL1Cache() { return blInternalCacheEnable(); }

uint8_t obj_FRM::bPeek(uint32_t dwAddress) { return mem().read8(dwAddress); }
uint16_t obj_FRM::wPeek(uint32_t dwAddress) { return mem().read16(dwAddress); }
uint32_t obj_FRM::dwPeek(uint32_t dwAddress) { return mem().read32(dwAddress); }
void obj_FRM::PokeB(uint32_t dwAddress, uint8_t bData) { mem().write8(dwAddress, bData); }
void obj_FRM::PokeW(uint32_t dwAddress, uint16_t wData) { mem().write16(dwAddress, wData); }
void obj_FRM::PokeDW(uint32_t dwAddress, uint32_t dwData) { mem().write32(dwAddress, dwData); }

void obj_FRM::ReadBlockB(uint32_t dwSource, uint8_t *pbTarget, uint32_t dwSize)
{
    for (uint32_t i = 0; i < dwSize; i++) pbTarget[i] = mem().read8(dwSource + i);
}

void obj_FRM::FillReadBack(uint32_t dwAddress, int nWidth, uint32_t dwData, uint32_t *pdwRead, unsigned nCount)
{
    sim::Memory &m = mem();
    for (unsigned i = 0; i < nCount; i++, dwAddress += (uint32_t)nWidth) {
        if (nWidth == 1) {
            m.write8(dwAddress, (uint8_t)dwData);
            pdwRead[i] = m.read8(dwAddress);
        } else if (nWidth == 2) {
            m.write16(dwAddress, (uint16_t)dwData);
            pdwRead[i] = m.read16(dwAddress);
        } else {
            m.write32(dwAddress, dwData);
            pdwRead[i] = m.read32(dwAddress);
        }
    }
}

// Each byte is written before the next is read: a target just above the source repeats
// the first bytes of the source through the target, as the real loop does.
void obj_FRM::CopyBlockB(uint32_t dwSource, uint32_t dwTarget, uint32_t dwSize)
{
    sim::Memory &m = mem();
    for (; dwSize; --dwSize, ++dwSource, ++dwTarget) m.write8(dwTarget, m.read8(dwSource));
}

void obj_FRM::CopyBlockDW(uint32_t dwSource, uint32_t dwTarget, uint32_t dwSize)
{
    sim::Memory &m = mem();
    for (; dwSize; --dwSize, dwSource += 4, dwTarget += 4) m.write32(dwTarget, m.read32(dwSource));
}

void obj_FRM::FillB(uint32_t dwAddress, uint8_t bData, uint32_t dwSize)
{
    sim::Memory &m = mem();
    for (; dwSize; --dwSize, ++dwAddress) m.write8(dwAddress, bData);
}

void obj_FRM::FillW(uint32_t dwAddress, uint16_t wData, uint32_t dwSize)
{
    sim::Memory &m = mem();
    for (; dwSize; --dwSize, dwAddress += 2) m.write16(dwAddress, wData);
}

void obj_FRM::FillDW(uint32_t dwAddress, uint32_t dwData, uint32_t dwSize)
{
    sim::Memory &m = mem();
    for (; dwSize; --dwSize, dwAddress += 4) m.write32(dwAddress, dwData);
}

void obj_FRM::FillQW(uint32_t dwAddress, uint32_t dwData_lo, uint32_t dwData_hi, uint32_t dwSize)
{
    sim::Memory &m = mem();
    for (; dwSize; --dwSize, dwAddress += 8) {
        m.write32(dwAddress, dwData_lo);
        m.write32(dwAddress + 4, dwData_hi);
    }
}

Boolean obj_FRM::blCompareBlockB(uint32_t dwSource, uint32_t dwTarget, uint32_t dwSize, uint32_t *pdwPosition,
                                 uint8_t *pbSrcData, uint8_t *pbTarData)
{
    sim::Memory &m = mem();
    for (; dwSize; --dwSize, ++dwSource, ++dwTarget) {
        uint8_t bSrc = m.read8(dwSource);
        if (bSrc == m.read8(dwTarget)) continue;
        *pbSrcData = bSrc;
        *pbTarData = m.read8(dwTarget);  // read again: what the target holds now
        *pdwPosition = dwTarget;
        return FALSE;
    }
    return TRUE;
}

Boolean obj_FRM::blCompareBlockDW(uint32_t dwSource, uint32_t dwTarget, uint32_t dwSize, uint32_t *pdwPosition,
                                  uint32_t *pdwSrcData, uint32_t *pdwTarData)
{
    sim::Memory &m = mem();
    for (; dwSize; --dwSize, dwSource += 4, dwTarget += 4) {
        uint32_t dwSrc = m.read32(dwSource), dwTar = m.read32(dwTarget);
        if (dwSrc == dwTar) continue;
        *pdwSrcData = dwSrc;
        *pdwTarData = dwTar;
        *pdwPosition = dwTarget;
        return FALSE;
    }
    return TRUE;
}

Boolean obj_FRM::blComparePatternB(uint32_t dwSource, uint32_t dwSize, uint8_t bTestPattern, uint32_t *pdwPosition,
                                   uint8_t *pbSrcData)
{
    sim::Memory &m = mem();
    for (; dwSize; --dwSize, ++dwSource) {
        uint8_t b = m.read8(dwSource);
        if (b == bTestPattern) continue;
        *pdwPosition = dwSource;
        *pbSrcData = b;
        return FALSE;
    }
    return TRUE;
}

Boolean obj_FRM::blComparePatternW(uint32_t dwSource, uint32_t dwSize, uint16_t wTestPattern, uint32_t *pdwPosition,
                                   uint16_t *pwSrcData)
{
    sim::Memory &m = mem();
    for (; dwSize; --dwSize, dwSource += 2) {
        uint16_t w = m.read16(dwSource);
        if (w == wTestPattern) continue;
        *pdwPosition = dwSource;
        *pwSrcData = w;
        return FALSE;
    }
    return TRUE;
}

Boolean obj_FRM::blComparePatternDW(uint32_t dwSource, uint32_t dwSize, uint32_t dwTestPattern, uint32_t *pdwPosition,
                                    uint32_t *pdwSrcData)
{
    sim::Memory &m = mem();
    for (; dwSize; --dwSize, dwSource += 4) {
        uint32_t dw = m.read32(dwSource);
        if (dw == dwTestPattern) continue;
        *pdwPosition = dwSource;
        *pdwSrcData = dw;
        return FALSE;
    }
    return TRUE;
}

Boolean obj_FRM::blComparePatternQW(uint32_t dwSource, uint32_t dwSize, uint32_t dwTestPattern_lo,
                                    uint32_t dwTestPattern_hi, uint32_t *pdwPosition, uint32_t *pdwSrcData)
{
    sim::Memory &m = mem();
    for (; dwSize; --dwSize, dwSource += 8) {
        uint32_t lo = m.read32(dwSource);
        if (lo != dwTestPattern_lo) {
            *pdwPosition = dwSource;
            *pdwSrcData = lo;
            return FALSE;
        }
        uint32_t hi = m.read32(dwSource + 4);
        if (hi != dwTestPattern_hi) {
            *pdwPosition = dwSource + 4;
            *pdwSrcData = hi;
            return FALSE;
        }
    }
    return TRUE;
}

uint16_t obj_FRM::wFindPattern(uint32_t dwFrom, uint32_t dwTo, const uint8_t *pbPattern, uint32_t dwLength,
                               uint32_t *pdwAt)
{
    // A walk that ends by itself: its polls do not count as waiting for a key.
    for (uint32_t dwAt = dwFrom;; dwAt++) {
        if (sim::poll_key(false)) {
            *pdwAt = dwAt;
            return FIND_KEY;
        }
        uint32_t i = 0;
        while (i < dwLength && bPeek(dwAt + i) == pbPattern[i]) i++;
        if (i == dwLength) {
            *pdwAt = dwAt;
            return FIND_MATCH;
        }
        if (dwAt == dwTo) return FIND_END;
    }
}

void obj_FRM::FillAddressDW(uint32_t dwAddress, uint32_t dwSize, uint32_t dwXor)
{
    for (uint32_t a = dwAddress; dwSize; --dwSize, a += 4) mem().write32(a, a ^ dwXor);
}

Boolean obj_FRM::blCompareAddressDW(uint32_t dwAddress, uint32_t dwSize, uint32_t dwXor, uint32_t *pdwPosition,
                                    uint32_t *pdwSrcData)
{
    for (uint32_t a = dwAddress; dwSize; --dwSize, a += 4) {
        uint32_t v = mem().read32(a);
        if (v != (a ^ dwXor)) {
            *pdwPosition = a;
            *pdwSrcData = v;
            return FALSE;
        }
    }
    return TRUE;
}

Boolean obj_FRM::blMarchDW(uint32_t dwAddress, uint32_t dwSize, uint32_t dwExpect, uint32_t dwWrite, Boolean blDown,
                           uint32_t *pdwPosition, uint32_t *pdwSrcData)
{
    uint32_t dwStep = blDown ? 0u - 4u : 4u;
    uint32_t a = blDown ? dwAddress + (dwSize - 1) * 4 : dwAddress;
    for (; dwSize; --dwSize, a += dwStep) {
        uint32_t v = mem().read32(a);
        mem().write32(a, dwWrite);
        if (v != dwExpect) {
            *pdwPosition = a;
            *pdwSrcData = v;
            return FALSE;
        }
    }
    return TRUE;
}

void obj_FRM::FillRandomDW(uint32_t dwAddress, uint32_t dwSize, uint32_t *pdwState)
{
    uint32_t x = *pdwState;
    for (uint32_t a = dwAddress; dwSize; --dwSize, a += 4) {
        x = dwNextRandom(x);
        mem().write32(a, x);
    }
    *pdwState = x;
}

Boolean obj_FRM::blCompareRandomDW(uint32_t dwAddress, uint32_t dwSize, uint32_t *pdwState, uint32_t *pdwPosition,
                                   uint32_t *pdwSrcData)
{
    uint32_t x = *pdwState;
    for (uint32_t a = dwAddress; dwSize; --dwSize, a += 4) {
        x = dwNextRandom(x);
        uint32_t v = mem().read32(a);
        if (v != x) {
            *pdwState = x;
            *pdwPosition = a;
            *pdwSrcData = v;
            return FALSE;
        }
    }
    *pdwState = x;
    return TRUE;
}
