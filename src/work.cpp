// work.cpp - the size detection methods (E820h map, E801h, probing, SMBIOS types 6, 17
// and 19), the DMI structure lookups, the restore from a dump file and the aging test.
// The methods report on the screen and return a size in KB (0: not determined); the
// lookups return 0 for "not found" and never read outside the structure table.
#include "work.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <stdlib.h>

#include "function/function.h"
#include "objfrm.h"
#include "obj/o_smbios/o_smbios.h"
#include "obj/o_smbios/smbios_layout.h"
#include "platform/bios.h"
#include "platform/conio.h"
#include "platform/farmem.h"
#include "platform/pc.h"
#include "record.h"
#include "rz-k.h"

RZK_WORK_GLOBALS(RZK_DEFINE_GLOBAL)

enum : uint32_t {
    E820_MAX_DESCRIPTORS = 1000,
    PROBE_FIRST_MB = 64,
    PROBE_LAST_MB = 4095,  // the last probe window below 4 GB
    SPEED_UNKNOWN = 0x7FFF,
};

// ---------------------------------------------------------------------------------
// Report output. Every call names its channel:
//   printf, fflush(stdout)   standard output;
//   cprintf, gotoxy          the console, at the cursor;
//   vConsoleOrStdout         the console, or standard output under "-4UI" (the plain
//                            variant): "\n" ends a line there, "\n\r" on the console.
// The methods' headings, the E820h map and the listings' lines take vConsoleOrStdout.
// The size line of E820h, E801h and Sizing and the total line below a listing mix two:
// the label on the console, the figures on standard output, so a redirected run keeps
// the figures only ("-4UI" puts the whole line on standard output). "/CPS" writes its
// headings, its totals, each type 19 range and its verdict on standard output; the type
// 17 listing it runs writes its device lines as every listing does. The big digits are
// console only.

static void vConsoleOrStdout(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void vConsoleOrStdout(const char *format, ...)
{
    char acLine[160];
    va_list args;

    va_start(args, format);
    vsnprintf(acLine, sizeof(acLine), format, args);
    va_end(args);
    if (pega.forTN4UI) {
        fputs(acLine, stdout);
        return;
    }
    for (const char *s = acLine; *s != 0; s++) {
        putch(*s);
        if (*s == '\n')
            putch('\r');
    }
}

// A 64-bit count in decimal, right-aligned in nWidth columns, with 32-bit arithmetic
// only (the 16-bit build has no 64-bit division).
void vU64Dec(char *szOut, uint64_t qwValue, int nWidth)
{
    char acDigits[24];
    int n = 0;
    uint16_t awPart[4] = { (uint16_t)(qwValue >> 48), (uint16_t)(qwValue >> 32), (uint16_t)(qwValue >> 16),
                           (uint16_t)qwValue };
    do {
        uint32_t dwRemainder = 0;
        Boolean blZero = TRUE;
        for (int i = 0; i < 4; i++) {
            uint32_t dwPart = (dwRemainder << 16) | awPart[i];
            awPart[i] = (uint16_t)(dwPart / 10);
            dwRemainder = dwPart % 10;
            if (awPart[i] != 0)
                blZero = FALSE;
        }
        acDigits[n++] = (char)('0' + dwRemainder);
        if (blZero)
            break;
    } while (n < 20);
    int nPad = nWidth > n ? nWidth - n : 0;
    for (int i = 0; i < nPad; i++)
        *szOut++ = ' ';
    while (n > 0)
        *szOut++ = acDigits[--n];
    *szOut = 0;
}

static uint32_t dwClampKB(uint64_t qwKB)
{
    return qwKB > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)qwKB;
}

// "Memory Size = ..." of E820h, E801h and Sizing.
static void vSizeLine(uint32_t dwSize_KB, Boolean blLineEnd)
{
    // The label and its KB on the console, the size in MB on standard output, so a
    // redirected run keeps the MB figures only; the line's end goes with its label.
    vConsoleOrStdout("Memory Size = %lu KB = ", (unsigned long)dwSize_KB);
    printf("%lu MB", (unsigned long)(dwSize_KB >> 10));
    if (dwSize_KB & 1023)
        printf(", %lu KB", (unsigned long)(dwSize_KB & 1023));
    fflush(stdout);
    if (blLineEnd)
        vConsoleOrStdout("\n");
}

uint32_t dwMemorySize()
{
    // The DMI methods without a table to read: nothing can be checked.
    if (geGetSizeAlgorithm >= DMI && geGetSizeAlgorithm <= DMIType19 && (!Sm.blSMEntryInstall() || Sm.pDMI == 0))
        vRecordError("no_smbios");
    switch (geGetSizeAlgorithm) {
    case E801: return dwMemSizeInt15FuncE801h();
    case Sizing: return dwMemSizing();
    case DMI:
    case DMIType17:
    case DMIType19: return dwMemDMIFunc();
    default: return dwMemSizeInt15FuncE820h();
    }
}

// ---------------------------------------------------------------------------------
// INT 15h E820h. Lengths are taken whole and summed in 64 bits; below 4 GB every range
// above 1 MB counts whatever its type (the totals batch files expect rely on it), at and
// above 4 GB only memory counts (types 1, 3, 4): reserved ranges up there are address
// space. A carry after the first descriptor ends the map, as real BIOSes end it; on the
// first call it means no map at all. The signature the BIOS returns in EAX is kept in
// gdwEAX and not compared.

static const char szE820Rule[] = "--  ----  -----------------------------------  ----------  ------------\n";

Boolean blE820Entry(uint32_t dwContinuation, uint64_t *pqwBase, uint64_t *pqwLength, uint32_t *pdwType)
{
    BIOSREGS stRegs;
    memset(gsbuf, 0, E820_ENTRY_SIZE);
    stRegs.eax = 0xE820;
    stRegs.ebx = dwContinuation;
    stRegs.ecx = E820_ENTRY_SIZE;
    stRegs.edx = SMAP;
    stRegs.cf = 0;
    vBiosInt15(&stRegs, gsbuf);
    gdwEAX = stRegs.eax;
    gdwEBX = stRegs.ebx;
    gdwECX = stRegs.ecx;
    gdwEDX = stRegs.edx;
    gwCF = stRegs.cf ? 1 : 0;
    if (gwCF)
        return FALSE;
    memcpy(pqwBase, gsbuf, 8);
    memcpy(pqwLength, gsbuf + 8, 8);
    memcpy(pdwType, gsbuf + 16, 4);
    return TRUE;
}

