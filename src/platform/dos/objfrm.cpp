// objfrm.cpp - obj_FRM on a real-mode PC: the switch into flat real mode, the CR0 cache
// bits, and the memory primitives as 32-bit offsets from GS = 0. EnableA20, DisableA20 and
// vA20Wait are portable (src/objfrm.cpp). blSet reports a protected-mode host (a memory
// manager) by its message and FALSE; the cache members report FALSE on a 386 or under one.
#include "objfrm.h"

#include <string.h>

#include "platform/conio.h"

namespace {

const uint16_t awGDTRTemplate[3] = {0x001F, 0x0000, 0x0000};   // limit, 32-bit base
const uint8_t abCode16Template[8] = {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x9A, 0x00, 0x00};
const uint8_t abMem32Template[8] = {0, 0, 0, 0, 0, 0, 0, 0};

enum : uint32_t {
    CR0_PE = 0x00000001,
    CR0_CACHE_BITS = 0x60000000,    // CD (bit 30) and NW (bit 29)
    EFLAGS_AC = 0x00040000,         // settable from the 486 on
};

bool blProtectedMode()
{
    // SMSW, not MOV from CR0: under a memory manager we run in virtual-8086 mode, where
    // MOV from CR0 faults and SMSW just answers.
    uint16_t wMsw;
    __asm__ volatile("smsw %0" : "=r"(wMsw));
    return (wMsw & CR0_PE) != 0;
}

bool blIs486()
{
    uint32_t dwBefore, dwAfter;
    __asm__ volatile("pushfl\n\t"
                     "popl %0\n\t"
                     "movl %0, %1\n\t"
                     "xorl %2, %1\n\t"
                     "pushl %1\n\t"
                     "popfl\n\t"
                     "pushfl\n\t"
                     "popl %1\n\t"
                     "pushl %0\n\t"
                     "popfl"
                     : "=&r"(dwBefore), "=&r"(dwAfter)
                     : "i"(EFLAGS_AC)
                     : "cc");
    return ((dwBefore ^ dwAfter) & EFLAGS_AC) != 0;
}

Boolean blCacheBits(bool blDisable)
{
    if (blProtectedMode() || !blIs486())
        return FALSE;
    uint32_t dwCR0;
    if (blDisable) {
        __asm__ volatile("wbinvd\n\t"
                         "invd\n\t"
                         "movl %%cr0, %0\n\t"
                         "orl %1, %0\n\t"
                         "movl %0, %%cr0\n\t"
                         "movl %%cr0, %0\n\t"
                         "wbinvd\n\t"
                         "invd"
                         : "=&r"(dwCR0)
                         : "i"(CR0_CACHE_BITS)
                         : "memory");
        return (dwCR0 & CR0_CACHE_BITS) == CR0_CACHE_BITS ? TRUE : FALSE;
    }
    __asm__ volatile("movl %%cr0, %0\n\t"
                     "andl %1, %0\n\t"
                     "movl %0, %%cr0\n\t"
                     "movl %%cr0, %0"
                     : "=&r"(dwCR0)
                     : "i"(~CR0_CACHE_BITS)
                     : "memory");
    return (dwCR0 & CR0_CACHE_BITS) == 0 ? TRUE : FALSE;
}

// ---- physical memory through GS ----

inline void vLoadGS0()
{
    __asm__ volatile("movw %w0, %%gs" : : "r"(0));
}

inline uint8_t bRead8(uint32_t dwAddress)
{
    uint8_t b;
    __asm__ volatile("movb %%gs:(%1), %0" : "=q"(b) : "r"(dwAddress) : "memory");
    return b;
}

inline void vWrite8(uint32_t dwAddress, uint8_t b)
{
    __asm__ volatile("movb %0, %%gs:(%1)" : : "q"(b), "r"(dwAddress) : "memory");
}

// A word or double word whose bytes run past FFFFFFFFh cannot be one access (the 4 GB
// limit faults, and a fault in real mode hangs the machine): such an element alone is
// read or written byte by byte, low byte first, continuing at address 0.
uint32_t dwReadSplit(uint32_t dwAddress, int nBytes)
{
    uint32_t dwValue = 0;
    for (int i = 0; i < nBytes; i++)
        dwValue |= (uint32_t)bRead8(dwAddress + (uint32_t)i) << (8 * i);
    return dwValue;
}

void vWriteSplit(uint32_t dwAddress, uint32_t dwValue, int nBytes)
{
    for (int i = 0; i < nBytes; i++)
        vWrite8(dwAddress + (uint32_t)i, (uint8_t)(dwValue >> (8 * i)));
}

inline uint16_t wRead16(uint32_t dwAddress)
{
    if (dwAddress == 0xFFFFFFFF)
        return (uint16_t)dwReadSplit(dwAddress, 2);
    uint16_t w;
    __asm__ volatile("movw %%gs:(%1), %0" : "=r"(w) : "r"(dwAddress) : "memory");
    return w;
}

inline uint32_t dwRead32(uint32_t dwAddress)
{
    if (dwAddress > 0xFFFFFFFC)
        return dwReadSplit(dwAddress, 4);
    uint32_t dw;
    __asm__ volatile("movl %%gs:(%1), %0" : "=r"(dw) : "r"(dwAddress) : "memory");
    return dw;
}

inline void vWrite16(uint32_t dwAddress, uint16_t w)
{
    if (dwAddress == 0xFFFFFFFF)
        return vWriteSplit(dwAddress, w, 2);
    __asm__ volatile("movw %0, %%gs:(%1)" : : "r"(w), "r"(dwAddress) : "memory");
}

inline void vWrite32(uint32_t dwAddress, uint32_t dw)
{
    if (dwAddress > 0xFFFFFFFC)
        return vWriteSplit(dwAddress, dw, 4);
    __asm__ volatile("movl %0, %%gs:(%1)" : : "r"(dw), "r"(dwAddress) : "memory");
}

// How many elements of dwUnit bytes, starting at dwAddress, come before the first one
// that holds an access of dwAccess bytes running past FFFFFFFFh. An aligned run never
// has one: 2^32 is a multiple of every width.
uint32_t dwBeforeStraddle(uint32_t dwAddress, uint32_t dwUnit, uint32_t dwAccess, uint32_t dwCount)
{
    if (dwAddress % dwAccess == 0)
        return dwCount;
    uint32_t dwFit = (0u - dwAddress) / dwUnit;
    return dwFit < dwCount ? dwFit : dwCount;
}

inline uint32_t dwMin(uint32_t a, uint32_t b)
{
    return a < b ? a : b;
}

} // namespace

