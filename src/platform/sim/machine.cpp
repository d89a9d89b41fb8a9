// machine.cpp - the machine description (keys, machine files, sim options on the command
// line), building the machine from it before any static constructor of the program runs,
// and the files written at exit. A bad description ends rz-k-sim with status 2.
#include "platform/sim/sim.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <getopt.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <tuple>

namespace sim {

namespace {

// A string of nothing but blanks comes back empty, because find_first_not_of then finds no start.
// The carriage return is in the set so that machine files with CR LF line ends read the same.
std::string trim(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Empty fields are kept and there is one more field than separators: "a::b" gives three strings,
// and an empty input gives one empty string. Callers rely on this when they test f.size() before
// using an index.
std::vector<std::string> split(const std::string &s, char sep)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(sep, start);
        out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

bool parse_u64(const std::string &text, int base, uint64_t *pv)
{
    // Hexadecimal is taken as 1F, 0x1F or 1Fh. Both marks are stripped here, so strtoull sees only
    // digits and anything left over shows up at *end.
    std::string s = trim(text);
    if (base == 16 && s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s = s.substr(2);
    if (base == 16 && !s.empty() && (s.back() == 'h' || s.back() == 'H')) s.pop_back();
    if (s.empty()) return false;
    char *end = nullptr;
    errno = 0;
    unsigned long long v = strtoull(s.c_str(), &end, base);
    // strtoull does not refuse a minus sign but returns the negated value, so "-1" has to be
    // caught by its first character. errno catches values past 64 bits. *pv is written only on
    // success, which lets callers keep a default in it.
    if (errno || *end || s[0] == '-') return false;
    *pv = v;
    return true;
}

bool parse_hex32(const std::string &s, uint32_t *pv)
{
    uint64_t v;
    if (!parse_u64(s, 16, &v) || v > 0xFFFFFFFFull) return false;
    *pv = static_cast<uint32_t>(v);
    return true;
}

// Base 10 is fixed rather than detected, so a leading zero does not turn the number into octal:
// "010" is ten.
bool parse_dec(const std::string &s, uint64_t *pv) { return parse_u64(s, 10, pv); }

bool parse_bool(const std::string &s, bool *pv)
{
    std::string v = trim(s);
    // The comma expression stores the value and returns true, which means "understood", not "yes".
    // Spelling is exact, so "Yes" is refused.
    if (v == "yes" || v == "1" || v == "on" || v == "true") return *pv = true, true;
    if (v == "no" || v == "0" || v == "off" || v == "false") return *pv = false, true;
    return false;
}

// "BASE-LAST" (inclusive) or "BASE+LENGTH", hexadecimal.
bool parse_range(const std::string &s, Range *pr)
{
    // The first '-' or '+' separates the two numbers and also decides how the second one is read.
    size_t at = s.find_first_of("-+");
    if (at == std::string::npos) return false;
    uint32_t base;
    uint64_t second;
    if (!parse_hex32(s.substr(0, at), &base) || !parse_u64(s.substr(at + 1), 16, &second)) return false;
    // For example 100000+1000 gives 100000h to 100FFFh, the same range as 100000-100FFF. The sum
    // is taken in 64 bits so that a range running past 4 GB is seen below instead of wrapping to a
    // small address.
    uint64_t last = s[at] == '-' ? second : base + second - 1;
    // A length of zero has no last byte, and with base 0 the subtraction above would wrap, so it
    // is refused on its own.
    if (s[at] == '+' && second == 0) return false;
    if (last < base || last > 0xFFFFFFFFull) return false;
    *pr = {base, static_cast<uint32_t>(last)};
    return true;
}

bool parse_hexbytes(const std::string &text, std::vector<uint8_t> *pb)
{
    // Blanks, underscores and colons only group the digits, so "DE AD", "DE:AD" and "DEAD" are the
    // same two bytes. An odd number of digits, or none, is refused.
    std::string s;
    for (char c : text)
        if (c != ' ' && c != '_' && c != ':') s += c;
    if (s.empty() || s.size() % 2) return false;
    pb->clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        uint64_t v;
        if (!parse_u64(s.substr(i, 2), 16, &v)) return false;
        pb->push_back(static_cast<uint8_t>(v));
    }
    return true;
}

// "ADDR:BIT:stuck0|stuck1|flip|norise|nofall", "ADDR:alias:TO", "ADDR:nocell" or
// "ADDR:BIT:couple:VICTIM:VBIT:invert|set|clear[:rise|fall]" (addresses hexadecimal).
bool parse_fault(const std::string &v, std::vector<Fault> *pFaults)
{
    static const char *const cell[] = {"stuck0", "stuck1", "flip", "norise", "nofall"};
    static const char *const couple[] = {"invert", "set", "clear"};
    std::vector<std::string> f = split(v, ':');
    Fault ft{0, 0, Fault::FLIP};
    uint64_t n = 0;
    if (f.size() < 2 || !parse_hex32(f[0], &ft.addr)) return false;
    if (f[1] == "alias") {
        ft.kind = Fault::ALIAS;
        if (f.size() != 3 || !parse_hex32(f[2], &ft.other) || ft.other == ft.addr) return false;
    } else if (f[1] == "nocell") {
        ft.kind = Fault::NOCELL;
        if (f.size() != 2) return false;
    } else {
        if (f.size() < 3 || !parse_dec(f[1], &n) || n >= 8) return false;
        ft.bit = static_cast<uint8_t>(n);
        size_t k = 0;
        if (f[2] == "couple") {
            uint64_t vb = 0;
            if (f.size() < 6 || f.size() > 7 || !parse_hex32(f[3], &ft.other) || !parse_dec(f[4], &vb) || vb >= 8)
                return false;
            ft.otherBit = static_cast<uint8_t>(vb);
            while (k < 3 && f[5] != couple[k]) ++k;
            if (k == 3 || ft.other == ft.addr) return false;
            ft.kind = static_cast<Fault::Kind>(Fault::COUPLE_INVERT + k);
            if (f.size() == 7) {
                if (f[6] != "rise" && f[6] != "fall") return false;
                ft.trigger = f[6] == "rise" ? Fault::RISE : Fault::FALL;
            }
        } else {
            while (k < 5 && f[2] != cell[k]) ++k;
            if (k == 5 || f.size() != 3) return false;
            ft.kind = static_cast<Fault::Kind>(Fault::STUCK0 + k);
        }
    }
    pFaults->push_back(ft);
    return true;
}

// Days since 1970-01-01 of a civil date (Howard Hinnant's algorithm).
int64_t days_from_civil(int64_t y, unsigned m, unsigned d)
{
    // January and February count as the end of the year before, so the leap day is the last day of
    // a year that starts in March. For 1970-01-01 this gives y = 1969, era = 4, yoe = 369, doy =
    // 306 and doe = 135080; 4 * 146097 + 135080 - 719468 is 0, as it must be.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// "YYYY-MM-DD HH:MM:SS" (or with a T between date and time).
bool parse_clock(const std::string &s, int64_t *pt)
{
    int y, mo, d, h, mi, se;
    char sep;
    // %c skips no white space, unlike %d, so sep holds the very character after the day and can be
    // checked. All seven fields must be there; a date without a time is refused.
    if (sscanf(s.c_str(), "%d-%d-%d%c%d:%d:%d", &y, &mo, &d, &sep, &h, &mi, &se) != 7) return false;
    // 1980 is the first year a DOS date can hold, so an earlier clock is refused.
    if ((sep != ' ' && sep != 'T') || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 59 || h < 0 ||
        mi < 0 || se < 0 || y < 1980)
        return false;
    *pt = days_from_civil(y, mo, d) * 86400 + h * 3600 + mi * 60 + se;
    return true;
}

// One key of the script: a name, 0xHHHH (scan code and ASCII), or text, one key a character.
struct NamedKey {
    // Written in lower case: parse_keys lowers the token before comparing, so a name with a
    // capital here would never match.
    const char *name;
    uint16_t code;
};
// Each code is what INT 16h returns in AX, the scan code in the high byte and the ASCII character
// in the low one: enter is 1Ch and 0Dh. Keys with no character, such as f1, have a low byte of 0.
const NamedKey NAMED_KEYS[] = {
    {"esc", 0x011B},        {"enter", 0x1C0D}, {"space", 0x3920}, {"tab", 0x0F09},  {"bs", 0x0E08},
    {"backspace", 0x0E08},  {"comma", 0x332C}, {"f1", 0x3B00},    {"f2", 0x3C00},   {"f3", 0x3D00},
    {"f4", 0x3E00},         {"f5", 0x3F00},    {"f6", 0x4000},    {"f7", 0x4100},   {"f8", 0x4200},
    {"f9", 0x4300},         {"f10", 0x4400},   {"f11", 0x8500},   {"f12", 0x8600},  {"up", 0x4800},
    {"down", 0x5000},       {"left", 0x4B00},  {"right", 0x4D00}, {"home", 0x4700}, {"end", 0x4F00},
    {"pgup", 0x4900},       {"pgdn", 0x5100},  {"ins", 0x5200},   {"del", 0x5300},  {"ctrl-c", 0x2E03},
    {"ctrl-break", 0x0000},
};

// US layout: the scan code of each printable ASCII character from 20h to 7Eh.
const uint8_t SCAN_OF_ASCII[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35, 0x0B, 0x02, 0x03,
    0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35, 0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12,
    0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D,
    0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C, 0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25,
    0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,
};

// Each comma-separated token is tried as a key name, then as 0xHHHH, then as plain text. The keys
// are appended to *pk, so several keys= and keys_after= lines build one script.
bool parse_keys(const std::string &list, uint64_t after, std::vector<ScriptKey> *pk)
{
    for (const std::string &raw : split(list, ',')) {
        std::string tok = raw;
        // Empty tokens are skipped, so a doubled or trailing comma adds nothing. The comma key
        // itself has to be written by its name, since the split has used up the character.
        if (tok.empty()) continue;
        // Only the copy used for matching names and the 0x prefix is lowered. Text is typed from
        // tok, so "Yes" keeps its capital Y while "F1" still finds f1.
        std::string low = tok;
        for (char &c : low) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        bool named = false;
        for (const NamedKey &k : NAMED_KEYS)
            if (low == k.name) {
                pk->push_back({after, k.code});
                named = true;
            }
        if (named) continue;
        uint64_t v;
        // At least one digit must follow the prefix: a bare "0x" falls through and is typed as the
        // two characters 0 and x.
        if (low.size() > 2 && low.compare(0, 2, "0x") == 0) {
            if (!parse_u64(tok, 16, &v) || v > 0xFFFF) return false;
            pk->push_back({after, static_cast<uint16_t>(v)});
            continue;
        }
        for (unsigned char c : tok) {
            // SCAN_OF_ASCII has an entry just for 20h to 7Eh, so this check also keeps the index
            // below within its 95 entries.
            if (c < 0x20 || c > 0x7E) return false;
            pk->push_back({after, static_cast<uint16_t>(SCAN_OF_ASCII[c - 0x20] << 8 | c)});
        }
    }
    return true;
}

bool read_file(const std::string &path, std::vector<uint8_t> *pb, std::string *pErr)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) {
        *pErr = "cannot read " + path;
        return false;
    }
    // The old contents go first, since inputs_unchanged reads one file after another into the same
    // vector. An empty file is a success with no bytes; callers that need data check the size
    // themselves.
    pb->clear();
    char chunk[8192];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;) pb->insert(pb->end(), chunk, chunk + n);
    fclose(f);
    return true;
}

bool parse_file_at(const std::string &v, FileAt *pf)
{
    size_t at = v.find(':');
    // Splits ADDR:FILE at the first colon, so the file name may contain colons of its own. The
    // name is stored and tested in one step; an empty one makes the value bad.
    return at != std::string::npos && parse_hex32(v.substr(0, at), &pf->addr) && !(pf->file = v.substr(at + 1)).empty();
}

}  // namespace

