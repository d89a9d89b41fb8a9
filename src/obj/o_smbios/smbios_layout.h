// smbios_layout.h - where the fields this program reads sit in an SMBIOS structure, as
// offsets from the structure's first byte, one group per structure type, and the field
// values that mean something other than a number. Constants only: the program's lookups
// and the test tables that build structures use the same names.
#ifndef RZK_OBJ_O_SMBIOS_SMBIOS_LAYOUT_H
#define RZK_OBJ_O_SMBIOS_SMBIOS_LAYOUT_H

#include <stdint.h>

// Every structure: a 4-byte header, the rest of the formatted area, then the string-set,
// strings ending in 0 and the set in a second 0 (a set without strings is two zeros).
enum : uint8_t {
    SMB_TYPE = 0x00,
    SMB_LENGTH = 0x01,      // of the formatted area, the header included
    SMB_HANDLE = 0x02,      // word
    SMB_HEADER_LENGTH = 4,  // the shortest formatted area there is
    SMB_STRING_END = 0,     // ends a string; a second one ends the set
};

// The structure types the memory report and the record read.
enum : uint8_t {
    SMB_TYPE_SYSTEM = 1,
    SMB_TYPE_BOARD = 2,
    SMB_TYPE_MEMORY_CONTROLLER = 5,
    SMB_TYPE_MEMORY_MODULE = 6,
    SMB_TYPE_MEMORY_ARRAY = 16,
    SMB_TYPE_MEMORY_DEVICE = 17,
    SMB_TYPE_ARRAY_MAPPED = 19,
    SMB_TYPE_DEVICE_MAPPED = 20,
    SMB_TYPE_END_OF_TABLE = 127,
};

// No structure has this handle: to a lookup it means "any".
enum : uint16_t { SMB_ANY_HANDLE = 0xFFFF };

// Type 1, System Information (the UUID from version 2.1 on), and type 2, Baseboard
// Information: string numbers, and the UUID's 16 bytes.
enum : uint8_t {
    SMB1_MANUFACTURER = 0x04,
    SMB1_PRODUCT = 0x05,
    SMB1_SERIAL = 0x07,
    SMB1_UUID = 0x08,
    SMB1_UUID_LENGTH = 16,
    SMB2_PRODUCT = 0x05,
    SMB2_SERIAL = 0x07,
};

// Type 5, Memory Controller: its slots as a count and a list of module handles.
enum : uint8_t {
    SMB5_SLOT_COUNT = 0x0E,
    SMB5_SLOT_HANDLES = 0x0F,  // a word per slot, naming a type 6 structure
};

// Type 6, Memory Module.
enum : uint8_t {
    SMB6_SOCKET = 0x04,          // string number
    SMB6_CURRENT_SPEED = 0x06,   // ns, 0 for unknown
    SMB6_INSTALLED_SIZE = 0x09,  // 2^n MB in bits 0-6, bit 7 a double bank
    SMB6_SIZE_BITS = 0x7F,
    SMB6_SIZE_NOT_DETERMINABLE = 0x7D,
    SMB6_SIZE_NOT_ENABLED = 0x7E,  // installed, but no memory enabled
    SMB6_SIZE_NOT_INSTALLED = 0x7F,
};

// Type 16, Physical Memory Array.
enum : uint8_t {
    SMB16_USE = 0x05,           // what the array's memory is for, values below
    SMB16_DEVICE_COUNT = 0x0D,  // word: the type 17 devices it announces
    // The uses that are not the system's memory: video, flash, non-volatile RAM, cache.
    SMB16_USE_VIDEO = 0x04,
    SMB16_USE_CACHE = 0x07,
};

// Type 17, Memory Device. The fields from 1Ch on came with later versions of the standard
// and are read only where the structure's length holds them.
enum : uint8_t {
    SMB17_ARRAY_HANDLE = 0x04,  // word: the type 16 array it belongs to
    SMB17_SIZE = 0x0C,          // word, see the values below
    SMB17_LOCATOR = 0x10,       // string number
    SMB17_MEMORY_TYPE = 0x12,
    SMB17_TYPE_DETAIL = 0x13,                // word of flags
    SMB17_SPEED = 0x15,                      // word, MHz; FFFFh: see the extended speed
    SMB17_MANUFACTURER = 0x17,               // string number
    SMB17_SERIAL = 0x18,                     // string number
    SMB17_PART = 0x1A,                       // string number
    SMB17_EXTENDED_SIZE = 0x1C,              // dword, MB in bits 0-30
    SMB17_CONFIGURED_SPEED = 0x20,           // word, MHz; FFFFh: see the extended one
    SMB17_EXTENDED_SPEED = 0x54,             // dword
    SMB17_EXTENDED_CONFIGURED_SPEED = 0x58,  // dword
};
enum : uint16_t {
    SMB17_SIZE_NONE = 0,  // no device installed in the socket
    SMB17_SIZE_UNKNOWN = 0xFFFF,
    SMB17_SIZE_EXTENDED = 0x7FFF,  // the size is in the extended size
    SMB17_SIZE_IN_KB = 0x8000,     // flag: the other 15 bits count KB, not MB
    SMB17_SPEED_EXTENDED = 0xFFFF,
};

// Type 19, Memory Array Mapped Address: a range of KB, or of bytes in the extended fields
// when the KB fields hold FFFFFFFFh.
enum : uint8_t {
    SMB19_START = 0x04,           // dword, KB
    SMB19_END = 0x08,             // dword, KB, the last one of the range
    SMB19_EXTENDED_START = 0x0F,  // qword, bytes
    SMB19_EXTENDED_END = 0x17,    // qword, bytes
};
enum : uint32_t { SMB19_ADDRESS_EXTENDED = 0xFFFFFFFFu };

// Type 20, Memory Device Mapped Address: the range of one device, laid out as type 19's,
// with the device's handle and its place in an interleave.
enum : uint8_t {
    SMB20_START = 0x04,                // dword, KB
    SMB20_END = 0x08,                  // dword, KB, the last one of the range
    SMB20_DEVICE_HANDLE = 0x0C,        // word: the type 17 device
    SMB20_INTERLEAVE_POSITION = 0x11,  // 0 not interleaved, FFh unknown
    SMB20_INTERLEAVE_DEPTH = 0x12,     // devices read together, 1 not interleaved
    SMB20_EXTENDED_START = 0x13,       // qword, bytes
    SMB20_EXTENDED_END = 0x1B,         // qword, bytes
};
enum : uint32_t { SMB17_EXTENDED_SIZE_BITS = 0x7FFFFFFFu };

// The entry points. "_SM_" (2.x) carries the "_DMI_" intermediate entry point at 10h, with
// its own checksum and the table's address, length and structure count; "_SM3_" (3.x) has
// a 64-bit table address and the table's maximum size, and no count.
enum : uint8_t {
    SMEP_LENGTH = 0x05,      // byte: the length its checksum covers
    SMEP_LENGTH_MIN = 0x1E,  // 2.1 firmware says 1Eh for the 1Fh bytes it has
    SMEP_LENGTH_MAX = 0x20,
    SMEP_INTERMEDIATE = 0x10,       // "_DMI_"
    SMEP_INTERMEDIATE_LENGTH = 15,  // the bytes its checksum covers
    SMEP_TABLE_ADDRESS = 0x18,      // dword
    SMEP_MAJOR = 0x06,              // the version, two bytes
    SM3EP_LENGTH = 0x06,
    SM3EP_MAJOR = 0x07,
    SM3EP_TABLE_ADDRESS = 0x10,  // qword
};

#endif