// ---- flat real mode ----

Boolean obj_FRM::blSet()
{
    // The temporary descriptor table: three descriptors, one after the other, as words.
    struct {
        uint16_t Mem32[4];
        uint16_t Code16[4];
        uint16_t Data32[4];
    } stGDT;
    uint16_t GDTR[3];
    uint32_t *pdwGDTBase = (uint32_t *)&GDTR[1];
    uint32_t dwCR0;

    memcpy(GDTR, awGDTRTemplate, sizeof GDTR);
    memcpy(stGDT.Code16, abCode16Template, sizeof stGDT.Code16);
    memcpy(stGDT.Mem32, abMem32Template, sizeof stGDT.Mem32);
    stGDT.Data32[0] = 0xFFFF;       // limit 0-15
    stGDT.Data32[1] = 0x00FF;       // base 0-15
    stGDT.Data32[2] = 0x9200;       // base 16-23 = 0, access: present, data, writable
    stGDT.Data32[3] = 0x008F;       // 4 KB granularity, limit 16-19 = F: 4 GB; base 24-31 = 0

    uint16_t wMsw;
    __asm__ volatile("smsw %0" : "=r"(wMsw));
    dwCR0 = wMsw;
    if (dwCR0 & CR0_PE) {
        cprintf("In Protect Mode, Don't load EMM386.EXE ...\n\r");
        return FALSE;
    }

    uint16_t wSS, wCS, wDS;
    __asm__("movw %%ss, %0" : "=r"(wSS));
    __asm__("movw %%cs, %0" : "=r"(wCS));
    __asm__("movw %%ds, %0" : "=r"(wDS));
    *pdwGDTBase = (uint32_t)wSS * 16 + (uint32_t)(uintptr_t)stGDT.Mem32;
    __asm__ volatile("lgdtl %0" : : "m"(GDTR) : "memory");

    uint32_t dwCodeBase = (uint32_t)wCS * 16;
    uint8_t *pbCode16 = (uint8_t *)stGDT.Code16;
    pbCode16[2] = (uint8_t)dwCodeBase;
    pbCode16[3] = (uint8_t)(dwCodeBase >> 8);
    pbCode16[4] = (uint8_t)(dwCodeBase >> 16);
    pbCode16[7] = (uint8_t)(dwCodeBase >> 24);

    // The way back is a far jump to our real-mode CS, a value known only now: it is
    // patched into the jump's segment word, then a short jump drops any stale copy of
    // those bytes from the 386/486 prefetch queue. From cli to sti nothing touches memory
    // or the stack: SS still holds its real-mode descriptor.
    __asm__ volatile("movw %w[cs], %%cs:3f\n\t"
                     "jmp 1f\n"
                     "1:\n\t"
                     "cli\n\t"
                     "movl %%cr0, %%eax\n\t"
                     "orb $1, %%al\n\t"
                     "movl %%eax, %%cr0\n\t"
                     ".byte 0xEA\n\t"           // jmp far 08h:4f
                     ".word 4f, 0x08\n"
                     "4:\n\t"
                     "movw $0x10, %%ax\n\t"
                     "movw %%ax, %%ds\n\t"
                     "movw %%ax, %%es\n\t"
                     "movw %%ax, %%fs\n\t"
                     "movw %%ax, %%gs\n\t"
                     "movl %%cr0, %%eax\n\t"
                     "andb $0xFE, %%al\n\t"
                     "movl %%eax, %%cr0\n\t"
                     ".byte 0xEA\n\t"           // jmp far <our CS>:2f
                     ".word 2f\n"
                     "3:\n\t"
                     ".word 0\n"
                     "2:\n\t"
                     "sti\n\t"
                     "movw %w[ds], %%ds\n\t"    // the compiler relies on DS = ES = SS
                     "movw %w[ds], %%es"
                     :
                     : [cs] "r"(wCS), [ds] "r"(wDS)
                     : "eax", "memory", "cc");

    EnableA20();
    return TRUE;
}

