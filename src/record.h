// record.h - the result record of "-log <file>": the figures a run measured, collected
// while it runs, and the one line End appends to the log (README.md, "The result record").
// The line holds, in this order: the head, CMD, the command's figures (vRecordFigures and
// the calls built on it, in the order they are made), the unit's identity (vRecordUnit),
// the DIMM inventory (vRecordDIMM); whatever order the calls come in.
#ifndef RZK_RECORD_H
#define RZK_RECORD_H

#include <stdint.h>
#include "types.h"

static const uint32_t RECORD_UNKNOWN = 0xFFFFFFFFu;  // a size the records do not give
enum { RECORD_FOUND_MAX = 4 };                       // search hits listed, addr1= on
enum { RECORD_STRING_SIZE = 65 };                    // a firmware string's room, NUL included

// The whole line, CR LF included: room for a 32-slot server's inventory with every figure
// and the identity strings.
enum { RECORD_LINE_SIZE = 4096 };

enum {
    RECORD_HEAD = 64,  // room before CMD for "RZK <rev> <date> <time> RESULT=.. CODE=.. "
    RECORD_TAIL = 17,  // kept free for " truncated=yes", CR LF and the NUL
    RECORD_LIMIT = RECORD_LINE_SIZE - RECORD_TAIL,
    RECORD_CMD_MAX = RECORD_LINE_SIZE / 4,    // CMD="..." at most, a longer one cut
    RECORD_DIMM_MAX = RECORD_LINE_SIZE / 32,  // inventory entries kept (one takes 16 bytes at least)
};

// The record's state (record.cpp), each with its value at the start of a run, expanded as
// the driver's globals are (rz-k.h): the line is built from RECORD_HEAD on, the head put in
// front of it at the end.
#define RZK_RECORD_GLOBALS(X)                                                                                          \
    X(char, gacRecordLine, [RECORD_LINE_SIZE], {})                                                                     \
    X(unsigned, gnRecordLen, , RECORD_HEAD)           /* end of the line so far */                                     \
    X(unsigned, gnRecordPiece, , 0)                   /* where the figure or entry being written began */              \
    X(unsigned, gnRecordMark, , 0)                    /* where the text being written began */                         \
    X(unsigned, gnRecordLimit, , RECORD_LIMIT)        /* the end the text being written must stay before */            \
    X(unsigned, gnRecordTail, , 0)                    /* the identity and the inventory: where, */                     \
    X(unsigned, gnRecordTailLen, , 0)                 /* and how long */                                               \
    X(unsigned, gnRecordDimms, , 0)                   /* inventory entries in the tail */                              \
    X(uint16_t, gawRecordDimm, [RECORD_DIMM_MAX], {}) /* where each entry begins, from the tail's start */             \
    X(unsigned, gnRecordAging, , 0)                   /* aging tests recorded */                                       \
    X(Boolean, gblRecordOver, , FALSE)                /* the text being written did not fit */                         \
    X(Boolean, gblRecordTruncated, , FALSE)           /* the line ends in truncated=yes */                             \
    X(Boolean, gblRecordFiguresCut, , FALSE)          /* a figure did not fit: no later one is kept */                 \
    X(Boolean, gblRecordDimmsCut, , FALSE)            /* an entry did not fit: no later one is kept */                 \
    X(Boolean, gblRecordFailed, , FALSE)              /* a failed check was found: the run is FAIL */                  \
    X(Boolean, gblRecordDone, , FALSE)                /* the command is an operation without a check */                \
    X(const char *, gszRecordError, , 0)              /* the first cause of ERROR */                                   \
    X(const char *, gszRecordLogFile, , 0)            /* the file of "-log", 0 for none */                             \
    X(uint32_t, gdwRecordSlotSize_MB, , 0)            /* the module at the slot "/CM" or "/CS" asked for */            \
    X(uint16_t, gwRecordSlotSpeed_MB, , 0)

RZK_RECORD_GLOBALS(RZK_DECLARE_GLOBAL)

// Start of main: a new record, with the command line for CMD=.
void vRecordCommand(int argc, char *argv[]);
// "-log <file>": the log the line goes to (the last one given wins).
void vRecordLog(const char *szFile);
// The command is an operation without a check: a run that ends in errorlevel 255
// without an error is DONE, not FAIL.
void vRecordDone();
// Nothing could be checked: the first cause stays ("parameter", "usage", "protected_mode",
// "a20", "no_smbios", "file", "no_data", "no_pass", "cache"). A failed check found in the
// same run (an aging test's mismatch) still makes the run FAIL.
void vRecordError(const char *szCause);
// One or more figures, "key=value" a blank apart, formatted like printf; the values must
// hold no blank, '"', ':' or '='.
void vRecordFigures(const char *szFormat, ...) __attribute__((format(printf, 1, 2)));
// A DIMM listing's entry: dimm<N>=<locator>:<size_mb>:<type>:<speed>:<manufacturer>:
// <part>:<serial>; dwSize_MB 0 for an empty slot, RECORD_UNKNOWN for a size the records do
// not give; szType and the strings 0 for none. A line too long for every entry drops whole
// entries from the end (truncated=yes).
void vRecordDIMM(uint16_t wPosition, const char *szLocator, uint32_t dwSize_MB, const char *szType, uint16_t wSpeed_MB,
                 const char *szManufacturer, const char *szPart, const char *szSerial);
// One identity value of the unit (sys_manufacturer=, ..., board_serial=), quoted as needed;
// they stand after the command's figures, in the order given, and are given before the
// inventory's first entry.
void vRecordUnit(const char *szKey, const char *szValue);
// The installed module at the slot a "/CM" or "/CS" asked for, seen by the listing.
void vRecordSlot(uint32_t dwSize_MB, uint16_t wSpeed_MB);
// "/CM" (blSpeed FALSE) or "/CS": slot= and the module's size_mb= and want_mb= (or
// speed_mhz= and want_mhz=); 0 when the listing had no installed module there.
void vRecordSlotCheck(Boolean blSpeed, uint16_t wSlot, uint32_t dwWant);
// A read of nWidth bytes: addr=, data= (as read), mask= and check= when given, each as
// the read uses it (dwMask cut to the width, dwCheck as compared); a read without a check
// value is an operation without a check.
void vRecordRead(int nWidth, uint32_t dwAdd, uint32_t dwData, Boolean blMask, uint32_t dwMask, Boolean blCheck,
                 uint32_t dwCheck);
// The aging test's end: passes= (compares that held) and, after a mismatch, addr= wrote=
// read=; a mismatch is a failed check whatever command ends the run. The second and later
// aging tests of a line give their keys the prefix a<N>_ (a2_passes=, ...).
void vRecordAging(uint64_t qwPasses, Boolean blMismatch, uint32_t dwAdd, uint32_t dwWrote, uint32_t dwRead);
// End, after the screen: appends the line to the log, when "-log" named one, whole or not
// at all (the file then stays as it was). FALSE when the line was lost (said on the
// console): the run then ends with errorlevel 255. The head gives szRevision and the
// local date and time.
Boolean blRecordWrite(int nReturnCode, const char *szRevision);

#endif
