// dmi_builder.h - small SMBIOS tables built in a test: little-endian fields, checksums,
// structures with their string-sets, the memory records (types 16, 17, 19) and the end
// of the table, wrapped as a dmidecode --dump-bin file: as strings of bytes, or field by
// field at the layout's offsets (dmi::Structure, dmi::Table).
#ifndef RZK_TESTS_COMMON_DMI_BUILDER_H
#define RZK_TESTS_COMMON_DMI_BUILDER_H

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include "obj/o_smbios/smbios_layout.h"

// The n low bytes of v, least significant first.
inline std::string le(uint64_t v, int n)
{
    std::string s;
    for (int i = 0; i < n; i++) s += char(uint8_t(v >> (8 * i)));
    return s;
}

// The byte that makes the n bytes of s from `from` on sum to 0.
inline uint8_t checksum(const std::string &s, size_t from, size_t n)
{
    uint8_t sum = 0;
    for (size_t i = from; i < from + n; i++) sum = uint8_t(sum + uint8_t(s[i]));
    return uint8_t(-sum);
}

namespace dmi {

// One structure, its formatted part written field by field at the offsets the layout
// names (unset bytes 0), and its strings.
struct Structure {
    std::vector<uint8_t> b;
    std::vector<std::string> strings;

    Structure(uint8_t type, uint8_t length, uint16_t handle) : b(length, 0)
    {
        b[0] = type;
        b[1] = length;
        w(2, handle);
    }
    Structure &by(size_t at, uint8_t v)
    {
        b.at(at) = v;
        return *this;
    }
    Structure &w(size_t at, uint16_t v)
    {
        by(at, uint8_t(v));
        return by(at + 1, uint8_t(v >> 8));
    }
    Structure &dw(size_t at, uint32_t v)
    {
        w(at, uint16_t(v));
        return w(at + 2, uint16_t(v >> 16));
    }
    Structure &qw(size_t at, uint64_t v)
    {
        dw(at, uint32_t(v));
        return dw(at + 4, uint32_t(v >> 32));
    }
    Structure &str(const std::string &s)
    {
        strings.push_back(s);
        return *this;
    }

    // The formatted part, then the string-set (two 00h when it holds no string).
    std::string bytes() const
    {
        std::string s(b.begin(), b.end());
        for (const std::string &t : strings) s += t + '\0';
        if (strings.empty()) s += '\0';
        return s + '\0';
    }
};

// A "_SM_" 2.8 entry point (`length` bytes counted by its checksum) for a table of `size`
// bytes and `count` structures, the largest `max` bytes, at `address`; the checksums made
// good.
inline std::string sm_entry(size_t size, uint16_t count, uint16_t max, uint32_t address, uint8_t length = 0x1F)
{
    std::string e = "_SM_" + std::string(1, '\0') + char(length) + char(2) + char(8) + le(max, 2) +
                    std::string(6, '\0') + "_DMI_" + char(0) + le(size, 2) + le(address, 4) + le(count, 2) + char(0x28);
    e[SMEP_INTERMEDIATE + 5] = char(checksum(e, SMEP_INTERMEDIATE, SMEP_INTERMEDIATE_LENGTH));
    e[4] = char(checksum(e, 0, length));
    return e;
}

// A table of structures, with the End-of-Table structure unless end_marker is cleared.
struct Table {
    std::vector<Structure> structures;
    bool end_marker = true;

    Table &add(const Structure &s)
    {
        structures.push_back(s);
        return *this;
    }

    std::string bytes() const
    {
        std::string s;
        for (const Structure &st : structures) s += st.bytes();
        if (end_marker) s += Structure(SMB_TYPE_END_OF_TABLE, SMB_HEADER_LENGTH, 0xFEFF).bytes();
        return s;
    }
    uint16_t count() const { return uint16_t(structures.size() + (end_marker ? 1 : 0)); }
    uint16_t max_size() const
    {
        size_t m = 6;
        for (const Structure &st : structures) m = std::max(m, st.bytes().size());
        return uint16_t(m);
    }

    // A "_SM_" 2.8 entry point for the table at `address`.
    std::string sm_entry(uint32_t address, uint8_t length = 0x1F) const
    {
        return dmi::sm_entry(bytes().size(), count(), max_size(), address, length);
    }

    // A "_SM3_" 3.0 entry point for the table at the 64-bit `address`.
    std::string sm3_entry(uint64_t address) const
    {
        std::string e = "_SM3_" + std::string(1, '\0') + char(0x18) + char(3) + std::string(2, '\0') + char(1) +
                        char(0) + le(bytes().size(), 4) + le(address, 8);
        e[5] = char(checksum(e, 0, 0x18));
        return e;
    }

    // dmidecode --dump-bin layout: the entry point at 0, the table at 20h.
    std::string dumpbin(bool sm3 = false) const
    {
        std::string e = sm3 ? sm3_entry(0x20) : sm_entry(0x20);
        e.resize(0x20, '\0');
        return e + bytes();
    }
};

}  // namespace dmi