Boolean obj_FRM::blInternalCacheDisable()
{
    return blCacheBits(true);
}

Boolean obj_FRM::blInternalCacheEnable()
{
    return blCacheBits(false);
}

Boolean obj_FRM::blDisableL1Cache()
{
    return blCacheBits(true);
}

Boolean obj_FRM::blEnableL1Cache()
{
    return blCacheBits(false);
}

// ---- single accesses ----

uint8_t obj_FRM::bPeek(uint32_t dwAddress)
{
    vLoadGS0();
    return bRead8(dwAddress);
}

uint16_t obj_FRM::wPeek(uint32_t dwAddress)
{
    vLoadGS0();
    return wRead16(dwAddress);
}

uint32_t obj_FRM::dwPeek(uint32_t dwAddress)
{
    vLoadGS0();
    return dwRead32(dwAddress);
}

void obj_FRM::PokeB(uint32_t dwAddress, uint8_t bData)
{
    vLoadGS0();
    vWrite8(dwAddress, bData);
}

void obj_FRM::PokeW(uint32_t dwAddress, uint16_t wData)
{
    vLoadGS0();
    vWrite16(dwAddress, wData);
}

void obj_FRM::PokeDW(uint32_t dwAddress, uint32_t dwData)
{
    vLoadGS0();
    vWrite32(dwAddress, dwData);
}

// ---- blocks: one asm loop each, one access per element, ascending, wrapping ----

void obj_FRM::CopyBlockB(uint32_t dwSource, uint32_t dwTarget, uint32_t dwSize)
{
    vLoadGS0();
    if (dwSize == 0)
        return;
    uint8_t b;
    __asm__ volatile("1:\n\t"
                     "movb %%gs:(%[s]), %[b]\n\t"
                     "movb %[b], %%gs:(%[t])\n\t"
                     "incl %[s]\n\t"
                     "incl %[t]\n\t"
                     "decl %[n]\n\t"
                     "jnz 1b"
                     : [s] "+r"(dwSource), [t] "+r"(dwTarget), [n] "+r"(dwSize), [b] "=&q"(b)
                     :
                     : "memory", "cc");
}

