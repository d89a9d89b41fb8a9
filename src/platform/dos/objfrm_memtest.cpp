// objfrm_memtest.cpp - the memory test's elements of obj_FRM on a PC in flat real mode
// (the address pattern, the march elements, the random data), in the far code segment
// beside the memory test itself: it calls each once for a whole run of double words.
#include "platform/dos/objfrm_mem.h"

// The asm is laid out by hand, an instruction or a step to a line, and so is the rest of
// this file: tools/format leaves it as it is.
// clang-format off

// ---- the memory test's elements: one access of 32 bits per double word ----
// Runs that cannot straddle 4 GB go through the loops below (the address and the march
// elements unrolled by 8 upwards); a double word whose bytes would pass FFFFFFFFh is
// done alone, split as every primitive splits it.

void obj_FRM::FillAddressDW(uint32_t dwAddress, uint32_t dwSize, uint32_t dwXor)
{
    vLoadGS0();
    while (dwSize) {
        uint32_t dwRun = dwBeforeStraddle(dwAddress, 4, 4, dwSize);
        if (dwRun) {
            dwSize -= dwRun;
            dwAddress += dwRun * 4;
            uint32_t dw, dwIndex = 0u - dwRun;
            if (dwXor == 0 || dwXor == 0xFFFFFFFF) {
                // the value steps as the address does (its complement the other way)
                dw = (dwAddress - dwRun * 4) ^ dwXor;
#undef RZK_ELEM
#define RZK_ELEM(k, L) "movl %[v], %%gs:" #k "*4(%[a],%[i],4)\n\taddl %[s], %[v]\n\t"
                __asm__ volatile(RZK_RUN8(RZK_ELEM)
                                 : [i] "+r"(dwIndex), [v] "+r"(dw)
                                 : [a] "r"(dwAddress), [s] "r"(dwXor ? 0u - 4u : 4u)
                                 : "memory", "cc");
            } else {
#undef RZK_ELEM
#define RZK_ELEM(k, L) "leal " #k "*4(%[a],%[i],4), %[v]\n\txorl %[m], %[v]\n\t" \
                       "movl %[v], %%gs:" #k "*4(%[a],%[i],4)\n\t"
                __asm__ volatile(RZK_RUN8(RZK_ELEM)
                                 : [i] "+r"(dwIndex), [v] "=&r"(dw)
                                 : [a] "r"(dwAddress), [m] "r"(dwXor)
                                 : "memory", "cc");
            }
        }
        if (dwSize) {
            vWrite32(dwAddress, dwAddress ^ dwXor);
            dwAddress += 4;
            dwSize--;
        }
    }
}

Boolean obj_FRM::blCompareAddressDW(uint32_t dwAddress, uint32_t dwSize, uint32_t dwXor,
                                    uint32_t *pdwPosition, uint32_t *pdwSrcData)
{
    vLoadGS0();
    while (dwSize) {
        uint32_t dwRun = dwBeforeStraddle(dwAddress, 4, 4, dwSize);
        uint32_t dw = 0;
        if (dwRun) {
            dwSize -= dwRun;
            uint32_t dwWant, dwIndex = 0u - dwRun;
            if (dwXor == 0 || dwXor == 0xFFFFFFFF) {
                // the value wanted steps as the address does (its complement the other way)
                dwWant = dwAddress ^ dwXor;
#undef RZK_ELEM
#define RZK_ELEM(k, L) "movl %%gs:" #k "*4(%[a],%[i],4), %[v]\n\t" \
                       "cmpl %[v], %[w]\n\tjne " L "f\n\taddl %[s], %[w]\n\t"
                __asm__ volatile(RZK_RUN8(RZK_ELEM)
                                 : [i] "+r"(dwIndex), [v] "=&r"(dw), [w] "+r"(dwWant)
                                 : [a] "r"(dwAddress + dwRun * 4), [s] "r"(dwXor ? 0u - 4u : 4u)
                                 : "memory", "cc");
            } else {
#undef RZK_ELEM
#define RZK_ELEM(k, L) "movl %%gs:" #k "*4(%[a],%[i],4), %[v]\n\t" \
                       "leal " #k "*4(%[a],%[i],4), %[w]\n\txorl %[m], %[w]\n\t" \
                       "cmpl %[v], %[w]\n\tjne " L "f\n\t"
                __asm__ volatile(RZK_RUN8(RZK_ELEM)
                                 : [i] "+r"(dwIndex), [v] "=&r"(dw), [w] "=&r"(dwWant)
                                 : [a] "r"(dwAddress + dwRun * 4), [m] "r"(dwXor)
                                 : "memory", "cc");
            }
            // at a difference the index is minus the elements left, that one included
            dwAddress += (dwRun + dwIndex) * 4;
            dwRun = dwIndex;
        }
        if (!dwRun && dwSize) {
            dw = dwRead32(dwAddress);
            dwRun = (dw != (dwAddress ^ dwXor));
            if (!dwRun) {
                dwAddress += 4;
                dwSize--;
            }
        }
        if (dwRun) {
            *pdwPosition = dwAddress;
            *pdwSrcData = dw;
            return FALSE;
        }
    }
    return TRUE;
}