// One structure: header, the fields from offset 4 on, the string-set.
inline std::string structure(uint8_t type, uint16_t handle, const std::string &fields,
                             const std::vector<std::string> &strings = {})
{
    dmi::Structure s(type, uint8_t(SMB_HEADER_LENGTH + fields.size()), handle);
    std::copy(fields.begin(), fields.end(), s.b.begin() + SMB_HEADER_LENGTH);
    s.strings = strings;
    return s.bytes();
}

// A Physical Memory Array (type 16) announcing `devices` memory devices.
inline std::string array16(uint16_t handle, uint16_t devices)
{
    return structure(SMB_TYPE_MEMORY_ARRAY, handle, "\x03\x03\x03" + le(0x800000, 4) + le(0xFFFE, 2) + le(devices, 2));
}

// A Memory Device (type 17) of SMBIOS 2.3's length in the array `array`: the size word as
// the table holds it (bit 15: KB), the memory type byte, the speed in MHz.
inline std::string device17(uint16_t handle, uint16_t array, uint16_t size, uint8_t type, uint16_t speed,
                            const std::string &locator)
{
    std::string f = le(array, 2) + le(0xFFFE, 2) + le(64, 2) + le(64, 2) + le(size, 2);
    f += std::string("\x09\x00\x01\x00", 4) + char(type) + le(0x0080, 2) + le(speed, 2) + std::string(4, '\0');
    return structure(SMB_TYPE_MEMORY_DEVICE, handle, f, {locator});
}

// strings as a string-set names them: each non-empty one gets the next number, an empty
// one number 0 (no string).
inline std::string string_numbers(const std::vector<std::string> &strings, std::vector<std::string> *set)
{
    std::string numbers;
    for (const std::string &t : strings) {
        if (!t.empty()) set->push_back(t);
        numbers += char(t.empty() ? 0 : set->size());
    }
    return numbers;
}

// A Memory Device like device17, with the module's manufacturer, serial and part number
// (empty: no string).
inline std::string module17(uint16_t handle, uint16_t array, uint16_t size, uint8_t type, uint16_t speed,
                            const std::string &locator, const std::string &manufacturer, const std::string &serial,
                            const std::string &part)
{
    std::vector<std::string> set = {locator};
    std::string f = le(array, 2) + le(0xFFFE, 2) + le(64, 2) + le(64, 2) + le(size, 2);
    f += std::string("\x09\x00\x01\x00", 4) + char(type) + le(0x0080, 2) + le(speed, 2);
    std::string n = string_numbers({manufacturer, serial}, &set);
    f += n + '\0' + string_numbers({part}, &set);
    return structure(SMB_TYPE_MEMORY_DEVICE, handle, f, set);
}

// System Information (type 1) of SMBIOS 2.4's length: manufacturer, product, version,
// serial (empty: no string), the 16 UUID bytes as they stand in the table.
inline std::string system1(const std::string &manufacturer, const std::string &product, const std::string &serial,
                           const std::string &uuid16)
{
    std::vector<std::string> set;
    std::string f = string_numbers({manufacturer, product, "", serial}, &set) + uuid16 + char(6) + std::string(2, '\0');
    return structure(SMB_TYPE_SYSTEM, 0x0100, f, set);
}

// Baseboard Information (type 2): manufacturer, product, version, serial.
inline std::string board2(const std::string &product, const std::string &serial)
{
    std::vector<std::string> set;
    return structure(SMB_TYPE_BOARD, 0x0200, string_numbers({"", product, "", serial}, &set), set);
}

// A Memory Array Mapped Address (type 19) from start_kb to end_kb, both in, for `array`.
inline std::string range19(uint16_t handle, uint32_t start_kb, uint32_t end_kb, uint16_t array = 0x1000)
{
    return structure(SMB_TYPE_ARRAY_MAPPED, handle, le(start_kb, 4) + le(end_kb, 4) + le(array, 2) + char(1));
}

// A Memory Device Mapped Address (type 20, SMBIOS 2.1's length) from start_kb to end_kb,
// both in, for the device `device`, at interleave position `position` of `depth` devices.
inline std::string map20(uint16_t handle, uint32_t start_kb, uint32_t end_kb, uint16_t device, uint8_t position = 0,
                         uint8_t depth = 1)
{
    return structure(20, handle,
                     le(start_kb, 4) + le(end_kb, 4) + le(device, 2) + le(0x1300, 2) + char(1) + char(position) +
                         char(depth));
}

// The End-of-Table structure.
inline std::string end_of_table() { return structure(SMB_TYPE_END_OF_TABLE, 0xFEFF, ""); }

// dmidecode --dump-bin layout: a "_SM_" 2.8 entry point, the table (its bytes) at 20h.
inline std::string dumpbin(const std::string &table)
{
    uint16_t count = 0, max = 0;
    for (size_t at = 0; at < table.size(); count++) {
        size_t next = at + uint8_t(table[at + SMB_LENGTH]);
        while (table[next] || table[next + 1]) next++;
        max = std::max<uint16_t>(max, uint16_t(next + 2 - at));
        at = next + 2;
    }
    std::string e = dmi::sm_entry(table.size(), count, max, 0x20);
    e.resize(0x20, '\0');
    return e + table;
}

#endif
