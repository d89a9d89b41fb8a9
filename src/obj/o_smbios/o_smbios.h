// o_smbios.h - class obj_SmBIOS: finds the PnP BIOS installation structure and the
// SMBIOS entry point in the BIOS ROM (F0000h-FFFFFh) and makes the structure table
// reachable: in place below 1 MB, as a far heap copy at 1 MB and above. Everything is
// done by the constructor of the global `Sm`, before the command line is read.
// Addresses (entry points, the table, far blocks) are linear addresses; 0 is none.
#ifndef RZK_O_SMBIOS_H
#define RZK_O_SMBIOS_H

#include <stdint.h>

#include "types.h"
#include "objfrm.h"

#pragma pack(push, 1)
struct PnP_Structure {  // PnP BIOS installation check structure
    char Signature[4];  // "$PnP"
    uint8_t Version;
    uint8_t Length;
    uint16_t Control;
    uint8_t CheckSum;
    uint32_t UNFAddress;
    uint16_t RealModeEntryPointOffset;
    uint16_t RealModeEntryPointSegment;
    uint16_t ProtectedModeEntryPointOffset;
    uint32_t ProtectedModeEntryPointSegment;
    uint32_t OEMDeviceIdentifier;
    uint16_t RealModeDataSegmemt;
    uint32_t ProtectedModeDataSegmentBaseAddr;
};

struct SM_Structure {  // SMBIOS 2.x entry point ("_SM_")
    char sAnchorString[4];
    uint8_t bEntryPointStructureCheckSum;
    uint8_t bEntryPointLength;
    uint8_t bSMBIOSMajorVersion;
    uint8_t bSMBIOSMinorVersion;
    uint16_t wMaxStructureSize;
    uint8_t bEntryPointRevision;
    uint8_t aFormattedArea[5];
    char sIntermediateAnchorString[5];  // "_DMI_"
    uint8_t bIntermediateChecksum;
    uint16_t wStructureTableLength;
    uint32_t dwStructureTableAddress;
    uint16_t wNumberOfSMBIOSStructure;
    uint8_t bSMBIOSBCDRevision;
};

struct SM3_Structure {  // SMBIOS 3.x entry point ("_SM3_")
    char sAnchorString[5];
    uint8_t bEntryPointStructureCheckSum;
    uint8_t bEntryPointLength;
    uint8_t bSMBIOSMajorVersion;
    uint8_t bSMBIOSMinorVersion;
    uint8_t bSMBIOSDocrev;
    uint8_t bEntryPointRevision;
    uint8_t bReserved;
    uint32_t dwStructureTableMaximumSize;
    uint64_t qwStructureTableAddress;
};

struct DMIDataBuffer {  // request of the PnP BIOS function 52h
    uint8_t bCommand;
    uint8_t bFieldOffset;
    uint32_t dwChangeMask;
    uint32_t dwChangeValue;
    uint16_t wDataLength;
    uint32_t dwStructureHeader;
    uint32_t StructureData;  // far pointer to the structure data
};
#pragma pack(pop)

class obj_SmBIOS {
public:
    obj_FRM FRM;
    Boolean blPnPInstall;
    Boolean blSMInstall;
    uint32_t cDMIDataBuffer;
    uint32_t cDMIWorkBuffer;
    uint32_t p;
    uint32_t q;
    uint32_t bPointer;      // the far heap copy of a table at 1 MB and above
    uint32_t fpEntryPoint;  // PnP BIOS real-mode entry point, segment:offset
    uint32_t stPnP;
    uint16_t BIOSSelector;
    uint32_t stSM;  // the entry point found ("_SM_" or "_SM3_")
    uint32_t pDMI;  // first byte of the structure table, 0 = no table
    uint8_t dmiBIOSRevision;
    uint16_t NumStructures;
    uint16_t StrucMaxSize;
    uint32_t dmiStorageBase;
    uint16_t dmiStorageSize;
    uint16_t StrucNum;
    uint16_t dmiSelector;
    uint8_t bStrucType;
    uint8_t bStrucLength;
    uint16_t wStrucHandle;
    int16_t wRC;

    // What the walks are bounded by: the bytes of the table at pDMI, and the number of
    // structures the entry point announces (an SMBIOS 3 entry point announces none).
    SM_Structure stSMEntry;  // copy of a "_SM_" entry point
    Boolean blSM3;
    uint32_t dwDMITableAddress;  // where the firmware keeps the table
    uint32_t dwDMILength;
    uint16_t wNumberOfSMBIOSStructure;

    obj_SmBIOS();
    ~obj_SmBIOS();
    Boolean blPnPEntryInstall() { return blPnPInstall; }
    Boolean blSMEntryInstall() { return blSMInstall; }

    // The PnP BIOS SMBIOS functions 50h (information), 51h (get a structure) and 52h
    // (set, delete or add a structure); each returns the PnP BIOS return code.
    uint16_t wGetSMBIOSInfo();
    uint16_t wGetSMBIOSStruc(uint16_t wStrucNum, unsigned char *dmiStrucBuffer);
    uint16_t wSetSMBIOSStruc(uint16_t wStructureNum, DMIDataBuffer *DMIDataBuf);
    uint16_t wDelSMBIOSStruc(uint16_t wStructureNum, DMIDataBuffer *DMIDataBuf);
    uint16_t wAddSMBIOSStruc(uint16_t wStructureNum, DMIDataBuffer *DMIDataBuf);

private:
    uint16_t wChangeStruc(uint16_t wStructureNum, DMIDataBuffer *DMIDataBuf, uint8_t bCommand);
    Boolean blSumIsZero(uint32_t dwAddress, uint32_t dwLength);
    Boolean blAnchorAt(uint32_t dwAddress, const char *szAnchor);
    Boolean blTakeSM(uint32_t dwAddress);
    Boolean blTakeSM3(uint32_t dwAddress);
    void vReachTable(uint32_t dwAddress, uint32_t dwLength);
};

extern obj_SmBIOS Sm;

#endif
