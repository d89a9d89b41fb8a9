// rz-k.cpp - the driver: the option passes, the banner, the usage text, the single exit
// End() and the command pass with every command handler. A command reports its verdict
// only through the errorlevel: 0 when its check held, 255 (nErrorLevel) for all else.
#include "rz-k.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "function/function.h"
#include "objfrm.h"
#include "platform/real.h"
#include "obj/o_smbios/o_smbios.h"
#include "platform/conio.h"
#include "platform/farmem.h"
#include "platform/stdout.h"
#include "sfloat.h"
#include "work.h"
#include "record.h"
#include "memtest.h"

// The three global objects, built in this order and destroyed in the reverse order.
obj_Function pega;
obj_FRM MM;
obj_SmBIOS Sm;

RZK_DRIVER_GLOBALS(RZK_DEFINE_GLOBAL)

static const char szParameterError[] = "Parameter .. ERROR";

// Names match ignoring the case of the ASCII letters only. The rest of szArg after
// szName, or 0 when szArg does not start with it.
static const char *pszAfterName(const char *szArg, const char *szName)
{
    for (; *szName; szArg++, szName++) {
        unsigned a = (uint8_t)*szArg | 0x20u, b = (uint8_t)*szName | 0x20u;  // a letter's small form
        if (*szArg != *szName && (a != b || a - 'a' > (unsigned)('z' - 'a')))
            return 0;
    }
    return szArg;
}

// Names match as whole arguments.
static Boolean blArgIs(const char *szArg, const char *szName)
{
    const char *pRest = pszAfterName(szArg, szName);
    return blOf(pRest != 0 && *pRest == 0);
}

void Logo()
{
    if (!blLogo)
        return;
    if (blClearScreen)
        pega.cls();
    pega.PrintStr(1, 1, "Memory Utility", 0, 7);
    pega.PrintStr(1, 2, "(C) Copyright RZ-K Team, Build 2010-08-31, Rev. " RZK_REVISION, 0, 7);
    pega.PrintCh(1, 3, '=', 7, 80);
    pega.PrintTeamTitle();
    pega.CursorOff();
    gotoxy(1, 4);
}

// The usage text in two windows; each string is one output call, so the window wraps
// the ones that are exactly as wide as it is.
static const char *const aszUsageLeft[] = {
    "-nl: No display the logo and no clear\n\r",
    "-erv <ErrorLevel>: Return Error Code\n\r",
    0,  // the rule line, in dark grey
    "/D <add>: Dump data. /A <add>: RW test\n\r",
    "/T <add1> <add2> <s> [<n>]: Search\n\r",
    "  string<s> from add1 to add2.\n\r",
    "  (<n>: Max Amount. Default = 10)\n\r",
    " -h: Regard <s> as Hex data\n\r",
    "/DD <add1> <add2>: Dump data add1~add2\n\r",
    " -bin <file>: Save to a binary file.\n\r",
    "/RF <fn>: Restore memory data.\n\r",
    "/RBit <add> <Data>: Read the bit(bit6~4",
    "  of <Data>) and check with bit0.\n\r",
    "/WBit <add> <Data>: Write the bit(bit6~",
    "  4 of <Data>) with the bit0 of <Data>\n\r",
    "/RB|/RW|/RD <add>: Read byte|word|dword",
    " -cd <d>: Set the check data(HEX)\n\r",
    " -mask <d>: Set the mask data(HEX)\n\r",
    "/WB|/WW|/WD <add> <data>: Write byte|\n\r",
};
static const char *const aszUsageRight[] = {
    "  word|dword\n\r",
    "/FB|/FW|/FD <add> <data> <size>: Fill a   byte|word|dword to add by size\n\r",
    "/B|/C <add1> <add2> <size>: Backup|Compare data\n\r",
    "/CPB|/CPW|/CPD <add> <P> <size>: Compare  pattern(byte,word,dword) by size\n\r",
    "/S <M> <K>: Check mem. size <M>MB, <K>KB",
    " -s <L> <H>: Set check range in MB.\n\r",
    " -t <t>: Set memory size detect method.\n\r",
    "  <t>: 1: INT15 E820, 2: INT15 E801,\n\r",
    "       3: Sizing, 4|5|6: DMI type6|17|19",
    "/CM <DIMMnum> <size>: Check DIMM size\n\r",
    "/CS <DIMMnum> <speed> [<DDR>]|\n\r",
    "/CWS <sp> [<DDR>]: Check slot|work speed",
    "/CPS [<%>]: Compare Mem Size (DMI17&19)\n\r",
    "/MT [start end]: Memory test above 1MB\n\r",
    " -pass N|-min M: N passes|M minutes\n\r",
    " -seed N: Set the random data seed",
};

void ReadMe()
{
    vRecordError("usage");
    Logo();
    window(1, 4, 39, 23);
    textattr(7);
    for (unsigned i = 0; i < sizeof(aszUsageLeft) / sizeof(aszUsageLeft[0]); i++) {
        if (aszUsageLeft[i] == 0) {
            textattr(8);
            cprintf("%s", "---------------------------------------");
            textattr(7);
        } else {
            cprintf("%s", aszUsageLeft[i]);
        }
    }
    window(41, 4, 80, 23);
    for (unsigned i = 0; i < sizeof(aszUsageRight) / sizeof(aszUsageRight[0]); i++)
        cprintf("%s", aszUsageRight[i]);
    window(1, 1, 80, 25);
    pega.PrintCh(1, 3, '=', 7, 80);
    for (int y = 4; y <= 22; y++)
        pega.PrintCh(40, y, '|', 8, 1);
    pega.PrintCh(1, 23, '-', 8, 80);
    pega.PrintCh(40, 23, (char)0xC1, 8, 1);
    End(nErrorLevel);
}

void End(int ReturnCode)
{
    char buffer[80];

    // An aging test that failed earlier on the line fails the run, whatever the command
    // after it found: a batch line "/A <add> /RB <add> -cd <d>" must not pass on a bad cell.
    // A line in light red (a line of its own with "-4UI") says so under the command's own
    // output.
    if (gblAgingFailed) {
        ReturnCode = nErrorLevel;
        const char *szWhy =
            gblAgingNoPass ? "Return_Code By Aging Test: No Pass !!" : "Return_Code By Aging Test: Fail !!";
        if (pega.forTN4UI) {
            printf("\n%s\n", szWhy);
        } else {
            fflush(stdout);
            textattr(12);
            cprintf(wherex() != 1 ? "\n\r%s\n\r" : "%s\n\r", szWhy);
            textattr(7);
        }
    }

    if (blLogo) {
        snprintf(buffer, sizeof(buffer), "Return_Code=%d", ReturnCode);
        pega.PrintStr(1, 25, buffer, 0, 8);
        gotoxy(1, 23);
    }
    if (blNoDisplay) {
        pega.RestoreScreen(0);
        pega.RestoreXY();
    }
    pega.CursorOn();
    if (gblCacheToEnable) {
        gblCacheToEnable = FALSE;
        MM.blInternalCacheRestore(gdwCacheFound);
    }
    fflush(stdout);
    // The record is the run's evidence: a run that could not keep it fails, and the
    // screen says the errorlevel the batch sees.
    if (!blRecordWrite(ReturnCode, RZK_REVISION)) {
        ReturnCode = nErrorLevel;
        if (blLogo && !blNoDisplay) {
            snprintf(buffer, sizeof(buffer), "Return_Code=%d", ReturnCode);
            pega.PrintStr(1, 25, buffer, 0, 8);
        }
    }
    exit(ReturnCode);
}

