// dmi_builder.h - small SMBIOS tables built in a test: little-endian fields, checksums,
// structures with their string-sets, the memory records (types 16, 17, 19) and the end
// of the table, wrapped as a dmidecode --dump-bin file.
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

// One structure: header, the fields from offset 4 on, the string-set.
inline std::string structure(uint8_t type, uint16_t handle, const std::string &fields,
                             const std::vector<std::string> &strings = {})
{
    std::string s = std::string(1, char(type)) + char(SMB_HEADER_LENGTH + fields.size()) + le(handle, 2) + fields;
    for (const std::string &t : strings) s += t + '\0';
    if (strings.empty()) s += '\0';
    return s + '\0';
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

// dmidecode --dump-bin layout: a "_SM_" 2.8 entry point, the table at 20h.
inline std::string dumpbin(const std::string &table)
{
    uint16_t count = 0, max = 0;
    for (size_t at = 0; at < table.size(); count++) {
        size_t next = at + uint8_t(table[at + SMB_LENGTH]);
        while (table[next] || table[next + 1]) next++;
        max = std::max<uint16_t>(max, uint16_t(next + 2 - at));
        at = next + 2;
    }
    std::string e = "_SM_" + std::string(1, '\0') + char(0x1F) + char(2) + char(8) + le(max, 2) + std::string(6, '\0') +
                    "_DMI_" + char(0) + le(table.size(), 2) + le(0x20, 4) + le(count, 2) + char(0x28);
    e[SMEP_INTERMEDIATE + 5] = char(checksum(e, SMEP_INTERMEDIATE, SMEP_INTERMEDIATE_LENGTH));
    e[4] = char(checksum(e, 0, 0x1F));
    e.resize(0x20, '\0');
    return e + table;
}

#endif
