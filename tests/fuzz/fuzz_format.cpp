// fuzz_format.cpp - the DOS runtime's printf engine against the host's snprintf, and the
// program's number arguments (atoh, the decimal reader) against sscanf "%lX" and strtol.
// Only what C defines is compared: every format is a valid conversion with arguments of
// its type, and numbers too long for their type are left out.
//
// Input: byte 0 bit 0 set: a number text follows (up to the first zero byte); clear: a
// sequence of conversions, each made of
//   literal length (low 3 bits) and buffer size choice (bits 3-4), the literal,
//   conversion, flags, width, precision, length modifier, and the value bytes.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>

#include <string>

#include "function/function.h"
#include "harness.h"
#include "platform/dos/format.h"

namespace fuzz {

namespace {

enum { OUT_SIZE = 4096, MAX_STRING = 48, MAX_CONVERSIONS = 16 };

[[noreturn]] void mismatch(const char *what, const std::string &input, const std::string &ours, const std::string &ref)
{
    fprintf(stderr, "rzk-fuzz: %s of \"%s\": ours \"%s\", C library \"%s\"\n", what, input.c_str(), ours.c_str(),
            ref.c_str());
    abort();
}

int ours(char *pBuffer, size_t nSize, const char *szFormat, ...)
{
    va_list ap;
    va_start(ap, szFormat);
    int n = nFormatString(pBuffer, nSize, szFormat, ap);
    va_end(ap);
    return n;
}

int ours_scan(const char *szText, const char *szFormat, ...)
{
    va_list ap;
    va_start(ap, szFormat);
    int n = nScanString(szText, szFormat, ap);
    va_end(ap);
    return n;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
template <typename... A> void check(const std::string &fmt, size_t nSize, A... a)
{
    char acOurs[OUT_SIZE], acRef[OUT_SIZE];
    memset(acOurs, 'o', sizeof acOurs);
    memset(acRef, 'o', sizeof acRef);
    int nOurs = ours(acOurs, nSize, fmt.c_str(), a...);
    int nRef = snprintf(acRef, nSize, fmt.c_str(), a...);
    // Compared byte for byte up to the size given: the terminator's place included, and
    // nothing may be written behind it.
    size_t nCompare = nSize < size_t(OUT_SIZE) ? nSize + 1 : size_t(OUT_SIZE);
    if (nOurs != nRef || memcmp(acOurs, acRef, nCompare) != 0)
        mismatch("format", fmt + " (size " + std::to_string(nSize) + ")",
                 std::string(acOurs, strnlen(acOurs, nCompare)) + "|" + std::to_string(nOurs),
                 std::string(acRef, strnlen(acRef, nCompare)) + "|" + std::to_string(nRef));
}
#pragma GCC diagnostic pop

// The '*' arguments go before the value, as the format asks for them.
template <typename T>
void check_value(const std::string &fmt, size_t nSize, bool bStarW, int w, bool bStarP, int p, T v)
{
    if (bStarW && bStarP)
        check(fmt, nSize, w, p, v);
    else if (bStarW)
        check(fmt, nSize, w, v);
    else if (bStarP)
        check(fmt, nSize, p, v);
    else
        check(fmt, nSize, v);
}

void one_conversion(Reader &r)
{
    static const char kConv[] = "diuoxXcsfF%";
    uint8_t bHead = r.u8();
    std::string fmt;
    for (unsigned i = 0; i < (bHead & 7u); ++i) {
        char c = static_cast<char>(r.u8());
        fmt += (c == '%' || c == 0) ? '.' : c;
    }
    char cConv = kConv[r.u8() % (sizeof kConv - 1)];
    uint8_t bFlags = r.u8(), bWidth = r.u8(), bPrec = r.u8(), bLen = r.u8();
    bool bInt = strchr("diuoxX", cConv) != nullptr, bSigned = cConv == 'd' || cConv == 'i';
    bool bReal = cConv == 'f' || cConv == 'F';
    bool bStarW = false, bStarP = false;
    int nStarW = 0, nStarP = 0;

    fmt += '%';
    if (cConv != '%') {
        if (bFlags & 1) fmt += '-';
        if (bFlags & 2) fmt += '+';
        if (bFlags & 4) fmt += ' ';
        if ((bFlags & 8) && (bReal || strchr("oxX", cConv))) fmt += '#';  // '#' is defined there only
        if ((bFlags & 16) && (bInt || bReal)) fmt += '0';                 // and '0' there
        switch (bWidth >> 6) {
        case 1: fmt += std::to_string(bWidth & 63); break;
        case 2: fmt += std::to_string((bWidth & 63) * 5); break;
        case 3:
            fmt += '*';
            bStarW = true;
            nStarW = static_cast<int8_t>(r.u8()) * 2;
            break;
        }
        if (cConv != 'c') {  // a precision with %c is not defined
            switch (bPrec >> 6) {
            case 1: fmt += "." + std::to_string(bPrec & 63); break;
            case 2: fmt += "." + std::to_string((bPrec & 63) * 5); break;
            case 3:
                fmt += ".*";
                bStarP = true;
                nStarP = static_cast<int8_t>(r.u8()) * 2;
                break;
            }
        }
    }
    static const char *const kIntLen[] = {"", "hh", "h", "l", "ll", "z"};
    unsigned nLen = 0;
    if (bInt) {
        nLen = bLen % 6;
        fmt += kIntLen[nLen];
    } else if (bReal && (bLen & 1)) {
        fmt += 'l';  // "%lf" is "%f"
    }
    fmt += cConv;
    unsigned nSizeChoice = (bHead >> 3) & 3;
    size_t nSize = nSizeChoice == 0 ? size_t(OUT_SIZE - 1) : nSizeChoice == 1 ? 0 : size_t(r.u8() % 80);

    uint64_t qw = r.u64();
    if (cConv == '%') {
        check(fmt, nSize);
    } else if (bSigned) {
        switch (nLen) {
        case 3: check_value(fmt, nSize, bStarW, nStarW, bStarP, nStarP, static_cast<long>(qw)); break;
        case 4: check_value(fmt, nSize, bStarW, nStarW, bStarP, nStarP, static_cast<long long>(qw)); break;
        case 5: check_value(fmt, nSize, bStarW, nStarW, bStarP, nStarP, static_cast<ssize_t>(qw)); break;
        default: check_value(fmt, nSize, bStarW, nStarW, bStarP, nStarP, static_cast<int>(qw)); break;
        }
    } else if (bInt) {
        switch (nLen) {
        case 3: check_value(fmt, nSize, bStarW, nStarW, bStarP, nStarP, static_cast<unsigned long>(qw)); break;
        case 4: check_value(fmt, nSize, bStarW, nStarW, bStarP, nStarP, static_cast<unsigned long long>(qw)); break;
        case 5: check_value(fmt, nSize, bStarW, nStarW, bStarP, nStarP, static_cast<size_t>(qw)); break;
        default: check_value(fmt, nSize, bStarW, nStarW, bStarP, nStarP, static_cast<unsigned>(qw)); break;
        }
    } else if (cConv == 'c') {
        check_value(fmt, nSize, bStarW, nStarW, false, 0, static_cast<int>(qw & 0xFF));
    } else if (cConv == 's') {
        char acText[MAX_STRING + 1];
        unsigned nText = static_cast<unsigned>(qw % (MAX_STRING + 1));
        for (unsigned i = 0; i < nText; ++i) {
            char c = static_cast<char>(r.u8());
            acText[i] = c ? c : '_';
        }
        acText[nText] = 0;
        check_value(fmt, nSize, bStarW, nStarW, bStarP, nStarP, static_cast<const char *>(acText));
    } else {
        double dfValue;
        memcpy(&dfValue, &qw, sizeof dfValue);
        check_value(fmt, nSize, bStarW, nStarW, bStarP, nStarP, dfValue);
    }
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Digits of the number the text starts with, after white space, a sign and "0x".
size_t digits(const char *s, bool bHex)
{
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    if (*s == '+' || *s == '-') ++s;
    if (bHex && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && is_hex(s[2])) s += 2;
    size_t n = 0;
    while (bHex ? is_hex(s[n]) : (s[n] >= '0' && s[n] <= '9')) ++n;
    return n;
}

void numbers(const std::string &text)
{
    const char *s = text.c_str();
    size_t nHex = digits(s, true), nDec = digits(s, false);
    if (nHex <= 8) {
        unsigned long dwRef = 0;
        sscanf(s, "%lX", &dwRef);
        uint32_t dwOurs = pega.atoh(s);
        if (dwOurs != static_cast<uint32_t>(dwRef))
            mismatch("atoh", text, std::to_string(dwOurs), std::to_string(static_cast<uint32_t>(dwRef)));
    }
    if (nHex <= 16) {
        unsigned long qwRef = 0, qwOurs = 0;
        int nRef = sscanf(s, "%lX", &qwRef), nOurs = ours_scan(s, "%lX", &qwOurs);
        if (nRef != nOurs || qwRef != qwOurs)
            mismatch("scan %lX", text, std::to_string(nOurs) + ":" + std::to_string(qwOurs),
                     std::to_string(nRef) + ":" + std::to_string(qwRef));
    }
    if (nDec <= 9) {
        int32_t lRef = static_cast<int32_t>(strtol(s, nullptr, 10)), lOurs = lAtol(s);
        if (lRef != lOurs) mismatch("atol", text, std::to_string(lOurs), std::to_string(lRef));
    }
}

}  // namespace

int target_format(const uint8_t *p, size_t n)
{
    Reader r{p, n};
    if (r.u8() & 1) {
        std::string text;
        while (r.n && *r.p) text += static_cast<char>(r.u8());
        numbers(text);
        return 0;
    }
    for (int i = 0; i < MAX_CONVERSIONS && r.n; ++i) one_conversion(r);
    return 0;
}

}  // namespace fuzz