[[noreturn]] static void vParameterError()
{
    printf("%s", szParameterError);
    vRecordError("parameter");
    End(nErrorLevel);
}

// Too few values after the command: report it before anything is read or touched.
static void vNeedValues(int argc, int k, int nValues)
{
    if (k + nValues >= argc)
        vParameterError();
}

// The start of a command whose first value is an address, the handlers' common preamble:
// its nValues values are there (else the parameter error ends the run), a command that
// checks nothing (blChecks FALSE) is recorded as such, and the address is read as
// hexadecimal.
static uint32_t dwCommandAddress(int argc, char *argv[], int k, int nValues, Boolean blChecks)
{
    vNeedValues(argc, k, nValues);
    if (!blChecks)
        vRecordDone();
    return pega.atoh(argv[k + 1]);
}

// The text column's character for each byte value: the byte from 20h to 7Fh, else a blank.
struct DumpGlyphs {
    char ac[256];
    constexpr DumpGlyphs() : ac()
    {
        for (int i = 0; i < 256; i++)
            ac[i] = i >= 0x20 && i <= 0x7F ? (char)i : ' ';
    }
};
static constexpr DumpGlyphs gDumpGlyphs;

// The dump line's layout: the address "%8lX:  ", 16 "%02X " with "-" before the ninth, a
// blank, the 16 characters of the text column, "\n".
enum {
    DUMP_HEX = 11,
    DUMP_SEPARATOR = DUMP_HEX + 24,
    DUMP_TEXT = DUMP_SEPARATOR + 1 + 24 + 1,
    DUMP_LINE = DUMP_TEXT + 17
};

// One dump line: which of its bytes it shows, the bytes, where its text is built.
struct DumpLine {
    uint32_t dwLine;         // the address of its first column
    unsigned nFirst, nLast;  // the columns it shows; the others are blank
    uint8_t abByte[32];      // the digits' bytes, then the text column's (read again)
    char *pRoom;             // where it is built in place in standard output's buffer, or 0
    unsigned nDone;          // not built in place: the bytes of its text written so far
    unsigned nFills;         // and on a file: the bytes that fill standard output's buffer
                             // (nStdoutBeforeWrite; 0 on a device)
};

// Where byte column nCol's two digits stand in the line.
static unsigned nDumpColumn(unsigned nCol)
{
    return DUMP_HEX + 3 * nCol + (nCol >= 8);
}

// The line's text from its bytes, DUMP_LINE bytes at pLine. Nothing but the text: the
// reads and the writes are blDumpLine's.
static void vDumpText(const DumpLine &stLine, char *pLine)
{
    const char *const acPairs = gHexPairs.ac;
    char *p = pLine;
    for (int nShift = 24; nShift >= 0; nShift -= 8, p += 2)
        __builtin_memcpy(p, acPairs + 2 * ((stLine.dwLine >> nShift) & 0xFF), 2);
    for (p = pLine; p < pLine + 7 && *p == '0'; p++)
        *p = ' ';
    pLine[8] = ':';
    pLine[9] = pLine[10] = ' ';
    vDumpColumns(pLine + DUMP_HEX, pLine + DUMP_TEXT, stLine.abByte, gDumpGlyphs.ac);
    pLine[DUMP_SEPARATOR] = '-';
    pLine[DUMP_TEXT - 1] = ' ';
    pLine[DUMP_LINE - 1] = '\n';
    const unsigned nFirst = stLine.nFirst, nShown = stLine.nLast - nFirst;
    if (nShown != 15) {  // the first or last line of a range: the other columns blank
        for (unsigned nCol = 0; nCol < 16; nCol++) {
            if (nCol - nFirst > nShown) {
                p = pLine + nDumpColumn(nCol);
                p[0] = p[1] = pLine[DUMP_TEXT + nCol] = ' ';
            }
        }
    }
}

// A line not built in place: its text up to nTo goes out, built again from the bytes read
// so far (the columns not yet read lie after nTo). On a device every piece goes out, so the
// screen shows it before the next read. On a file the pieces before the one in which the
// buffer fills wait for it (their bytes only go into the buffer; its write still comes
// before the next read).
static void vDumpPieceOut(DumpLine &stLine, unsigned nTo)
{
    if (nTo < stLine.nFills && nTo != DUMP_LINE)
        return;
    char acLine[DUMP_LINE];
    vDumpText(stLine, acLine);
    vStdoutWrite(acLine + stLine.nDone, nTo - stLine.nDone);
    stLine.nDone = nTo;
    // On a file the buffer was written out in this piece: the rest of the line (less than
    // a buffer) only goes into it while the stream takes bytes straight, so it waits for
    // the line's last piece too.
    if (stLine.nFills != 0 && nStdoutBeforeWrite() != 0)
        stLine.nFills = DUMP_LINE;
}

// A line built in place has no pieces: tested here, so such a line makes no call for them.
static inline __attribute__((always_inline)) void vDumpPiece(DumpLine &stLine, unsigned nTo)
{
    if (stLine.pRoom == 0)
        vDumpPieceOut(stLine, nTo);
}

