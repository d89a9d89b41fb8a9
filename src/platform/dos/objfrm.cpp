// objfrm.cpp - obj_FRM on a real-mode PC: the platform's part of flat real mode (the
// test for a protected-mode host and the load of the 4 GB limits; blSet itself, the A20
// members and vA20Wait are portable, in src/objfrm.cpp) and the CR0 cache bits (the
// memory primitives are in objfrm_mem.cpp). The cache members report FALSE on a 386 or
// under a protected-mode host (a memory manager).
#include "objfrm.h"

#include <string.h>

#include "dos.h"

namespace {

// One segment descriptor as the processor reads it: flags holds the access byte (bits
// 0-7) and the granularity and size bits (12-15); base and limit are spread over the
// fields they occupy.
#define GDT_ENTRY(flags, base, limit)                                                                                  \
    ((((uint64_t)(base)&0xFF000000u) << 32) | (((uint64_t)(flags)&0xF0FFu) << 40) |                                    \
     (((uint64_t)(limit)&0x000F0000u) << 32) | (((uint64_t)(base)&0x00FFFFFFu) << 16) |                                \
     ((uint64_t)(limit)&0x0000FFFFu))

const uint16_t awGDTRTemplate[3] = { 0x001F, 0x0000, 0x0000 };  // limit, 32-bit base
// The temporary descriptor table. The code descriptor's base is made our CS's at run
// time; the data descriptor's base is never used, since every segment register is loaded
// again in real mode (which sets the base and keeps the 4 GB limit) before it is used.
const uint64_t aqwGDTTemplate[3] = {
    GDT_ENTRY(0, 0, 0),                      // the null descriptor
    GDT_ENTRY(0x009A, 0x000000FF, 0xFFFF),   // 08h: code, 16-bit, 64 KB
    GDT_ENTRY(0x8092, 0x000000FF, 0xFFFFF),  // 10h: data, writable, 4 GB in 4 KB pages
};

enum : uint32_t {
    CR0_PE = 0x00000001,
    CR0_CACHE_BITS = 0x60000000,  // CD (bit 30) and NW (bit 29)
    EFLAGS_AC = 0x00040000,       // settable from the 486 on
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

// Set while the caches are off by the run's doing; dwCachesFound holds CD and NW as the
// run found them then, for the terminate path (vCachesBackOn).
bool blCachesTurnedOff;
uint32_t dwCachesFound;

// Disabling: WBINVD, INVD, CD and NW set, CR0 read back, WBINVD, INVD. Otherwise CD and
// NW become dwBits's.
Boolean blCacheBits(bool blDisable, uint32_t dwBits)
{
    if (blProtectedMode() || !blIs486())
        return FALSE;
    uint32_t dwCR0;
    if (blDisable) {
        __asm__ volatile("movl %%cr0, %0" : "=r"(dwCR0));
        if ((dwCR0 & CR0_CACHE_BITS) != CR0_CACHE_BITS) {
            blCachesTurnedOff = true;
            dwCachesFound = dwCR0 & CR0_CACHE_BITS;
        }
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
        return blOf((dwCR0 & CR0_CACHE_BITS) == CR0_CACHE_BITS);
    }
    blCachesTurnedOff = false;
    __asm__ volatile("movl %%cr0, %0\n\t"
                     "andl %1, %0\n\t"
                     "orl %2, %0\n\t"
                     "movl %0, %%cr0\n\t"
                     "movl %%cr0, %0"
                     : "=&r"(dwCR0)
                     : "i"(~CR0_CACHE_BITS), "r"(dwBits)
                     : "memory");
    return blOf((dwCR0 & CR0_CACHE_BITS) == dwBits);
}

}  // namespace

void vCachesBackOn()
{
    if (blCachesTurnedOff)
        blCacheBits(false, dwCachesFound);
}

// ---- flat real mode ----

Boolean obj_FRM::blUnderProtectedModeHost()
{
    return blOf(blProtectedMode());
}

// Protected mode for the few instructions that load a 4 GB data descriptor into DS, ES,
// FS and GS, then back to real mode, where the segment registers keep those limits.
void obj_FRM::vLoadFlatLimits()
{
    uint8_t abGDT[sizeof aqwGDTTemplate];  // bytes: no 8-byte alignment of the stack needed
    uint16_t GDTR[3];
    uint32_t *pdwGDTBase = (uint32_t *)&GDTR[1];

    memcpy(GDTR, awGDTRTemplate, sizeof GDTR);
    memcpy(abGDT, aqwGDTTemplate, sizeof abGDT);

    uint16_t wSS, wCS, wDS;
    __asm__("movw %%ss, %0" : "=r"(wSS));
    __asm__("movw %%cs, %0" : "=r"(wCS));
    __asm__("movw %%ds, %0" : "=r"(wDS));
    *pdwGDTBase = (uint32_t)wSS * 16 + (uint32_t)(uintptr_t)abGDT;
    __asm__ volatile("lgdtl %0" : : "m"(GDTR) : "memory");

    uint32_t dwCodeBase = (uint32_t)wCS * 16;
    uint8_t *pbCode16 = abGDT + 8;  // the descriptor 08h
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
                     ".byte 0xEA\n\t"  // jmp far 08h:4f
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
                     ".byte 0xEA\n\t"  // jmp far <our CS>:2f
                     ".word 2f\n"
                     "3:\n\t"
                     ".word 0\n"
                     "2:\n\t"
                     "sti\n\t"
                     "movw %w[ds], %%ds\n\t"  // the compiler relies on DS = ES = SS
                     "movw %w[ds], %%es"
                     :
                     : [cs] "r"(wCS), [ds] "r"(wDS)
                     : "eax", "memory", "cc");
}

Boolean obj_FRM::blInternalCacheDisable()
{
    return blCacheBits(true, 0);
}

Boolean obj_FRM::blInternalCacheEnable()
{
    return blCacheBits(false, 0);
}

Boolean obj_FRM::blInternalCacheRestore(uint32_t dwBits)
{
    return blCacheBits(false, dwBits & CR0_CACHE_BITS);
}

uint32_t obj_FRM::dwInternalCacheBits()
{
    if (blProtectedMode() || !blIs486())
        return 0;
    uint32_t dwCR0;
    __asm__ volatile("movl %%cr0, %0" : "=r"(dwCR0));
    return dwCR0 & CR0_CACHE_BITS;
}

Boolean obj_FRM::blDisableL1Cache()
{
    return blCacheBits(true, 0);
}

Boolean obj_FRM::blEnableL1Cache()
{
    return blCacheBits(false, 0);
}
