// o_smbios.cpp - SMBIOS and PnP discovery. A candidate entry point counts only when its
// checksums hold: firmware leaves stale or partial copies in the F segment, and the first
// "_SM_" found is not always the one in use. The structure table is reached with its
// announced length, never more, so a walk can never read past it.
#include "obj/o_smbios/o_smbios.h"

#include <string.h>

#include "obj/o_smbios/smbios_layout.h"
#include "platform/farmem.h"
#include "platform/pc.h"
#include "platform/pnp.h"

enum : uint32_t {
    BIOS_ROM_START = 0xF0000,
    BIOS_ROM_LAST = 0xFFFF0,  // last 16-byte boundary of the scan
    MAX_TABLE_COPY = 0xFFFF,  // the far heap copy is bounded; tables are far smaller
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
        if (blAnchorAt(dwAt, SMBIOS_ANCHOR_SM))
            blSMInstall = blTakeSM(dwAt);
    // Firmware with only a 64-bit entry point.
    for (uint32_t dwAt = BIOS_ROM_START; dwAt <= BIOS_ROM_LAST && !blSMInstall; dwAt += 16)
        if (blAnchorAt(dwAt, SMBIOS_ANCHOR_SM3))
            blSMInstall = blTakeSM3(dwAt);
}

obj_SmBIOS::~obj_SmBIOS()
{
    if (cDMIDataBuffer)
        farfree(cDMIDataBuffer);
    if (cDMIWorkBuffer)
        farfree(cDMIWorkBuffer);
    if (p)
        farfree(p);
    if (bPointer)
        farfree(bPointer);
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
    return blOf(bSum == 0);
}

// "_SM_": the checksum over the entry point's own length (1Eh and 1Fh both occur), and
// the "_DMI_" intermediate anchor with its checksum over its 15 bytes.
Boolean obj_SmBIOS::blTakeSM(uint32_t dwAddress)
{
    uint8_t bLength = FRM.bPeek(dwAddress + SMEP_LENGTH);

    if (bLength < SMEP_LENGTH_MIN || bLength > SMEP_LENGTH_MAX || !blSumIsZero(dwAddress, bLength))
        return FALSE;
    uint32_t dwIntermediate = dwAddress + SMEP_INTERMEDIATE;
    if (!blAnchorAt(dwIntermediate, SMBIOS_ANCHOR_DMI) || !blSumIsZero(dwIntermediate, SMEP_INTERMEDIATE_LENGTH))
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
    uint8_t bLength = FRM.bPeek(dwAddress + SM3EP_LENGTH);

    if (bLength < sizeof(SM3_Structure) || bLength > SMEP_LENGTH_MAX || !blSumIsZero(dwAddress, bLength))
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
        if (bPointer == 0) {  // no room for the copy: a table without records
            pDMI = 0;
            dwDMILength = 0;
            return;
        }
        FRM.CopyBlockB(dwAddress, bPointer, dwLength);
        pDMI = bPointer;
    } else {
        if (dwAddress + dwLength > ONE_MB)
            dwLength = ONE_MB - dwAddress;
        pDMI = dwAddress;  // read in place, in the BIOS area
    }
    dwDMILength = dwLength;
}

// ---------------------------------------------------------------------------------
// The PnP BIOS SMBIOS functions. Nothing in the program calls them; they are kept for
// tools built on this class. A BIOS without a valid "$PnP" structure is never called:
// its entry point would be whatever the ROM held.

enum : uint16_t {
    PNP_GET_SMBIOS_INFO = 0x50,
    PNP_GET_SMBIOS_STRUCTURE = 0x51,
    PNP_SET_SMBIOS_STRUCTURE = 0x52,
    DMI_ADD_STRUCTURE = 0x03,
    DMI_DELETE_STRUCTURE = 0x04,
    DMI_CONTROL_SET = 0x01,  // 52h control: do it (0 only checks the request)
    // Return codes of our own, above the BIOS's 8-bit ones.
    PNP_NO_BIOS = 0x0100,        // no valid PnP installation structure
    PNP_NO_BUFFER = 0x0101,      // the far heap had no room for the buffers
    PNP_DATA_TOO_LONG = 0x0102,  // more structure data than the request buffer holds
    DMI_HEADER_SIZE = 16,
    DMI_DATA_MAX = 0x1000,
    DMI_STRUCTURE_MAX = 0x400,  // when the BIOS gives no largest structure size
};

static void vPushFar(uint16_t *pwArgs, uint16_t &n, uint32_t fpPointer)
{
    pwArgs[n++] = (uint16_t)fpPointer;  // offset at the lower address
    pwArgs[n++] = (uint16_t)(fpPointer >> 16);
}

uint16_t obj_SmBIOS::wGetSMBIOSInfo()
{
    uint16_t awArgs[12], n = 0;

    if (!blPnPInstall)
        return wRC = (int16_t)PNP_NO_BIOS;
    awArgs[n++] = PNP_GET_SMBIOS_INFO;
    vPushFar(awArgs, n, fpFarPointer(&dmiBIOSRevision));
    vPushFar(awArgs, n, fpFarPointer(&NumStructures));
    vPushFar(awArgs, n, fpFarPointer(&StrucMaxSize));
    vPushFar(awArgs, n, fpFarPointer(&dmiStorageBase));
    vPushFar(awArgs, n, fpFarPointer(&dmiStorageSize));
    awArgs[n++] = BIOSSelector;
    wRC = (int16_t)wPnPCall(fpEntryPoint, awArgs, n);
    if (dmiStorageBase != 0)
        dmiSelector = (uint16_t)(dmiStorageBase >> 4);
    return (uint16_t)wRC;
}