// One dump line ("/D", "/DD"): its bytes read, its text built by vDumpText, written. A
// range dump leaves the columns before its first byte and after its last byte blank and
// writes the text column's bytes to fpBin; it returns TRUE once the line held the last
// byte. The page dump never ends. The reads, the separator's cursor step and the writes
// keep one order: each half of the byte columns read in one go, the cursor step (the
// separator then overwrites the eighth column's blank on the screen), then the text
// column's bytes read again (each one's fputc after its read). A line that fits whole in
// standard output's buffer is built there after the reads (no write of the stream can
// fall inside it, and on a file the cursor step changes nothing). Else (the console, or
// the line that fills the buffer) it goes out in pieces before the reads and the cursor
// step (vDumpPiece), so the screen, the file and the points where the buffer is written
// out are those of a line written as it is built.
static Boolean blDumpLine(uint32_t &dwAdd, uint32_t dwAdd1, Boolean blRange, FILE *fpBin)
{
    DumpLine stLine = {};
    const unsigned nFirst = stLine.nFirst = dwAdd & 0x0Fu;
    const uint32_t dwLine = stLine.dwLine = dwAdd & 0xFFFFFFF0u;
    const Boolean blTerFlag = blOf(blRange && dwAdd1 >= dwAdd && dwAdd1 - dwLine <= 15);
    const unsigned nLast = stLine.nLast = blTerFlag ? dwAdd1 - dwLine : 15;
    stLine.pRoom = pcStdoutRoom(DUMP_LINE + 1);
    if (stLine.pRoom == 0)
        stLine.nFills = nStdoutBeforeWrite();

    if (nFirst < 8) {
        vDumpPiece(stLine, nDumpColumn(nFirst));
        MM.ReadBlockB(dwLine + nFirst, stLine.abByte + nFirst, (nLast < 7 ? nLast : 7) + 1 - nFirst);
    }
    vDumpPiece(stLine, DUMP_SEPARATOR);
    int x = wherex(), y = wherey();
    gotoxy(x - 1, y);
    if (nLast >= 8) {
        const unsigned nFrom = nFirst > 8 ? nFirst : 8;
        vDumpPiece(stLine, nDumpColumn(nFrom));
        MM.ReadBlockB(dwLine + nFrom, stLine.abByte + nFrom, nLast + 1 - nFrom);
    }
    vDumpPiece(stLine, DUMP_TEXT);
    if (fpBin == 0) {
        MM.ReadBlockB(dwLine + nFirst, stLine.abByte + 16 + nFirst, nLast + 1 - nFirst);
    } else {
        for (unsigned nCol = nFirst; nCol <= nLast; nCol++) {
            stLine.abByte[16 + nCol] = MM.bPeek(dwLine + nCol);
            fputc(stLine.abByte[16 + nCol], fpBin);
        }
    }
    if (stLine.pRoom != 0) {
        vDumpText(stLine, stLine.pRoom);
        vStdoutTaken(stLine.pRoom + DUMP_LINE);
    }
    vDumpPiece(stLine, DUMP_LINE);
    dwAdd = dwLine + 16;
    return blTerFlag;
}

// "/CPS": the type 17 and type 19 totals may differ by at most the given percentage of
// the larger one. The percentage is computed in integers (sfloat.h) exactly as the x87
// computes it in single and extended precision, so every 386, with a coprocessor or
// without, gives the same verdict and the same line. Its headings, totals and verdict
// are on standard output, as the report's output rule has it (work.cpp).
[[noreturn]] static void vCompareSize(const char *szPercent)
{
    // the two reals are held as their bits
    uint32_t fComparePercent = 0x41200000u;  // 10.0
    uint32_t dwMemorySize_KB_Tpye17 = 0, dwMemorySize_KB_Tpye19 = 0;
    uint32_t dwMaxSizeValue, dwSizeDiff;
    uint32_t fSizePercent;
    uint64_t qwPercent, qwLimit;
    double dfPercent, dfLimit;

    gblCompareSize = TRUE;
    if (szPercent != 0 && szPercent[0] != '-' && szPercent[0] != '/')
        fComparePercent = dwSingleOfText(szPercent);

    printf("Type17:\n");
    geGetSizeAlgorithm = DMIType17;
    dwMemorySize_KB_Tpye17 = dwMemorySize();
    if (dwMemorySize_KB_Tpye17 != 0)
        printf("  Total: %ld MB %d KB\n", (long)(dwMemorySize_KB_Tpye17 >> 10), (int)(dwMemorySize_KB_Tpye17 & 1023));
    else
        printf("  Cannot get total size by DMI type 17\n");

    printf("\nType19:\n");
    geGetSizeAlgorithm = DMIType19;
    dwMemorySize_KB_Tpye19 = dwMemorySize();
    if (dwMemorySize_KB_Tpye19 != 0)
        printf("  Total: %ld MB %d KB\n", (long)(dwMemorySize_KB_Tpye19 >> 10), (int)(dwMemorySize_KB_Tpye19 & 1023));
    else
        printf("  Cannot get total size by DMI type 19\n");
    vRecordFigures("t17_kb=%lu t19_kb=%lu", (unsigned long)dwMemorySize_KB_Tpye17,
                   (unsigned long)dwMemorySize_KB_Tpye19);

    if (dwMemorySize_KB_Tpye17 > dwMemorySize_KB_Tpye19) {
        dwMaxSizeValue = dwMemorySize_KB_Tpye17;
        dwSizeDiff = dwMemorySize_KB_Tpye17 - dwMemorySize_KB_Tpye19;
    } else {
        dwMaxSizeValue = dwMemorySize_KB_Tpye19;
        dwSizeDiff = dwMemorySize_KB_Tpye19 - dwMemorySize_KB_Tpye17;
    }
    // Both totals missing: nothing agrees with nothing, and 0/0 is no ratio.
    if (dwMaxSizeValue == 0)
        fSizePercent = 0x3F800000u;  // 1.0
    else
        fSizePercent = dwSingleRatio(dwSizeDiff, dwMaxSizeValue);
    qwPercent = qwDoubleTimes100(fSizePercent);
    qwLimit = qwDoubleOfSingle(fComparePercent);
    memcpy(&dfPercent, &qwPercent, sizeof dfPercent);
    memcpy(&dfLimit, &qwLimit, sizeof dfLimit);
    vRecordFigures("percent=%f limit=%f", dfPercent, dfLimit);
    // Totals of 2 TB and more are numbers of KB above 2^31: printed unsigned.
    if (blDoubleNotAbove(qwPercent, qwLimit) && dwMemorySize_KB_Tpye17 != 0 && dwMemorySize_KB_Tpye19 != 0) {
        printf("\n\n  %lu/%lu = %f%% <= ", (unsigned long)dwSizeDiff, (unsigned long)dwMaxSizeValue, dfPercent);
        printf("%f%%\n", dfLimit);
        End(0);
    }
    printf("\n\n  %lu/%lu = %f%% > ", (unsigned long)dwSizeDiff, (unsigned long)dwMaxSizeValue, dfPercent);
    printf("%f%%\n", dfLimit);
    End(nErrorLevel);
}