// The default clock is a fixed time rather than the host's, so runs with the same description
// start at the same moment.
Config::Config() { parse_clock("2026-12-20 10:00:00", &clock); }

namespace {

// The folder of the machine file being read, null outside one. A plain pointer: machine
// files are read in sim_start, before this file's objects are constructed.
const std::string *gpMachineDir = nullptr;

// An input file a machine file names: a relative name is looked for in the current
// directory first, then next to the machine file (so a machine file and its tables can
// be kept and copied together).
std::string input_path(const std::string &name)
{
    // The empty name must be returned as it is, since callers pass the name in before they look at
    // whether the value parsed; joined to the folder it would name the folder itself.
    if (name.empty() || name[0] == '/' || !gpMachineDir || access(name.c_str(), F_OK) == 0) return name;
    std::string beside = *gpMachineDir + "/" + name;
    // If neither place has the file, the plain name is returned, so the later "cannot read"
    // message shows what the machine file says.
    return access(beside.c_str(), F_OK) == 0 ? beside : name;
}

// One key's value, trimmed, into the description. An input file's name comes back as the
// file it was found as, so the recorded line names the file the machine is built from.
using SetKey = bool (*)(Config &c, std::string &v);

template <bool Config::*F> bool set_yes_no(Config &c, std::string &v) { return parse_bool(v, &(c.*F)); }

template <uint32_t Config::*F> bool set_count32(Config &c, std::string &v)
{
    uint64_t n = 0;
    bool ok = parse_dec(v, &n) && n <= 0xFFFFFFFF;
    c.*F = static_cast<uint32_t>(n);
    return ok;
}

template <int64_t Config::*F> bool set_limit(Config &c, std::string &v)
{
    uint64_t n = 0;
    bool ok = parse_dec(v, &n);
    c.*F = static_cast<int64_t>(n);
    return ok;
}

template <uint32_t Config::*F> bool set_paragraph(Config &c, std::string &v)
{
    uint32_t a = 0;
    bool ok = parse_hex32(v, &a) && (a & 0xF) == 0;
    c.*F = a;
    return ok;
}

template <std::string Config::*F> bool set_input_file(Config &c, std::string &v)
{
    bool ok = !v.empty();
    v = c.*F = input_path(v);
    return ok;
}

template <std::string Config::*F> bool set_exit_file(Config &c, std::string &v)
{
    c.*F = v;
    return !v.empty();
}

template <std::vector<FileAt> Config::*F> bool set_image(Config &c, std::string &v)
{
    FileAt f;
    bool ok = parse_file_at(v, &f);
    f.file = input_path(f.file);
    if (ok) {
        (c.*F).push_back(f);
        v = v.substr(0, v.find(':') + 1) + f.file;
    }
    return ok;
}

// The first "ram="/"rom_area=" replaces the default list, the next ones add to it.
template <std::vector<Range> Config::*F, bool Config::*SET> bool add_range(Config &c, std::string &v)
{
    Range r{0, 0};
    if (!parse_range(v, &r)) return false;
    if (!(c.*SET)) (c.*F).clear();
    c.*SET = true;
    (c.*F).push_back(r);
    return true;
}

// cursor_at=X,Y is 1-based like the program's coordinates; cursor_shape=START,END is scan lines.
bool parse_pair(const std::string &v, uint64_t *pa, uint64_t *pb)
{
    std::vector<std::string> f = split(v, ',');
    return f.size() == 2 && parse_dec(f[0], pa) && parse_dec(f[1], pb);
}

// A key of two words: the first sets the flag, the second clears it.
bool one_of(const std::string &v, const char *yes, const char *no, bool *pb)
{
    *pb = v == yes;
    return *pb || v == no;
}

struct Key {
    const char *name;
    SetKey set;
};

// Every key of the machine description, in the order --help lists them (README.md
// describes each one; a test holds the two together).
const Key KEYS[] = {
    {"memory",
     [](Config &c, std::string &v) {
         // memory=MB: conventional 640 KB plus RAM from 1 MB up to MB (below 4 GB).
         uint64_t n = 0;
         if (!parse_dec(v, &n) || n < 2) return false;
         uint64_t top = std::min<uint64_t>(n << 20, 0x100000000ull) - 1;
         c.ram = {{0x0, 0x9FFFF}, {ONE_MB, static_cast<uint32_t>(top)}};
         c.ram_set = true;
         return true;
     }},
    {"ram", add_range<&Config::ram, &Config::ram_set>},
    {"rom_area", add_range<&Config::rom, &Config::rom_set>},
    {"hole",
     [](Config &c, std::string &v) {
         Range r{0, 0};
         bool ok = parse_range(v, &r);
         if (ok) c.holes.push_back(r);
         return ok;
     }},
    {"ram_init",
     [](Config &c, std::string &v) {
         if (v == "zero") {
             c.ram_random = false;
             return true;
         }
         if (v.compare(0, 6, "random") != 0) return false;
         uint64_t n = 0;
         c.ram_random = true;
         c.ram_seed = 1;
         if (v.size() == 6) return true;
         bool ok = v[6] == ':' && parse_dec(v.substr(7), &n) && n <= 0xFFFFFFFF;
         if (ok) c.ram_seed = static_cast<uint32_t>(n);
         return ok;
     }},
    {"rom", set_image<&Config::rom_files>},
    {"load", set_image<&Config::load_files>},
    {"preset",
     [](Config &c, std::string &v) {
         size_t at = v.find('=');
         Blob b;
         bool ok = at != std::string::npos && parse_hex32(v.substr(0, at), &b.addr) &&
                   parse_hexbytes(v.substr(at + 1), &b.bytes);
         if (ok) c.presets.push_back(b);
         return ok;
     }},
    {"fault", [](Config &c, std::string &v) { return parse_fault(v, &c.faults); }},
    {"protected", set_yes_no<&Config::protected_mode>},
    {"cpu",
     [](Config &c, std::string &v) {
         c.cpu386 = v == "386";
         return v == "386" || v == "486" || v == "586" || v == "686";
     }},
    {"caches",
     [](Config &c, std::string &v) {
         // off: CD and NW set; cd, nw: that bit alone
         c.cr0_caches = v == "off" ? 0x60000000u : v == "cd" ? 0x40000000u : v == "nw" ? 0x20000000u : 0;
         return v == "on" || v == "off" || v == "cd" || v == "nw";
     }},
    {"fpu", [](Config &c, std::string &v) { return one_of(v, "yes", "none", &c.fpu); }},
    {"kbc", [](Config &c, std::string &v) { return one_of(v, "ok", "none", &c.kbc_present); }},
    {"kbc_busy", set_count32<&Config::kbc_busy>},
    {"a20", [](Config &c, std::string &v) { return one_of(v, "open", "closed", &c.a20_open); }},
    {"port92", [](Config &c, std::string &v) { return one_of(v, "yes", "none", &c.port92); }},
    {"e820",
     [](Config &c, std::string &v) {
         // e820=BASE:LENGTH:TYPE[:ECX] adds an entry; e820=none: function unsupported.
         if (v == "none") {
             c.e820_supported = false;
             return true;
         }
         std::vector<std::string> f = split(v, ':');
         E820Entry e{0, 0, 0, E820_ENTRY_SIZE};
         uint64_t t = 0, ecx = E820_ENTRY_SIZE;
         bool ok = (f.size() == 3 || f.size() == 4) && parse_u64(f[0], 16, &e.base) &&
                   parse_u64(f[1], 16, &e.length) && parse_u64(f[2], 16, &t) && t <= 0xFFFFFFFF &&
                   (f.size() == 3 || (parse_dec(f[3], &ecx) && ecx <= 0xFFFFFFFF));
         e.type = static_cast<uint32_t>(t);
         e.ecx = static_cast<uint32_t>(ecx);
         if (ok) {
             if (!c.e820_set) c.e820.clear();
             c.e820_set = true;
             c.e820.push_back(e);
         }
         return ok;
     }},
    {"e820_fail", set_count32<&Config::e820_fail_call>},
    {"e820_signature", [](Config &c, std::string &v) { return parse_hex32(v, &c.e820_signature); }},
    {"e820_endless", set_yes_no<&Config::e820_endless>},
    {"e801",
     [](Config &c, std::string &v) {
         // e801=AX:BX:CX:DX[:CF] (hexadecimal registers), e801=none: carry set.
         c.e801_set = true;
         if (v == "none") {
             c.e801_cf = true;
             return true;
         }
         std::vector<std::string> f = split(v, ':');
         bool ok = f.size() == 4 || f.size() == 5;
         for (size_t i = 0; ok && i < 4; ++i) {
             uint32_t x = 0;
             ok = parse_hex32(f[i], &x) && x <= 0xFFFF;
             c.e801[i] = static_cast<uint16_t>(x);
         }
         c.e801_cf = false;
         if (ok && f.size() == 5) ok = parse_bool(f[4], &c.e801_cf);
         return ok;
     }},
    {"e820raw", set_input_file<&Config::e820raw_file>},
    {"smbios", set_input_file<&Config::smbios_file>},
    {"smbios_ep", set_paragraph<&Config::smbios_ep>},
    {"smbios_table", [](Config &c, std::string &v) { return parse_hex32(v, &c.smbios_table); }},
    {"pnp", set_yes_no<&Config::pnp>},
    {"pnp_addr", set_paragraph<&Config::pnp_addr>},
    {"cursor_at",
     [](Config &c, std::string &v) {
         uint64_t x = 0, y = 0;
         if (!parse_pair(v, &x, &y)) return false;
         c.cursor_col = static_cast<uint8_t>(x - 1);
         c.cursor_row = static_cast<uint8_t>(y - 1);
         return x >= 1 && x <= 80 && y >= 1 && y <= 25;
     }},
    {"cursor_shape",
     [](Config &c, std::string &v) {
         uint64_t start = 0, end = 0;
         if (!parse_pair(v, &start, &end)) return false;
         c.cursor_start = static_cast<uint8_t>(start);
         c.cursor_end = static_cast<uint8_t>(end);
         return start <= 31 && end <= 31;
     }},
    {"keys", [](Config &c, std::string &v) { return parse_keys(v, 0, &c.keys); }},
    {"keys_after",
     [](Config &c, std::string &v) {
         size_t at = v.find(':');
         uint64_t n = 0;
         return at != std::string::npos && parse_dec(v.substr(0, at), &n) && parse_keys(v.substr(at + 1), n, &c.keys);
     }},
    {"idle_polls", [](Config &c, std::string &v) { return parse_dec(v, &c.idle_polls); }},
    {"clock", [](Config &c, std::string &v) { return parse_clock(v, &c.clock); }},
    {"clock_step", set_yes_no<&Config::clock_step>},
    {"redirected", set_yes_no<&Config::redirected>},
    {"stdout_full", set_limit<&Config::stdout_full>},
    {"heap", [](Config &c, std::string &v) { return parse_range(v, &c.heap); }},
    {"heap_fail",
     [](Config &c, std::string &v) {
         c.heap_fail_all = v == "all";
         c.heap_fail_nth = 0;
         return c.heap_fail_all || set_count32<&Config::heap_fail_nth>(c, v);
     }},
    {"screen", set_exit_file<&Config::screen_file>},
    {"attrs", set_exit_file<&Config::attrs_file>},
    {"cursor", set_exit_file<&Config::cursor_file>},
    {"memlog", set_exit_file<&Config::memlog_file>},
    {"stats", set_exit_file<&Config::stats_file>},
    {"dump",
     [](Config &c, std::string &v) {
         std::vector<std::string> f = split(v, ':');
         DumpRequest d;
         bool ok = f.size() >= 3 && parse_hex32(f[0], &d.addr) && parse_hex32(f[1], &d.len);
         if (ok) {
             d.file = v.substr(f[0].size() + f[1].size() + 2);
             c.dumps.push_back(d);
         }
         return ok;
     }},
    {"disk_free", set_limit<&Config::disk_free>},
    {"write_protect", set_yes_no<&Config::write_protect>},
    {"kbd_drop_ext", set_yes_no<&Config::kbd_drop_ext>},
    {"xms",
     [](Config &c, std::string &v) {
         Range r;
         bool ok = parse_range(v, &r) && r.base >= ONE_MB && ((r.last - r.base + 1) & 0x3FF) == 0 && !(r.base & 0x3FF);
         if (ok) c.xms.push_back(r);
         return ok;
     }},
};

const Key *find_key(const std::string &name)
{
    for (const Key &k : KEYS)
        if (name == k.name) return &k;
    return nullptr;
}

}  // namespace