uint16_t obj_SmBIOS::wGetSMBIOSStruc(uint16_t wStrucNum, unsigned char *dmiStrucBuffer)
{
    uint16_t awArgs[8], n = 0;

    if (wGetSMBIOSInfo() != 0)
        return (uint16_t)wRC;
    StrucNum = wStrucNum;
    awArgs[n++] = PNP_GET_SMBIOS_STRUCTURE;
    vPushFar(awArgs, n, fpFarPointer(&StrucNum));
    vPushFar(awArgs, n, fpFarPointer(dmiStrucBuffer));
    awArgs[n++] = dmiSelector;
    awArgs[n++] = BIOSSelector;
    wRC = (int16_t)wPnPCall(fpEntryPoint, awArgs, n);
    if (wRC == 0) {
        bStrucType = dmiStrucBuffer[0];
        bStrucLength = dmiStrucBuffer[1];
        wStrucHandle = (uint16_t)(dmiStrucBuffer[2] | (dmiStrucBuffer[3] << 8));
    }
    return (uint16_t)wRC;
}

// 52h: the structure is fetched first (its header names it in the request), then the
// request, its header and the structure data behind it, goes to the BIOS from the far
// heap, with a work buffer of the BIOS's storage size.
uint16_t obj_SmBIOS::wChangeStruc(uint16_t wStructureNum, DMIDataBuffer *DMIDataBuf, uint8_t bCommand)
{
    uint16_t awArgs[9], n = 0;

    if (!blPnPInstall)
        return (uint16_t)(wRC = (int16_t)PNP_NO_BIOS);
    if (DMIDataBuf->wDataLength > DMI_DATA_MAX)
        return (uint16_t)(wRC = (int16_t)PNP_DATA_TOO_LONG);
    if (wGetSMBIOSInfo() != 0)
        return (uint16_t)wRC;
    if (cDMIDataBuffer == 0)
        cDMIDataBuffer = farmalloc(StrucMaxSize ? StrucMaxSize : (uint32_t)DMI_STRUCTURE_MAX);
    if (p == 0)
        p = farmalloc(DMI_HEADER_SIZE + DMI_DATA_MAX);
    if (cDMIWorkBuffer == 0)
        cDMIWorkBuffer = farmalloc(dmiStorageSize ? dmiStorageSize : (uint32_t)DMI_STRUCTURE_MAX);
    if (cDMIDataBuffer == 0 || p == 0 || cDMIWorkBuffer == 0)
        return (uint16_t)(wRC = (int16_t)PNP_NO_BUFFER);

    uint8_t abStructure[4] = { 0, 0, 0, 0 };
    StrucNum = wStructureNum;
    awArgs[n++] = PNP_GET_SMBIOS_STRUCTURE;
    vPushFar(awArgs, n, fpFarPointer(&StrucNum));
    vPushFar(awArgs, n, cDMIDataBuffer << 12);  // the block's segment, offset 0
    awArgs[n++] = dmiSelector;
    awArgs[n++] = BIOSSelector;
    wRC = (int16_t)wPnPCall(fpEntryPoint, awArgs, n);
    if (wRC != 0)
        return (uint16_t)wRC;
    movedata((uint16_t)(cDMIDataBuffer >> 4), 0, (uint16_t)(fpFarPointer(abStructure) >> 16),
             (uint16_t)fpFarPointer(abStructure), sizeof(abStructure));

    DMIDataBuffer stRequest = *DMIDataBuf;
    stRequest.bCommand = bCommand;
    memcpy(&stRequest.dwStructureHeader, abStructure, sizeof(abStructure));
    uint32_t fpRequest = fpFarPointer(&stRequest);
    movedata((uint16_t)(fpRequest >> 16), (uint16_t)fpRequest, (uint16_t)(p >> 4), 0, DMI_HEADER_SIZE);
    if (stRequest.wDataLength != 0)
        movedata((uint16_t)(stRequest.StructureData >> 16), (uint16_t)stRequest.StructureData, (uint16_t)(p >> 4),
                 DMI_HEADER_SIZE, stRequest.wDataLength);

    n = 0;
    awArgs[n++] = PNP_SET_SMBIOS_STRUCTURE;
    vPushFar(awArgs, n, p << 12);
    vPushFar(awArgs, n, cDMIWorkBuffer << 12);
    awArgs[n++] = DMI_CONTROL_SET;
    awArgs[n++] = dmiSelector;
    awArgs[n++] = BIOSSelector;
    wRC = (int16_t)wPnPCall(fpEntryPoint, awArgs, n);
    return (uint16_t)wRC;
}

uint16_t obj_SmBIOS::wSetSMBIOSStruc(uint16_t wStructureNum, DMIDataBuffer *DMIDataBuf)
{
    return wChangeStruc(wStructureNum, DMIDataBuf, DMIDataBuf->bCommand);
}

uint16_t obj_SmBIOS::wDelSMBIOSStruc(uint16_t wStructureNum, DMIDataBuffer *DMIDataBuf)
{
    return wChangeStruc(wStructureNum, DMIDataBuf, DMI_DELETE_STRUCTURE);
}

uint16_t obj_SmBIOS::wAddSMBIOSStruc(uint16_t wStructureNum, DMIDataBuffer *DMIDataBuf)
{
    return wChangeStruc(wStructureNum, DMIDataBuf, DMI_ADD_STRUCTURE);
}