uint32_t dwMemSizeInt15FuncE820h()
{
    static const char *const aszType[] = { "", "   Available", "    Reserved", "     Reclaim", "         NVS" };
    uint64_t qwSize_Byte = 0, qwSize_ByteHi = 0;
    uint32_t dwContinuation = 0;
    Boolean blFailed = FALSE;

    if (geGetSizeAlgorithm != E820)
        return 0;
    vConsoleOrStdout("INT 15h, AH = E820h\n\n");
    vConsoleOrStdout("No  Type          AddressL - AddressH           Size(KB)   Description\n");
    vConsoleOrStdout("%s", szE820Rule);

    for (uint16_t i = 0;;) {
        uint64_t qwBase, qwLength;
        uint32_t dwType;
        if (!blE820Entry(dwContinuation, &qwBase, &qwLength, &dwType)) {
            if (i == 0)
                blFailed = TRUE;
            break;
        }
        uint8_t bType = (uint8_t)dwType;
        // A length of 0 ends FFFFFFFFh above its base (the length's low double word less
        // one, modulo 2^32), never below it; the end at FFFFFFFFh such an entry may get
        // says nothing about the flash, so only a range with a length is "ROM Reserved".
        uint64_t qwEnd = qwBase + (qwLength != 0 ? qwLength - 1 : 0xFFFFFFFFull);
        char acKB[24];
        vU64Dec(acKB, qwLength >> 10, 10);
        vConsoleOrStdout("%2X   %02X   %08lX%08lX - %08lX%08lX  %s  ", (unsigned)(i + 1), bType,
                         (unsigned long)(uint32_t)(qwBase >> 32), (unsigned long)(uint32_t)qwBase,
                         (unsigned long)(uint32_t)(qwEnd >> 32), (unsigned long)(uint32_t)qwEnd, acKB);
        if (qwEnd == 0xFFFFFFFFull && qwLength != 0)
            vConsoleOrStdout("ROM Reserved");
        else if (bType >= 1 && bType <= 4)
            vConsoleOrStdout("%s", aszType[bType]);
        vConsoleOrStdout("\n");

        if (qwBase >= 0x100000000ull) {
            if (bType == 1 || bType == 3 || bType == 4)
                qwSize_ByteHi += qwLength;
        } else if (qwBase >= ONE_MB && qwEnd != 0xFFFFFFFFull) {
            qwSize_Byte += qwLength;
        }
        dwContinuation = gdwEBX;
        if (dwContinuation == 0 || gdwECX < E820_ENTRY_SIZE)
            break;
        if (++i >= E820_MAX_DESCRIPTORS)
            break;
    }
    vConsoleOrStdout("%s", szE820Rule);
    vConsoleOrStdout("\n");
    if (blFailed)
        return 0;

    geGetSizeAlgorithm = E820;
    uint32_t dwSize_KB = dwClampKB((qwSize_Byte >> 10) + (qwSize_ByteHi >> 10) + 1024);
    vSizeLine(dwSize_KB, TRUE);
    return dwSize_KB;
}

// INT 15h E801h: CX KB between 1 MB and 16 MB, DX 64 KB blocks above 16 MB. Some BIOSes
// answer only in AX and BX (CX and DX zero): those then give the size.
uint32_t dwMemSizeInt15FuncE801h()
{
    BIOSREGS stRegs;
    uint32_t dwSize_KB = 0;

    vConsoleOrStdout("INT 15h, AH = E801h\n\n");
    stRegs.eax = 0xE801;
    stRegs.ebx = stRegs.ecx = stRegs.edx = 0;
    stRegs.cf = 0;
    vBiosInt15(&stRegs, 0);
    gdwEAX = stRegs.eax & 0xFFFF;
    gdwEBX = stRegs.ebx & 0xFFFF;
    gdwECX = stRegs.ecx & 0xFFFF;
    gdwEDX = stRegs.edx & 0xFFFF;
    gwCF = stRegs.cf ? 1 : 0;
    if (!gwCF) {
        uint32_t dwSize_KB16 = gdwECX, dwSize_64KB = gdwEDX;
        geGetSizeAlgorithm = E801;
        if (dwSize_KB16 == 0 && dwSize_64KB == 0) {
            dwSize_KB16 = gdwEAX;
            dwSize_64KB = gdwEBX;
        }
        dwSize_KB = dwSize_64KB * 64 + dwSize_KB16 + 1024;
        vConsoleOrStdout("AX= %04lX, BX= %04lX, CX= %04lX, DX= %04lX\n\n", (unsigned long)gdwEAX, (unsigned long)gdwEBX,
                         (unsigned long)gdwECX, (unsigned long)gdwEDX);
    }
    vSizeLine(dwSize_KB, FALSE);
    return dwSize_KB;
}

// Probing: the last six bytes below each megabyte from 64 MB on must hold what was
// written; every window gets its old words back, the failing one included. The probe
// ends at the last window below 4 GB, so its address never wraps into low memory.
uint32_t dwMemSizing()
{
    static const uint32_t adwWindow[3] = { 0xFFFFA, 0xFFFFC, 0xFFFFE };
    uint16_t wBackup[3];
    Boolean blSizing_Over = FALSE;
    uint32_t i;

    vConsoleOrStdout("Sizing\n\n");
    int nX = wherex(), nY = wherey();
    for (i = PROBE_FIRST_MB;; i++) {
        uint32_t dwBase = i * ONE_MB;
        for (int w = 0; w < 3; w++)
            wBackup[w] = MM.wPeek(dwBase + adwWindow[w]);
        for (int w = 2; w >= 0; w--)
            MM.PokeW(dwBase + adwWindow[w], (uint16_t)i);
        gotoxy(nX, nY);
        vConsoleOrStdout("%d", (int)i);
        fflush(stdout);
        for (int w = 2; w >= 0 && !blSizing_Over; w--)
            if (MM.wPeek(dwBase + adwWindow[w]) != (uint16_t)i)
                blSizing_Over = TRUE;
        for (int w = 2; w >= 0; w--)
            MM.PokeW(dwBase + adwWindow[w], wBackup[w]);
        if (blSizing_Over)
            break;
        if (i == PROBE_LAST_MB) {  // every window below 4 GB held
            i++;
            break;
        }
    }
    geGetSizeAlgorithm = Sizing;
    uint32_t dwSize_KB = i * 1024;
    gotoxy(nX, nY);
    vSizeLine(dwSize_KB, FALSE);
    return dwSize_KB;
}

// ---------------------------------------------------------------------------------
// SMBIOS structure lookup, inside the table at Sm.pDMI only.

static Boolean blInTable(uint32_t dwAddress, uint32_t dwBytes)
{
    return blOf(Sm.pDMI != 0 && dwAddress >= Sm.pDMI && dwBytes <= Sm.dwDMILength &&
                dwAddress - Sm.pDMI <= Sm.dwDMILength - dwBytes);
}

// Fields of a structure's formatted area; a field the structure is too short to hold
// (an older SMBIOS version) reads as 0.
static uint8_t bField(uint32_t pStruct, uint8_t bOffset)
{
    uint8_t bLength = MM.bPeek(pStruct + SMB_LENGTH);
    return (bOffset + 1u <= bLength) ? MM.bPeek(pStruct + bOffset) : 0;
}

static uint16_t wField(uint32_t pStruct, uint8_t bOffset)
{
    return (uint16_t)(bField(pStruct, bOffset) | (bField(pStruct, (uint8_t)(bOffset + 1)) << 8));
}

static uint32_t dwField(uint32_t pStruct, uint8_t bOffset)
{
    return (uint32_t)wField(pStruct, bOffset) | ((uint32_t)wField(pStruct, (uint8_t)(bOffset + 2)) << 16);
}

static uint64_t qwField(uint32_t pStruct, uint8_t bOffset)
{
    return (uint64_t)dwField(pStruct, bOffset) | ((uint64_t)dwField(pStruct, (uint8_t)(bOffset + 4)) << 32);
}

static Boolean blHasField(uint32_t pStruct, uint8_t bOffset, uint8_t bWidth)
{
    return blOf(bOffset + (uint32_t)bWidth <= MM.bPeek(pStruct + SMB_LENGTH));
}

