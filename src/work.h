// work.h - the size detection methods, the DMI memory report and its lookups, and the
// routines behind the restore command and the aging test.
#ifndef RZK_WORK_H
#define RZK_WORK_H

#include <stdint.h>
#include "rz-k.h"

enum { GSBUF_SIZE = 255 };
extern uint8_t gsbuf[GSBUF_SIZE];                    // E820h descriptors, the search pattern
extern uint32_t gdwEAX, gdwEBX, gdwECX, gdwEDX;     // registers of the last INT 15h call
extern uint16_t gwCF;

uint32_t dwMemorySize();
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

Boolean blRestoreMemoryData(const char *filename);
Boolean blRWTest(uint32_t dwAdd);

#endif
