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
#include <stdio.h>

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

    // Through the machine keys, as a machine file gives them: the snapshot compares the
    // keys' lines. A map given with no entry answers as an unsupported E820h does.
    sim::Config c;
    char line[80];
    auto set = [&](const char *kv) { set_key(c, kv); };
    if ((bFlags & 0x01) || r.n < E820_ENTRY_BYTES) set("e820=none");
    for (unsigned k = 0; r.n >= E820_ENTRY_BYTES && k < MAX_ENTRIES; ++k) {
        uint64_t qwBase = r.u64(), qwLength = r.u64();
        uint32_t dwType = r.u32();
        unsigned nEcx = r.u8();
        snprintf(line, sizeof line, "e820=%llx:%llx:%x:%u", static_cast<unsigned long long>(qwBase),
                 static_cast<unsigned long long>(qwLength), dwType, nEcx);
        set(line);
    }
    set((bFlags & 0x02) ? "e820_endless=yes" : "e820_endless=no");
    if (bFlags & 0x04) {
        snprintf(line, sizeof line, "e820_signature=%x", dwSignature);
        set(line);
    }
    snprintf(line, sizeof line, "e820_fail=%u", unsigned(bFailCall));
    set(line);
    snprintf(line, sizeof line, "e801=%x:%x:%x:%x:%s", awE801[0], awE801[1], awE801[2], awE801[3],
             (bFlags & 0x08) ? "yes" : "no");
    set(line);
    // The RAM stays that of the default machine: the readers only see the registers.
    set("ram=0-9FFFF");
    set("ram=100000-7FFFFFFF");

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
