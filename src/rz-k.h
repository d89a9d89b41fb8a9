// rz-k.h - the types every module shares, the driver's globals and the single exit.
#ifndef RZK_RZ_K_H
#define RZK_RZ_K_H

#include <stdint.h>

// Every flag of the system is a 16-bit Boolean.
enum Boolean : uint16_t { FALSE = 0, TRUE = 1, NO = 0, YES = 1, OK = 1, OFF = 0, ON = 1 };

// The program's revision: the banner shows it, and the release package is named after it
// (tools/release reads it from this line).
#define RZK_REVISION "1.04"

enum _GetSizeAlgorithm : uint16_t {
    Type_Start = 0, E820 = 1, E801 = 2, Sizing = 3,
    DMI = 4,            // SMBIOS type 6
    DMIType17 = 5, DMIType19 = 6, Type_End = 7
};

enum _DMIInfromation : uint16_t { unKnown = 0, MemorySize = 1, MemorySpeed = 2 };

enum ePrintfMode : uint16_t { CONSOLE = 0, STDOUT = 1 };

// Driver globals (rz-k.cpp).
extern Boolean blLogo, blClearScreen, blNoDisplay;
extern Boolean gblUncached;         // "-u" given: the caches are to be off for the command
extern Boolean gblCacheDisabled;    // the command runs with the caches off
extern Boolean gblCacheToEnable;    // this run turned them off: End turns them on
extern Boolean gblAgingFailed;      // an aging test of this run failed or made no pass
extern int16_t nErrorLevel;
extern _GetSizeAlgorithm geGetSizeAlgorithm;
extern _DMIInfromation geDMIInformation;
extern Boolean gblUserSetRange_MB;
extern uint32_t gdwUserCheckSizeL_MB, gdwUserCheckSizeH_MB;
extern uint32_t gdwUserCheckSize_MB, gdwUserCheckSize_KB;
extern Boolean gblCheckSize, gblCompareSize, gblCheckSpeed, gblCheckDIMMSize, gblCheckDIMMSpeed;
extern Boolean gblCheckDIMMSizeOK, gblCheckDIMMSpeedOK;
extern uint16_t gwDIMMNumber, gwDIMMSpeed;
extern uint32_t gwDIMMSize;         // expected module size in MB: 32 bits, modules of 64 GB exist
extern uint16_t gwSpeed_MB;
extern uint32_t gdwUserCheckSpeed_MB;
extern int16_t nDDR;
enum { BIN_FILE_NAME_SIZE = 20 };
extern char szBinFile[BIN_FILE_NAME_SIZE];
extern uint8_t blSaveBinFile;

void Logo();
[[noreturn]] void ReadMe();
[[noreturn]] void End(int ReturnCode);

#endif