// The same key=value lines in the same order build the same machine, the files they name
// aside (Machine::reset compares those files' bytes).
bool Config::same_description(const Config &o) const
{
    // The one setting no key gives: the test harness's capture of standard output.
    return lines == o.lines && capture_stdout == o.capture_stdout;
}

bool Config::is_key(const std::string &key) { return find_key(key) != nullptr; }

std::vector<std::string> Config::key_names()
{
    std::vector<std::string> names;
    for (const Key &k : KEYS) names.push_back(k.name);
    return names;
}

bool Config::set(const std::string &keyValue, std::string *pErr)
{
    size_t at = keyValue.find('=');
    if (at == std::string::npos) {
        *pErr = "expected key=value: " + keyValue;
        return false;
    }
    // The first '=' ends the key, so the value may contain more of them, as in preset=ADDR=BYTES.
    // The value goes on untrimmed so that an error message can show it as it was written.
    return set(trim(keyValue.substr(0, at)), keyValue.substr(at + 1), pErr);
}

bool Config::set(const std::string &key, const std::string &rawValue, std::string *pErr)
{
    const Key *k = find_key(key);
    if (!k) {
        *pErr = "unknown machine key: " + key;
        return false;
    }
    std::string v = trim(rawValue);
    if (!k->set(*this, v)) {
        *pErr = "bad value for " + key + ": " + rawValue;
        return false;
    }
    lines += key + "=" + v + "\n";
    return true;
}
bool Config::load_file(const std::string &path, std::string *pErr)
{
    std::ifstream f(path);
    if (!f) {
        *pErr = "cannot read machine file " + path;
        return false;
    }
    size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash ? slash : 1);
    gpMachineDir = &dir;
    std::string line;
    bool ok = true;
    for (int no = 1; ok && std::getline(f, line); ++no) {
        std::string t = trim(line);
        if (t.empty() || t[0] == '#') continue;
        if (!set(t, pErr)) {
            *pErr = path + ":" + std::to_string(no) + ": " + *pErr;
            ok = false;
        }
    }
    gpMachineDir = nullptr;
    return ok;
}

