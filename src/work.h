// work.h - the size detection methods, the DMI memory report and its lookups, and the
// routines behind the restore command and the aging test.
#ifndef RZK_WORK_H
#define RZK_WORK_H

#include <stdint.h>

#include "types.h"

enum { GSBUF_SIZE = 255, FILE_DATA_SIZE = 100 };

// The work module's globals (work.cpp), expanded as the driver's are (rz-k.h).
#define RZK_WORK_GLOBALS(X)                                                                                            \
    X(uint8_t, gsbuf, [GSBUF_SIZE], {}) /* E820h descriptors, the search pattern */                                    \
    X(uint32_t, gdwEAX, , 0)            /* registers of the last INT 15h call */                                       \
    X(uint32_t, gdwEBX, , 0)                                                                                           \
    X(uint32_t, gdwECX, , 0)                                                                                           \
    X(uint32_t, gdwEDX, , 0)                                                                                           \
    X(uint16_t, gwCF, , 0)                                                                                             \
    X(char, gsFileData, [FILE_DATA_SIZE], {}) /* the restore's line buffer */                                          \
    X(uint32_t, pData, , 0)                   /* the table copy made by blAllocDMITable */

RZK_WORK_GLOBALS(RZK_DECLARE_GLOBAL)

uint32_t dwMemorySize();
// One INT 15h E820h call from the continuation value: the entry's base, length and type;
// FALSE when the BIOS returned with carry. The registers stay in gdwEAX to gwCF.
Boolean blE820Entry(uint32_t dwContinuation, uint64_t *pqwBase, uint64_t *pqwLength, uint32_t *pdwType);
uint32_t dwMemSizeInt15FuncE820h();
uint32_t dwMemSizeInt15FuncE801h();
uint32_t dwMemSizing();
uint32_t dwMemDMIFunc();
void vShowMemType(unsigned char bMemType);
void vShowMemTypeDetail(unsigned int wMemTypeDetail);

// SMBIOS structures are named by their linear address; 0 is "none".
uint32_t DMIPtr(uint32_t p, unsigned char bType, uint16_t wHandle);
uint32_t DMIString(uint32_t pStringStartAddress, unsigned char bWhichString);
Boolean blAllocDMITable();

// A 64-bit count in decimal, right-aligned in nWidth columns (32-bit arithmetic only).
void vU64Dec(char *szOut, uint64_t qwValue, int nWidth);

// The firmware's map of modules (SMBIOS type 20): the type 17 devices whose mapped range
// holds the byte at dwAddress, at most nMax of them into ap17; returns how many hold it.
// *pblInterleaved: more than one does, or the range is interleaved; *pblMap: the table
// has type 20 structures at all.
uint16_t wDevicesAt(uint32_t dwAddress, uint32_t *ap17, uint16_t nMax, Boolean *pblInterleaved, Boolean *pblMap);
// A type 17 device's position in the DIMM listing (from 1, as dimm<N>= counts; 0 none)
// and its locator string.
uint16_t wDeviceSlot(uint32_t p17);
void vDeviceLocator(char *szOut, unsigned nSize, uint32_t p17);
// The unit's identity in the record (once a run, when the table is there to read).
void vRecordIdentity();

Boolean blRestoreMemoryData(const char *filename);
Boolean blRWTest(uint32_t dwAdd);

#endif