// TRUE when the formatted area of the structure at pStruct lies inside the table, with a
// length that holds at least the header.
static Boolean blFormattedInTable(uint32_t pStruct)
{
    if (!blInTable(pStruct, SMB_HEADER_LENGTH))
        return FALSE;
    uint8_t bLength = MM.bPeek(pStruct + SMB_LENGTH);
    if (bLength < SMB_HEADER_LENGTH)
        return FALSE;
    return blInTable(pStruct, bLength);
}

// The structure that follows the one at pStruct: past the formatted area and the
// string-set's double zero. 0 when the table ends first (a damaged structure: a length
// below 4, or no double zero inside the table).
static uint32_t dwDMINext(uint32_t pStruct)
{
    if (!blFormattedInTable(pStruct))
        return 0;
    uint32_t dwAt = pStruct + MM.bPeek(pStruct + SMB_LENGTH);
    for (;;) {
        if (!blInTable(dwAt, 2))
            return 0;
        if (MM.bPeek(dwAt) == SMB_STRING_END && MM.bPeek(dwAt + 1) == SMB_STRING_END)
            return dwAt + 2;
        dwAt++;
    }
}

uint32_t DMIPtr(uint32_t p, unsigned char bType, uint16_t wHandle)
{
    for (uint16_t wCount = 0; wCount < Sm.wNumberOfSMBIOSStructure; wCount++) {
        if (!blFormattedInTable(p))
            return 0;
        if (MM.bPeek(p + SMB_TYPE) == bType && (wHandle == SMB_ANY_HANDLE || MM.wPeek(p + SMB_HANDLE) == wHandle))
            return p;
        p = dwDMINext(p);
        if (p == 0 || !blInTable(p, 1) || MM.bPeek(p + SMB_TYPE) == SMB_TYPE_END_OF_TABLE)
            return 0;
    }
    return 0;
}

// String bWhichString of the string-set at pStringStartAddress; a string the set does
// not hold is the empty string at the set's end (0 when even that is outside the table).
uint32_t DMIString(uint32_t pStringStartAddress, unsigned char bWhichString)
{
    uint32_t dwAt = pStringStartAddress;

    if (!blInTable(dwAt, 1))
        return 0;
    for (unsigned char bNumber = 1; bNumber < bWhichString; bNumber++) {
        if (MM.bPeek(dwAt) == SMB_STRING_END)  // the set ended before that string
            return dwAt;
        while (blInTable(dwAt, 1) && MM.bPeek(dwAt) != SMB_STRING_END)
            dwAt++;
        dwAt++;
        if (!blInTable(dwAt, 1))
            return 0;
    }
    return dwAt;
}

Boolean blAllocDMITable()
{
    if (Sm.dwDMILength == 0)
        return FALSE;
    pData = farmalloc(Sm.dwDMILength);
    if (pData == 0)
        return FALSE;
    MM.CopyBlockB(Sm.dwDMITableAddress, pData, Sm.dwDMILength);
    Sm.pDMI = pData;
    return TRUE;
}

// The text of string bNumber of the structure at pStruct, bounded by the table.
static void vStructString(char *szOut, unsigned nSize, uint32_t pStruct, uint8_t bNumber)
{
    uint32_t dwAt = DMIString(pStruct + MM.bPeek(pStruct + SMB_LENGTH), bNumber);
    unsigned nLength = 0;

    if (dwAt != 0) {
        while (nLength + 1 < nSize && blInTable(dwAt, 1)) {
            uint8_t bChar = MM.bPeek(dwAt++);
            if (bChar == SMB_STRING_END)
                break;
            szOut[nLength++] = (char)bChar;
        }
    }
    szOut[nLength] = 0;
}

// The string a field names, for the record: number 0 (or a structure too short for the
// field) is no string, as the standard and dmidecode have it.
static void vRecordString(char *szOut, unsigned nSize, uint32_t pStruct, uint8_t bOffset)
{
    uint8_t bNumber = bField(pStruct, bOffset);
    szOut[0] = 0;
    if (bNumber != 0)
        vStructString(szOut, nSize, pStruct, bNumber);
}

// ---------------------------------------------------------------------------------
// The DMI memory device report.

static const char *szMemType(unsigned char bMemType)
{
    static const char *const aszMemType[] = {
        "Unknown", "Other", "Unknown", "DRAM",   "EDRAM",        "VRAM",    "SRAM",    "RAM",
        "ROM",     "FLASH", "EEPROM",  "FEPROM", "EPROM",        "CDRAM",   "3DRAM",   "SDRAM",
        "SGRAM",   "RDRAM", "DDR",     "DDR2",   "DDR2 FB-DIMM", "Unknown", "Unknown", "Unknown",
        "DDR3",    "FBD2",  "DDR4",    "LPDDR",  "LPDDR2",       "LPDDR3",  "LPDDR4",  "Logical non-volatile device",
        "HBM",     "HBM2",  "DDR5",    "LPDDR5", "HBM3",
    };
    return bMemType < sizeof(aszMemType) / sizeof(aszMemType[0]) ? aszMemType[bMemType] : "Unknown";
}

void vShowMemType(unsigned char bMemType)
{
    vConsoleOrStdout("Type:%s, ", szMemType(bMemType));
}

void vShowMemTypeDetail(unsigned int wMemTypeDetail)
{
    static const char *const aszDetail[] = {
        "Reserved",
        "Other",
        "Unknown",
        "Fast-paged",
        "Static column",
        "Pseudo-static",
        "RAMBUS",
        "Synchronous",
        "CMOS",
        "EDO",
        "Window DRAM",
        "Cache DRAM",
        "Non-volatile",
        "Registered (Buffered)",
        "Unbuffered (Unregistered)",
        "LRDIMM",
    };
    const char *szDetail = "Reserved";
    for (unsigned nBit = 0; nBit < 16; nBit++) {
        if (wMemTypeDetail & (1u << nBit)) {
            szDetail = aszDetail[nBit];
            break;
        }
    }
    vConsoleOrStdout("%s, ", szDetail);
}

// Row of listing position wPosition: from row 5 down; a listing longer than the screen
// goes on at the bottom row, which the previous line's end has scrolled up.
static void vListRow(uint16_t wPosition)
{
    int nRow = wPosition + 5;
    if (nRow > 25)
        nRow = wherey();
    gotoxy(10, nRow);
}

static void vSlotChecks(uint16_t wPosition, Boolean blInstalled, uint32_t dwSize_MB, uint16_t wSpeed_MB)
{
    if (!blInstalled || wPosition != gwDIMMNumber)
        return;
    vRecordSlot(dwSize_MB, wSpeed_MB);
    if (gblCheckDIMMSize)
        gblCheckDIMMSizeOK = blOf(gwDIMMSize == dwSize_MB);
    if (gblCheckDIMMSpeed)
        gblCheckDIMMSpeedOK = blOf(gwDIMMSpeed == wSpeed_MB);
}

static void vListStatus(const char *szLocator, const char *szStatus)
{
    vConsoleOrStdout("%s = %s\n", szLocator, szStatus);
}