namespace {

// A plain BIOS image for the F segment: no tables, only the far jump at the reset vector,
// the BIOS date and the model byte (FCh, AT class), where real ROMs have them.
void load_default_fsegment(Memory &mem)
{
    static const uint8_t tail[16] = {0xEA, 0x5B, 0xE0, 0x00, 0xF0, '1',  '2',  '/',
                                     '2',  '0',  '/',  '2',  '6',  0x00, 0xFC, 0x00};
    // The 16 bytes end exactly at FFFFFh. build calls this before it loads the rom files, so a
    // real BIOS image covering the segment replaces them.
    mem.load(0xFFFF0, tail, sizeof tail);
}

}  // namespace

bool Machine::reset(const Config &c, std::string *pErr)
{
    // The quick path for many runs on one description: memory goes back to its baseline and
    // start_run resets the rest. The input files are read and compared again, because the same
    // names may hold new bytes.
    if (m_snapshot && c.same_description(m_built) && inputs_unchanged()) {
        ++restores;
        mem.restore();
        start_run();
        return true;
    }
    ++builds;
    // Cleared before building, so a build that stops halfway is not taken for a finished machine
    // by the next reset.
    m_snapshot = false;
    if (!build(c, pErr)) {
        // A description that cannot be built leaves the default machine behind.
        std::string ignored;
        // The error of the failed build stays in *pErr; the inner reset gets a string of its own
        // so as not to overwrite it.
        reset(Config(), &ignored);
        return false;
    }
    // The description is kept as it was given, not m_config, in which build may have replaced the
    // RAM list. Comparing against that one would miss a match.
    m_built = c;
    m_snapshot = true;
    return true;
}

bool Machine::read_input(const std::string &path, std::vector<uint8_t> *pb, std::string *pErr)
{
    if (!read_file(path, pb, pErr)) return false;
    // Every file that build uses must come through here, since inputs_unchanged knows only the
    // files recorded in m_inputs.
    m_inputs.emplace_back(path, *pb);
    return true;
}

bool Machine::inputs_unchanged() const
{
    std::vector<uint8_t> now;
    std::string ignored;
    // A file that can no longer be read counts as changed; the full build that follows then
    // reports it.
    for (const auto &in : m_inputs)
        if (!read_file(in.first, &now, &ignored) || now != in.second) return false;
    return true;
}