void obj_FRM::CopyBlockDW(uint32_t dwSource, uint32_t dwTarget, uint32_t dwSize)
{
    vLoadGS0();
    while (dwSize) {
        uint32_t dwRun = dwMin(dwBeforeStraddle(dwSource, 4, 4, dwSize), dwBeforeStraddle(dwTarget, 4, 4, dwSize));
        if (dwRun) {
            dwSize -= dwRun;
            uint32_t dw;
            __asm__ volatile("1:\n\t"
                             "movl %%gs:(%[s]), %[v]\n\t"
                             "movl %[v], %%gs:(%[t])\n\t"
                             "addl $4, %[s]\n\t"
                             "addl $4, %[t]\n\t"
                             "decl %[n]\n\t"
                             "jnz 1b"
                             : [s] "+r"(dwSource), [t] "+r"(dwTarget), [n] "+r"(dwRun), [v] "=&r"(dw)
                             :
                             : "memory", "cc");
        }
        if (dwSize) {
            vWrite32(dwTarget, dwRead32(dwSource));
            dwSource += 4;
            dwTarget += 4;
            dwSize--;
        }
    }
}

void obj_FRM::FillB(uint32_t dwAddress, uint8_t bData, uint32_t dwSize)
{
    vLoadGS0();
    if (dwSize == 0)
        return;
    __asm__ volatile("1:\n\t"
                     "movb %[d], %%gs:(%[a])\n\t"
                     "incl %[a]\n\t"
                     "decl %[n]\n\t"
                     "jnz 1b"
                     : [a] "+r"(dwAddress), [n] "+r"(dwSize)
                     : [d] "q"(bData)
                     : "memory", "cc");
}

void obj_FRM::FillW(uint32_t dwAddress, uint16_t wData, uint32_t dwSize)
{
    vLoadGS0();
    while (dwSize) {
        uint32_t dwRun = dwBeforeStraddle(dwAddress, 2, 2, dwSize);
        if (dwRun) {
            dwSize -= dwRun;
            __asm__ volatile("1:\n\t"
                             "movw %[d], %%gs:(%[a])\n\t"
                             "addl $2, %[a]\n\t"
                             "decl %[n]\n\t"
                             "jnz 1b"
                             : [a] "+r"(dwAddress), [n] "+r"(dwRun)
                             : [d] "r"(wData)
                             : "memory", "cc");
        }
        if (dwSize) {
            vWrite16(dwAddress, wData);
            dwAddress += 2;
            dwSize--;
        }
    }
}

void obj_FRM::FillDW(uint32_t dwAddress, uint32_t dwData, uint32_t dwSize)
{
    vLoadGS0();
    while (dwSize) {
        uint32_t dwRun = dwBeforeStraddle(dwAddress, 4, 4, dwSize);
        if (dwRun) {
            dwSize -= dwRun;
            __asm__ volatile("1:\n\t"
                             "movl %[d], %%gs:(%[a])\n\t"
                             "addl $4, %[a]\n\t"
                             "decl %[n]\n\t"
                             "jnz 1b"
                             : [a] "+r"(dwAddress), [n] "+r"(dwRun)
                             : [d] "r"(dwData)
                             : "memory", "cc");
        }
        if (dwSize) {
            vWrite32(dwAddress, dwData);
            dwAddress += 4;
            dwSize--;
        }
    }
}

void obj_FRM::FillQW(uint32_t dwAddress, uint32_t dwData_lo, uint32_t dwData_hi, uint32_t dwSize)
{
    vLoadGS0();
    while (dwSize) {
        uint32_t dwRun = dwBeforeStraddle(dwAddress, 8, 4, dwSize);
        if (dwRun) {
            dwSize -= dwRun;
            __asm__ volatile("1:\n\t"
                             "movl %[lo], %%gs:(%[a])\n\t"
                             "movl %[hi], %%gs:4(%[a])\n\t"
                             "addl $8, %[a]\n\t"
                             "decl %[n]\n\t"
                             "jnz 1b"
                             : [a] "+r"(dwAddress), [n] "+r"(dwRun)
                             : [lo] "r"(dwData_lo), [hi] "r"(dwData_hi)
                             : "memory", "cc");
        }
        if (dwSize) {
            vWrite32(dwAddress, dwData_lo);
            vWrite32(dwAddress + 4, dwData_hi);
            dwAddress += 8;
            dwSize--;
        }
    }
}