// Upwards unrolled; downwards one double word an iteration, the index counting down.
Boolean obj_FRM::blMarchDW(uint32_t dwAddress, uint32_t dwSize, uint32_t dwExpect, uint32_t dwWrite,
                           Boolean blDown, uint32_t *pdwPosition, uint32_t *pdwSrcData)
{
    vLoadGS0();
    while (dwSize) {
        uint32_t dwLow = blDown ? dwAddress + (dwSize - 1) * 4 : dwAddress;
        uint32_t dwRun = blDown ? 0 : dwBeforeStraddle(dwAddress, 4, 4, dwSize);
        if (blDown && dwAddress % 4 == 0 && dwAddress + (dwSize - 1) * 4 >= dwAddress)
            dwRun = dwSize;  // aligned and below 4 GB: no double word straddles
        uint32_t dw = 0;
        if (dwRun && !blDown) {
            dwSize -= dwRun;
            uint32_t dwIndex = 0u - dwRun;
#undef RZK_ELEM
#define RZK_ELEM(k, L) "movl %%gs:" #k "*4(%[a],%[i],4), %[v]\n\t" \
                       "movl %[w], %%gs:" #k "*4(%[a],%[i],4)\n\t" \
                       "cmpl %[v], %[x]\n\tjne " L "f\n\t"
            __asm__ volatile(RZK_RUN8(RZK_ELEM)
                             : [i] "+r"(dwIndex), [v] "=&r"(dw)
                             : [a] "r"(dwAddress + dwRun * 4), [w] "r"(dwWrite), [x] "r"(dwExpect)
                             : "memory", "cc");
            // at a difference the index is minus the elements left, that one included:
            // it was written, the walk goes on after it
            dwAddress += (dwRun + dwIndex) * 4;
            if (dwIndex) {
                *pdwPosition = dwAddress;
                *pdwSrcData = dw;
                return FALSE;
            }
            continue;
        }
        if (dwRun) {
            // the index counts the double words left, down to 0: the first (count mod 8)
            // one an iteration, then 8 (element k of the body at index - 1 - k); a
            // difference leaves for its stub, which takes k off the index
            uint32_t dwIndex = dwRun;
#undef RZK_ELEM
#define RZK_ELEM(k, L) "movl %%gs:-4-" #k "*4(%[a],%[i],4), %[v]\n\t" \
                       "movl %[w], %%gs:-4-" #k "*4(%[a],%[i],4)\n\t" \
                       "cmpl %[v], %[x]\n\tjne " L "f\n\t"
            __asm__ volatile("testl $7, %[i]\n\t"
                             "jz 2f\n"
                             "1:\n\t" RZK_ELEM(0, "20") "decl %[i]\n\t"
                             "testl $7, %[i]\n\t"
                             "jnz 1b\n\t"
                             "testl %[i], %[i]\n\t"
                             "jz 9f\n"
                             "2:\n\t" RZK_X8(RZK_ELEM) "subl $8, %[i]\n\t"
                             "jnz 2b\n\t"
                             "jmp 9f\n"
                             "27:\n\tdecl %[i]\n26:\n\tdecl %[i]\n25:\n\tdecl %[i]\n24:\n\tdecl %[i]\n"
                             "23:\n\tdecl %[i]\n22:\n\tdecl %[i]\n21:\n\tdecl %[i]\n20:\n"
                             "9:"
                             : [i] "+r"(dwIndex), [v] "=&r"(dw)
                             : [a] "r"(dwAddress), [w] "r"(dwWrite), [x] "r"(dwExpect)
                             : "memory", "cc");
            // at a difference the index counts that double word and the ones below it
            if (dwIndex) {
                *pdwPosition = dwAddress + (dwIndex - 1) * 4;
                *pdwSrcData = dw;
                return FALSE;
            }
            return TRUE;
        }
        dw = dwRead32(dwLow);
        vWrite32(dwLow, dwWrite);
        if (blDown)
            dwSize--;
        else {
            dwAddress += 4;
            dwSize--;
        }
        if (dw != dwExpect) {
            *pdwPosition = dwLow;
            *pdwSrcData = dw;
            return FALSE;
        }
    }
    return TRUE;
}

