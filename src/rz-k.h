// rz-k.h - the driver: its globals, the banner, the usage text and the single exit.
#ifndef RZK_RZ_K_H
#define RZK_RZ_K_H

#include <stdint.h>

#include "types.h"

// The program's revision: the banner shows it, and the release package is named after it
// (tools/release reads it from this line).
#define RZK_REVISION "1.04"

enum { BIN_FILE_NAME_SIZE = 20, OWN_RANGES_MAX = 16 };

// The driver's globals (rz-k.cpp), each with its value at the start of a run: the
// declarations below, the definitions in rz-k.cpp and the fuzz harness's reset between
// inputs all expand this one list.
#define RZK_DRIVER_GLOBALS(X)                                                                                          \
    /* The screen, the errorlevel and the caches. */                                                                   \
    X(Boolean, blLogo, , TRUE)                                                                                         \
    X(Boolean, blClearScreen, , TRUE)                                                                                  \
    X(Boolean, blNoDisplay, , FALSE)                                                                                   \
    X(int16_t, nErrorLevel, , -1)         /* a failed check's errorlevel ("-erv") */                                   \
    X(Boolean, gblUncached, , FALSE)      /* "-u": the caches are to be off */                                         \
    X(Boolean, gblCacheDisabled, , FALSE) /* the command runs with the caches off */                                   \
    X(Boolean, gblCacheToEnable, , FALSE) /* this run turned them off: End puts them back */                           \
    X(uint32_t, gdwCacheFound, , 0)       /* CR0's CD and NW as "-u" found them */                                     \
    X(Boolean, gblAgingFailed, , FALSE)   /* an aging test failed or made no pass */                                   \
    X(Boolean, gblAgingNoPass, , FALSE)   /* the first such test made no pass (blRWTest) */                            \
    /* Requests to the size methods: the method, what the DMI report shows, and what */                                \
    /* the command holds the result against (a size or a range, a module, a speed). */                                 \
    X(_GetSizeAlgorithm, geGetSizeAlgorithm, , Type_Start)                                                             \
    X(_DMIInfromation, geDMIInformation, , MemorySize)                                                                 \
    X(Boolean, gblUserSetRange_MB, , FALSE)                                                                            \
    X(uint32_t, gdwUserCheckSizeL_MB, , 0)                                                                             \
    X(uint32_t, gdwUserCheckSizeH_MB, , 0)                                                                             \
    X(uint32_t, gdwUserCheckSize_MB, , 0)                                                                              \
    X(uint32_t, gdwUserCheckSize_KB, , 0)                                                                              \
    X(Boolean, gblCheckSize, , FALSE)                                                                                  \
    X(Boolean, gblCompareSize, , FALSE)                                                                                \
    X(Boolean, gblCheckSpeed, , FALSE)                                                                                 \
    X(Boolean, gblCheckDIMMSize, , FALSE)                                                                              \
    X(Boolean, gblCheckDIMMSpeed, , FALSE)                                                                             \
    X(uint16_t, gwDIMMNumber, , 0)                                                                                     \
    X(uint32_t, gwDIMMSize, , 0) /* MB, 32 bits: modules of 64 GB exist */                                             \
    X(uint16_t, gwDIMMSpeed, , 0)                                                                                      \
    X(uint32_t, gdwUserCheckSpeed_MB, , 0)                                                                             \
    X(int16_t, nDDR, , 2)                                                                                              \
    /* Results of the size methods. */                                                                                 \
    X(Boolean, gblCheckDIMMSizeOK, , FALSE)                                                                            \
    X(Boolean, gblCheckDIMMSpeedOK, , FALSE)                                                                           \
    X(uint16_t, gwSpeed_MB, , 0x7FFF) /* the lowest module speed; 7FFFh: none */                                       \
    /* "-pass", "-min", "-seed": how long "/MT" and "/A" go on (0: not given), and */                                  \
    /* the seed of the memory test's random pattern. */                                                                \
    X(uint32_t, gdwPasses, , 0)                                                                                        \
    X(uint32_t, gdwMinutes, , 0)                                                                                       \
    X(Boolean, gblSeed, , FALSE)                                                                                       \
    X(uint32_t, gdwSeed, , 0)                                                                                          \
    /* The dump file of "-bin". */                                                                                     \
    X(char, szBinFile, [BIN_FILE_NAME_SIZE], "DD.bin")                                                                 \
    X(uint8_t, blSaveBinFile, , 0)                                                                                     \
    /* The search's start addresses that would reach into the program's own memory. */                                 \
    X(uint32_t, gadwOwnFirst, [OWN_RANGES_MAX], {})                                                                    \
    X(uint32_t, gadwOwnLast, [OWN_RANGES_MAX], {})                                                                     \
    X(unsigned, gnOwnRanges, , 0)

RZK_DRIVER_GLOBALS(RZK_DECLARE_GLOBAL)

void Logo();
[[noreturn]] void ReadMe();
[[noreturn]] void End(int ReturnCode);

#endif