// ---- compares: stop at the first difference; out-parameters only then ----

Boolean obj_FRM::blCompareBlockB(uint32_t dwSource, uint32_t dwTarget, uint32_t dwSize,
                                 uint32_t *pdwPosition, uint8_t *pbSrcData, uint8_t *pbTarData)
{
    vLoadGS0();
    if (dwSize == 0)
        return TRUE;
    uint8_t b;
    __asm__ volatile("1:\n\t"
                     "movb %%gs:(%[s]), %[b]\n\t"
                     "cmpb %%gs:(%[t]), %[b]\n\t"
                     "jne 2f\n\t"
                     "incl %[s]\n\t"
                     "incl %[t]\n\t"
                     "decl %[n]\n\t"
                     "jnz 1b\n"
                     "2:"
                     : [s] "+r"(dwSource), [t] "+r"(dwTarget), [n] "+r"(dwSize), [b] "=&q"(b)
                     :
                     : "memory", "cc");
    if (dwSize == 0)
        return TRUE;
    *pbSrcData = b;
    *pbTarData = bRead8(dwTarget);  // the target byte read a second time
    *pdwPosition = dwTarget;
    return FALSE;
}

Boolean obj_FRM::blCompareBlockDW(uint32_t dwSource, uint32_t dwTarget, uint32_t dwSize,
                                  uint32_t *pdwPosition, uint32_t *pdwSrcData, uint32_t *pdwTarData)
{
    vLoadGS0();
    while (dwSize) {
        uint32_t dwRun = dwMin(dwBeforeStraddle(dwSource, 4, 4, dwSize), dwBeforeStraddle(dwTarget, 4, 4, dwSize));
        uint32_t dwSrc = 0, dwTar = 0;
        if (dwRun) {
            dwSize -= dwRun;
            __asm__ volatile("1:\n\t"
                             "movl %%gs:(%[s]), %[v]\n\t"
                             "movl %%gs:(%[t]), %[w]\n\t"
                             "cmpl %[v], %[w]\n\t"
                             "jne 2f\n\t"
                             "addl $4, %[s]\n\t"
                             "addl $4, %[t]\n\t"
                             "decl %[n]\n\t"
                             "jnz 1b\n"
                             "2:"
                             : [s] "+r"(dwSource), [t] "+r"(dwTarget), [n] "+r"(dwRun), [v] "=&r"(dwSrc),
                               [w] "=&r"(dwTar)
                             :
                             : "memory", "cc");
        }
        if (!dwRun && dwSize) {
            dwSrc = dwRead32(dwSource);
            dwTar = dwRead32(dwTarget);
            dwRun = (dwSrc != dwTar);
            if (!dwRun) {
                dwSource += 4;
                dwTarget += 4;
                dwSize--;
            }
        }
        if (dwRun) {
            *pdwPosition = dwTarget;
            *pdwSrcData = dwSrc;
            *pdwTarData = dwTar;
            return FALSE;
        }
    }
    return TRUE;
}

Boolean obj_FRM::blComparePatternB(uint32_t dwSource, uint32_t dwSize, uint8_t bTestPattern,
                                   uint32_t *pdwPosition, uint8_t *pbSrcData)
{
    vLoadGS0();
    if (dwSize == 0)
        return TRUE;
    uint8_t b;
    __asm__ volatile("1:\n\t"
                     "movb %%gs:(%[a]), %[b]\n\t"
                     "cmpb %[b], %[p]\n\t"
                     "jne 2f\n\t"
                     "incl %[a]\n\t"
                     "decl %[n]\n\t"
                     "jnz 1b\n"
                     "2:"
                     : [a] "+r"(dwSource), [n] "+r"(dwSize), [b] "=&q"(b)
                     : [p] "q"(bTestPattern)
                     : "memory", "cc");
    if (dwSize == 0)
        return TRUE;
    *pdwPosition = dwSource;
    *pbSrcData = b;
    return FALSE;
}