// The speed of a type 17 device: the speed it is configured to run at when the
// structure holds one, else its rated speed (FFFFh: the extended values).
static uint16_t wDeviceSpeed(uint32_t p17)
{
    uint32_t dwSpeed = 0;

    if (blHasField(p17, SMB17_CONFIGURED_SPEED, 2)) {
        dwSpeed = wField(p17, SMB17_CONFIGURED_SPEED);
        if (dwSpeed == SMB17_SPEED_EXTENDED)
            dwSpeed =
                blHasField(p17, SMB17_EXTENDED_CONFIGURED_SPEED, 4) ? dwField(p17, SMB17_EXTENDED_CONFIGURED_SPEED) : 0;
    }
    if (dwSpeed == 0 && blHasField(p17, SMB17_SPEED, 2)) {
        dwSpeed = wField(p17, SMB17_SPEED);
        if (dwSpeed == SMB17_SPEED_EXTENDED)
            dwSpeed = blHasField(p17, SMB17_EXTENDED_SPEED, 4) ? dwField(p17, SMB17_EXTENDED_SPEED) : 0;
        else
            dwSpeed &= 0x7FFF;
    }
    return (uint16_t)(dwSpeed > 0xFFFF ? 0xFFFF : dwSpeed);
}

// The first structure of type bType in the table; 0 when there is none.
static uint32_t dwFirstOfType(unsigned char bType)
{
    return DMIPtr(Sm.pDMI, bType, SMB_ANY_HANDLE);
}

// The structure of type bType that follows the one at p; 0 when there is none.
static uint32_t dwNextOfType(uint32_t p, unsigned char bType)
{
    uint32_t dwNext = dwDMINext(p);
    return dwNext ? DMIPtr(dwNext, bType, SMB_ANY_HANDLE) : 0;
}

// Each structure of type bType in the table, in table order, as p in the loop's body.
// The walk is bounded by its steps: each searches at most the structures the entry point
// announces and never leaves the table, and every step ends further into it.
#define DMI_FOR_EACH(p, bType) for (uint32_t p = dwFirstOfType(bType); p != 0; p = dwNextOfType(p, bType))

// TRUE when a type 16 structure has the handle wHandle, compared whole (FFFFh is no
// structure's handle, not "any").
static Boolean blArrayExists(uint16_t wHandle)
{
    DMI_FOR_EACH(p16, SMB_TYPE_MEMORY_ARRAY)
        if (wField(p16, SMB_HANDLE) == wHandle)
            return TRUE;
    return FALSE;
}

// The handle a type 5 structure gives its slot bSlot, FALSE when the structure is too
// short to hold it.
static Boolean blSlotHandle(uint32_t p5, uint8_t bSlot, uint16_t *pwHandle)
{
    uint8_t bOffset = (uint8_t)(SMB5_SLOT_HANDLES + 2 * bSlot);
    if (!blHasField(p5, bOffset, 2))
        return FALSE;
    *pwHandle = wField(p5, bOffset);
    return TRUE;
}

// TRUE when a type 5 structure names wHandle among its slots' module handles.
static Boolean blSlotNamed(uint16_t wHandle)
{
    DMI_FOR_EACH(p5, SMB_TYPE_MEMORY_CONTROLLER) {
        uint8_t bSlots = bField(p5, SMB5_SLOT_COUNT);
        uint16_t wSlotHandle;
        for (uint8_t bSlot = 0; bSlot < bSlots && blSlotHandle(p5, bSlot, &wSlotHandle); bSlot++)
            if (wSlotHandle == wHandle)
                return TRUE;
    }
    return FALSE;
}

// What a listing has gathered: the total of its installed entries, the speed of the last
// installed entry (the type 6 speed of a module without one is taken from it), and the
// position the next entry is listed at (0-based).
struct DMILISTING {
    uint32_t dwTotal_MB;
    uint16_t wSpeed_MB;
    uint16_t wPosition;
};

// One type 6 module at the listing's next position.
static void vListModule6(uint32_t p6, DMILISTING *pList)
{
    char szLocator[64];
    uint32_t dwSize_MB = 1;
    uint16_t wPosition = pList->wPosition++;

    vStructString(szLocator, sizeof(szLocator), p6, bField(p6, SMB6_SOCKET));
    uint8_t bSizeCode = bField(p6, SMB6_INSTALLED_SIZE) & SMB6_SIZE_BITS;
    const char *szStatus = 0;
    if (bSizeCode == SMB6_SIZE_NOT_ENABLED)
        szStatus = "Module is installed, but no memory has been enabled";
    else if (bSizeCode == SMB6_SIZE_NOT_INSTALLED)
        szStatus = "Not installed";
    else if (bSizeCode == SMB6_SIZE_NOT_DETERMINABLE || bSizeCode >= 32)  // 2^n MB would not fit a size in MB
        szStatus = "Not determinable";
    Boolean blMMsize = blOf(szStatus == 0);
    if (blMMsize) {
        dwSize_MB = 1ul << bSizeCode;
        uint8_t bSpeed_ns = bField(p6, SMB6_CURRENT_SPEED);
        if (bSpeed_ns > 0) {
            int16_t nShift = nDDR < 0 ? 0 : (nDDR > 16 ? 16 : nDDR);
            uint32_t dwF = 1000ul << nShift;
            pList->wSpeed_MB = (uint16_t)((2 * dwF + bSpeed_ns) / (2u * bSpeed_ns));  // F / t + 0.5, cut
        } else if (pList->wSpeed_MB >= 5 && pList->wSpeed_MB <= 7) {
            // A speed kept from the module before that is still a time in ns.
            static const uint16_t awFromNs[3] = { 400, 333, 266 };
            pList->wSpeed_MB = awFromNs[pList->wSpeed_MB - 5];
        }
        // A first module without a Current Speed keeps 0, and 0 is then the working
        // speed: the modules give no speed to check against.
        if (gwSpeed_MB > pList->wSpeed_MB)
            gwSpeed_MB = pList->wSpeed_MB;
        pList->dwTotal_MB += dwSize_MB;
    }
    vListRow(wPosition);
    if (!blMMsize)
        vListStatus(szLocator, szStatus);
    else if (pega.forTN4UI)
        vConsoleOrStdout("%s = %lu MB\n", szLocator, (unsigned long)dwSize_MB);
    else
        vConsoleOrStdout("%s = %lu MB,\n", szLocator, (unsigned long)dwSize_MB);
    vSlotChecks((uint16_t)(wPosition + 1), blMMsize, dwSize_MB, pList->wSpeed_MB);
    vRecordDIMM((uint16_t)(wPosition + 1), szLocator,
                blMMsize                               ? dwSize_MB
                : bSizeCode == SMB6_SIZE_NOT_INSTALLED ? 0
                                                       : RECORD_UNKNOWN,
                0, blMMsize ? pList->wSpeed_MB : 0, 0, 0, 0);
}

