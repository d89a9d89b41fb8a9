// fuzz_e820.cpp - the E820h and E801h readers over any BIOS answers, through "/S".
//
// Input:
//   byte 0: bit 0 E820h unsupported; bit 1 the map never ends; bit 2 EAX comes back with
//     the signature of bytes 10-13 instead of "SMAP"; bit 3 E801h sets the carry; bit 4
//     "-4UI"; bit 5 method E801h (else E820h); bit 6 a range check "-s 0 4096"; bit 7 "/S"
//     with an expected size;
//   byte 1: the E820h call that sets the carry (0: none);
//   bytes 2-9: E801h AX, BX, CX, DX; bytes 10-13: the signature;
//   then 21 bytes per E820h entry: base (8), length (8), type (4), ECX returned (1).
#include "harness.h"

namespace fuzz {

namespace {

enum { E820_ENTRY_BYTES = 21, MAX_ENTRIES = 64 };

}  // namespace

int target_e820(const uint8_t *p, size_t n)
{
    Reader r{p, n};
    uint8_t bFlags = r.u8(), bFailCall = r.u8();
    uint16_t awE801[4];
    for (uint16_t &w : awE801) w = r.u16();
    uint32_t dwSignature = r.u32();

    sim::Config c;
    c.e820_set = true;
    c.e820_supported = !(bFlags & 0x01);
    c.e820_endless = (bFlags & 0x02) != 0;
    if (bFlags & 0x04) c.e820_signature = dwSignature;
    c.e820_fail_call = bFailCall;
    while (r.n >= E820_ENTRY_BYTES && c.e820.size() < MAX_ENTRIES) {
        sim::E820Entry e;
        e.base = r.u64();
        e.length = r.u64();
        e.type = r.u32();
        e.ecx = r.u8();
        c.e820.push_back(e);
    }
    c.e801_set = true;
    c.e801_cf = (bFlags & 0x08) != 0;
    for (int i = 0; i < 4; ++i) c.e801[i] = awE801[i];
    // The RAM stays that of the default machine: the readers only see the registers.
    c.ram_set = true;

    std::vector<std::string> args;
    if (bFlags & 0x10) args.push_back("-4UI");
    args.insert(args.end(), {"-t", (bFlags & 0x20) ? "2" : "1"});
    if (bFlags & 0x40) args.insert(args.end(), {"-s", "0", "4096"});
    args.push_back("/S");
    if (bFlags & 0x80) args.insert(args.end(), {"2048", "0"});

    new_input();
    return run_program(c, args) == MACHINE_REFUSED ? -1 : 0;
}

}  // namespace fuzz
