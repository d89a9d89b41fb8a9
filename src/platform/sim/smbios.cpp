// smbios.cpp - puts a dmidecode --dump-bin image into the machine: the entry point on a
// 16-byte boundary in the F segment, the structure table where a BIOS would keep it, the
// table address rewritten and the checksums made good again.
#include "platform/sim/sim.h"

#include <string.h>

#include <algorithm>

#include "platform/pc.h"

namespace sim {

namespace {

enum : uint32_t {
    FSEG_TABLE = 0xF6000,
    FSEG_ROOM = 0x8000,  // F6000h-FDFFFh
    ESEG_TABLE = 0xE0000,
    ESEG_ROOM = 0x10000,  // the whole E segment
};

uint32_t get32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// Whether the bytes at p begin with the anchor (without its NUL).
bool anchored(const uint8_t *p, const char *anchor) { return memcmp(p, anchor, strlen(anchor)) == 0; }

void put32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

void Machine::place_smbios(const std::vector<uint8_t> &file)
{
    std::vector<uint8_t> ep;
    uint64_t table_offset;
    if (anchored(file.data(), SMBIOS_ANCHOR_SM3)) {  // SMBIOS 3: 64-bit table address
        size_t len = file[6] >= 0x18 && file[6] <= 0x20 ? file[6] : 0x18;
        ep.assign(file.begin(), file.begin() + len);
        table_offset = get32(&ep[0x10]) | uint64_t(get32(&ep[0x14])) << 32;
    } else if (anchored(file.data(), SMBIOS_ANCHOR_SM)) {  // 2.x: _SM_ with _DMI_ inside
        size_t len = file[5] >= 0x1E && file[5] <= 0x20 ? file[5] : 0x1F;
        // A length of 1Eh (SMBIOS 2.1 firmware) still comes with all 31 bytes: the
        // intermediate area runs to offset 1Eh whatever the length says.
        ep.assign(file.begin(), file.begin() + std::max<size_t>(len, 0x1F));
        table_offset = get32(&ep[0x18]);
    } else {  // legacy _DMI_ alone
        ep.assign(file.begin(), file.begin() + 15);
        table_offset = get32(&ep[8]);
    }
    std::vector<uint8_t> table;
    if (table_offset < file.size()) table.assign(file.begin() + static_cast<long>(table_offset), file.end());

    uint32_t at = m_config.smbios_table;
    if (at == 0) {
        uint32_t len = static_cast<uint32_t>(table.size());
        uint32_t extended_last = 0x7FFFFFFF;
        for (const Range &r : m_config.ram)
            if (r.base == ONE_MB) extended_last = r.last;
        at = len <= FSEG_ROOM ? FSEG_TABLE : len <= ESEG_ROOM ? ESEG_TABLE : ((extended_last + 1) - len) & ~0xFFFFu;
    }
    if (anchored(ep.data(), SMBIOS_ANCHOR_SM3)) {
        put32(&ep[0x10], at);
        put32(&ep[0x14], 0);
        fix_checksum(ep.data(), ep.size(), 5);
    } else if (anchored(ep.data(), SMBIOS_ANCHOR_SM)) {
        put32(&ep[0x18], at);
        fix_checksum(&ep[0x10], 15, 5);  // intermediate, over _DMI_ .. BCD rev
        fix_checksum(ep.data(), file[5] == 0x1E ? 0x1E : ep.size(), 4);
    } else {
        put32(&ep[8], at);
        fix_checksum(ep.data(), ep.size(), 5);
    }
    mem.load(m_config.smbios_ep, ep.data(), static_cast<uint32_t>(ep.size()));
    if (table.empty()) return;
    uint32_t last = at + static_cast<uint32_t>(table.size()) - 1;
    if (mem.kind(at) == Memory::HOLE) mem.make_rom(at, last);  // a table needs something to live in
    mem.load(at, table.data(), static_cast<uint32_t>(table.size()));
}

}  // namespace sim