// One type 17 device at the listing's next position.
static void vListDevice17(uint32_t p17, DMILISTING *pList)
{
    char szLocator[64];
    uint32_t dwSize_MB = 1;
    uint16_t wPosition = pList->wPosition++;

    vStructString(szLocator, sizeof(szLocator), p17, bField(p17, SMB17_LOCATOR));
    uint16_t wSizeField = wField(p17, SMB17_SIZE);
    Boolean blMMsize = blOf(wSizeField != SMB17_SIZE_NONE && wSizeField != SMB17_SIZE_UNKNOWN);
    if (blMMsize) {
        if (wSizeField == SMB17_SIZE_EXTENDED && blHasField(p17, SMB17_EXTENDED_SIZE, 4))
            dwSize_MB = dwField(p17, SMB17_EXTENDED_SIZE) & SMB17_EXTENDED_SIZE_BITS;
        else if (wSizeField & SMB17_SIZE_IN_KB)
            dwSize_MB = (uint32_t)(wSizeField & ~SMB17_SIZE_IN_KB) / 1024;
        else
            dwSize_MB = wSizeField;
        pList->dwTotal_MB += dwSize_MB;
        pList->wSpeed_MB = wDeviceSpeed(p17);
        if (pList->wSpeed_MB != 0 && pList->wSpeed_MB < gwSpeed_MB)
            gwSpeed_MB = pList->wSpeed_MB;
    }
    vListRow(wPosition);
    if (!blMMsize) {
        vListStatus(szLocator, wSizeField == SMB17_SIZE_NONE ? "Not installed" : "Unknown");
    } else {
        vConsoleOrStdout("%s = %lu MB, ", szLocator, (unsigned long)dwSize_MB);
        vShowMemType(bField(p17, SMB17_MEMORY_TYPE));
        vShowMemTypeDetail(wField(p17, SMB17_TYPE_DETAIL));
        vConsoleOrStdout("Speed=%u MHz\n", (unsigned)pList->wSpeed_MB);
    }
    vSlotChecks((uint16_t)(wPosition + 1), blMMsize, dwSize_MB, pList->wSpeed_MB);
    char aszModule[3][RECORD_STRING_SIZE];
    static const uint8_t abModule[3] = { SMB17_MANUFACTURER, SMB17_PART, SMB17_SERIAL };
    for (int i = 0; i < 3; i++)
        vRecordString(aszModule[i], sizeof(aszModule[i]), p17, abModule[i]);
    vRecordDIMM((uint16_t)(wPosition + 1), szLocator,
                blMMsize                        ? dwSize_MB
                : wSizeField == SMB17_SIZE_NONE ? 0
                                                : RECORD_UNKNOWN,
                blMMsize ? szMemType(bField(p17, SMB17_MEMORY_TYPE)) : 0, blMMsize ? pList->wSpeed_MB : 0, aszModule[0],
                aszModule[1], aszModule[2]);
}

// The UUID of the type 1 structure at p1 as dmidecode prints it (8-4-4-4-12, upper
// case): from version 2.6 on its first three fields are little-endian in the table. All
// 00h (none) or all FFh (not settable), or a structure too short for it, gives "".
static void vUUIDText(char *szOut, uint32_t p1)
{
    static const uint8_t abLittle[SMB1_UUID_LENGTH] = { 3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15 };
    szOut[0] = 0;
    if (!blHasField(p1, SMB1_UUID, SMB1_UUID_LENGTH))
        return;
    // The version: "_SM3_" has it at 7, "_SM_" at 6; a lone "_DMI_" is older than 2.6.
    uint8_t bAnchor = MM.bPeek(Sm.stSM + 3);
    uint32_t dwVersion = Sm.stSM + (bAnchor == '3' ? SM3EP_MAJOR : SMEP_MAJOR);
    Boolean blLittle =
        blOf((bAnchor == '3' || bAnchor == '_') && MM.bPeek(dwVersion) * 256u + MM.bPeek(dwVersion + 1) >= 0x0206);
    unsigned nZero = 0, nFF = 0;
    char *pTo = szOut;
    for (unsigned k = 0; k < SMB1_UUID_LENGTH; k++) {
        uint8_t b = bField(p1, (uint8_t)(SMB1_UUID + (blLittle ? abLittle[k] : k)));
        nZero += b == 0;
        nFF += b == 0xFF;
        pTo += sprintf(pTo, k == 4 || k == 6 || k == 8 || k == 10 ? "-%02X" : "%02X", b);
    }
    if (nZero == SMB1_UUID_LENGTH || nFF == SMB1_UUID_LENGTH)
        szOut[0] = 0;
}

// The unit's identity for the record: the system's manufacturer, product, serial and
// UUID (type 1), the board's product and serial (type 2); a structure the table lacks
// gives none of its keys.
void vRecordIdentity()
{
    static const char *const aszSystem[3] = { "sys_manufacturer", "sys_product", "sys_serial" };
    static const uint8_t abSystem[3] = { SMB1_MANUFACTURER, SMB1_PRODUCT, SMB1_SERIAL };
    static const char *const aszBoard[2] = { "board_product", "board_serial" };
    static const uint8_t abBoard[2] = { SMB2_PRODUCT, SMB2_SERIAL };
    char szText[RECORD_STRING_SIZE];

    if (!Sm.blSMEntryInstall() || Sm.pDMI == 0)
        return;
    uint32_t p1 = dwFirstOfType(SMB_TYPE_SYSTEM);
    if (p1 != 0) {
        for (int i = 0; i < 3; i++) {
            vRecordString(szText, sizeof(szText), p1, abSystem[i]);
            vRecordUnit(aszSystem[i], szText);
        }
        vUUIDText(szText, p1);
        vRecordUnit("sys_uuid", szText);
    }
    uint32_t p2 = dwFirstOfType(SMB_TYPE_BOARD);
    if (p2 != 0) {
        for (int i = 0; i < 2; i++) {
            vRecordString(szText, sizeof(szText), p2, abBoard[i]);
            vRecordUnit(aszBoard[i], szText);
        }
    }
}

// Type 6: the slots of the first controller, then the modules that no controller names.
static void vListType6(DMILISTING *pList)
{
    uint32_t p5 = dwFirstOfType(SMB_TYPE_MEMORY_CONTROLLER);
    uint8_t bSlots = p5 ? bField(p5, SMB5_SLOT_COUNT) : 0;
    uint16_t wHandle;
    for (uint8_t bSlot = 0; bSlot < bSlots && blSlotHandle(p5, bSlot, &wHandle); bSlot++) {
        // FFFFh names no module (to the lookup it would be the first one), and a module
        // an earlier slot named is listed there already.
        uint32_t p6 = wHandle != SMB_ANY_HANDLE ? DMIPtr(Sm.pDMI, SMB_TYPE_MEMORY_MODULE, wHandle) : 0;
        uint16_t wEarlier;
        for (uint8_t b = 0; p6 != 0 && b < bSlot && blSlotHandle(p5, b, &wEarlier); b++)
            if (wEarlier == wHandle)
                p6 = 0;
        if (p6 != 0)
            vListModule6(p6, pList);
        else  // a handle without its module structure
            pList->wPosition++;
    }
    DMI_FOR_EACH(p6, SMB_TYPE_MEMORY_MODULE)
        if (!blSlotNamed(wField(p6, SMB_HANDLE)))
            vListModule6(p6, pList);
}