bool Machine::build(const Config &c, std::string *pErr)
{
    // Lets a check set the message and leave build with false in a single return.
    auto fail = [&](const std::string &why) {
        *pErr = why;
        return false;
    };
    m_inputs.clear();
    m_config = c;
    stats = Stats();
    e820 = c.e820;
    e801_cf = c.e801_cf;
    std::copy(c.e801, c.e801 + 4, e801);
    // Must come after m_config = c, because load_e820raw looks there at which maps the description
    // gave, and before the RAM is worked out below from e820.
    if (!c.e820raw_file.empty() && !load_e820raw(c.e820raw_file, pErr)) return fail(*pErr);
    if (!c.ram_set && (c.e820_set || !c.e820raw_file.empty())) {
        // A given map says where the RAM is: all of it below A0000h, and every range from
        // 1 MB up to the APIC and flash area, reserved ones too (they are RAM the firmware
        // keeps, like SeaBIOS's tables below the top of memory).
        m_config.ram.clear();
        for (const E820Entry &e : e820) {
            if (e.length == 0 || e.base >= 0xFEC00000ull || (e.base >= 0xA0000 && e.base < ONE_MB)) continue;
            // Cut to the area the entry starts in: one at 100000h with a length of 100000000h ends
            // at FEBFFFFFh, and one starting below A0000h does not reach into video memory.
            uint64_t last = std::min<uint64_t>(e.base + e.length - 1, e.base < 0xA0000 ? 0x9FFFF : 0xFEBFFFFF);
            m_config.ram.push_back({static_cast<uint32_t>(e.base), static_cast<uint32_t>(last)});
        }
    }
    // Built from m_config rather than c, since the RAM list may just have been rewritten.
    mem.build(m_config);
    load_default_fsegment(mem);
    for (const FileAt &f : c.rom_files) {
        std::vector<uint8_t> b;
        if (!read_input(f.file, &b, pErr)) return fail(*pErr);
        // An empty image has no last byte: the subtraction below would give the address before its
        // start.
        if (b.empty()) continue;
        uint64_t last = uint64_t(f.addr) + b.size() - 1;
        if (last > 0xFFFFFFFFull) return fail("rom image past 4 GB: " + f.file);
        mem.make_rom(f.addr, static_cast<uint32_t>(last));
        mem.load(f.addr, b.data(), static_cast<uint32_t>(b.size()));
    }
    for (const FileAt &f : c.load_files) {
        std::vector<uint8_t> b;
        if (!read_input(f.file, &b, pErr)) return fail(*pErr);
        if (uint64_t(f.addr) + b.size() > 0x100000000ull) return fail("load image past 4 GB: " + f.file);
        mem.load(f.addr, b.data(), static_cast<uint32_t>(b.size()));
    }
    // A captured file has already supplied the maps. Otherwise each of the two is derived only if
    // the description did not give it.
    if (c.e820raw_file.empty()) derive_bios_maps(!c.e820_set, !c.e801_set);

    if (!c.smbios_file.empty()) {
        std::vector<uint8_t> b;
        if (!read_input(c.smbios_file, &b, pErr)) return fail(*pErr);
        // The size is tested first, so the compares stay inside the buffer. memcmp is 0 on a
        // match, so the file is refused only when it begins with none of the three anchors.
        if (b.size() < 0x20 || (memcmp(b.data(), SMBIOS_ANCHOR_SM, 4) && memcmp(b.data(), SMBIOS_ANCHOR_SM3, 5) &&
                                memcmp(b.data(), SMBIOS_ANCHOR_DMI, 5)))
            return fail("not a dmidecode dump: " + c.smbios_file);
        place_smbios(b);
    }
    if (c.pnp) {
        // PnP BIOS installation structure, version 1.0, 33 bytes; entry points in the F segment.
        uint8_t s[33] = {'$', 'P', 'n', 'P', 0x10, 0x21};
        // The real-mode entry F000:E2C0 and the protected-mode one, base F0000h plus E2C0h, are
        // the same linear address, FE2C0h. Likewise the data segment 0040h is base 400h. The
        // fields lie at odd offsets, hence memcpy.
        const uint16_t rmOff = 0xE2C0, rmSeg = 0xF000, pmOff = 0xE2C0, rmData = 0x0040;
        const uint32_t pmSeg = 0xF0000, pmData = 0x400;
        memcpy(s + 13, &rmOff, 2);
        memcpy(s + 15, &rmSeg, 2);
        memcpy(s + 17, &pmOff, 2);
        memcpy(s + 19, &pmSeg, 4);
        memcpy(s + 27, &rmData, 2);
        memcpy(s + 29, &pmData, 4);
        // Comes after all the fields are in, because the checksum at offset 8 covers the whole
        // structure.
        fix_checksum(s, sizeof s, 8);
        mem.load(c.pnp_addr, s, sizeof s);
    }
    // The screen as DOS leaves it after booting: blanks in light grey.
    static const uint8_t blank[2] = {' ', 0x07};
    // Without a direct pointer to the screen, the same blank cells go in through mem.load, two
    // bytes at a time: the character, then its attribute.
    if (uint8_t *scr = mem.screen()) {
        for (uint32_t i = 0; i <= SCREEN_LAST - SCREEN_BASE; i += 2) memcpy(scr + i, blank, 2);
    } else {
        for (uint32_t a = SCREEN_BASE; a < SCREEN_LAST; a += 2) mem.load(a, blank, 2);
    }
    // Presets go last so that they win over images, tables and the blank screen.
    for (const Blob &b : c.presets) mem.load(b.addr, b.bytes.data(), static_cast<uint32_t>(b.bytes.size()));
    // Everything that belongs to the starting memory has to be loaded before this call, since a
    // later reset with the same description only restores memory and does not load again.
    mem.baseline();
    start_run();
    return true;
}

void Machine::start_run()
{
    const Config &c = m_config;
    stats = Stats();
    cr0 = 0x00000010 | (c.protected_mode ? 1u : 0u) | c.cr0_caches;
    kbc = Kbc();
    kbc.present = c.kbc_present;
    kbc.port92 = c.port92;
    kbc.busy_after_write = c.kbc_busy;
    kbc.output_port = c.a20_open ? KBC_A20_ON : KBC_A20_OFF;
    cursor_col = c.cursor_col;
    cursor_row = c.cursor_row;
    cursor_start = c.cursor_start;
    cursor_end = c.cursor_end;
    keys = c.keys;
    std::stable_sort(keys.begin(), keys.end(),
                     [](const ScriptKey &a, const ScriptKey &b) { return a.after_polls < b.after_polls; });
    next_key = 0;
    idle_polls_seen = 0;
    heap_blocks.clear();
    heap_used.clear();
    heap_allocs = 0;
    xms_free = c.xms;
    xms_used.clear();
    xms_next_handle = 0;
    clock = c.clock;
    stdout_written = 0;
    disk_written = 0;
    stdout_last = '\n';
    stdout_text.clear();
}

void Machine::derive_bios_maps(bool bE820, bool bE801)
{
    // As a SeaBIOS PC reports it: conventional memory less a 1 KB EBDA, the BIOS segment,
    // each RAM range above 1 MB, the flash below 4 GB.
    std::vector<E820Entry> map;
    uint32_t extended_last = 0;  // last byte of the RAM that runs on from 1 MB
    for (const Range &r : m_config.ram) {
        // Only a range starting exactly at 1 MB counts, because E801 reports memory that runs on
        // from there. This stands before the continue, as it is needed even when no E820 map is
        // wanted.
        if (r.base == ONE_MB) extended_last = r.last;
        if (!bE820) continue;
        if (r.base == 0 && r.last >= 0x3FF) {
            // For RAM from 0 to 9FFFFh top is A0000h, giving usable memory of 9FC00h bytes and a
            // reserved 400h at 9FC00h. The test for 3FFh above keeps the subtraction from going
            // below zero.
            uint32_t top = std::min<uint32_t>(r.last, 0x9FFFF) + 1;
            map.push_back({0, top - 0x400u, 1, E820_ENTRY_SIZE});
            map.push_back({top - 0x400u, 0x400, 2, E820_ENTRY_SIZE});
        } else if (r.base >= ONE_MB) {
            map.push_back({r.base, uint64_t(r.last) - r.base + 1, 1, E820_ENTRY_SIZE});
        }
    }
    if (bE820) {
        map.push_back({0xF0000, 0x10000, 2, E820_ENTRY_SIZE});
        map.push_back({0xFFFC0000, 0x40000, 2, E820_ENTRY_SIZE});
        // The two fixed entries are pushed last, although F0000h belongs before the RAM at 1 MB,
        // so the map is put in address order here.
        std::stable_sort(map.begin(), map.end(),
                         [](const E820Entry &a, const E820Entry &b) { return a.base < b.base; });
        e820 = map;
    }
    if (!bE801) return;
    uint32_t below16 = 0, above16 = 0;  // KB from 1 MB to 16 MB, 64 KB blocks above
    if (extended_last) {
        uint64_t end = uint64_t(extended_last) + 1;
        // With 64 MB, end is 4000000h: below16 is F00000h >> 10 = 3C00h (15360 KB) and above16 is
        // 3000000h >> 16 = 300h blocks. Without RAM at 1 MB both stay 0.
        below16 = static_cast<uint32_t>((std::min<uint64_t>(end, 0x1000000) - ONE_MB) >> 10);
        if (end > 0x1000000) above16 = static_cast<uint32_t>(std::min<uint64_t>((end - 0x1000000) >> 16, 0xFFFF));
    }
    // The array holds AX, BX, CX and DX in that order, so the KB count goes to AX and CX and the
    // block count to BX and DX.
    e801[0] = e801[2] = static_cast<uint16_t>(below16);
    e801[1] = e801[3] = static_cast<uint16_t>(above16);
    e801_cf = false;
}

