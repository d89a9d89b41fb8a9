// o_smbios.cpp - SMBIOS and PnP discovery. A candidate entry point counts only when its
// checksums hold: firmware leaves stale or partial copies in the F segment, and the first
// "_SM_" found is not always the one in use. The structure table is reached with its
// announced length, never more, so a walk can never read past it.
#include "obj/o_smbios/o_smbios.h"

#include <string.h>

#include "platform/farmem.h"

enum : uint32_t {
    BIOS_ROM_START = 0xF0000,
    BIOS_ROM_LAST = 0xFFFF0,            // last 16-byte boundary of the scan
    ONE_MB = 0x100000,
    MAX_TABLE_COPY = 0xFFFF,            // the far heap copy is bounded; tables are far smaller
};

obj_SmBIOS::obj_SmBIOS()
{
    dmiStorageBase = 0;
    cDMIDataBuffer = cDMIWorkBuffer = p = q = bPointer = 0;
    if (!FRM.blSet())
        return;

    blPnPInstall = FALSE;
    for (uint32_t dwAt = BIOS_ROM_START; dwAt <= BIOS_ROM_LAST; dwAt += 16) {
        if (!blAnchorAt(dwAt, "$PnP"))
            continue;
        PnP_Structure stEntry;
        uint8_t *pbEntry = (uint8_t *)&stEntry;
        for (uint32_t i = 0; i < sizeof(stEntry); i++)
            pbEntry[i] = FRM.bPeek(dwAt + i);
        stPnP = dwAt;
        fpEntryPoint = ((uint32_t)stEntry.RealModeEntryPointSegment << 16) | stEntry.RealModeEntryPointOffset;
        BIOSSelector = stEntry.RealModeDataSegmemt;
        blPnPInstall = blSumIsZero(dwAt, sizeof(PnP_Structure));
        break;
    }

    blSMInstall = FALSE;
    for (uint32_t dwAt = BIOS_ROM_START; dwAt <= BIOS_ROM_LAST && !blSMInstall; dwAt += 16)
        if (blAnchorAt(dwAt, "_SM_"))
            blSMInstall = blTakeSM(dwAt);
    // Firmware with only a 64-bit entry point.
    for (uint32_t dwAt = BIOS_ROM_START; dwAt <= BIOS_ROM_LAST && !blSMInstall; dwAt += 16)
        if (blAnchorAt(dwAt, "_SM3_"))
            blSMInstall = blTakeSM3(dwAt);
}

obj_SmBIOS::~obj_SmBIOS()
{
    if (cDMIDataBuffer) farfree(cDMIDataBuffer);
    if (cDMIWorkBuffer) farfree(cDMIWorkBuffer);
    if (p) farfree(p);
    if (bPointer) farfree(bPointer);
    cDMIDataBuffer = cDMIWorkBuffer = p = bPointer = 0;
}

Boolean obj_SmBIOS::blAnchorAt(uint32_t dwAddress, const char *szAnchor)
{
    for (uint32_t i = 0; szAnchor[i] != 0; i++)
        if (FRM.bPeek(dwAddress + i) != (uint8_t)szAnchor[i])
            return FALSE;
    return TRUE;
}

Boolean obj_SmBIOS::blSumIsZero(uint32_t dwAddress, uint32_t dwLength)
{
    uint8_t bSum = 0;

    for (uint32_t i = 0; i < dwLength; i++)
        bSum = (uint8_t)(bSum + FRM.bPeek(dwAddress + i));
    return bSum == 0 ? TRUE : FALSE;
}

// "_SM_": the checksum over the entry point's own length (1Eh and 1Fh both occur), and
// the "_DMI_" intermediate anchor with its checksum over its 15 bytes.
Boolean obj_SmBIOS::blTakeSM(uint32_t dwAddress)
{
    uint8_t bLength = FRM.bPeek(dwAddress + 5);

    if (bLength < 0x1E || bLength > 0x20 || !blSumIsZero(dwAddress, bLength))
        return FALSE;
    if (!blAnchorAt(dwAddress + 16, "_DMI_") || !blSumIsZero(dwAddress + 16, 15))
        return FALSE;
    uint8_t *pbEntry = (uint8_t *)&stSMEntry;
    for (uint32_t i = 0; i < sizeof(stSMEntry); i++)
        pbEntry[i] = FRM.bPeek(dwAddress + i);
    stSM = dwAddress;
    blSM3 = FALSE;
    wNumberOfSMBIOSStructure = stSMEntry.wNumberOfSMBIOSStructure;
    vReachTable(stSMEntry.dwStructureTableAddress, stSMEntry.wStructureTableLength);
    return TRUE;
}

// "_SM3_": 24 bytes with the table's maximum size and a 64-bit address; a table above
// 4 GB is out of reach of a real-mode program.
Boolean obj_SmBIOS::blTakeSM3(uint32_t dwAddress)
{
    SM3_Structure stEntry;
    uint8_t bLength = FRM.bPeek(dwAddress + 6);

    if (bLength < sizeof(SM3_Structure) || bLength > 0x20 || !blSumIsZero(dwAddress, bLength))
        return FALSE;
    uint8_t *pbEntry = (uint8_t *)&stEntry;
    for (uint32_t i = 0; i < sizeof(stEntry); i++)
        pbEntry[i] = FRM.bPeek(dwAddress + i);
    uint64_t qwEnd = stEntry.qwStructureTableAddress + stEntry.dwStructureTableMaximumSize;
    if (qwEnd > 0x100000000ull)
        return FALSE;
    memset(&stSMEntry, 0, sizeof(stSMEntry));
    stSM = dwAddress;
    blSM3 = TRUE;
    wNumberOfSMBIOSStructure = 0xFFFF;  // no count: the size and the end marker bound the walks
    vReachTable((uint32_t)stEntry.qwStructureTableAddress, stEntry.dwStructureTableMaximumSize);
    return TRUE;
}

void obj_SmBIOS::vReachTable(uint32_t dwAddress, uint32_t dwLength)
{
    dwDMITableAddress = dwAddress;
    if (dwLength > MAX_TABLE_COPY)
        dwLength = MAX_TABLE_COPY;
    if (dwLength == 0) {
        pDMI = 0;
        dwDMILength = 0;
        return;
    }
    if (dwAddress >= ONE_MB) {
        bPointer = farmalloc(dwLength);
        if (bPointer == 0) {            // no room for the copy: a table without records
            pDMI = 0;
            dwDMILength = 0;
            return;
        }
        FRM.CopyBlockB(dwAddress, bPointer, dwLength);
        pDMI = bPointer;
    } else {
        if (dwAddress + dwLength > ONE_MB)
            dwLength = ONE_MB - dwAddress;
        pDMI = dwAddress;               // read in place, in the BIOS area
    }
    dwDMILength = dwLength;
}