// Type 17: each array's devices, then the devices whose array handle names no array; the
// order of the listing, and so of its positions. The devices of an array of other memory
// than the system's (video, flash, non-volatile RAM, cache) are neither listed nor
// counted; an array that does not say its use (too short) counts as system memory, as
// "other" and "unknown" do.
static void vEachDevice17(void (*pfnDevice)(uint32_t p17, DMILISTING *pList), DMILISTING *pList)
{
    DMI_FOR_EACH(p16, SMB_TYPE_MEMORY_ARRAY) {
        uint16_t wHandle = wField(p16, SMB_HANDLE);
        uint16_t wDevices = wField(p16, SMB16_DEVICE_COUNT);
        uint8_t bUse = blHasField(p16, SMB16_USE, 1) ? bField(p16, SMB16_USE) : 0;
        if (bUse >= SMB16_USE_VIDEO && bUse <= SMB16_USE_CACHE)
            wDevices = 0;
        // The array's devices in table order, as many as it announces at most; a device
        // announced but not in the table is none.
        DMI_FOR_EACH(p17, SMB_TYPE_MEMORY_DEVICE) {
            if (wDevices == 0)
                break;
            if (wField(p17, SMB17_ARRAY_HANDLE) == wHandle) {
                pfnDevice(p17, pList);
                wDevices--;
            }
        }
    }
    DMI_FOR_EACH(p17, SMB_TYPE_MEMORY_DEVICE)
        if (!blArrayExists(wField(p17, SMB17_ARRAY_HANDLE)))
            pfnDevice(p17, pList);
}

static void vListType17(DMILISTING *pList)
{
    vEachDevice17(vListDevice17, pList);
}

// ---------------------------------------------------------------------------------
// The module at an address by the firmware's map: type 20 ranges name type 17 devices.

// The walk's state when it looks for one device: the listing comes first, so that the
// walk's callback can take it for one.
struct DEVICEFIND {
    DMILISTING stList;
    uint32_t p17;
    uint16_t wSlot;
};

static void vFindDevice17(uint32_t p17, DMILISTING *pList)
{
    DEVICEFIND *pFind = (DEVICEFIND *)pList;
    pList->wPosition++;
    if (pFind->wSlot == 0 && p17 == pFind->p17)
        pFind->wSlot = pList->wPosition;
}

uint16_t wDeviceSlot(uint32_t p17)
{
    DEVICEFIND stFind = { { 0, 0, 0 }, p17, 0 };
    vEachDevice17(vFindDevice17, &stFind.stList);
    return stFind.wSlot;
}

void vDeviceLocator(char *szOut, unsigned nSize, uint32_t p17)
{
    vStructString(szOut, nSize, p17, bField(p17, SMB17_LOCATOR));
}

uint16_t wDevicesAt(uint32_t dwAddress, uint32_t *ap17, uint16_t nMax, Boolean *pblInterleaved, Boolean *pblMap)
{
    uint16_t nFound = 0;
    *pblInterleaved = FALSE;
    *pblMap = FALSE;
    if (!Sm.blSMEntryInstall() || Sm.pDMI == 0)
        return 0;
    DMI_FOR_EACH(p20, SMB_TYPE_DEVICE_MAPPED) {
        *pblMap = TRUE;
        uint64_t qwStart = (uint64_t)dwField(p20, SMB20_START) << 10;
        uint64_t qwEnd = ((uint64_t)dwField(p20, SMB20_END) << 10) | 0x3FF;
        if (dwField(p20, SMB20_START) == 0xFFFFFFFFu && blHasField(p20, SMB20_EXTENDED_END, 8)) {
            qwStart = qwField(p20, SMB20_EXTENDED_START);
            qwEnd = qwField(p20, SMB20_EXTENDED_END);
        }
        if (qwStart <= dwAddress && dwAddress <= qwEnd) {
            // FFh in either byte is "unknown": the range alone then says nothing of an interleave
            uint8_t bPosition = bField(p20, SMB20_INTERLEAVE_POSITION), bDepth = bField(p20, SMB20_INTERLEAVE_DEPTH);
            if ((bPosition != 0 && bPosition != 0xFF) || (bDepth > 1 && bDepth != 0xFF))
                *pblInterleaved = TRUE;
            uint32_t p17 = DMIPtr(Sm.pDMI, SMB_TYPE_MEMORY_DEVICE, wField(p20, SMB20_DEVICE_HANDLE));
            Boolean blNamed = FALSE;  // two ranges of one device name it once
            for (uint16_t i = 0; i < nFound && i < nMax; i++)
                if (ap17[i] == p17)
                    blNamed = TRUE;
            if (p17 != 0 && !blNamed) {
                if (nFound < nMax)
                    ap17[nFound] = p17;
                nFound++;
            }
        }
    }
    if (nFound > 1)
        *pblInterleaved = TRUE;
    return nFound;
}

// The range of a type 19 structure in KB: its double words, or its byte addresses when
// the double words hold FFFFFFFFh and the structure has them. FALSE for an end below the
// start, a range of nothing.
static Boolean blRange19(uint32_t p19, uint64_t *pqwStart, uint64_t *pqwEnd)
{
    *pqwStart = dwField(p19, SMB19_START);
    *pqwEnd = dwField(p19, SMB19_END);
    if (*pqwStart == SMB19_ADDRESS_EXTENDED && blHasField(p19, SMB19_EXTENDED_END, 8)) {
        *pqwStart = qwField(p19, SMB19_EXTENDED_START) >> 10;  // bytes to KB
        *pqwEnd = qwField(p19, SMB19_EXTENDED_END) >> 10;
    }
    return blOf(*pqwEnd >= *pqwStart);
}

// The KB that the type 19 ranges cover together: memory that several ranges name (one
// range per memory array, each naming the whole system's memory) counts once; ranges
// that do not overlap add up. The ranges are merged in address order without being
// stored: each walk through the table finds, among the ranges that reach the first KB
// not yet counted, the one that begins lowest from there (the longest of those that
// begin there alike) and counts it from that point on. Each walk counts a range that no
// later walk can take: no more walks than ranges, nor than the structures announced.
static uint64_t qwType19Union_KB()
{
    uint64_t qwSize_KB = 0, qwUncounted = 0;

    for (uint16_t wPass = 0; wPass < Sm.wNumberOfSMBIOSStructure; wPass++) {
        uint64_t qwFrom = 0, qwTo = 0;
        Boolean blFound = FALSE;
        DMI_FOR_EACH(p19, SMB_TYPE_ARRAY_MAPPED) {
            uint64_t qwStart, qwEnd;
            if (!blRange19(p19, &qwStart, &qwEnd) || qwEnd < qwUncounted)
                continue;
            if (qwStart < qwUncounted)
                qwStart = qwUncounted;
            if (!blFound || qwStart < qwFrom || (qwStart == qwFrom && qwEnd > qwTo)) {
                qwFrom = qwStart;
                qwTo = qwEnd;
                blFound = TRUE;
            }
        }
        if (!blFound)
            break;
        qwSize_KB += qwTo - qwFrom + 1;
        qwUncounted = qwTo + 1;
    }
    return qwSize_KB;
}

// "/CPS": each type 19 range's start and end in KB (their low double words), in table
// order, the ranges of nothing too.
static void vShowRanges19()
{
    DMI_FOR_EACH(p19, SMB_TYPE_ARRAY_MAPPED) {
        uint64_t qwStart, qwEnd;
        blRange19(p19, &qwStart, &qwEnd);
        printf("  Start: %08lX\n    End: %08lX\n", (unsigned long)(uint32_t)qwStart, (unsigned long)(uint32_t)qwEnd);
    }
}

