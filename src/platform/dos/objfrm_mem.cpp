// objfrm_mem.cpp - the memory primitives of obj_FRM on a PC in flat real mode: GS = 0
// and 32-bit offsets, one access of the element's width each, ascending, wrapping at 4 GB.
// They cannot fail; a compare reports its first difference through its out-parameters.
// The same asm runs in the host's 64-bit mode (GS base 0 there too), where the unit tests
// drive it over mapped memory below 4 GB.
#include "platform/dos/objfrm_mem.h"

// The asm is laid out by hand, an instruction or a step to a line, and so is the rest of
// this file: tools/format leaves it as it is.
// clang-format off

// ---- single accesses ----
//
// The search, fill and dump loops call these once per element, so they go without the
// frame pointer gcc keeps in 16-bit code by default: the argument is read through ESP.
#define RZK_FRM_LEAF __attribute__((optimize("omit-frame-pointer")))

RZK_FRM_LEAF uint8_t obj_FRM::bPeek(uint32_t dwAddress)
{
    vLoadGS0();
    return bRead8(dwAddress);
}

RZK_FRM_LEAF uint16_t obj_FRM::wPeek(uint32_t dwAddress)
{
    vLoadGS0();
    return wRead16(dwAddress);
}

RZK_FRM_LEAF uint32_t obj_FRM::dwPeek(uint32_t dwAddress)
{
    vLoadGS0();
    return dwRead32(dwAddress);
}

// The dump reads its lines' bytes here: one byte-wide read each, ascending, in a loop of
// 4 instructions a byte (source and target one past the run, a negative index up to 0, as
// FillB; the source's address taken in 32 bits, so it wraps at 4 GB in the host's 64-bit
// mode too).
void obj_FRM::ReadBlockB(uint32_t dwSource, uint8_t *pbTarget, uint32_t dwSize)
{
    vLoadGS0();
    if (dwSize == 0)
        return;
    intptr_t nIndex = -(intptr_t)dwSize;
    uint8_t bByte;
    __asm__ volatile("1:\n\t"
                     "movb %%gs:(%k[a],%k[i]), %[b]\n\t"
                     "movb %[b], (%[t],%[i])\n\t"
                     "inc %[i]\n\t"
                     "jnz 1b"
                     : [i] "+r"(nIndex), [b] "=&q"(bByte)
                     : [a] "r"(dwSource + dwSize), [t] "r"(pbTarget + dwSize)
                     : "memory", "cc");
}

// One loop of FillReadBack: the item written (STORE) and read back (LOAD) at ESI + index,
// the value stored through the pointer.
#define RZK_FILL_READ(STORE, LOAD)                                                     \
    __asm__ volatile("1:\n\t" STORE "\n\t" LOAD "\n\t"                                   \
                     "movl %[v], (%[p])\n\t"                                           \
                     "add $4, %[p]\n\t"                                                \
                     "incl %[i]\n\t"                                                   \
                     "jnz 1b"                                                          \
                     : [i] "+r"(dwIndex), [p] "+r"(pdwRead), [v] "=&r"(dwValue)        \
                     : [a] "r"(dwAddress), [d] "q"(dwData)                             \
                     : "memory", "cc")

// The items that do not run past FFFFFFFFh in one asm loop of their width (ESI one past
// the run, a negative index up to 0; the values stored through a pointer stepped along),
// an item that does alone, byte by byte.
void obj_FRM::FillReadBack(uint32_t dwAddress, int nWidth, uint32_t dwData, uint32_t *pdwRead, unsigned nCount)
{
    vLoadGS0();
    while (nCount) {
        uint32_t dwRun = dwBeforeStraddle(dwAddress, (uint32_t)nWidth, (uint32_t)nWidth, nCount);
        if (dwRun) {
            nCount -= dwRun;
            dwAddress += dwRun * (uint32_t)nWidth;
            uint32_t dwIndex = 0u - dwRun, dwValue;
            if (nWidth == 1)
                RZK_FILL_READ("movb %b[d], %%gs:(%[a],%[i])", "movzbl %%gs:(%[a],%[i]), %[v]");
            else if (nWidth == 2)
                RZK_FILL_READ("movw %w[d], %%gs:(%[a],%[i],2)", "movzwl %%gs:(%[a],%[i],2), %[v]");
            else
                RZK_FILL_READ("movl %[d], %%gs:(%[a],%[i],4)", "movl %%gs:(%[a],%[i],4), %[v]");
        }
        if (nCount) {
            vWriteSplit(dwAddress, dwData, nWidth);
            *pdwRead++ = dwReadSplit(dwAddress, nWidth);
            dwAddress += (uint32_t)nWidth;
            nCount--;
        }
    }
}

