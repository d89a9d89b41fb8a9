// objfrm_mem.h - what the DOS memory primitives share (objfrm_mem.cpp in the main code
// segment, objfrm_memtest.cpp in the far one): the single accesses through GS, the split
// of an element that straddles 4 GB, and the unrolled-loop macros of their asm.
#ifndef RZK_PLATFORM_DOS_OBJFRM_MEM_H
#define RZK_PLATFORM_DOS_OBJFRM_MEM_H

#include "objfrm.h"

#include "platform/pc.h"

// clang-format off

namespace {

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

// ---- the unrolled loops ----
//
// A run's first (count mod U) elements go one per iteration (label 1), then the body
// (label 2) handles U elements with their accesses, one index step and one branch:
// U = 8 (RZK_RUN8) for the double word copy and compare, 32 (RZK_RUN32) for the byte
// loops and the pattern compares, the loops of the commands that go over large blocks.
// RZK_ELEM(k, L) is element k of the body at index + k; a compare leaves the body for
// label L, its stub, which adds k to the index (the stubs fall through each other's
// increments) and ends at label 9. At the end of the run the index is 0.
#define RZK_RUN(ELEM, MASK, U, XU, STUB0, STUBS)                                       \
    "testl $" MASK ", %[i]\n\t"                                                         \
    "jz 2f\n"                                                                          \
    "1:\n\t" ELEM(0, STUB0) "incl %[i]\n\t"                                            \
    "testl $" MASK ", %[i]\n\t"                                                         \
    "jnz 1b\n\t"                                                                       \
    "testl %[i], %[i]\n\t"                                                             \
    "jz 9f\n"                                                                          \
    "2:\n\t" XU(ELEM) "addl $" U ", %[i]\n\t"                                           \
    "jnz 2b\n\t"                                                                       \
    "jmp 9f\n" STUBS STUB0 ":\n"                                                       \
    "9:"
#define RZK_X8(M)                                                                      \
    M(0, "20") M(1, "21") M(2, "22") M(3, "23") M(4, "24") M(5, "25") M(6, "26") M(7, "27")
#define RZK_RUN8(ELEM)                                                                 \
    RZK_RUN(ELEM, "7", "8", RZK_X8, "20",                                              \
            "27:\n\tincl %[i]\n26:\n\tincl %[i]\n25:\n\tincl %[i]\n24:\n\tincl %[i]\n"         \
            "23:\n\tincl %[i]\n22:\n\tincl %[i]\n21:\n\tincl %[i]\n")
#define RZK_X32(M)                                                                     \
    M(0, "100") M(1, "101") M(2, "102") M(3, "103") M(4, "104") M(5, "105") M(6, "106")   \
    M(7, "107") M(8, "108") M(9, "109") M(10, "110") M(11, "111") M(12, "112")            \
    M(13, "113") M(14, "114") M(15, "115") M(16, "116") M(17, "117") M(18, "118")         \
    M(19, "119") M(20, "120") M(21, "121") M(22, "122") M(23, "123") M(24, "124")         \
    M(25, "125") M(26, "126") M(27, "127") M(28, "128") M(29, "129") M(30, "130")         \
    M(31, "131")
#define RZK_RUN32(ELEM)                                                                \
    RZK_RUN(ELEM, "31", "32", RZK_X32, "100",                                          \
            "131:\n\tincl %[i]\n130:\n\tincl %[i]\n129:\n\tincl %[i]\n128:\n\tincl %[i]\n"     \
            "127:\n\tincl %[i]\n126:\n\tincl %[i]\n125:\n\tincl %[i]\n124:\n\tincl %[i]\n"     \
            "123:\n\tincl %[i]\n122:\n\tincl %[i]\n121:\n\tincl %[i]\n120:\n\tincl %[i]\n"     \
            "119:\n\tincl %[i]\n118:\n\tincl %[i]\n117:\n\tincl %[i]\n116:\n\tincl %[i]\n"     \
            "115:\n\tincl %[i]\n114:\n\tincl %[i]\n113:\n\tincl %[i]\n112:\n\tincl %[i]\n"     \
            "111:\n\tincl %[i]\n110:\n\tincl %[i]\n109:\n\tincl %[i]\n108:\n\tincl %[i]\n"     \
            "107:\n\tincl %[i]\n106:\n\tincl %[i]\n105:\n\tincl %[i]\n104:\n\tincl %[i]\n"     \
            "103:\n\tincl %[i]\n102:\n\tincl %[i]\n101:\n\tincl %[i]\n")

// clang-format on

#endif