// The total line below the listing, on the next row (the bottom row scrolls up).
static void vTotalLine(uint32_t dwTotal_MB)
{
    int nRow = wherey() + 1;
    if (nRow > 25) {
        cprintf("\n\r");
        nRow = 25;
    }
    gotoxy(10, nRow);
    // The label on the console, the figures on standard output, so a redirected run
    // keeps the figures only; the line's end goes with its label.
    vConsoleOrStdout("Total Memory Size = ");
    printf("%lu MB", (unsigned long)dwTotal_MB);
    if (gwSpeed_MB != SPEED_UNKNOWN)
        printf(", Memory working speed = %u MHz", (unsigned)gwSpeed_MB);
    fflush(stdout);
    vConsoleOrStdout("\n");
}

// What the DMI report shows, decided from the request once, at the report's top.
struct DMISHOW {
    Boolean blFrame;      // the heading above the listing and the total line below it
    Boolean blRanges;     // each type 19 range ("/CPS", which prints its own totals)
    Boolean blBigDigits;  // the value a size or speed check compares, in big digits
    Boolean blBigSize;    // that value: the total size ("/S"), else the working speed
};

// The value a size or speed check compares, in big digits from the right, its unit
// after it.
static void vBigDigits(uint32_t dwTotal_MB, const DMISHOW *pShow)
{
    char Str2[12];
    uint32_t dwValue = pShow->blBigSize ? dwTotal_MB : gwSpeed_MB;
    int nDigits = snprintf(Str2, sizeof(Str2), "%lu", (unsigned long)dwValue);

    textcolor(1);
    for (int nFromRight = 0; nFromRight < nDigits; nFromRight++)
        pega.DisplayBigWord(30 + 5 * nDigits - 10 * nFromRight, 12, Str2[nDigits - 1 - nFromRight] - '0');
    gotoxy(39 + 5 * nDigits, 16);
    cprintf("%s", pShow->blBigSize ? "MB" : "MHz");
}

uint32_t dwMemDMIFunc()
{
    uint32_t dwSize_KB = 0;
    DMILISTING stList = { 0, 0, 0 };
    DMISHOW stShow;
    stShow.blFrame = blOf(!gblCompareSize);
    stShow.blRanges = gblCompareSize;
    // On the console only, for a check of the total size or the working speed; a slot
    // check and "/CPS" give their verdicts in words.
    stShow.blBigDigits = blOf(!pega.forTN4UI && !gblCheckDIMMSize && !gblCompareSize && !gblCheckDIMMSpeed &&
                              (gblCheckSize || gblCheckSpeed));
    stShow.blBigSize = gblCheckSize;

    if (!Sm.blSMEntryInstall())
        return 0;
    if (stShow.blFrame)
        vConsoleOrStdout("Memory Module Information:\n");

    if (Sm.pDMI != 0 && geGetSizeAlgorithm == DMI) {
        vListType6(&stList);
    } else if (Sm.pDMI != 0 && geGetSizeAlgorithm == DMIType17) {
        vListType17(&stList);
    } else if (geGetSizeAlgorithm == DMIType19) {
        gwSpeed_MB = SPEED_UNKNOWN;
        if (stShow.blRanges)
            vShowRanges19();
        dwSize_KB = Sm.pDMI ? dwClampKB(qwType19Union_KB()) : 0;
        stList.dwTotal_MB = dwSize_KB >> 10;
    }
    uint32_t dwTotal_MB = stList.dwTotal_MB;

    if (stShow.blFrame)
        vTotalLine(dwTotal_MB);
    if (stShow.blBigDigits)
        vBigDigits(dwTotal_MB, &stShow);

    if (dwSize_KB == 0)
        dwSize_KB = dwClampKB((uint64_t)dwTotal_MB << 10);
    if (geDMIInformation == MemorySize)
        return dwSize_KB;
    if (geDMIInformation == MemorySpeed)
        return stList.wSpeed_MB;
    return 0;
}

// ---------------------------------------------------------------------------------
// Restore from a dump file: offsets 0-7 hold the line's address, data field i (two hex
// digits, or two spaces for no byte) stands at 11 + 3i for i < 8 and at 12 + 3i above.
// A line that is not a dump line (no address field ending in a colon), a line that ends
// before its last data field and the rest of an overlong line never lead to a write.