Boolean obj_FRM::blComparePatternW(uint32_t dwSource, uint32_t dwSize, uint16_t wTestPattern,
                                   uint32_t *pdwPosition, uint16_t *pwSrcData)
{
    vLoadGS0();
    while (dwSize) {
        uint32_t dwRun = dwBeforeStraddle(dwSource, 2, 2, dwSize);
        uint16_t w = 0;
        if (dwRun) {
            dwSize -= dwRun;
            __asm__ volatile("1:\n\t"
                             "movw %%gs:(%[a]), %[w]\n\t"
                             "cmpw %[w], %[p]\n\t"
                             "jne 2f\n\t"
                             "addl $2, %[a]\n\t"
                             "decl %[n]\n\t"
                             "jnz 1b\n"
                             "2:"
                             : [a] "+r"(dwSource), [n] "+r"(dwRun), [w] "=&r"(w)
                             : [p] "r"(wTestPattern)
                             : "memory", "cc");
        }
        if (!dwRun && dwSize) {
            w = wRead16(dwSource);
            dwRun = (w != wTestPattern);
            if (!dwRun) {
                dwSource += 2;
                dwSize--;
            }
        }
        if (dwRun) {
            *pdwPosition = dwSource;
            *pwSrcData = w;
            return FALSE;
        }
    }
    return TRUE;
}

Boolean obj_FRM::blComparePatternDW(uint32_t dwSource, uint32_t dwSize, uint32_t dwTestPattern,
                                    uint32_t *pdwPosition, uint32_t *pdwSrcData)
{
    vLoadGS0();
    while (dwSize) {
        uint32_t dwRun = dwBeforeStraddle(dwSource, 4, 4, dwSize);
        uint32_t dw = 0;
        if (dwRun) {
            dwSize -= dwRun;
            __asm__ volatile("1:\n\t"
                             "movl %%gs:(%[a]), %[v]\n\t"
                             "cmpl %[v], %[p]\n\t"
                             "jne 2f\n\t"
                             "addl $4, %[a]\n\t"
                             "decl %[n]\n\t"
                             "jnz 1b\n"
                             "2:"
                             : [a] "+r"(dwSource), [n] "+r"(dwRun), [v] "=&r"(dw)
                             : [p] "r"(dwTestPattern)
                             : "memory", "cc");
        }
        if (!dwRun && dwSize) {
            dw = dwRead32(dwSource);
            dwRun = (dw != dwTestPattern);
            if (!dwRun) {
                dwSource += 4;
                dwSize--;
            }
        }
        if (dwRun) {
            *pdwPosition = dwSource;
            *pdwSrcData = dw;
            return FALSE;
        }
    }
    return TRUE;
}

Boolean obj_FRM::blComparePatternQW(uint32_t dwSource, uint32_t dwSize, uint32_t dwTestPattern_lo,
                                    uint32_t dwTestPattern_hi, uint32_t *pdwPosition, uint32_t *pdwSrcData)
{
    vLoadGS0();
    while (dwSize) {
        uint32_t dwRun = dwBeforeStraddle(dwSource, 8, 4, dwSize);
        uint32_t dw = 0;
        if (dwRun) {
            dwSize -= dwRun;
            // at a difference in the high half the address moves on to it
            __asm__ volatile("1:\n\t"
                             "movl %%gs:(%[a]), %[v]\n\t"
                             "cmpl %[v], %[lo]\n\t"
                             "jne 2f\n\t"
                             "movl %%gs:4(%[a]), %[v]\n\t"
                             "cmpl %[v], %[hi]\n\t"
                             "jne 3f\n\t"
                             "addl $8, %[a]\n\t"
                             "decl %[n]\n\t"
                             "jnz 1b\n\t"
                             "jmp 2f\n"
                             "3:\n\t"
                             "addl $4, %[a]\n"
                             "2:"
                             : [a] "+r"(dwSource), [n] "+r"(dwRun), [v] "=&r"(dw)
                             : [lo] "r"(dwTestPattern_lo), [hi] "r"(dwTestPattern_hi)
                             : "memory", "cc");
        }
        if (!dwRun && dwSize) {
            dw = dwRead32(dwSource);
            if (dw != dwTestPattern_lo) {
                dwRun = 1;
            } else {
                dw = dwRead32(dwSource + 4);
                if (dw != dwTestPattern_hi) {
                    dwSource += 4;
                    dwRun = 1;
                } else {
                    dwSource += 8;
                    dwSize--;
                }
            }
        }
        if (dwRun) {
            *pdwPosition = dwSource;
            *pdwSrcData = dw;
            return FALSE;
        }
    }
    return TRUE;
}