// One step of the random pattern's generator (dwNextRandom) on %[x], %[t] scratch.
#define RZK_XORSHIFT                                                                   \
    "movl %[x], %[t]\n\tshll $13, %[t]\n\txorl %[t], %[x]\n\t"                         \
    "movl %[x], %[t]\n\tshrl $17, %[t]\n\txorl %[t], %[x]\n\t"                         \
    "movl %[x], %[t]\n\tshll $5, %[t]\n\txorl %[t], %[x]\n\t"

void obj_FRM::FillRandomDW(uint32_t dwAddress, uint32_t dwSize, uint32_t *pdwState)
{
    uint32_t x = *pdwState;
    vLoadGS0();
    while (dwSize) {
        uint32_t dwRun = dwBeforeStraddle(dwAddress, 4, 4, dwSize);
        if (dwRun) {
            dwSize -= dwRun;
            dwAddress += dwRun * 4;
            uint32_t t, dwIndex = 0u - dwRun;
#undef RZK_ELEM
#define RZK_ELEM(k, L) RZK_XORSHIFT "movl %[x], %%gs:" #k "*4(%[a],%[i],4)\n\t"
            __asm__ volatile(RZK_RUN8(RZK_ELEM)
                             : [i] "+r"(dwIndex), [x] "+r"(x), [t] "=&r"(t)
                             : [a] "r"(dwAddress)
                             : "memory", "cc");
        }
        if (dwSize) {
            x = dwNextRandom(x);
            vWrite32(dwAddress, x);
            dwAddress += 4;
            dwSize--;
        }
    }
    *pdwState = x;
}

Boolean obj_FRM::blCompareRandomDW(uint32_t dwAddress, uint32_t dwSize, uint32_t *pdwState,
                                   uint32_t *pdwPosition, uint32_t *pdwSrcData)
{
    uint32_t x = *pdwState;
    vLoadGS0();
    while (dwSize) {
        uint32_t dwRun = dwBeforeStraddle(dwAddress, 4, 4, dwSize);
        uint32_t dw = 0;
        if (dwRun) {
            dwSize -= dwRun;
            uint32_t t, dwIndex = 0u - dwRun;
#undef RZK_ELEM
#define RZK_ELEM(k, L) RZK_XORSHIFT "movl %%gs:" #k "*4(%[a],%[i],4), %[v]\n\t" \
                       "cmpl %[v], %[x]\n\tjne " L "f\n\t"
            __asm__ volatile(RZK_RUN8(RZK_ELEM)
                             : [i] "+r"(dwIndex), [x] "+r"(x), [t] "=&r"(t), [v] "=&r"(dw)
                             : [a] "r"(dwAddress + dwRun * 4)
                             : "memory", "cc");
            // at a difference the index is minus the elements left, that one included
            dwAddress += (dwRun + dwIndex) * 4;
            dwRun = dwIndex;
        }
        if (!dwRun && dwSize) {
            x = dwNextRandom(x);
            dw = dwRead32(dwAddress);
            dwRun = (dw != x);
            if (!dwRun) {
                dwAddress += 4;
                dwSize--;
            }
        }
        if (dwRun) {
            *pdwPosition = dwAddress;
            *pdwSrcData = dw;
            *pdwState = x;
            return FALSE;
        }
    }
    *pdwState = x;
    return TRUE;
}