bool Machine::load_e820raw(const std::string &path, std::string *pErr)
{
    // Layout of the capture: +0 u16 entry count; +10h E801 AX, BX, CX, DX; +18h CF byte;
    // +200h the E820 entries, 32 bytes apart (u64 base, u64 length, u32 type, u32 ext,
    // u32 ECX returned).
    std::vector<uint8_t> b;
    if (!read_input(path, &b, pErr)) return false;
    // This length covers all the fixed fields, so the count, the registers and the CF byte can be
    // read without further checks.
    if (b.size() < 0x200) return *pErr = "short e820raw file: " + path, false;
    // The values are put together byte by byte, low byte first, so neither alignment nor the
    // host's byte order matters.
    auto u16 = [&](size_t o) { return static_cast<uint16_t>(b[o] | b[o + 1] << 8); };
    auto u32 = [&](size_t o) { return uint32_t(u16(o)) | uint32_t(u16(o + 2)) << 16; };
    auto u64 = [&](size_t o) { return uint64_t(u32(o)) | uint64_t(u32(o + 4)) << 32; };
    uint16_t count = u16(0);
    if (0x200 + size_t(count) * 32 > b.size()) return *pErr = "e820raw count past the file: " + path, false;
    // Entries given with e820= win over those in the capture, and e801= likewise below, so a
    // captured machine can be changed in one respect.
    if (!m_config.e820_set) {
        e820.clear();
        for (uint16_t i = 0; i < count; ++i) {
            size_t o = 0x200 + size_t(i) * 32;
            e820.push_back({u64(o), u64(o + 8), u32(o + 16), u32(o + 24)});
        }
    }
    if (!m_config.e801_set) {
        for (int i = 0; i < 4; ++i) e801[i] = u16(0x10 + 2 * i);
        e801_cf = b[0x18] != 0;
    }
    return true;
}

namespace {

// A file the run writes at exit: "-" is standard output; a file that already is this
// process's standard output or error (a log being written, /dev/stdout) is appended to,
// never cut short; any other is written afresh.
FILE *open_output(const std::string &name, bool binary)
{
    if (name == "-") {
        // A duplicate is opened so that fclose closes only the copy; descriptor 1 stays open for
        // other "-" files.
        int fd = dup(1);
        FILE *f = fd < 0 ? nullptr : fdopen(fd, binary ? "wb" : "w");
        if (!f && fd >= 0) close(fd);
        return f;
    }
    struct stat file, log;
    // Device and inode are compared rather than names, so links and /dev/stdout are recognised
    // too. Only regular files matter here, since opening a pipe or terminal for writing cuts
    // nothing off.
    if (stat(name.c_str(), &file) == 0 && S_ISREG(file.st_mode))
        for (int fd = 1; fd <= 2; ++fd)
            if (fstat(fd, &log) == 0 && log.st_dev == file.st_dev && log.st_ino == file.st_ino)
                return fopen(name.c_str(), binary ? "ab" : "a");
    return fopen(name.c_str(), binary ? "wb" : "w");
}

}  // namespace

void Machine::write_exit_files() const
{
    const Config &c = m_config;
    if (!c.screen_file.empty()) {
        if (FILE *f = open_output(c.screen_file, false)) {
            for (int row = 0; row < 25; ++row) fprintf(f, "%s\n", screen_line(row).c_str());
            fclose(f);
        }
    }
    if (!c.attrs_file.empty()) {
        if (FILE *f = open_output(c.attrs_file, false)) {
            for (int row = 0; row < 25; ++row) {
                for (int col = 0; col < 80; ++col) fprintf(f, "%02X", cell_attr(col, row));
                fputc('\n', f);
            }
            fclose(f);
        }
    }
    if (!c.cursor_file.empty()) {
        if (FILE *f = open_output(c.cursor_file, false)) {
            fprintf(f, "x=%d y=%d start=%d end=%d\n", cursor_col + 1, cursor_row + 1, cursor_start, cursor_end);
            fclose(f);
        }
    }
    if (!c.memlog_file.empty()) {
        if (FILE *f = open_output(c.memlog_file, false)) {
            // The screen and the program's own far heap blocks are not the machine's memory
            // under test; everything else the run changed is listed.
            std::vector<Range> exclude = heap_used;
            exclude.push_back({SCREEN_BASE, SCREEN_LAST});
            for (const Range &r : mem.changed(exclude)) fprintf(f, "%08X-%08X\n", r.base, r.last);
            fclose(f);
        }
    }
    for (const DumpRequest &d : c.dumps) {
        if (FILE *f = open_output(d.file, true)) {
            for (uint32_t i = 0; i < d.len; ++i) fputc(mem.peek(d.addr + i), f);
            fclose(f);
        }
    }
    if (!c.stats_file.empty()) {
        if (FILE *f = open_output(c.stats_file, false)) {
            const Stats &s = stats;
            fprintf(
                f,
                "kbc_status_reads=%llu\nkbc_writes=%llu\nio_delays=%llu\na20=%d\n"
                "kbd_polls=%llu\nkeys_read=%llu\nkeys_left=%llu\n"
                "int15_calls=%llu\ne820_calls=%llu\ne801_calls=%llu\nblset_calls=%llu\n"
                "farmalloc_calls=%llu\nfarfree_calls=%llu\nbad_frees=%llu\nheap_blocks=%llu\n"
                "stdout_bytes=%llu\ncr0=%u\ncr0_blset=%u\ncache_disables=%llu\ncache_enables=%llu\n"
                "wbinvd=%llu\ninvd=%llu\nuncached_accesses=%llu\n"
                "reads8=%llu\nreads16=%llu\nreads32=%llu\nwrites8=%llu\nwrites16=%llu\nwrites32=%llu\n"
                "xms_calls=%llu\nxms_allocs=%llu\nxms_frees=%llu\nxms_held=%llu\n",
                (unsigned long long)s.kbc_status_reads, (unsigned long long)s.kbc_writes,
                (unsigned long long)s.io_delays, mem.a20 ? 1 : 0, (unsigned long long)s.kbd_polls,
                (unsigned long long)s.keys_read, (unsigned long long)(keys.size() - next_key),
                (unsigned long long)s.int15_calls, (unsigned long long)s.e820_calls, (unsigned long long)s.e801_calls,
                (unsigned long long)s.blset_calls, (unsigned long long)s.farmalloc_calls,
                (unsigned long long)s.farfree_calls, (unsigned long long)s.bad_frees,
                (unsigned long long)heap_blocks.size(), (unsigned long long)s.stdout_bytes, cr0, s.cr0_blset,
                (unsigned long long)s.cache_disables, (unsigned long long)s.cache_enables, (unsigned long long)s.wbinvd,
                (unsigned long long)s.invd, (unsigned long long)mem.uncached_accesses, (unsigned long long)mem.reads[0],
                (unsigned long long)mem.reads[1], (unsigned long long)mem.reads[2], (unsigned long long)mem.writes[0],
                (unsigned long long)mem.writes[1], (unsigned long long)mem.writes[2], (unsigned long long)s.xms_calls,
                (unsigned long long)s.xms_allocs, (unsigned long long)s.xms_frees, (unsigned long long)xms_used.size());
            fclose(f);
        }
    }
}

