// text.h - the small text forms the tests compare with: bytes as hex, rows without their
// trailing blanks.
#ifndef RZK_TESTS_COMMON_TEXT_H
#define RZK_TESTS_COMMON_TEXT_H

#include <stdint.h>
#include <stdio.h>

#include <string>

// The bytes as two-digit upper-case hex, one blank apart ("5A 3C").
inline std::string hex_of(const std::string &b)
{
    std::string s;
    char c[4];
    for (size_t i = 0; i < b.size(); i++) {
        snprintf(c, sizeof c, i ? " %02X" : "%02X", static_cast<uint8_t>(b[i]));
        s += c;
    }
    return s;
}

// The text without its trailing blanks.
inline std::string trimmed(std::string s)
{
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

#endif