// The search's progress: "Current: " and the address at row 4, column 45, the cursor
// after it. Once the text stands (*pblShown), only its digits are rewritten: the same
// cells, and the cursor is still after the text (a found line moves it, and clears
// *pblShown, as its scrolling may move the text).
static void vShowCurrent(uint32_t dwCurrent, Boolean *pblShown)
{
    if (*pblShown) {
        vConsoleHexAt(45 + 9, 4, dwCurrent, 8);
        return;
    }
    gotoxy(45, 4);
    cprintf("Current: %08lX", (unsigned long)dwCurrent);
    *pblShown = TRUE;
}

// The address after dwCurrent where the search shows its progress next: the next
// multiple of 5000, or <add2> when that comes first; dwCurrent itself when neither is
// left below 4 GB (the loop never comes back to it).
static uint32_t dwNextShow(uint32_t dwCurrent, uint32_t dwAdd1)
{
    uint64_t qwNext = (uint64_t)(dwCurrent / 5000 + 1) * 5000;
    if (dwAdd1 > dwCurrent && dwAdd1 < qwNext)
        qwNext = dwAdd1;
    return qwNext <= 0xFFFFFFFFu ? (uint32_t)qwNext : dwCurrent;
}

// The program's own memory (its block, its far blocks) as the search sees it: the start
// addresses whose pattern would reach into one of its ranges, gadwOwnFirst[i] to
// gadwOwnLast[i]. The search passes over them, so it never finds the pattern in the
// program's own command line or buffers.
//
// TRUE when the start address dwAt is passed over, with the last start of its range in
// *pdw (the next range may follow on at once); else FALSE, with the first start above
// dwAt that is passed over in *pdw (0: none).
static Boolean blOwnStart(uint32_t dwAt, uint32_t *pdw)
{
    uint32_t dwNext = 0;
    for (unsigned i = 0; i < gnOwnRanges; i++) {
        uint32_t dwFrom = gadwOwnFirst[i];
        if (dwAt >= dwFrom && dwAt <= gadwOwnLast[i]) {
            *pdw = gadwOwnLast[i];
            return TRUE;
        }
        if (dwFrom > dwAt && (dwNext == 0 || dwFrom < dwNext))
            dwNext = dwFrom;
    }
    *pdw = dwNext;
    return FALSE;
}

// "/T": every start address from <add1> to <add2> whose bytes equal the pattern, listed
// one under another, up to the maximum count; the whole pattern must lie below 4 GB and
// outside the program's own memory.
[[noreturn]] static void vSearch(const char *szAdd1, const char *szAdd2, const char *s, const char *szMax,
                                 Boolean blHex, Boolean blResultOK)
{
    int16_t nMaxNO = 10, nGetNO = 0;
    int nX, nY;
    uint32_t dwAdd = pega.atoh(szAdd1), dwAdd1 = pega.atoh(szAdd2);
    uint32_t dwLength;
    uint32_t dwTextLength = (uint32_t)strlen(s);

    if (blHex)
        dwLength = (dwTextLength + 1) / 2;
    else
        dwLength = dwTextLength;
    if (dwLength == 0) {
        cprintf("Search String Is Empty !!!\n\r");
        vRecordError("parameter");
        End(nErrorLevel);
    }
    if (dwLength > sizeof(gsbuf)) {
        cprintf("Search String Is Too Long (%u bytes at most) !!!\n\r", (unsigned)sizeof(gsbuf));
        vRecordError("parameter");
        End(nErrorLevel);
    }
    if (!blHex) {
        memcpy(gsbuf, s, dwLength);
    } else {
        char sBYTE[3];
        for (uint32_t j = 0; j + 1 < dwLength; j++) {
            sBYTE[0] = s[dwTextLength - 2 - 2 * j];
            sBYTE[1] = s[dwTextLength - 1 - 2 * j];
            sBYTE[2] = 0;
            gsbuf[j] = (uint8_t)pega.atoh(sBYTE);
        }
        if (dwTextLength % 2 == 0) {
            sBYTE[0] = s[0];
            sBYTE[1] = s[1];
        } else {
            sBYTE[0] = '0';
            sBYTE[1] = s[0];
        }
        sBYTE[2] = 0;
        gsbuf[dwLength - 1] = (uint8_t)pega.atoh(sBYTE);
    }
    if (szMax != 0 && (int16_t)lAtol(szMax) != 0)
        nMaxNO = (int16_t)lAtol(szMax);

    if (blHex) {
        cprintf("Search Hex Data = ");
        for (uint32_t j = dwLength; j-- > 0;)
            cprintf("%02X", gsbuf[j]);
        cprintf("\n\r");
    } else {
        cprintf("Search String = %s\n\r", s);
    }
    nX = wherex();
    nY = wherey();
    gnOwnRanges = nOwnMemory(gadwOwnFirst, gadwOwnLast, OWN_RANGES_MAX);
    for (unsigned i = 0; i < gnOwnRanges; i++)
        gadwOwnFirst[i] -= gadwOwnFirst[i] >= dwLength - 1 ? dwLength - 1 : gadwOwnFirst[i];

    // The last start address whose pattern still lies below 4 GB; the loop ends on it
    // rather than stepping past FFFFFFFFh into low memory.
    uint64_t qwLast = 0x100000000ull - dwLength;
    if (dwAdd1 < qwLast)
        qwLast = dwAdd1;
    if ((uint64_t)dwAdd <= qwLast) {
        uint32_t dwLast = (uint32_t)qwLast;
        // The progress is due at <add1>, at every multiple of 5000 and at <add2>: the next
        // such address is worked out each time it is shown. Between two of them the walk
        // runs inside the memory primitive, which at every address looks whether a key
        // waits and compares the pattern, and stops at the first key or match.
        uint32_t dwShowAt = dwAdd;
        uint32_t dwCurrent = dwAdd;
        Boolean blShown = FALSE;
        for (;;) {
            Boolean blKey, blMatch = FALSE, blCompared = FALSE;
            uint32_t dwOwn;
            if (blOwnStart(dwCurrent, &dwOwn)) {
                if (dwOwn >= dwLast) {
                    if (dwShowAt <= dwLast)
                        vShowCurrent(dwLast, &blShown);
                    break;
                }
                dwCurrent = dwOwn + 1;
                if (dwShowAt < dwCurrent)
                    dwShowAt = dwNextShow(dwCurrent - 1, dwAdd1);
                continue;
            }
            if (dwCurrent != dwShowAt) {
                uint32_t dwTo = (dwShowAt > dwCurrent && dwShowAt - 1 < dwLast) ? dwShowAt - 1 : dwLast;
                if (dwOwn != 0 && dwOwn - 1 < dwTo)
                    dwTo = dwOwn - 1;
                uint32_t dwAt = dwTo;
                uint16_t wFound = MM.wFindPattern(dwCurrent, dwTo, gsbuf, dwLength, &dwAt);
                if (wFound == FIND_END) {
                    if (dwTo == dwLast)
                        break;
                    dwCurrent = dwTo + 1;
                    continue;
                }
                dwCurrent = dwAt;
                blKey = blOf(wFound == FIND_KEY);
                blMatch = blCompared = blOf(wFound == FIND_MATCH);
            } else {
                blKey = blOf(kbhit());
            }
            if (blKey) {
                vShowCurrent(dwCurrent, &blShown);
                if (getch() == 27)
                    break;
            }
            if (dwCurrent == dwShowAt) {
                vShowCurrent(dwCurrent, &blShown);
                dwShowAt = dwNextShow(dwCurrent, dwAdd1);
            }
            if (!blCompared) {
                // the pattern's bytes against memory from dwCurrent up, to the first difference
                uint32_t i = 0;
                while (i < dwLength && MM.bPeek(dwCurrent + i) == gsbuf[i])
                    i++;
                blMatch = blOf(i == dwLength);
            }
            if (blMatch) {
                vShowCurrent(dwCurrent, &blShown);
                blShown = FALSE;
                gotoxy(nX, nY);
                blResultOK = TRUE;
                cprintf("Found Address = %lX\n\r", (unsigned long)dwCurrent);
                nX = wherex();
                nY = wherey();
                nGetNO++;
                if (nGetNO <= RECORD_FOUND_MAX)
                    vRecordFigures("addr%d=%lX", nGetNO, (unsigned long)dwCurrent);
                if (nGetNO >= nMaxNO)
                    break;
            }
            if (dwCurrent == dwLast)
                break;
            dwCurrent++;
        }
    }
    gotoxy(nX, nY);
    vRecordFigures("found=%d", nGetNO);
    End(blResultOK ? 0 : nErrorLevel);
}

