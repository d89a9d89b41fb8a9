// fuzz_smbios.cpp - the SMBIOS entry point scan, the structure table walk and the DMI
// report of types 6, 17 and 19, through the commands that use them.
//
// Input: 4 control bytes, then a table in dmidecode --dump-bin layout (entry point at 0).
//   byte 0, bits 0-2: the command (see kCommands); bit 3: "-4UI"; bit 4: the dump as a raw
//     ROM image at F0000h (entry point and checksums as the input has them) instead of
//     placed by the machine (table address rewritten, checksums made good); bit 5: the far
//     heap fails (a table at 1 MB or above gets no copy); bit 6: the table goes to 1 MB;
//     bit 7: "-t 4" first, so the slot and speed checks read types 5 and 6;
//   byte 1: the slot position, byte 2: the expected size or speed, byte 3: the DDR value.
#include "harness.h"

namespace fuzz {

namespace {

struct Command {
    const char *a[4];  // the arguments; "P", "V" and "D" take the control values
};
const Command kCommands[8] = {
    {{"/S", "-t", "4"}},      {{"/S", "-t", "5"}}, {{"/S", "-t", "6"}},  {{"/CM", "P", "V"}},
    {{"/CS", "P", "V", "D"}}, {{"/CPS"}},          {{"/CWS", "V", "D"}}, {{"/S", "V"}},
};

}  // namespace

int target_smbios(const uint8_t *p, size_t n)
{
    if (n < 4) return -1;
    uint8_t bControl = p[0], bPosition = p[1], bValue = p[2], bDDR = p[3];
    p += 4;
    n -= 4;

    new_input();
    put_file("SMBIOS.BIN", p, n);
    sim::Config c;
    std::string err;
    bool ok = true;
    if (bControl & 0x10) {
        ok = c.set("rom=F0000:" + scratch_path("SMBIOS.BIN"), &err);
    } else {
        ok = c.set("smbios=" + scratch_path("SMBIOS.BIN"), &err);
        if (bControl & 0x40) ok = ok && c.set("smbios_table=100000", &err);
    }
    if (bControl & 0x20) ok = ok && c.set("heap_fail=all", &err);
    if (!ok) return -1;

    std::vector<std::string> args;
    if (bControl & 0x08) args.push_back("-4UI");
    if (bControl & 0x80) args.insert(args.end(), {"-t", "4"});
    for (const char *a : kCommands[bControl & 7].a) {
        if (a == nullptr) break;
        std::string s = a;
        if (s == "P") s = std::to_string(bPosition % 40);
        if (s == "V") s = std::to_string(bValue * 64u);
        if (s == "D") s = std::to_string(int(bDDR % 10) - 1);
        args.push_back(s);
    }
    return run_program(c, args) == MACHINE_REFUSED ? -1 : 0;
}

}  // namespace fuzz