RZK_FRM_LEAF void obj_FRM::PokeB(uint32_t dwAddress, uint8_t bData)
{
    vLoadGS0();
    vWrite8(dwAddress, bData);
}

RZK_FRM_LEAF void obj_FRM::PokeW(uint32_t dwAddress, uint16_t wData)
{
    vLoadGS0();
    vWrite16(dwAddress, wData);
}

RZK_FRM_LEAF void obj_FRM::PokeDW(uint32_t dwAddress, uint32_t dwData)
{
    vLoadGS0();
    vWrite32(dwAddress, dwData);
}

// ---- blocks: one asm loop each, one access per element, ascending, wrapping ----
//
// Each loop holds the addresses one past the run's end and counts a negative index up
// to 0: the element at end + index (32-bit sums, so a run past FFFFFFFFh goes on at 0)
// costs its accesses, one step and one branch, with no separate counter.

void obj_FRM::CopyBlockB(uint32_t dwSource, uint32_t dwTarget, uint32_t dwSize)
{
    vLoadGS0();
    if (dwSize == 0)
        return;
    uint8_t b;
    uint32_t dwIndex = 0u - dwSize;
#define RZK_ELEM(k, L) "movb %%gs:" #k "(%[s],%[i]), %[b]\n\tmovb %[b], %%gs:" #k "(%[t],%[i])\n\t"
    __asm__ volatile(RZK_RUN32(RZK_ELEM)
                     : [i] "+r"(dwIndex), [b] "=&q"(b)
                     : [s] "r"(dwSource + dwSize), [t] "r"(dwTarget + dwSize)
                     : "memory", "cc");
}