static Boolean blDumpAddress(const char *szLine, size_t nLength)
{
    if (nLength < 9 || szLine[8] != ':')
        return FALSE;
    int i = 0;
    while (i < 8 && szLine[i] == ' ')
        i++;
    if (i == 8)
        return FALSE;
    for (; i < 8; i++) {
        char c = szLine[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
            return FALSE;
    }
    return TRUE;
}

Boolean blRestoreMemoryData(const char *filename)
{
    Boolean blCheckOK = TRUE, blWritten = FALSE;
    FILE *f = fopen(filename, "r");
    uint32_t dwBytes = 0, dwMismatches = 0;

    if (f == 0) {
        printf("ERROR!! Cannot Open File\n");
        vRecordError("file");
        return FALSE;
    }
    for (;;) {
        // The last byte tells whether fgets filled the buffer (it puts the terminator
        // there only then), also when the line holds a NUL that strlen would stop at.
        gsFileData[sizeof(gsFileData) - 1] = 1;
        if (fgets(gsFileData, sizeof(gsFileData), f) == 0)
            break;
        // The end mark counts on its first six characters, however long its line is.
        if (strncmp(gsFileData, "RCode=", 6) == 0)
            break;
        if (gsFileData[sizeof(gsFileData) - 1] == 0 && gsFileData[sizeof(gsFileData) - 2] != '\n') {
            // 99 characters and no line end: a line only when the data ends there (the
            // file's end, or a Ctrl-Z in text mode); longer than a dump line otherwise,
            // dropped whole, its continuation included.
            int c = fgetc(f);
            if (c != EOF) {
                while (c != EOF && c != '\n')
                    c = fgetc(f);
                continue;
            }
        }
        size_t nLength = strlen(gsFileData);
        while (nLength > 0 && (gsFileData[nLength - 1] == '\n' || gsFileData[nLength - 1] == '\r'))
            gsFileData[--nLength] = 0;
        if (!blDumpAddress(gsFileData, nLength))
            continue;
        char cAdd[10];
        memcpy(cAdd, gsFileData, 8);
        cAdd[8] = 0;
        uint32_t dwAddress = pega.atoh(cAdd);
        for (uint32_t i = 0; i < 16; i++) {
            size_t nField = i < 8 ? 11 + 3 * i : 12 + 3 * i;
            // A line cut short (trailing blanks taken off, a file cut off) keeps the
            // fields it holds whole; nothing is taken from beyond its end.
            if (nField + 2 > nLength)
                break;
            char temp[5];
            temp[0] = gsFileData[nField];
            temp[1] = gsFileData[nField + 1];
            temp[2] = 0;
            if (temp[0] == ' ' && temp[1] == ' ')
                continue;
            uint8_t bData = (uint8_t)pega.atoh(temp);
            MM.PokeB(dwAddress + i, bData);
            blWritten = TRUE;
            uint8_t bReadData = MM.bPeek(dwAddress + i);
            dwBytes++;
            if (bReadData != bData) {
                dwMismatches++;
                blCheckOK = FALSE;
                printf("Memory Address=%lX ,data=%X  != File %s ,data=%X\n", (unsigned long)(dwAddress + i), bReadData,
                       filename, bData);
            }
        }
    }
    // A read error is not the end of the file: a restore that could not read its file
    // has not restored it. Nor has one whose file held no byte to write (no dump line,
    // another kind of text file): that is no pass either.
    if (ferror(f)) {
        printf("ERROR!! Cannot Read File\n");
        vRecordError("file");
        blCheckOK = FALSE;
    } else if (!blWritten) {
        printf("ERROR!! No Dump Data In File\n");
        vRecordError("no_data");
        blCheckOK = FALSE;
    }
    fclose(f);
    vRecordFigures("bytes=%lu mismatches=%lu", (unsigned long)dwBytes, (unsigned long)dwMismatches);
    if (blCheckOK)
        printf("Write File Data To Memory OK.\n");
    return blCheckOK;
}

// ---------------------------------------------------------------------------------
// The aging test: write, read back, compare one double word until a key waits or a
// value reads back wrong; the double word gets its old value back. The key stays unread
// while the test runs and is read once it has ended, so it cannot stop the next command
// of a batch. Only a test that made a complete write-and-read pass can pass.

// The limits of "-pass" and "-min" after dwTimes passes: TRUE when one is reached. The
// row the aging screen leaves free shows the passes and the time gone, when the second
// has changed since *ptShown (always when ptShown is 0).
static Boolean blAgingLimit(uint32_t dwTimes, time_t tStart, time_t *ptShown)
{
    time_t t = time(0);
    uint32_t dwSeconds = (uint32_t)(t - tStart);
    if (ptShown == 0 || t != *ptShown) {
        if (ptShown != 0)
            *ptShown = t;
        gotoxy(5, 8);
        cprintf("Passes: %lu", (unsigned long)dwTimes);
        if (gdwPasses != 0)
            cprintf(" of %lu", (unsigned long)gdwPasses);
        cprintf(", Time: %02lu:%02lu:%02lu  ", (unsigned long)(dwSeconds / 3600), (unsigned long)(dwSeconds / 60 % 60),
                (unsigned long)(dwSeconds % 60));
    }
    return blOf(gdwMinutes != 0 && dwSeconds >= gdwMinutes * 60);
}

// The aging test's two values in their cells; the text around them stays.
static void vShowAgingPair(uint32_t dwWriteData, uint32_t dwReadData)
{
    vConsoleHexAt(30 + 12, 6, dwWriteData, 8);
    vConsoleHexAt(30 + 32, 6, dwReadData, 8);
}

Boolean blRWTest(uint32_t dwAdd)
{
    static const char szLogFile[] = "RZ-K.log";
    uint32_t dwOrgData, dwWriteData = 0, dwReadData = 0, dwTimes = 0;
    int16_t nPassTimes = 0;
    Boolean blRandom = TRUE, blMismatch = FALSE, blKey = FALSE;
    time_t t;
    FILE *f;

    remove(szLogFile);
    f = fopen(szLogFile, "a+");
    t = time(0);
    gotoxy(5, 5);
    cprintf("Start Time: %s", ctime(&t));
    if (f)
        fprintf(f, "Start Time: %s\n", ctime(&t));
    if (gblCacheDisabled) {
        gotoxy(45, 5);
        cprintf("Cache: Disabled");
        if (f)
            fprintf(f, "Cache: Disabled\n");
    }
    srand((unsigned)t);
    gotoxy(5, 6);
    cprintf("Aging Address: %08lX", (unsigned long)dwAdd);
    if (f)
        fprintf(f, "Aging Address: %08lX\n", (unsigned long)dwAdd);
    dwOrgData = MM.dwPeek(dwAdd);
    Boolean blShown = FALSE;
    uint32_t dwShownTick = 0;

    // "-pass N", "-min M": the test ends by itself after N passes or M minutes, and row 8
    // shows the passes made and the time gone, once a second at most.
    Boolean blLimited = blOf(gdwPasses != 0 || gdwMinutes != 0);
    time_t tStart = t, tShown = t - 1;
    for (;;) {
        if (kbhit()) {
            blKey = TRUE;
            break;
        }
        if (blLimited && (dwTimes & 0x3FF) == 0 && blAgingLimit(dwTimes, tStart, &tShown))
            break;
        if (blRandom) {
            dwWriteData = 0;
            for (int i = 0; i < 8; i++)
                dwWriteData += (uint32_t)(rand() % 255) << (8 * (i % 4));
        } else {
            dwWriteData = dwTimes;
        }
        dwTimes++;
        MM.PokeDW(dwAdd, dwWriteData);
        dwReadData = MM.dwPeek(dwAdd);
        // Both values once the pass has read. The text is written at the first pass; then
        // the digits alone (the same cells, and the cursor stays after the text: the window
        // is the whole screen here, only the usage text narrows it, and the usage ends the
        // program), once a timer tick and at a mismatch: the two values then stand on the
        // screen together for a tick, both from one pass, where a pair rewritten every pass
        // is caught half rewritten by any look at the screen. The last pass's pair is
        // shown when the test ends.
        if (!blShown) {
            gotoxy(30, 6);
            cprintf("Write Data: %08lX Read Data: %08lX", (unsigned long)dwWriteData, (unsigned long)dwReadData);
            blShown = TRUE;
            dwShownTick = MM.dwPeek(BDA + BDA_TICKS);
        } else if (dwReadData != dwWriteData || MM.dwPeek(BDA + BDA_TICKS) != dwShownTick) {
            vShowAgingPair(dwWriteData, dwReadData);
            dwShownTick = MM.dwPeek(BDA + BDA_TICKS);
        }
        if (dwReadData != dwWriteData) {
            if (f) {
                fprintf(f, "Write Data: %08lX", (unsigned long)dwWriteData);
                fprintf(f, ", Read Data: %08lX\n", (unsigned long)dwReadData);
            }
            blMismatch = TRUE;
            break;
        }
        if (dwTimes == 0) {
            blRandom = blRandom ? FALSE : TRUE;
            nPassTimes++;
        }
        if (blLimited && gdwPasses != 0 && dwTimes >= gdwPasses && nPassTimes == 0) {
            blAgingLimit(dwTimes, tStart, 0);
            break;
        }
    }
    if (blShown)
        vShowAgingPair(dwWriteData, dwReadData);

    t = time(0);
    gotoxy(5, 7);
    cprintf("End Time: %s", ctime(&t));
    if (f) {
        fprintf(f, "Pass: %X%08lX\n", (unsigned)(uint16_t)nPassTimes, (unsigned long)(uint32_t)(dwTimes - 1));
        fprintf(f, "End Time: %s", ctime(&t));
        fclose(f);
    }
    vRecordAging(((uint64_t)(uint16_t)nPassTimes << 32 | dwTimes) - (blMismatch ? 1 : 0), blMismatch, dwAdd,
                 dwWriteData, dwReadData);
    MM.PokeDW(dwAdd, dwOrgData);
    if (blKey && getch() == 0)
        getch();  // an extended key: its scan code too
    // A key waiting before the first pass: nothing was checked. The first test on the line
    // that failed names the reason End gives.
    if (!blMismatch && dwTimes == 0 && nPassTimes == 0) {
        vRecordError("no_pass");
        if (!gblAgingFailed)
            gblAgingNoPass = TRUE;
    }
    if (blMismatch || (dwTimes == 0 && nPassTimes == 0))
        return FALSE;
    return TRUE;
}