void fix_checksum(uint8_t *p, size_t n, size_t at)
{
    // The old value is cleared first so that it does not count. Afterwards all n bytes add up to 0
    // modulo 256: if the others sum to F0h, 10h is stored.
    p[at] = 0;
    uint8_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum = static_cast<uint8_t>(sum + p[i]);
    p[at] = static_cast<uint8_t>(-sum);
}

// The null start value is set at load time, not by a constructor, so it cannot overwrite the
// pointer after sim_start has run.
Machine *g_pMachine = nullptr;

Machine &new_machine()
{
    // The machine is built once and not deleted here, because the exit handlers still read it
    // after main has returned.
    if (!g_pMachine) g_pMachine = new Machine;
    return *g_pMachine;
}

namespace {

template <typename T> void put_raw(std::string *pOut, const T &v)
{
    pOut->append(reinterpret_cast<const char *>(&v), sizeof v);
}

template <typename T> bool get_raw(const std::string &in, size_t *pAt, T *pv)
{
    if (in.size() - *pAt < sizeof *pv) return false;
    memcpy(static_cast<void *>(pv), in.data() + *pAt, sizeof *pv);
    *pAt += sizeof *pv;
    return true;
}

}  // namespace

// What a run leaves that the next command of a batch finds, as DOS keeps it from one
// program to the next: memory and A20, CR0, the 8042, the cursor, the keys the script
// still holds, the clock, the counters. The far heap goes back to DOS with the program.
void Machine::get_state(std::string *pOut) const
{
    put_raw(pOut, cr0);
    put_raw(pOut, kbc);
    put_raw(pOut, stats);
    uint8_t cursor[4] = {cursor_col, cursor_row, cursor_start, cursor_end};
    put_raw(pOut, cursor);
    put_raw(pOut, static_cast<uint64_t>(next_key));
    put_raw(pOut, idle_polls_seen);
    put_raw(pOut, clock);
    put_raw(pOut, stdout_written);
    put_raw(pOut, stdout_last);
    put_raw(pOut, mem.a20);
    put_raw(pOut, mem.reads);
    put_raw(pOut, mem.writes);
    put_raw(pOut, mem.uncached_accesses);
    put_raw(pOut, static_cast<uint32_t>(heap_used.size()));
    for (const Range &r : heap_used) put_raw(pOut, r);
    mem.get_pages(pOut);
}

bool Machine::put_state(const std::string &in)
{
    size_t at = 0;
    uint8_t cursor[4];
    uint64_t key = 0;
    uint32_t nHeap = 0;
    bool ok = get_raw(in, &at, &cr0) && get_raw(in, &at, &kbc) && get_raw(in, &at, &stats) &&
              get_raw(in, &at, &cursor) && get_raw(in, &at, &key) && get_raw(in, &at, &idle_polls_seen) &&
              get_raw(in, &at, &clock) && get_raw(in, &at, &stdout_written) && get_raw(in, &at, &stdout_last) &&
              get_raw(in, &at, &mem.a20) && get_raw(in, &at, &mem.reads) && get_raw(in, &at, &mem.writes) &&
              get_raw(in, &at, &mem.uncached_accesses) && get_raw(in, &at, &nHeap);
    heap_used.clear();  // the child's list holds the earlier lines' blocks too
    for (uint32_t i = 0; ok && i < nHeap; ++i) {
        Range r{0, 0};
        ok = get_raw(in, &at, &r);
        heap_used.push_back(r);
    }
    if (!ok || !mem.put_pages(in, &at) || key > keys.size()) return false;
    cursor_col = cursor[0];
    cursor_row = cursor[1];
    cursor_start = cursor[2];
    cursor_end = cursor[3];
    next_key = static_cast<size_t>(key);
    heap_blocks.clear();
    return true;
}

void install_stdout_tee();