// The method rule of the DIMM checks: the type 6 records when "-t 4" asked for them,
// the type 17 records otherwise.
static void vSlotMethod()
{
    if (geGetSizeAlgorithm != DMI)
        geGetSizeAlgorithm = DMIType17;
}

// The verdict of "/CM" and "/CS", centred on row 11: light blue and 0, or light red and
// the error level.
[[noreturn]] static void vSlotVerdict(Boolean blOK, const char *szOK, const char *szFail)
{
    vRecordSlotCheck(gblCheckDIMMSpeed, gwDIMMNumber, gblCheckDIMMSpeed ? gwDIMMSpeed : gwDIMMSize);
    if (blOK) {
        pega.PrintStr(1, 11, szOK, 0, 9);
        End(0);
    }
    pega.PrintStr(1, 11, szFail, 0, 12);
    End(nErrorLevel);
}

// "-u": the caches off before the command, so that its accesses reach the memory; End
// turns them on again unless they were off already (a BIOS may leave them so). Where
// they cannot be turned off the command does not run: a test asked to run uncached must
// not run cached and pass.
static void vCachesOff()
{
    // Set before the attempt: after a refusal End puts back CD and NW as they were found.
    gdwCacheFound = MM.dwInternalCacheBits();
    gblCacheToEnable = gdwCacheFound == FRM_CACHE_OFF ? FALSE : TRUE;
    if (!MM.blInternalCacheDisable()) {
        // Under a protected-mode host the run ends as it does without "-u".
        if (MM.blSet()) {
            cprintf("Cache Cannot Be Disabled ...\n\r");
            vRecordError("cache");
        } else {
            vRecordError("protected_mode");
        }
        End(nErrorLevel);
    }
    gblCacheDisabled = TRUE;
}

// The commands of three widths (1, 2 or 4 bytes): the bits of a value of that width,
// and one access of that width; their values print as "%0*lX" with 2 * nWidth digits.
static uint32_t dwWidthMask(int nWidth)
{
    return nWidth == 4 ? 0xFFFFFFFFu : (1u << (8 * nWidth)) - 1;
}

static uint32_t dwPeekWidth(uint32_t dwAdd, int nWidth)
{
    return nWidth == 1 ? MM.bPeek(dwAdd) : nWidth == 2 ? MM.wPeek(dwAdd) : MM.dwPeek(dwAdd);
}

static void vPokeWidth(uint32_t dwAdd, int nWidth, uint32_t dwData)
{
    if (nWidth == 1)
        MM.PokeB(dwAdd, (uint8_t)dwData);
    else if (nWidth == 2)
        MM.PokeW(dwAdd, (uint16_t)dwData);
    else
        MM.PokeDW(dwAdd, dwData);
}

// "/FB", "/FW", "/FD": each of dwCount items from dwAdd on written and read back; the
// values read are printed a run of 64 at a time. Out of line, so that main's frame does
// not carry the run's 256 bytes (its locals stay in reach of short offsets).
__attribute__((noinline)) static void vFillItems(uint32_t dwAdd, int nWidth, uint32_t dwData, uint32_t dwCount)
{
    enum { RUN = 64 };
    uint32_t adwRead[RUN];
    while (dwCount) {
        unsigned nHeld = dwCount < RUN ? (unsigned)dwCount : RUN;
        MM.FillReadBack(dwAdd, nWidth, dwData, adwRead, nHeld);
        vStdoutHex(adwRead, nHeld, 2 * (unsigned)nWidth, ' ');
        dwAdd += nHeld * (uint32_t)nWidth;
        dwCount -= nHeld;
    }
}

// The width of a command named szName with one of the endings "B", "W" or "D" after
// szStem (the letters in any case), or 0 when it is none of them.
static int nWidthOf(const char *szName, const char *szStem)
{
    const char *pEnd = pszAfterName(szName, szStem);
    if (pEnd == 0 || pEnd[0] == 0 || pEnd[1] != 0)
        return 0;
    char c = (char)(pEnd[0] & 0xDF);  // 'b', 'w', 'd' as capitals; no other letter
    return c == 'B' ? 1 : c == 'W' ? 2 : c == 'D' ? 4 : 0;
}

