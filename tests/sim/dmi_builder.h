// dmi_builder.h - small SMBIOS tables built in a test: little-endian fields, checksums,
// structures with their string-sets, a type 16 array.
#ifndef RZK_TESTS_SIM_DMI_BUILDER_H
#define RZK_TESTS_SIM_DMI_BUILDER_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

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
    std::string s = std::string(1, char(type)) + char(4 + fields.size()) + le(handle, 2) + fields;
    for (const std::string &t : strings) s += t + '\0';
    if (strings.empty()) s += '\0';
    return s + '\0';
}

// A Physical Memory Array (type 16) announcing `devices` memory devices.
inline std::string array16(uint16_t handle, uint16_t devices)
{
    return structure(16, handle, "\x03\x03\x03" + le(0x800000, 4) + le(0xFFFE, 2) + le(devices, 2));
}

#endif
