// memtest.cpp - "/MT": tests physical memory through the memory test's elements of obj_FRM.
// One pass is 18 sweeps over every range: the address pattern (each double word its own
// address, then its complement), March C- over the backgrounds 00000000h and 55555555h
//   up(w B); up(r B, w ~B); up(r ~B, w B); down(r B, w ~B); down(r ~B, w B); up(r B)
// and a random-data sweep (written, then read) from the seed. A sweep walks the ranges in
// its own direction, a chunk of double words at a time; between chunks it looks at the
// keyboard (any key stops) and at the clock (the progress line changes once a second).
// A difference is counted, the first ones are listed with the module the firmware's map
// names, and the sweep goes on with the next double word.
#include "memtest.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#include "function/function.h"
#include "objfrm.h"
#include "platform/bios.h"
#include "platform/conio.h"
#include "platform/pc.h"
#include "platform/xms.h"
#include "record.h"
#include "rz-k.h"
#include "work.h"

namespace {

enum : uint32_t {
    MT_RANGES_MAX = 16,   // tested ranges
    MT_LISTED = 10,       // errors listed one by one
    MT_CHUNK = 0x4000,    // double words between two looks at the keyboard
    MT_CLOCK_LOOKS = 16,  // looks at the keyboard a look at the clock (DOS's clock is slow)
    MT_DEVICES_MAX = 4,   // modules named for one address
    MT_PROGRESS_ROW = 6,
    MT_E820_MAX = 64,  // map entries read at most: every reserved one is kept
};

enum : uint8_t {
    OP_FILL_ADDRESS,
    OP_COMPARE_ADDRESS,
    OP_FILL,
    OP_MARCH,
    OP_COMPARE,
    OP_FILL_RANDOM,
    OP_COMPARE_RANDOM
};

struct MTRANGE {
    uint32_t dwStart, dwEnd;  // inclusive; a tested range is double-word aligned
};

struct MTELEMENT {
    uint8_t bPattern;  // index into aszPattern
    uint8_t bOp;
    Boolean blDown;
    uint32_t dwExpect, dwWrite;  // OP_FILL and OP_COMPARE use dwExpect alone
};

const char *const aszPattern[] = { "Address", "March C- 00000000h/FFFFFFFFh", "March C- 55555555h/AAAAAAAAh",
                                   "Random" };
const char *const aszShort[] = { "address", "march 0", "march 5", "random" };  // in an error line

// The six elements of March C- over the background b (the element table, one a line).
// clang-format off
#define RZK_MARCH(p, b)                        \
    { p, OP_FILL, FALSE, b, 0 },               \
    { p, OP_MARCH, FALSE, b, ~(b) },           \
    { p, OP_MARCH, FALSE, ~(b), b },           \
    { p, OP_MARCH, TRUE, b, ~(b) },            \
    { p, OP_MARCH, TRUE, ~(b), b },            \
    { p, OP_COMPARE, FALSE, b, 0 }
// clang-format on

const MTELEMENT astElement[] = {
    { 0, OP_FILL_ADDRESS, FALSE, 0, 0 },
    { 0, OP_COMPARE_ADDRESS, FALSE, 0, 0 },
    { 0, OP_FILL_ADDRESS, FALSE, 0xFFFFFFFFu, 0 },
    { 0, OP_COMPARE_ADDRESS, FALSE, 0xFFFFFFFFu, 0 },
    RZK_MARCH(1, 0x00000000u),
    RZK_MARCH(2, 0x55555555u),
    { 3, OP_FILL_RANDOM, FALSE, 0, 0 },
    { 3, OP_COMPARE_RANDOM, FALSE, 0, 0 },
};
enum { MT_SWEEPS = sizeof(astElement) / sizeof(astElement[0]) };

struct MTRUN {
    MTRANGE astRange[MT_RANGES_MAX];
    unsigned nRanges;
    uint32_t dwWords;  // per sweep, all ranges
    uint32_t dwSeed, dwState;
    uint32_t dwPass, dwPassesDone, dwErrors;
    uint32_t dwFirstAt, dwFirstExpected, dwFirstRead;
    uint16_t wFirstSlot;  // the module the map names for the first error, 0 none
    char szFirstLocator[48];
    unsigned nSweep;   // of this pass
    uint32_t dwLooks;  // at the keyboard, so far
    uint32_t dwDone;   // double words of this sweep
    time_t tStart, tShown;
    Boolean blStopped;
    uint16_t awXms[MT_RANGES_MAX];  // handles of the XMS blocks held
    unsigned nXms;
    uint32_t dwXms_KB;
};

// "Parameter .. ERROR" with the reason, and the end of the run.
[[noreturn]] void vRefuse(const char *szWhy, uint32_t dwStart, uint32_t dwEnd)
{
    printf("Parameter .. ERROR (%s: %08lX-%08lX)\n", szWhy, (unsigned long)dwStart, (unsigned long)dwEnd);
    vRecordError("parameter");
    End(nErrorLevel);
}

// An argument of 1 to 8 hexadecimal digits.
Boolean blIsHex(const char *s)
{
    unsigned n = 0;
    for (; s[n] != 0; n++)
        if (strchr("0123456789abcdefABCDEF", s[n]) == 0)
            return FALSE;
    return blOf(n >= 1 && n <= 8);
}

// Adds [qwBase, qwEnd] cut to below 4 GB (and to 1 MB up, as a range to test, double
// words whole), in ascending order; a list of ranges to test holds MT_RANGES_MAX.
void vAddRange(MTRANGE *pstRange, unsigned *pnRanges, uint64_t qwBase, uint64_t qwEnd, Boolean blTested)
{
    unsigned nMax = blTested ? MT_RANGES_MAX : MT_E820_MAX;
    if (qwEnd > 0xFFFFFFFFull)
        qwEnd = 0xFFFFFFFFull;
    if (blTested) {
        if (qwBase < ONE_MB)
            qwBase = ONE_MB;
        qwBase = (qwBase + 3) & ~3ull;
        qwEnd = ((qwEnd + 1) & ~3ull) - 1;
    }
    if (qwBase > qwEnd || *pnRanges >= nMax)
        return;
    unsigned i = (*pnRanges)++;
    for (; i > 0 && pstRange[i - 1].dwStart > qwBase; i--)
        pstRange[i] = pstRange[i - 1];
    pstRange[i].dwStart = (uint32_t)qwBase;
    pstRange[i].dwEnd = (uint32_t)qwEnd;
}

// The firmware's memory map: E820h's usable ranges from 1 MB up into pRun's ranges and the
// others, below 4 GB, into pstReserved; where E820h gives no map, E801h's two ranges.
void vReadMap(MTRUN *pRun, MTRANGE *pstReserved, unsigned *pnReserved)
{
    BIOSREGS stRegs;
    uint32_t dwContinuation = 0;
    for (unsigned i = 0; i < MT_E820_MAX; i++) {
        uint64_t qwBase, qwLength;
        uint32_t dwType;
        if (!blE820Entry(dwContinuation, &qwBase, &qwLength, &dwType))
            break;
        if (qwLength != 0 && qwBase <= 0xFFFFFFFFull) {
            uint64_t qwEnd = qwBase + (qwLength - 1);
            if (dwType == 1)
                vAddRange(pRun->astRange, &pRun->nRanges, qwBase, qwEnd, TRUE);
            else
                vAddRange(pstReserved, pnReserved, qwBase, qwEnd, FALSE);
        }
        dwContinuation = gdwEBX;
        if (dwContinuation == 0 || gdwECX < E820_ENTRY_SIZE)
            break;
    }
    if (pRun->nRanges != 0 || *pnReserved != 0)
        return;
    stRegs.eax = 0xE801;
    stRegs.ebx = stRegs.ecx = stRegs.edx = 0;
    stRegs.cf = 0;
    vBiosInt15(&stRegs, 0);
    if (stRegs.cf)
        return;
    uint32_t dwKB16 = stRegs.ecx & 0xFFFF, dw64KB = stRegs.edx & 0xFFFF;
    if (dwKB16 == 0 && dw64KB == 0) {
        dwKB16 = stRegs.eax & 0xFFFF;
        dw64KB = stRegs.ebx & 0xFFFF;
    }
    if (dwKB16 != 0)
        vAddRange(pRun->astRange, &pRun->nRanges, ONE_MB, ONE_MB + ((uint64_t)dwKB16 << 10) - 1, TRUE);
    if (dw64KB != 0)
        vAddRange(pRun->astRange, &pRun->nRanges, 16ull << 20, (16ull << 20) + ((uint64_t)dw64KB << 16) - 1, TRUE);
}

// Where an XMS driver is loaded it alone says what is free: its largest free blocks are
// taken one after the other, each locked for its physical address, and become the ranges.
// Everything else above 1 MB may be held by DOS or its programs.
void vXmsTake(MTRUN *pRun)
{
    XMSREGS stR = { 0, 0, 0 };
    vXmsCall(&stR);
    Boolean blV3 = blOf((stR.eax & 0xFFFF) >= 0x0300);  // 32-bit sizes (88h, 89h)
    while (pRun->nXms < MT_RANGES_MAX) {
        stR.eax = blV3 ? 0x8800 : 0x0800;
        stR.ebx = 0;
        vXmsCall(&stR);
        uint32_t dwKB = blV3 ? stR.eax : stR.eax & 0xFFFF;
        if (dwKB == 0)
            break;
        stR.eax = blV3 ? 0x8900 : 0x0900;
        stR.edx = dwKB;
        vXmsCall(&stR);
        if ((stR.eax & 0xFFFF) != 1)
            break;
        uint16_t wHandle = (uint16_t)stR.edx;
        pRun->awXms[pRun->nXms++] = wHandle;
        stR.eax = 0x0C00;
        stR.edx = wHandle;
        vXmsCall(&stR);
        if ((stR.eax & 0xFFFF) != 1)
            break;  // not locked: not tested, freed at the end
        uint32_t dwAt = ((stR.edx & 0xFFFF) << 16) | (stR.ebx & 0xFFFF);
        vAddRange(pRun->astRange, &pRun->nRanges, dwAt, (uint64_t)dwAt + ((uint64_t)dwKB << 10) - 1, TRUE);
        pRun->dwXms_KB += dwKB;
    }
}

// The blocks back to the driver: unlocked (one that was not locked refuses, harmlessly)
// and freed.
void vXmsGiveBack(MTRUN *pRun)
{
    for (unsigned i = 0; i < pRun->nXms; i++) {
        XMSREGS stR = { 0x0D00, 0, pRun->awXms[i] };
        vXmsCall(&stR);
        stR.eax = 0x0A00;
        stR.edx = pRun->awXms[i];
        vXmsCall(&stR);
    }
}

// The elapsed time as hh:mm:ss.
void vElapsed(char *szOut, unsigned nSize, const MTRUN *pRun)
{
    uint32_t dwSeconds = (uint32_t)(time(0) - pRun->tStart);
    snprintf(szOut, nSize, "%02lu:%02lu:%02lu", (unsigned long)(dwSeconds / 3600), (unsigned long)(dwSeconds / 60 % 60),
             (unsigned long)(dwSeconds % 60));
}

void vProgress(MTRUN *pRun, uint32_t dwPasses)
{
    if (pega.forTN4UI)
        return;
    char szTime[16], szPasses[16] = "";
    int x = wherex(), y = wherey();
    unsigned nShift = pRun->dwWords >= 0x1000000 ? 8 : 0;  // keeps the product in 32 bits
    uint32_t dwPercent =
        (pRun->nSweep * 100 + ((pRun->dwDone >> nShift) * 100) / (pRun->dwWords >> nShift)) / MT_SWEEPS;
    vElapsed(szTime, sizeof(szTime), pRun);
    if (dwPasses != 0)
        snprintf(szPasses, sizeof(szPasses), " of %lu", (unsigned long)dwPasses);
    gotoxy(1, MT_PROGRESS_ROW);
    cprintf("%-28s Pass %lu%s %3lu%%  %s  Errors: %lu", aszPattern[astElement[pRun->nSweep].bPattern],
            (unsigned long)pRun->dwPass, szPasses, (unsigned long)(dwPercent > 100 ? 100 : dwPercent), szTime,
            (unsigned long)pRun->dwErrors);
    cprintf("%*s", 79 - wherex() + 1 > 0 ? 79 - wherex() + 1 : 0, "");
    gotoxy(x, y);
}

// The module line of an error address: the type 17 devices whose type 20 ranges hold it.
void vModuleLine(MTRUN *pRun, uint32_t dwAt, Boolean blFirst)
{
    uint32_t ap17[MT_DEVICES_MAX];
    Boolean blInterleaved, blMap;
    char szLocator[48];
    uint16_t nFound = wDevicesAt(dwAt, ap17, MT_DEVICES_MAX, &blInterleaved, &blMap);
    // that the map names none is said once, under the first error
    if (!blMap || nFound == 0) {
        if (blFirst)
            printf(blMap ? "  Module: not named (no module holds this address in the firmware's map)\n"
                         : "  Module: not named (the firmware gives no map of its modules)\n");
        return;
    }
    printf(blInterleaved && nFound > 1 ? "  Module: interleaved, one of " : "  Module: ");
    for (uint16_t i = 0; i < nFound && i < MT_DEVICES_MAX; i++) {
        uint16_t wSlot = wDeviceSlot(ap17[i]);
        vDeviceLocator(szLocator, sizeof(szLocator), ap17[i]);
        printf("%sSlot %u, %s", i ? " or " : "", (unsigned)wSlot, szLocator);
        if (blFirst && !blInterleaved) {
            pRun->wFirstSlot = wSlot;
            strcpy(pRun->szFirstLocator, szLocator);
        }
    }
    printf(nFound > MT_DEVICES_MAX        ? " or more, by the firmware's map\n"
           : blInterleaved && nFound == 1 ? " or one interleaved with it, by the firmware's map\n"
                                          : ", by the firmware's map\n");
}

void vError(MTRUN *pRun, uint32_t dwAt, uint32_t dwExpected, uint32_t dwRead)
{
    if (pRun->dwErrors++ == 0) {
        pRun->dwFirstAt = dwAt;
        pRun->dwFirstExpected = dwExpected;
        pRun->dwFirstRead = dwRead;
    }
    if (pRun->dwErrors > MT_LISTED)
        return;
    printf("Error at %08lX: expected %08lX, read %08lX, bits %08lX, %s\n", (unsigned long)dwAt,
           (unsigned long)dwExpected, (unsigned long)dwRead, (unsigned long)(dwExpected ^ dwRead),
           aszShort[astElement[pRun->nSweep].bPattern]);
    vModuleLine(pRun, dwAt, blOf(pRun->dwErrors == 1));
}

// One element over dwSize double words from dwAt (its lowest one); FALSE at a difference,
// with its address, the value expected and the value read.
Boolean blElement(MTRUN *pRun, const MTELEMENT *pE, uint32_t dwAt, uint32_t dwSize, uint32_t *pdwPos,
                  uint32_t *pdwExpected, uint32_t *pdwRead)
{
    Boolean blSame = TRUE;
    *pdwExpected = pE->dwExpect;
    switch (pE->bOp) {
    case OP_FILL_ADDRESS: MM.FillAddressDW(dwAt, dwSize, pE->dwExpect); break;
    case OP_COMPARE_ADDRESS:
        blSame = MM.blCompareAddressDW(dwAt, dwSize, pE->dwExpect, pdwPos, pdwRead);
        *pdwExpected = *pdwPos ^ pE->dwExpect;
        break;
    case OP_FILL: MM.FillDW(dwAt, pE->dwExpect, dwSize); break;
    case OP_MARCH: blSame = MM.blMarchDW(dwAt, dwSize, pE->dwExpect, pE->dwWrite, pE->blDown, pdwPos, pdwRead); break;
    case OP_COMPARE: blSame = MM.blComparePatternDW(dwAt, dwSize, pE->dwExpect, pdwPos, pdwRead); break;
    case OP_FILL_RANDOM: MM.FillRandomDW(dwAt, dwSize, &pRun->dwState); break;
    default:
        blSame = MM.blCompareRandomDW(dwAt, dwSize, &pRun->dwState, pdwPos, pdwRead);
        *pdwExpected = pRun->dwState;
        break;
    }
    return blSame;
}

// A key stops the test (its extended second byte read too); the clock moves the line. The
// clock is read at every MT_CLOCK_LOOKS-th look only: DOS's date and time calls cost more
// than a chunk's sweep, and read at every chunk they took four fifths of a pass's time
// under FreeDOS.
Boolean blLook(MTRUN *pRun, uint32_t dwPasses)
{
    if (kbhit()) {
        if (getch() == 0)
            getch();
        pRun->blStopped = TRUE;
        return TRUE;
    }
    if (pRun->dwLooks++ % MT_CLOCK_LOOKS != 0)
        return FALSE;
    time_t t = time(0);
    if (t != pRun->tShown) {
        pRun->tShown = t;
        vProgress(pRun, dwPasses);
    }
    return FALSE;
}

// The random pattern's first state for a pass: the seed and the pass, never 0.
uint32_t dwRandomStart(uint32_t dwSeed, uint32_t dwPass)
{
    uint32_t x = (dwSeed + dwPass - 1) ^ 0x9E3779B9u;
    return x != 0 ? x : 1;
}

// One sweep of every range; FALSE when a key stopped it.
Boolean blSweep(MTRUN *pRun, const MTELEMENT *pE, uint32_t dwPasses)
{
    pRun->dwDone = 0;
    pRun->dwState = dwRandomStart(pRun->dwSeed, pRun->dwPass);
    for (unsigned r = 0; r < pRun->nRanges; r++) {
        const MTRANGE *pR = &pRun->astRange[pE->blDown ? pRun->nRanges - 1 - r : r];
        uint32_t dwLeft = (pR->dwEnd - pR->dwStart) / 4 + 1;
        while (dwLeft != 0) {
            if (blLook(pRun, dwPasses))
                return FALSE;
            uint32_t dwChunk = dwLeft < MT_CHUNK ? dwLeft : MT_CHUNK;
            // the chunk's lowest double word: from the bottom up, or from the top down
            uint32_t dwAt = pE->blDown ? pR->dwStart + (dwLeft - dwChunk) * 4 : pR->dwEnd + 1 - dwLeft * 4;
            uint32_t dwSize = dwChunk, dwPos, dwExpected, dwRead;
            while (dwSize != 0 && !blElement(pRun, pE, dwAt, dwSize, &dwPos, &dwExpected, &dwRead)) {
                vError(pRun, dwPos, dwExpected, dwRead);
                // on with the rest of the chunk past the double word that differed
                uint32_t dwBelow = (dwPos - dwAt) / 4;
                if (pE->blDown) {
                    dwSize = dwBelow;
                } else {
                    dwAt = dwPos + 4;
                    dwSize -= dwBelow + 1;
                }
            }
            dwLeft -= dwChunk;
            pRun->dwDone += dwChunk;
        }
    }
    return TRUE;
}

}  // namespace