namespace {

// Plain pointers, not objects: sim_start runs before the dynamic initialisation of any
// object in the program, this file's included, which would undo what it set.
char gszProgramName[] = "RZ-K.COM";
char *gDefaultArgv[] = {gszProgramName, nullptr};
int gnProgramArgc = 1;
char **gpProgramArgv = gDefaultArgv;

// A rehearsed batch line is a child process: the rehearsal writes these at its end.
void write_exit_files_at_exit()
{
    if (!in_batch_line()) machine().write_exit_files();
}

bool gblQuiet = false;  // --quiet: no errorlevel line after the terminal screen
bool gblBatch = false;  // --batch FILE [args]: program_argv is the file and its arguments

void sim_usage()
{
    // To standard output: asked for, so it is the answer, not an error.
    printf("usage: rz-k-sim [sim options] -- [program arguments]\n"
           "       rz-k-sim [sim options] --batch FILE.BAT [batch arguments]\n"
           "Runs RZ-K on a simulated PC; the exit status is the program's errorlevel (2: the\n"
           "machine description was refused, 3: the program waited for a key none was left for:\n"
           "a key read, \"/D\" paging, or a loop that only polls for a stop key, the aging test,\n"
           "once the key script is used up; it ends at once, without a record).\n"
           "Without \"--\" every argument is the program's and the machine is the default one;\n"
           "an argument that starts with \"--\" is then refused.\n"
           "\n"
           "--batch rehearses a DOS batch file on one machine: memory, files, keys and clock\n"
           "carry from line to line; RZ-K lines run the program; labels, GOTO, IF [NOT]\n"
           "ERRORLEVEL n / EXIST FILE / \"a\"==\"b\", CALL, ECHO, REM, PAUSE (a key of the script),\n"
           "SET and %%VAR%%, %%0-%%9, SHIFT, TYPE, CLS, > and >> and NUL are interpreted. No host\n"
           "program is run. The batch's folder is drive A:'s root; a file name that leaves it\n"
           "(..\\, another drive, a host path \"/...\") or a line the rehearsal does not know stops\n"
           "it with the line number (status 2); a key wanted with none left: status 3. Else the\n"
           "exit status is the last errorlevel.\n"
           "\n"
           "  --machine FILE      machine keys from FILE, one key=value a line, # comments;\n"
           "                      relative files it names: current directory, then FILE's folder\n"
           "  --set KEY=VALUE     one machine key\n"
           "  --KEY=VALUE, --KEY VALUE   the same, for any key\n"
           "  --screen FILE       the final screen into FILE (\"-\": standard output)\n"
           "  --quiet             no errorlevel line after the screen drawn on a terminal\n"
           "  --batch FILE.BAT    rehearse the batch (after the sim options; the rest is %%1...)\n"
           "  --help, -h          this list\n"
           "\n"
           "When standard output is a terminal and no screen file is named, the final 80x25\n"
           "screen is drawn after the run, then the errorlevel. Files written at exit (screen,\n"
           "attrs, cursor, memlog, stats, dump) are replaced, except one that is already the\n"
           "run's standard output or error: that one is appended to.\n"
           "\n"
           "Keys:");
    int col = 80;
    for (const Key &k : KEYS) {
        int n = static_cast<int>(strlen(k.name)) + 1;
        if (col + n > 78) {
            printf("\n ");
            col = 1;
        }
        printf(" %s", k.name);
        col += n;
    }
    printf("\n(src/platform/sim/README.md describes each key.)\n");
    fflush(stdout);
}

// Sim options before "--" (getopt_long): --machine FILE, --set KEY=VALUE, --KEY=VALUE,
// --KEY VALUE, --quiet, --help. Without "--" the arguments are the program's.
bool parse_command_line(int argc, char **argv, Config *pc, std::string *pErr)
{
    int dashes = -1;
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], "--") == 0) {
            dashes = i;
            break;
        }
    // "--batch FILE [args]" before any "--": the sim options stand before it, and every
    // argument after the file is the batch's own (%1 to %9).
    for (int i = 1; i < (dashes < 0 ? argc : dashes); ++i)
        if (strcmp(argv[i], "--batch") == 0) {
            gblBatch = true;
            dashes = i;
            break;
        }
    const int nOptions = dashes < 0 ? 0 : dashes;
    // --help wins wherever it stands among the sim options, even after a bad one.
    for (int i = 1; i < (dashes < 0 ? argc : dashes); ++i)
        if (strcmp(argv[i], "--help") == 0 || (dashes >= 0 && strcmp(argv[i], "-h") == 0)) {
            sim_usage();
            exit(0);
        }
    if (dashes < 0) {
        // A sim option given without "--" would otherwise become the program's argument
        // and the run go on, silently, on the default machine.
        for (int i = 1; i < argc; ++i)
            if (strncmp(argv[i], "--", 2) == 0) {
                *pErr = std::string(argv[i]) + ": sim options end with \"--\": rz-k-sim [sim options] -- " +
                        "[program arguments] (rz-k-sim --help)";
                return false;
            }
    }

    enum { OPT_MACHINE = 1000, OPT_SET, OPT_QUIET, OPT_KEY };
    const size_t nKeys = sizeof KEYS / sizeof KEYS[0];
    std::vector<option> options;
    options.push_back({"machine", required_argument, nullptr, OPT_MACHINE});
    options.push_back({"set", required_argument, nullptr, OPT_SET});
    options.push_back({"quiet", no_argument, nullptr, OPT_QUIET});
    options.push_back({"help", no_argument, nullptr, 'h'});
    for (size_t k = 0; k < nKeys; ++k)
        options.push_back({KEYS[k].name, required_argument, nullptr, OPT_KEY + static_cast<int>(k)});
    options.push_back({nullptr, 0, nullptr, 0});

    opterr = 0;  // the messages below instead of getopt's
    optind = 1;
    for (;;) {
        int index = -1;
        int opt = getopt_long(nOptions, argv, "+:h", options.data(), &index);
        if (opt == -1) break;
        const char *arg = argv[optind - 1];
        if (opt == '?') {
            *pErr = "unknown sim option: " +
                    std::string(optopt && optopt < OPT_MACHINE ? std::string("-") + char(optopt) : arg) +
                    " (rz-k-sim --help)";
            return false;
        }
        if (opt == ':') {
            *pErr = "sim option " + std::string(arg) + " needs a value";
            return false;
        }
        bool ok = true;
        if (opt == OPT_MACHINE) {
            ok = pc->load_file(optarg, pErr);
        } else if (opt == OPT_SET) {
            ok = pc->set(optarg, pErr);
        } else if (opt == OPT_QUIET) {
            gblQuiet = true;
        } else if (opt >= OPT_KEY) {
            ok = pc->set(KEYS[opt - OPT_KEY].name, optarg, pErr);
        }
        if (!ok) return false;
    }
    if (dashes >= 0 && optind < dashes) {
        *pErr = "not a sim option: " + std::string(argv[optind]) + " (the program's arguments go after \"--\")";
        return false;
    }
    if (gblBatch && dashes + 1 >= argc) {
        *pErr = "--batch needs a batch file: rz-k-sim [sim options] --batch FILE.BAT [args]";
        return false;
    }
    // A batch: the file and its arguments take the program's place (argv[1] on).
    const int first_program_arg = dashes < 0 ? 1 : dashes + 1;
    gnProgramArgc = 1 + argc - first_program_arg;
    gpProgramArgv = new char *[gnProgramArgc + 1];
    gpProgramArgv[0] = gszProgramName;
    for (int i = first_program_arg; i < argc; ++i) gpProgramArgv[1 + i - first_program_arg] = argv[i];
    gpProgramArgv[gnProgramArgc] = nullptr;
    return true;
}

// After a run on a terminal with no screen file named: the final screen in a frame, as
// tools/rzk-qemu draws it, then the errorlevel. Written to the terminal itself, not
// through the program's standard output (which the screen would show again).
void draw_screen_on_terminal(int status, void *)
{
    if (in_batch_line()) return;
    const Machine &m = machine();
    std::string rule = "+" + std::string(80, '-') + "+\n";
    std::string text = (m.stdout_last == '\n' ? "" : "\n") + rule;  // after the program's last line
    for (int row = 0; row < 25; ++row) {
        std::string line = m.screen_line(row);
        line.erase(line.find_last_not_of(' ') + 1);
        text += "|" + line + "\n";
    }
    text += rule;
    if (!gblQuiet) text += "errorlevel " + std::to_string(status & 0xFF) + "\n";
    for (size_t done = 0; done < text.size();) {
        ssize_t w = write(1, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
}

}  // namespace

int program_argc() { return gnProgramArgc; }
bool batch_asked() { return gblBatch; }
char **program_argv() { return gpProgramArgv; }

[[noreturn]] void end_run(const char *why)
{
    if (in_batch_line()) batch_line_ends(why, EXIT_NO_INPUT);
    fflush(stdout);
    fprintf(stderr, "rz-k-sim: %s\n", why);
    exit(EXIT_NO_INPUT);
}

}  // namespace sim

// Defined by the executables that take sim options on their command line (rz-k-sim and
// the test driver); a test binary linking the library alone gets the default machine.
extern "C" const char rzk_sim_command_line __attribute__((weak));

// The machine must exist before the program's first static constructor: pega, MM and Sm
// are built before main, and Sm's constructor already scans the ROM.
__attribute__((constructor(101))) static void sim_start(int argc, char **argv, char **)
{
    sim::Config c;
    std::string err;
    // The symbol is weak, so its address is null when no linked object defines it; its value is
    // not read. In that case the arguments are ignored and c keeps its defaults.
    if (&rzk_sim_command_line != nullptr && argv && !sim::parse_command_line(argc, argv, &c, &err)) {
        fprintf(stderr, "rz-k-sim: %s\n", err.c_str());
        // _exit skips the exit handlers and static destructors; at this point the program's own
        // objects have not been constructed.
        _exit(sim::EXIT_BAD_MACHINE);
    }
    if (!sim::machine().reset(c, &err)) {
        fprintf(stderr, "rz-k-sim: %s\n", err.c_str());
        _exit(sim::EXIT_BAD_MACHINE);
    }
    sim::link_clock();
    // Comes after reset, since tee_write works on the machine, and after any error message or help
    // text, which belong to the host and not on the simulated screen.
    sim::install_stdout_tee();
    // Handlers run in reverse order of registration. Registered before the program's static
    // objects exist, this one runs after their destructors and so catches what they still print,
    // and the terminal drawing below, registered later, comes before it.
    atexit(sim::write_exit_files_at_exit);
    if (&rzk_sim_command_line != nullptr && isatty(1) && sim::machine().config().screen_file.empty())
        on_exit(sim::draw_screen_on_terminal, nullptr);
}
