// types.h - what every module shares: the 16-bit Boolean, the size method and DMI report
// selectors, the output mode of the console object, and the form of a list of globals.
#ifndef RZK_TYPES_H
#define RZK_TYPES_H

#include <stdint.h>

// Every flag of the system is a 16-bit Boolean.
enum Boolean : uint16_t { FALSE = 0, TRUE = 1, NO = 0, YES = 1, OK = 1, OFF = 0, ON = 1 };

// The Boolean of a C++ condition.
constexpr Boolean blOf(bool b)
{
    return b ? TRUE : FALSE;
}

enum _GetSizeAlgorithm : uint16_t {
    Type_Start = 0,
    E820 = 1,
    E801 = 2,
    Sizing = 3,
    DMI = 4,  // SMBIOS type 6
    DMIType17 = 5,
    DMIType19 = 6,
    Type_End = 7
};

enum _DMIInfromation : uint16_t { unKnown = 0, MemorySize = 1, MemorySpeed = 2 };

enum ePrintfMode : uint16_t { CONSOLE = 0, STDOUT = 1 };

// A module's globals are kept as one list, X(type, name, array bounds or nothing, value
// at the start of a run), which its header expands into declarations and its source
// into definitions.
#define RZK_DECLARE_GLOBAL(type, name, bounds, value) extern type name bounds;
#define RZK_DEFINE_GLOBAL(type, name, bounds, value) type name bounds = value;

#endif
