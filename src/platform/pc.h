// pc.h - facts of the IBM PC that the program relies on and the simulated PC models:
// the 8042 keyboard controller and its A20 gate, the fast A20 gate of port 92h, the
// keyboard buffer of the BIOS data area, INT 15h E820h's signature and entry, and the
// anchors of the SMBIOS entry points. Names only: what a model does with them is its own.
#ifndef RZK_PLATFORM_PC_H
#define RZK_PLATFORM_PC_H

#include <stdint.h>

enum : uint8_t {
    // The 8042: data at 60h, status (read) and command (write) at 64h.
    KBC_DATA = 0x60,
    KBC_STATUS = 0x64,
    KBC_STATUS_INPUT_FULL = 0x02,  // the controller has not taken the last byte
    KBC_STATUS_SYSTEM = 0x04,      // system flag, set after the self test
    KBC_STATUS_UNLOCKED = 0x10,    // keyboard not inhibited
    KBC_READ_OUTPUT = 0xD0,        // command: the output port to the data port
    KBC_WRITE_OUTPUT = 0xD1,       // command: the next data byte is the output port
    KBC_PULSE_NONE = 0xFF,         // command: pulse no output line (ends a sequence)
    KBC_OUTPUT_A20 = 0x02,         // output port bit 1: the A20 gate
    KBC_A20_ON = 0xDF,             // output port value with the A20 gate open; some
    KBC_A20_OFF = 0xDD,            // controllers take the two as commands too
    // System control port A, the "fast A20" gate.
    PORT_A = 0x92,
    PORT_A_A20 = 0x02,    // bit 1: A20 gate
    PORT_A_RESET = 0x01,  // bit 0: resets the processor when set
};

enum : uint32_t {
    ONE_MB = 0x100000,
    // The BIOS data area, segment 0040h (linear 400h), and in it the keyboard buffer's
    // head (the next key to read) and tail (where the next key goes): a key waits while
    // the two words differ.
    BDA_SEGMENT = 0x0040,
    BDA = BDA_SEGMENT * 16,
    BDA_KBD_HEAD = 0x001A,
    BDA_KBD_TAIL = 0x001C,
    // The timer ticks since midnight (a double word the BIOS counts up 18.2 times a second).
    BDA_TICKS = 0x006C,
    // INT 15h E820h: the signature in EDX and EAX ("SMAP") and one map entry's bytes.
    SMAP = 0x534D4150,
    E820_ENTRY_SIZE = 20,
};

// The anchors of the SMBIOS entry points: 2.x ("_SM_" with "_DMI_" at offset 10h), 3.x,
// and the legacy DMI entry point, which is the intermediate anchor alone.
constexpr const char *SMBIOS_ANCHOR_SM = "_SM_";
constexpr const char *SMBIOS_ANCHOR_SM3 = "_SM3_";
constexpr const char *SMBIOS_ANCHOR_DMI = "_DMI_";

#endif