void vMemTest(int argc, char *argv[], int k)
{
    MTRUN stRun;
    MTRANGE astReserved[MT_E820_MAX];
    unsigned nReserved = 0;
    memset(&stRun, 0, sizeof(stRun));

    vReadMap(&stRun, astReserved, &nReserved);
    Boolean blXms = blXmsDriver();
    if (k + 1 < argc && blIsHex(argv[k + 1])) {
        if (k + 2 >= argc || !blIsHex(argv[k + 2])) {
            printf("Parameter .. ERROR\n");
            vRecordError("parameter");
            End(nErrorLevel);
        }
        uint32_t dwStart = pega.atoh(argv[k + 1]), dwEnd = pega.atoh(argv[k + 2]);
        if (dwStart > dwEnd)
            vRefuse("the start lies above the end", dwStart, dwEnd);
        if (dwStart < ONE_MB)
            vRefuse("below 1 MB lie DOS and RZ-K themselves", dwStart, dwEnd);
        if (blXms)
            vRefuse("an XMS driver manages the memory: give no range", dwStart, dwEnd);
        for (unsigned i = 0; i < nReserved; i++)
            if (astReserved[i].dwStart <= dwEnd && dwStart <= astReserved[i].dwEnd)
                vRefuse("the memory map reserves part of the range", dwStart, dwEnd);
        stRun.nRanges = 0;
        vAddRange(stRun.astRange, &stRun.nRanges, dwStart, dwEnd, TRUE);
        if (stRun.nRanges == 0)
            vRefuse("no whole double word in the range", dwStart, dwEnd);
    } else if (blXms) {
        stRun.nRanges = 0;
        vXmsTake(&stRun);
        if (stRun.nRanges == 0) {
            vXmsGiveBack(&stRun);
            printf("The XMS Driver Has No Free Memory To Test .. ERROR\n");
            vRecordError("parameter");
            End(nErrorLevel);
        }
        printf("XMS driver: testing the %u blocks it handed out (%lu KB), nothing else\n", stRun.nRanges,
               (unsigned long)stRun.dwXms_KB);
    } else if (stRun.nRanges == 0) {
        printf("Memory Map Not Found (INT 15h E820h, E801h) .. ERROR\n");
        vRecordError("parameter");
        End(nErrorLevel);
    }

    stRun.dwSeed = gblSeed ? gdwSeed : (uint32_t)time(0);
    for (unsigned i = 0; i < stRun.nRanges; i++)
        stRun.dwWords += (stRun.astRange[i].dwEnd - stRun.astRange[i].dwStart) / 4 + 1;
    uint32_t dwPasses = gdwPasses != 0 || gdwMinutes == 0 ? (gdwPasses != 0 ? gdwPasses : 1) : 0;

    // The ranges, as the screen and the record show them.
    char szRanges[MT_RANGES_MAX * 18 + 1];
    unsigned nAt = 0;
    szRanges[0] = 0;
    for (unsigned i = 0; i < stRun.nRanges; i++)
        nAt += (unsigned)snprintf(szRanges + nAt, sizeof(szRanges) - nAt, "%s%lX-%lX", i ? "," : "",
                                  (unsigned long)stRun.astRange[i].dwStart, (unsigned long)stRun.astRange[i].dwEnd);
    char szBytes[24];
    vU64Dec(szBytes, (uint64_t)stRun.dwWords * 4, 0);
    printf("Memory Test: %s (%s bytes), seed %lu", szRanges, szBytes, (unsigned long)stRun.dwSeed);
    if (gdwMinutes != 0)
        printf(", %lu minutes", (unsigned long)gdwMinutes);
    else
        printf(", %lu pass%s", (unsigned long)dwPasses, dwPasses == 1 ? "" : "es");
    printf(gblCacheDisabled ? ", cache disabled\n" : "\n");
    printf("Press any key to stop\n");
    if (!pega.forTN4UI && wherey() < (int)MT_PROGRESS_ROW + 1)
        gotoxy(1, MT_PROGRESS_ROW + 1);

    stRun.tStart = time(0);
    stRun.tShown = stRun.tStart - 1;
    for (stRun.dwPass = 1; !stRun.blStopped; stRun.dwPass++) {
        for (stRun.nSweep = 0; stRun.nSweep < MT_SWEEPS; stRun.nSweep++)
            if (!blSweep(&stRun, &astElement[stRun.nSweep], dwPasses))
                break;
        if (stRun.blStopped)
            break;
        stRun.dwPassesDone++;
        // "-pass" and "-min" both given: whichever is reached first
        if (dwPasses != 0 && stRun.dwPassesDone >= dwPasses)
            break;
        if (gdwMinutes != 0 && (uint32_t)(time(0) - stRun.tStart) >= gdwMinutes * 60)
            break;
    }

    char szTime[16];
    vElapsed(szTime, sizeof(szTime), &stRun);
    uint64_t qwBytes = (uint64_t)stRun.dwWords * 4 * stRun.dwPassesDone;
    vU64Dec(szBytes, qwBytes, 0);
    if (stRun.blStopped)
        printf("Stopped by a key in pass %lu\n", (unsigned long)stRun.dwPass);
    if (stRun.dwErrors > MT_LISTED)
        printf("... and %lu more errors (the first %u listed)\n", (unsigned long)(stRun.dwErrors - MT_LISTED),
               (unsigned)MT_LISTED);
    printf("Bytes tested: %s, passes: %lu, errors: %lu, time: %s\n", szBytes, (unsigned long)stRun.dwPassesDone,
           (unsigned long)stRun.dwErrors, szTime);

    vRecordFigures("ranges=%s patterns=address,march,random passes=%lu seed=%lu bytes=%s errors=%lu", szRanges,
                   (unsigned long)stRun.dwPassesDone, (unsigned long)stRun.dwSeed, szBytes,
                   (unsigned long)stRun.dwErrors);
    if (stRun.dwErrors != 0) {
        vRecordFigures("addr=%lX expected=%08lX read=%08lX", (unsigned long)stRun.dwFirstAt,
                       (unsigned long)stRun.dwFirstExpected, (unsigned long)stRun.dwFirstRead);
        if (stRun.wFirstSlot != 0) {
            // the locator quoted as the record quotes any value (it may hold blanks)
            char szQuoted[2 * sizeof(stRun.szFirstLocator) + 1];
            unsigned n = 0;
            for (const char *s = stRun.szFirstLocator; *s != 0; s++) {
                if (*s == '"' || *s == '\\')
                    szQuoted[n++] = '\\';
                szQuoted[n++] = (uint8_t)*s < ' ' || (uint8_t)*s >= 0x7F ? '?' : *s;
            }
            szQuoted[n] = 0;
            vRecordFigures("slot=%u locator=\"%s\"", (unsigned)stRun.wFirstSlot, szQuoted);
        }
    }
    vXmsGiveBack(&stRun);
    Boolean blPassed = blOf(stRun.dwPassesDone != 0 && stRun.dwErrors == 0);
    if (stRun.dwPassesDone == 0 && stRun.dwErrors == 0)
        vRecordError("no_pass");

    const char *szVerdict = blPassed ? "Memory Test OK !!" : "Memory Test Fail !!";
    // A report line like the others; on the screen also in its colour, as the other
    // checks show theirs, above the last state of the progress line.
    printf("%s\n", szVerdict);
    if (!pega.forTN4UI) {
        int x = wherex(), y = wherey();
        if (stRun.nSweep >= MT_SWEEPS)
            stRun.nSweep = MT_SWEEPS - 1;
        vProgress(&stRun, dwPasses);
        pega.PrintCh(1, MT_PROGRESS_ROW - 1, ' ', 7, 80);
        pega.PrintStr(1, MT_PROGRESS_ROW - 1, szVerdict, 0, blPassed ? 9 : 12);
        gotoxy(x, y);
    }
    End(blPassed ? 0 : nErrorLevel);
}