void obj_FRM::CopyBlockDW(uint32_t dwSource, uint32_t dwTarget, uint32_t dwSize)
{
    vLoadGS0();
    while (dwSize) {
        uint32_t dwRun = dwMin(dwBeforeStraddle(dwSource, 4, 4, dwSize), dwBeforeStraddle(dwTarget, 4, 4, dwSize));
        if (dwRun) {
            dwSize -= dwRun;
            dwSource += dwRun * 4;
            dwTarget += dwRun * 4;
            uint32_t dw, dwIndex = 0u - dwRun;
#undef RZK_ELEM
#define RZK_ELEM(k, L) "movl %%gs:" #k "*4(%[s],%[i],4), %[v]\n\tmovl %[v], %%gs:" #k "*4(%[t],%[i],4)\n\t"
            __asm__ volatile(RZK_RUN8(RZK_ELEM)
                             : [i] "+r"(dwIndex), [v] "=&r"(dw)
                             : [s] "r"(dwSource), [t] "r"(dwTarget)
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
    uint32_t dwIndex = 0u - dwSize;
    __asm__ volatile("1:\n\t"
                     "movb %[d], %%gs:(%[a],%[i])\n\t"
                     "incl %[i]\n\t"
                     "jnz 1b"
                     : [i] "+r"(dwIndex)
                     : [a] "r"(dwAddress + dwSize), [d] "q"(bData)
                     : "memory", "cc");
}

void obj_FRM::FillW(uint32_t dwAddress, uint16_t wData, uint32_t dwSize)
{
    vLoadGS0();
    while (dwSize) {
        uint32_t dwRun = dwBeforeStraddle(dwAddress, 2, 2, dwSize);
        if (dwRun) {
            dwSize -= dwRun;
            dwAddress += dwRun * 2;
            uint32_t dwIndex = 0u - dwRun;
            __asm__ volatile("1:\n\t"
                             "movw %[d], %%gs:(%[a],%[i],2)\n\t"
                             "incl %[i]\n\t"
                             "jnz 1b"
                             : [i] "+r"(dwIndex)
                             : [a] "r"(dwAddress), [d] "r"(wData)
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
            dwAddress += dwRun * 4;
            uint32_t dwIndex = 0u - dwRun;
#undef RZK_ELEM
#define RZK_ELEM(k, L) "movl %[d], %%gs:" #k "*4(%[a],%[i],4)\n\t"
            __asm__ volatile(RZK_RUN8(RZK_ELEM)
                             : [i] "+r"(dwIndex)
                             : [a] "r"(dwAddress), [d] "r"(dwData)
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
            dwAddress += dwRun * 8;
            uint32_t dwIndex = 0u - dwRun;
            __asm__ volatile("1:\n\t"
                             "movl %[lo], %%gs:(%[a],%[i],8)\n\t"
                             "movl %[hi], %%gs:4(%[a],%[i],8)\n\t"
                             "incl %[i]\n\t"
                             "jnz 1b"
                             : [i] "+r"(dwIndex)
                             : [a] "r"(dwAddress), [lo] "r"(dwData_lo), [hi] "r"(dwData_hi)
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
    uint32_t dwIndex = 0u - dwSize;
    dwSource += dwSize;
    dwTarget += dwSize;
#undef RZK_ELEM
#define RZK_ELEM(k, L)                                                                 \
    "movb %%gs:" #k "(%[s],%[i]), %[b]\n\tcmpb %%gs:" #k "(%[t],%[i]), %[b]\n\tjne " L "f\n\t"
    __asm__ volatile(RZK_RUN32(RZK_ELEM)
                     : [i] "+r"(dwIndex), [b] "=&q"(b)
                     : [s] "r"(dwSource), [t] "r"(dwTarget)
                     : "memory", "cc");
    if (dwIndex == 0)
        return TRUE;
    dwTarget += dwIndex;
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
            uint32_t dwIndex = 0u - dwRun;
#undef RZK_ELEM
#define RZK_ELEM(k, L)                                                                 \
    "movl %%gs:" #k "*4(%[s],%[i],4), %[v]\n\tmovl %%gs:" #k "*4(%[t],%[i],4), %[w]\n\t"       \
    "cmpl %[v], %[w]\n\tjne " L "f\n\t"
            __asm__ volatile(RZK_RUN8(RZK_ELEM)
                             : [i] "+r"(dwIndex), [v] "=&r"(dwSrc), [w] "=&r"(dwTar)
                             : [s] "r"(dwSource + dwRun * 4), [t] "r"(dwTarget + dwRun * 4)
                             : "memory", "cc");
            // at a difference the index is minus the elements left, that one included
            dwSource += (dwRun + dwIndex) * 4;
            dwTarget += (dwRun + dwIndex) * 4;
            dwRun = dwIndex;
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
    uint32_t dwIndex = 0u - dwSize;
    dwSource += dwSize;
#undef RZK_ELEM
#define RZK_ELEM(k, L) "movb %%gs:" #k "(%[a],%[i]), %[b]\n\tcmpb %[b], %[p]\n\tjne " L "f\n\t"
    __asm__ volatile(RZK_RUN32(RZK_ELEM)
                     : [i] "+r"(dwIndex), [b] "=&q"(b)
                     : [a] "r"(dwSource), [p] "q"(bTestPattern)
                     : "memory", "cc");
    if (dwIndex == 0)
        return TRUE;
    *pdwPosition = dwSource + dwIndex;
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
            uint32_t dwIndex = 0u - dwRun;
#undef RZK_ELEM
#define RZK_ELEM(k, L) "movw %%gs:" #k "*2(%[a],%[i],2), %[w]\n\tcmpw %[w], %[p]\n\tjne " L "f\n\t"
            __asm__ volatile(RZK_RUN32(RZK_ELEM)
                             : [i] "+r"(dwIndex), [w] "=&r"(w)
                             : [a] "r"(dwSource + dwRun * 2), [p] "r"(wTestPattern)
                             : "memory", "cc");
            // at a difference the index is minus the elements left, that one included
            dwSource += (dwRun + dwIndex) * 2;
            dwRun = dwIndex;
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
            uint32_t dwIndex = 0u - dwRun;
#undef RZK_ELEM
#define RZK_ELEM(k, L) "movl %%gs:" #k "*4(%[a],%[i],4), %[v]\n\tcmpl %[v], %[p]\n\tjne " L "f\n\t"
            __asm__ volatile(RZK_RUN32(RZK_ELEM)
                             : [i] "+r"(dwIndex), [v] "=&r"(dw)
                             : [a] "r"(dwSource + dwRun * 4), [p] "r"(dwTestPattern)
                             : "memory", "cc");
            // at a difference the index is minus the elements left, that one included
            dwSource += (dwRun + dwIndex) * 4;
            dwRun = dwIndex;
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

// ---- the search walk ----
//
// At every start address the key test (the BIOS keyboard buffer's head and tail words,
// 0040:001Ah and 0040:001Ch, as one double word against EAX, their value as last seen:
// where they changed, a stub looks whether a key waits, head and tail differing, and
// else goes on at the address with EAX updated), then the pattern's first byte with a
// register, then for a longer pattern its other bytes, ascending, to the first
// difference, through an unrolled chain of compares: the chain is entered by a call at
// its place for the pattern's length, returns at a difference and ends the walk at a
// match. The walk goes 8 addresses an iteration after the run's first (count mod 8), as
// the copy and compare loops do. A pattern longer than the chain goes through the byte
// loop below.
//
// The chain compares the bytes at EDX - d with rzk_find_tail + FIND_CHAIN - d, d from
// FIND_CHAIN down to 1: EDX is the start address + the pattern's length, and the
// pattern's bytes 1 to length - 1 are copied to the end of rzk_find_tail.
enum { FIND_CHAIN = 32 };     // the asm below spells it out: "+32-", 32 blocks
static uint8_t gabFindTail[FIND_CHAIN] __asm__("rzk_find_tail") __attribute__((used));

#if defined(__x86_64__)
// the host's unit tests: 64-bit addresses of code and data (rzk_dos_fmt_host is built
// without the red zone, so the chain's call keeps the frame)
#define RZK_FIND_TAIL(d) "rzk_find_tail+32-" d "(%%rip)"
#define RZK_FIND_RET ".byte 0x74, 1\n\tret\n\t"
#define RZK_FIND_ENTRY "leaq 8f(%%rip), %%rdx\n\tsubq %%rax, %%rdx\n\tmovq %%rdx, %[entry]\n\t"
#define RZK_FIND_DROP_RET "addq $8, %%rsp\n\t"
#else
// .code16gcc: near calls push a 32-bit return address, "retl" takes it back
#define RZK_FIND_TAIL(d) "rzk_find_tail+32-" d
#define RZK_FIND_RET ".byte 0x74, 2\n\tretl\n\t"
#define RZK_FIND_ENTRY "movl $8f, %%edx\n\tsubl %%eax, %%edx\n\tmovl %%edx, %[entry]\n\t"
#define RZK_FIND_DROP_RET "addw $4, %%sp\n\t"
#endif
// one block: the byte at EDX - d against the pattern's; "je" over the "ret" of a difference
#define RZK_FIND_BLOCK(d) "movb %%gs:-" d "(%%edx), %%bh\n\tcmpb " RZK_FIND_TAIL(d) ", %%bh\n\t" RZK_FIND_RET
// The constants the search's asm names: the keyboard buffer's head and tail (linear
// addresses, GS = 0) and the results.
#define RZK_FIND_CONSTANTS                                                             \
    [kbd_head] "i"(BDA + BDA_KBD_HEAD), [kbd_tail] "i"(BDA + BDA_KBD_TAIL),            \
    [end_of_walk] "i"(FIND_END), [match] "i"(FIND_MATCH), [key] "i"(FIND_KEY)
// the key test of address k: head and tail as last seen; 6k: on after it, 7k: they changed
#define RZK_KEYTEST(k) "cmpl %%gs:%c[kbd_head], %%eax\n\tjne 7" #k "f\n6" #k ":\n\t"
// address k of the walk at displacement d: key test, first byte, the chain; 5k: the next
// address. Address 8 is the one-at-a-time loop's, at displacement 0.
#define RZK_FIND_LONG(k, d)                                                            \
    RZK_KEYTEST(k) "cmpb %%gs:" #d "(%%esi,%%ecx), %%bl\n\tjne 5" #k "f\n\t"             \
    "leal " #d "(%%edi,%%ecx), %%edx\n\tcall *%[entry]\n5" #k ":\n\t"
#define RZK_FIND_SHORT(k, d) RZK_KEYTEST(k) "cmpb %%gs:" #d "(%%esi,%%ecx), %%bl\n\tje 4" #k "f\n\t"
#define RZK_FIND_X8(M) M(0, 0) M(1, 1) M(2, 2) M(3, 3) M(4, 4) M(5, 5) M(6, 6) M(7, 7)
// where head and tail changed at address k: a key waits (3k), or on at 6k
#define RZK_KEYSEEN(k)                                                                 \
    "7" #k ":\n\tmovl %%gs:%c[kbd_head], %%eax\n\tmovl %%eax, %%edx\n\tshrl $16, %%edx\n\t" \
    "cmpw %%dx, %%ax\n\tjne 3" #k "f\n\tjmp 6" #k "b\n"
// the walk: ESI = the end of the start addresses, ECX = minus their count up to 0; EAX
// starts as no head and tail can be, so that the first address looks at them whole;
// 3k: a key waits at address k, 4k: the pattern is at address k (stubs as RZK_RUN8's)
#define RZK_FIND_WALK(ADDR)                                                            \
    "movl %[end], %%esi\n\t"                                                           \
    "movl %[count], %%ecx\n\t"                                                         \
    "negl %%ecx\n\t"                                                                   \
    "movl %[len], %%edi\n\t"                                                           \
    "addl %%esi, %%edi\n\t"                                                            \
    "movb %[first], %%bl\n\t"                                                          \
    "movl %%gs:%c[kbd_head], %%eax\n\t"                                                \
    "notl %%eax\n\t"                                                                   \
    "testl $7, %%ecx\n\t"                                                              \
    "jz 2f\n"                                                                          \
    "1:\n\t" ADDR(8, 0) "incl %%ecx\n\t"                                               \
    "testl $7, %%ecx\n\t"                                                              \
    "jnz 1b\n\t"                                                                       \
    "testl %%ecx, %%ecx\n\t"                                                           \
    "jz 10f\n"                                                                         \
    "2:\n\t" RZK_FIND_X8(ADDR) "addl $8, %%ecx\n\t"                                    \
    "jnz 2b\n"                                                                         \
    "10:\n\t"                                                                          \
    "movw %[end_of_walk], %[r]\n\t"                                                    \
    "jmp 9f\n"                                                                         \
    RZK_KEYSEEN(0) RZK_KEYSEEN(1) RZK_KEYSEEN(2) RZK_KEYSEEN(3) RZK_KEYSEEN(4)         \
    RZK_KEYSEEN(5) RZK_KEYSEEN(6) RZK_KEYSEEN(7) RZK_KEYSEEN(8)                        \
    "37:\n\tincl %%ecx\n36:\n\tincl %%ecx\n35:\n\tincl %%ecx\n34:\n\tincl %%ecx\n"     \
    "33:\n\tincl %%ecx\n32:\n\tincl %%ecx\n31:\n\tincl %%ecx\n30:\n38:\n\t"             \
    "movw %[key], %[r]\n\t"                                                            \
    "jmp 9f\n"                                                                         \
    "47:\n\tincl %%ecx\n46:\n\tincl %%ecx\n45:\n\tincl %%ecx\n44:\n\tincl %%ecx\n"     \
    "43:\n\tincl %%ecx\n42:\n\tincl %%ecx\n41:\n\tincl %%ecx\n40:\n48:\n\t"             \
    "movw %[match], %[r]\n"                                                            \
    "9:\n\t"                                                                           \
    "movl %%ecx, %[index]\n\t"

// At most 2^31 start addresses in one walk: the count is held as a negative index.
static uint16_t wFindRun(uint32_t dwFrom, uint32_t dwCount, const uint8_t *pbPattern, uint32_t dwLength,
                         uint32_t *pdwAt)
{
    uint32_t dwEnd = dwFrom + dwCount, dwIndex = 0;
    uint16_t wResult = FIND_END;
    uint8_t bFirst = pbPattern[0];

    if (dwLength == 1) {
        __asm__ volatile(RZK_FIND_WALK(RZK_FIND_SHORT)
                         : [r] "=m"(wResult), [index] "=m"(dwIndex)
                         : [end] "m"(dwEnd), [count] "m"(dwCount), [len] "m"(dwLength), [first] "m"(bFirst),
                           RZK_FIND_CONSTANTS
                         : "eax", "ebx", "ecx", "edx", "esi", "edi", "memory", "cc");
    } else {
        uintptr_t uEntry = 0;   // "+m": written first, so never given an input's place
        for (uint32_t i = 1; i < dwLength; i++)
            gabFindTail[FIND_CHAIN - dwLength + i] = pbPattern[i];
        __asm__ volatile("movl %[len], %%eax\n\t"
                         "decl %%eax\n\t"
                         "imull $(6f-7f), %%eax, %%eax\n\t" RZK_FIND_ENTRY
                         RZK_FIND_WALK(RZK_FIND_LONG)
                         "jmp 11f\n"
                         "7:\n\t" RZK_FIND_BLOCK("32") "6:\n\t"
                         ".irp d,31,30,29,28,27,26,25,24,23,22,21,20,19,18,17,16,15,14,13,12,11,10,9,8,7,6,5,4,3,2,1\n\t"
                         RZK_FIND_BLOCK("\\d") ".endr\n"
                         // every byte matched: the walk ends at the address, EDX - the length
                         "8:\n\t" RZK_FIND_DROP_RET
                         "subl %%edi, %%edx\n\t"
                         "movl %%edx, %%ecx\n\t"
                         "jmp 40b\n"
                         "11:"
                         : [r] "=m"(wResult), [index] "=m"(dwIndex), [entry] "+m"(uEntry)
                         : [end] "m"(dwEnd), [count] "m"(dwCount), [len] "m"(dwLength), [first] "m"(bFirst),
                           [tail] "m"(gabFindTail), RZK_FIND_CONSTANTS
                         : "eax", "ebx", "ecx", "edx", "esi", "edi", "memory", "cc");
    }
    *pdwAt = dwEnd + dwIndex;
    return wResult;
}

static uint16_t wFindLong(uint32_t dwFrom, uint32_t dwTo, const uint8_t *pbPattern, uint32_t dwLength,
                          uint32_t *pdwAt);

uint16_t obj_FRM::wFindPattern(uint32_t dwFrom, uint32_t dwTo, const uint8_t *pbPattern, uint32_t dwLength,
                               uint32_t *pdwAt)
{
    vLoadGS0();
    if (dwLength <= FIND_CHAIN + 1) {
        for (;;) {
            uint32_t dwLeft = dwTo - dwFrom;    // the addresses after dwFrom
            uint32_t dwCount = dwLeft < 0x80000000u ? dwLeft + 1 : 0x80000000u;
            uint16_t wFound = wFindRun(dwFrom, dwCount, pbPattern, dwLength, pdwAt);
            if (wFound != FIND_END || dwCount == dwLeft + 1)
                return wFound;
            dwFrom += dwCount;
        }
    }
    return wFindLong(dwFrom, dwTo, pbPattern, dwLength, pdwAt);
}

// A pattern longer than the chain: its bytes one by one.
static uint16_t wFindLong(uint32_t dwFrom, uint32_t dwTo, const uint8_t *pbPattern, uint32_t dwLength,
                          uint32_t *pdwAt)
{
    uint32_t dwAt = dwFrom;
    uint16_t wResult;

    __asm__ volatile("1:\n\t"
                     "movw %%gs:%c[kbd_head], %%ax\n\t"
                     "cmpw %%gs:%c[kbd_tail], %%ax\n\t"
                     "jne 5f\n\t"
                     "movl %[at], %%edx\n\t"
                     "movl %[pat], %%esi\n\t"
                     "movl %[len], %%ecx\n"
                     "2:\n\t"
                     "movb %%gs:(%%edx), %%al\n\t"
                     "cmpb (%%esi), %%al\n\t"
                     "jne 3f\n\t"
                     "incl %%edx\n\t"
                     "incl %%esi\n\t"
                     "decl %%ecx\n\t"
                     "jnz 2b\n\t"
                     "movw %[match], %[r]\n\t"
                     "jmp 9f\n"
                     "3:\n\t"
                     "cmpl %[to], %[at]\n\t"
                     "je 4f\n\t"
                     "incl %[at]\n\t"
                     "jmp 1b\n"
                     "4:\n\t"
                     "movw %[end_of_walk], %[r]\n\t"
                     "jmp 9f\n"
                     "5:\n\t"
                     "movw %[key], %[r]\n"
                     "9:"
                     : [at] "+r"(dwAt), [r] "=m"(wResult)
                     : [to] "r"(dwTo), [pat] "m"(pbPattern), [len] "m"(dwLength), RZK_FIND_CONSTANTS
                     : "eax", "ecx", "edx", "esi", "memory", "cc");
    *pdwAt = dwAt;
    return wResult;
}