int main(int argc, char *argv[])
{
    Boolean blMaskData = FALSE, blCheckData = FALSE, blTerFlag = FALSE;
    Boolean blParameterOK = FALSE, blResultOK = FALSE, blHex = FALSE;
    uint32_t dwMaskData = 0, dwCheckData = 0;
    int k;

    vRecordCommand(argc, argv);

    // Pass 1: the layout variant.
    for (k = 1; k < argc; k++) {
        if (blArgIs(argv[k], "-4UI")) {
            pega.forTN4UI = TRUE;
            break;
        }
    }

    // Pass 2: the display options.
    for (k = 1; k < argc; k++) {
        if (blArgIs(argv[k], "-nl")) {
            blLogo = FALSE;
        } else if (blArgIs(argv[k], "-nc")) {
            blClearScreen = FALSE;
        } else if (blArgIs(argv[k], "-nd")) {
            blNoDisplay = TRUE;
            pega.blSaveScreen(0);
            pega.SaveXY();
        } else if (blArgIs(argv[k], "-log") && k + 1 < argc) {
            vRecordLog(argv[k + 1]);  // here, so that every exit from now on is recorded
        }
    }

    if (blLogo)
        Logo();

    // Pass 3: the options with values. An option whose value is missing at the end of
    // the line is a malformed request, not a default.
    for (k = 1; k < argc; k++) {
        if (blArgIs(argv[k], "-Mask")) {
            vNeedValues(argc, k, 1);
            blMaskData = TRUE;
            dwMaskData = pega.atoh(argv[k + 1]);
        } else if (blArgIs(argv[k], "-cd")) {
            vNeedValues(argc, k, 1);
            blCheckData = TRUE;
            dwCheckData = pega.atoh(argv[k + 1]);
        } else if (blArgIs(argv[k], "-t")) {
            vNeedValues(argc, k, 1);
            int32_t lMethod = lAtol(argv[k + 1]);
            geGetSizeAlgorithm = (lMethod >= E801 && lMethod <= DMIType19) ? (_GetSizeAlgorithm)lMethod : E820;
        } else if (blArgIs(argv[k], "-s")) {
            vNeedValues(argc, k, 2);
            gblUserSetRange_MB = TRUE;
            gdwUserCheckSizeL_MB = (uint32_t)lAtol(argv[k + 1]);
            gdwUserCheckSizeH_MB = (uint32_t)lAtol(argv[k + 2]);
        } else if (blArgIs(argv[k], "-h")) {
            blHex = TRUE;
        } else if (blArgIs(argv[k], "-u")) {
            gblUncached = TRUE;
        } else if (blArgIs(argv[k], "-t17")) {
            geGetSizeAlgorithm = DMIType17;
        } else if (blArgIs(argv[k], "-bin")) {
            vNeedValues(argc, k, 1);
            blSaveBinFile = 1;
            if (argv[k + 1][0] != 0) {
                // A name that does not fit is refused: cutting it would write another file.
                if (strlen(argv[k + 1]) >= sizeof(szBinFile)) {
                    printf("Bin File Name Is Too Long (%u characters at most) !!!\n",
                           (unsigned)(sizeof(szBinFile) - 1));
                    vRecordError("parameter");
                    End(nErrorLevel);
                }
                strcpy(szBinFile, argv[k + 1]);
            }
        } else if (blArgIs(argv[k], "-pass")) {
            vNeedValues(argc, k, 1);
            gdwPasses = (uint32_t)lAtol(argv[k + 1]);
        } else if (blArgIs(argv[k], "-min")) {
            vNeedValues(argc, k, 1);
            gdwMinutes = (uint32_t)lAtol(argv[k + 1]);
        } else if (blArgIs(argv[k], "-seed")) {
            vNeedValues(argc, k, 1);
            gblSeed = TRUE;
            gdwSeed = (uint32_t)lAtol(argv[k + 1]);
        } else if (blArgIs(argv[k], "-log")) {
            vNeedValues(argc, k, 1);  // the file was taken in pass 2
        }
    }

    if (gblUncached)
        vCachesOff();

    // Pass 4: help switches, flat real mode, and the first recognised command.
    for (k = 1; k < argc; k++) {
        const char *a = argv[k];
        uint32_t dwAdd, dwAdd1, dwData, dwSize, dwPosition;
        uint8_t bData, bSrcData, bTarData;
        uint16_t wSrcData;
        uint32_t dwSrcData;
        int nWidth;

        if (blArgIs(a, "?") || blArgIs(a, "/?") || blArgIs(a, "/h") || blArgIs(a, "/help")) {
            blParameterOK = TRUE;
            ReadMe();
        }
        if (!MM.blSet()) {
            vRecordError("protected_mode");
            End(nErrorLevel);
        }
        // Opened once more although blSet has just opened it, as the program has always
        // done before each argument: the controller takes the same command again and the
        // gate stays open.
        MM.EnableA20();
        // With the gate closed every address above 1 MB would read and write the one
        // 1 MB lower: no result of a memory command could be trusted.
        if (!MM.blA20Open()) {
            cprintf("A20 Gate Cannot Be Opened ...\n\r");
            vRecordError("a20");
            End(nErrorLevel);
        }
        if (k == 1)
            vRecordIdentity();  // once, now that the table can be read

        if (blArgIs(a, "/A")) {
            blParameterOK = TRUE;
            // An aging test that failed (or made no pass) stays failed: neither an
            // earlier nor a later one that passed, nor the command after it, makes the
            // run pass (End sees to the last).
            if (!blRWTest(dwCommandAddress(argc, argv, k, 1, TRUE)))
                gblAgingFailed = TRUE;
            blResultOK = gblAgingFailed ? FALSE : TRUE;

        } else if (blArgIs(a, "/MT")) {
            blParameterOK = TRUE;
            vMemTest(argc, argv, k);

        } else if (blArgIs(a, "/S")) {
            uint32_t dwMemorySize_KB;

            blParameterOK = TRUE;
            gblCheckSize = TRUE;
            if (geGetSizeAlgorithm == Type_Start || geGetSizeAlgorithm >= Type_End)
                geGetSizeAlgorithm = DMIType17;
            dwMemorySize_KB = dwMemorySize();
            // The record: the "-t" number of the method that gave the size, the size, and
            // what it was held against (want_kb=, or range_mb=L-H with "-s").
            vRecordFigures("method=%u size_kb=%lu", (unsigned)geGetSizeAlgorithm, (unsigned long)dwMemorySize_KB);
            Boolean blHeld;
            if (gblUserSetRange_MB) {
                uint32_t dwLow = gdwUserCheckSizeL_MB << 10;
                uint32_t dwHigh = gdwUserCheckSizeH_MB << 10;
                blHeld = blOf(dwLow <= dwMemorySize_KB && dwMemorySize_KB <= dwHigh);
                vRecordFigures("range_mb=%lu-%lu", (unsigned long)gdwUserCheckSizeL_MB,
                               (unsigned long)gdwUserCheckSizeH_MB);
            } else {
                if (k + 1 < argc)
                    gdwUserCheckSize_MB = (uint32_t)lAtol(argv[k + 1]);
                if (k + 2 < argc)
                    gdwUserCheckSize_KB = (uint32_t)lAtol(argv[k + 2]);
                gdwUserCheckSize_KB = (gdwUserCheckSize_MB << 10) + gdwUserCheckSize_KB;
                blHeld = blOf(dwMemorySize_KB == gdwUserCheckSize_KB);
                vRecordFigures("want_kb=%lu", (unsigned long)gdwUserCheckSize_KB);
            }
            // A size of 0 is a detection that found nothing: never a pass, whatever
            // was expected (a batch whose variables were empty expects 0).
            End(blHeld && dwMemorySize_KB != 0 ? 0 : nErrorLevel);

        } else if (blArgIs(a, "/CPS")) {
            blParameterOK = TRUE;
            vCompareSize(k + 1 < argc ? argv[k + 1] : 0);

        } else if (blArgIs(a, "/CWS")) {
            vNeedValues(argc, k, 1);
            blParameterOK = TRUE;
            gblCheckSpeed = TRUE;
            if (k + 2 < argc && lAtol(argv[k + 2]) > 0)
                nDDR = (int16_t)lAtol(argv[k + 2]);
            vSlotMethod();
            dwMemorySize();
            gdwUserCheckSpeed_MB = (uint32_t)lAtol(argv[k + 1]);
            vRecordFigures("speed_mhz=%u want_mhz=%lu", (unsigned)gwSpeed_MB, (unsigned long)gdwUserCheckSpeed_MB);
            End((uint32_t)gwSpeed_MB == gdwUserCheckSpeed_MB ? 0 : nErrorLevel);

        } else if (blArgIs(a, "/CM")) {
            vNeedValues(argc, k, 2);
            blParameterOK = TRUE;
            gblCheckDIMMSize = TRUE;
            vSlotMethod();
            gwDIMMNumber = (uint16_t)lAtol(argv[k + 1]);
            gwDIMMSize = (uint32_t)lAtol(argv[k + 2]);
            geDMIInformation = MemorySize;
            dwSize = dwMemorySize();
            vSlotVerdict(gblCheckDIMMSizeOK, "Check Size OK !!", "Check Size Fail !!");

        } else if (blArgIs(a, "/CS")) {
            vNeedValues(argc, k, 2);
            blParameterOK = TRUE;
            gblCheckDIMMSpeed = TRUE;
            vSlotMethod();
            gwDIMMNumber = (uint16_t)lAtol(argv[k + 1]);
            gwDIMMSpeed = (uint16_t)lAtol(argv[k + 2]);
            if (k + 3 < argc && lAtol(argv[k + 3]) > 0)
                nDDR = (int16_t)lAtol(argv[k + 3]);
            geDMIInformation = MemorySpeed;
            dwSize = dwMemorySize();
            vSlotVerdict(gblCheckDIMMSpeedOK, "Check Speed OK !!", "Check Speed Fail !!");

        } else if (blArgIs(a, "/rbit")) {
            blParameterOK = TRUE;
            dwAdd = dwCommandAddress(argc, argv, k, 2, TRUE);
            bData = (uint8_t)pega.atoh(argv[k + 2]);
            uint8_t bRead = MM.bPeek(dwAdd);
            int nBit = (bData >> 4) & 7, nExpect = bData & 1;
            vRecordFigures("addr=%lX data=%02X bit=%d check=%d", (unsigned long)dwAdd, bRead, nBit, nExpect);
            printf("Read Add=%lX, Data=%02X -> Bit%d(CheckData=%d) ", (unsigned long)dwAdd, bRead, nBit, nExpect);
            blResultOK = blOf(((bRead >> nBit) & 1) == nExpect);
            End(blResultOK ? 0 : nErrorLevel);

        } else if (blArgIs(a, "/wbit")) {
            blParameterOK = TRUE;
            dwAdd = dwCommandAddress(argc, argv, k, 2, FALSE);
            bData = (uint8_t)pega.atoh(argv[k + 2]);
            uint8_t bByte = MM.bPeek(dwAdd);
            int nBit = (bData >> 4) & 7, nValue = bData & 1;
            if (nValue)
                bByte = (uint8_t)(bByte | (1u << nBit));
            else
                bByte = (uint8_t)(bByte & ~(1u << nBit));
            MM.PokeB(dwAdd, bByte);
            printf("Write Add=%lX, Bit%d=%d -> Data=%02X", (unsigned long)dwAdd, nBit, nValue, bByte);
            End(nErrorLevel);

        } else if ((nWidth = nWidthOf(a, "/R")) != 0) {
            // Read one item, mask it, compare it: the width decides the digits and which
            // bits of the mask and check values take part.
            int nDigits = 2 * nWidth;
            uint32_t dwMask = dwWidthMask(nWidth);
            blParameterOK = TRUE;
            dwAdd = dwCommandAddress(argc, argv, k, 1, TRUE);
            dwData = dwPeekWidth(dwAdd, nWidth);
            printf("Read Add=%lX -> Data=%0*lX ", (unsigned long)dwAdd, nDigits, (unsigned long)dwData);
            // a byte is held against all 32 bits of the check value, a word its low 16
            uint32_t dwCheck = nWidth == 2 ? dwCheckData & dwMask : dwCheckData;
            dwMaskData &= dwMask;
            vRecordRead(nWidth, dwAdd, dwData, blMaskData, dwMaskData, blCheckData, dwCheck);
            if (blMaskData) {
                dwData &= dwMaskData;
                printf("-> MaskHEX=%0*lX -> DataAfterMask=%0*lX ", nDigits, (unsigned long)dwMaskData, nDigits,
                       (unsigned long)dwData);
            }
            if (blCheckData) {
                printf("-> CheckData=%0*lX ", nDigits, (unsigned long)(dwCheckData & dwMask));
                blResultOK = blOf(dwData == dwCheck);
            }
            End(blResultOK ? 0 : nErrorLevel);

        } else if ((nWidth = nWidthOf(a, "/W")) != 0) {
            blParameterOK = TRUE;
            dwAdd = dwCommandAddress(argc, argv, k, 2, FALSE);
            dwData = pega.atoh(argv[k + 2]) & dwWidthMask(nWidth);
            printf("Write Add=%lX -> Data=%0*lX", (unsigned long)dwAdd, 2 * nWidth, (unsigned long)dwData);
            vPokeWidth(dwAdd, nWidth, dwData);
            End(nErrorLevel);

        } else if ((nWidth = nWidthOf(a, "/F")) != 0) {
            blParameterOK = TRUE;
            dwAdd = dwCommandAddress(argc, argv, k, 3, FALSE);
            dwData = pega.atoh(argv[k + 2]) & dwWidthMask(nWidth);
            dwSize = pega.atoh(argv[k + 3]);
            printf("Fill Add=%lX with Data=%0*lX by Size=%lX\nAdd Data = ", (unsigned long)dwAdd, 2 * nWidth,
                   (unsigned long)dwData, (unsigned long)dwSize);
            vFillItems(dwAdd, nWidth, dwData, dwSize);
            End(nErrorLevel);

        } else if (blArgIs(a, "/B")) {
            blParameterOK = TRUE;
            dwAdd = dwCommandAddress(argc, argv, k, 3, FALSE);
            dwAdd1 = pega.atoh(argv[k + 2]);
            dwSize = pega.atoh(argv[k + 3]);
            printf("Copy data from Add=%lX to Add=%lX by Size=%lX", (unsigned long)dwAdd, (unsigned long)dwAdd1,
                   (unsigned long)dwSize);
            MM.CopyBlockB(dwAdd, dwAdd1, dwSize);
            End(nErrorLevel);

        } else if (blArgIs(a, "/C")) {
            blParameterOK = TRUE;
            dwAdd = dwCommandAddress(argc, argv, k, 3, TRUE);
            dwAdd1 = pega.atoh(argv[k + 2]);
            dwSize = pega.atoh(argv[k + 3]);
            dwPosition = 0;
            bSrcData = 0;
            bTarData = 0;
            blResultOK = MM.blCompareBlockB(dwAdd, dwAdd1, dwSize, &dwPosition, &bSrcData, &bTarData);
            if (blResultOK)
                printf("Compare data from Add=%lX to Add=%lX by Size=%lX", (unsigned long)dwAdd, (unsigned long)dwAdd1,
                       (unsigned long)dwSize);
            else
                printf("Data Add=(%lX,%lX) -> Data=(%02X <> %02X)", (unsigned long)(dwAdd + (dwPosition - dwAdd1)),
                       (unsigned long)dwPosition, bSrcData, bTarData);
            if (!blResultOK)
                vRecordFigures("addr1=%lX data1=%02X addr2=%lX data2=%02X",
                               (unsigned long)(dwAdd + (dwPosition - dwAdd1)), bSrcData, (unsigned long)dwPosition,
                               bTarData);
            End(blResultOK ? 0 : nErrorLevel);

        } else if ((nWidth = nWidthOf(a, "/CP")) != 0) {
            uint32_t dwPattern;
            blParameterOK = TRUE;
            dwAdd = dwCommandAddress(argc, argv, k, 3, TRUE);
            dwPattern = pega.atoh(argv[k + 2]) & dwWidthMask(nWidth);
            dwSize = pega.atoh(argv[k + 3]);
            dwPosition = 0;
            bSrcData = 0;
            wSrcData = 0;
            dwSrcData = 0;
            if (nWidth == 1) {
                blResultOK = MM.blComparePatternB(dwAdd, dwSize, (uint8_t)dwPattern, &dwPosition, &bSrcData);
                dwSrcData = bSrcData;
            } else if (nWidth == 2) {
                blResultOK = MM.blComparePatternW(dwAdd, dwSize >> 1, (uint16_t)dwPattern, &dwPosition, &wSrcData);
                dwSrcData = wSrcData;
            } else {
                blResultOK = MM.blComparePatternDW(dwAdd, dwSize >> 2, dwPattern, &dwPosition, &dwSrcData);
            }
            if (blResultOK) {
                // the three widths have always said it in slightly different words
                printf(nWidth == 1   ? "Compare Pattern=%0*lXwith data at Add=%lX by Size=%lX"
                       : nWidth == 2 ? "Compare Pattern=%0*lX\nwith data at Add=%lX by Size=%lX"
                                     : "Compare Pattern = %0*lX\nwith data at Add = %lX by Size=%lX",
                       2 * nWidth, (unsigned long)dwPattern, (unsigned long)dwAdd, (unsigned long)dwSize);
            } else {
                printf("The data is not the same\n at Add=%lX, Data(%0*lX <> %0*lX)", (unsigned long)dwPosition,
                       2 * nWidth, (unsigned long)dwSrcData, 2 * nWidth, (unsigned long)dwPattern);
                vRecordFigures("addr=%lX data=%0*lX pattern=%0*lX", (unsigned long)dwPosition, 2 * nWidth,
                               (unsigned long)dwSrcData, 2 * nWidth, (unsigned long)dwPattern);
            }
            End(blResultOK ? 0 : nErrorLevel);

        } else if (blArgIs(a, "/D")) {
            blParameterOK = TRUE;
            dwAdd = dwCommandAddress(argc, argv, k, 1, FALSE) & 0xFFFFFFF0u;
            for (;;) {
                for (int nLine = 0; nLine < 8; nLine++)
                    blDumpLine(dwAdd, 0, FALSE, 0);
                if (getch() == 27)
                    break;
            }
            End(nErrorLevel);

        } else if (blArgIs(a, "/DD")) {
            FILE *fpBin = 0;
            blParameterOK = TRUE;
            dwAdd = dwCommandAddress(argc, argv, k, 2, FALSE);
            dwAdd1 = pega.atoh(argv[k + 2]);
            if (dwAdd > dwAdd1) {
                printf("%8lX > %8lX is wrong.\n\n", (unsigned long)dwAdd, (unsigned long)dwAdd1);
                vRecordError("parameter");
                End(nErrorLevel);
            }
            if (blSaveBinFile) {
                fpBin = fopen(szBinFile, "w+b");
                // Said on the console, so a dump redirected to a file stays a clean dump.
                if (fpBin == 0) {
                    cprintf("ERROR!! Cannot Create File %s\n\r", szBinFile);
                    vRecordError("file");
                }
            }
            blTerFlag = FALSE;
            while (!blTerFlag)
                blTerFlag = blDumpLine(dwAdd, dwAdd1, TRUE, fpBin);
            if (fpBin != 0 && fclose(fpBin) != 0) {
                cprintf("ERROR!! Cannot Write File %s\n\r", szBinFile);
                vRecordError("file");
            }
            End(nErrorLevel);

        } else if (blArgIs(a, "/RF")) {
            blParameterOK = TRUE;
            if (k + 1 >= argc || argv[k + 1][0] == 0) {
                printf("Please Input File Name !!!\n");
                vRecordError("parameter");
                End(nErrorLevel);
            }
            End(blRestoreMemoryData(argv[k + 1]) ? 0 : nErrorLevel);

        } else if (blArgIs(a, "/T")) {
            // Too few values show the usage text, not the parameter error of the other
            // commands: what "/T" has always done, and batch files may rely on.
            if (k + 3 >= argc)
                ReadMe();
            vSearch(argv[k + 1], argv[k + 2], argv[k + 3], k + 4 < argc ? argv[k + 4] : 0, blHex, blResultOK);
        }
    }

    if (blParameterOK && blResultOK)
        End(0);
    if (!blParameterOK)
        ReadMe();
    End(nErrorLevel);
}
