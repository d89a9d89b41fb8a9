// QEMU rig: lays a job out on a disk image for tools/testdos, boots it under
// qemu-system-i386 with a time limit, and decodes the serial report. The job and
// report layouts mirror tools/testdos/layout.inc.
#include "qemu_rig.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "files.h"

#ifndef RZK_TESTDOS_BIN
#define RZK_TESTDOS_BIN ""
#endif

namespace fs = std::filesystem;

namespace qemu_rig {

namespace {

// The kernel's memory layout (layout.inc): arena end and kernel segment bound the
// RAM file system of 512-byte blocks.
constexpr unsigned KSEG = 0x9600;
constexpr unsigned ARENA_END_DEF = 0x3000;
constexpr unsigned PSP_SEG = 0x1001;
constexpr unsigned BLOCK_MAX = 1024;
constexpr unsigned NFILES = 64;
constexpr unsigned JOBBUF_SIZE = 16384;
// QEMU's isa-debug-exit device ends the process with the written value times 2 plus 1, so 0x2A
// arrives as status 85, 0x3F as 127 and 0x3E as 125. The status is therefore odd and cannot be
// mistaken for a normal exit with 0.
constexpr int STATUS_DONE = 0x2A * 2 + 1;
constexpr int STATUS_PANIC = 0x3F * 2 + 1;
constexpr int STATUS_BOOTFAIL = 0x3E * 2 + 1;

// Job block offsets.
constexpr size_t JOB_HEADER = 40, RUN_FIXED = 166, FILE_ENTRY = 32;
constexpr size_t RUN_TAIL = 4, RUN_PROG = 132, RUN_REDIR = 148, RUN_NKEYS = 164;
constexpr uint8_t RF_CLS = 1, RF_APPEND = 2, RF_REDIRECT = 4, RF_CRITICAL = 8, FF_HIDDEN = 1;

// End record offsets.
constexpr size_t END_KIND = 2, END_LEVEL = 3, END_VECTOR = 4, END_CURX = 5, END_CURY = 6, END_SHAPE = 7, END_TSCOK = 9,
                 END_TSC = 10, END_TICKS = 18, END_FAULTIP = 22, END_FAULTCS = 24, END_NUNKNOWN = 26, END_NVECTORS = 27,
                 END_LISTS = 28;
enum { KIND_EXIT = 0, KIND_INT20 = 1, KIND_FAULT = 2, KIND_NOSTART = 3, KIND_ABORT = 4 };

// Little-endian, as the 16-bit guest reads it: 0x9600 is stored as 00 96. Higher bits of v are
// dropped, and the string must already reach past at + 1.
void vPut16(std::string &s, size_t at, unsigned v)
{
    s[at] = char(v & 0xFF);
    s[at + 1] = char((v >> 8) & 0xFF);
}
void vPut32(std::string &s, size_t at, uint32_t v)
{
    vPut16(s, at, v & 0xFFFF);
    vPut16(s, at + 2, v >> 16);
}
// The casts to uint8_t matter where char is signed: without them a byte of 0x80 or more would be
// sign-extended and spoil the high bits. The caller checks the length first.
unsigned wGet16(const std::string &s, size_t at) { return uint8_t(s[at]) | unsigned(uint8_t(s[at + 1])) << 8; }
uint32_t dwGet32(const std::string &s, size_t at) { return wGet16(s, at) | uint32_t(wGet16(s, at + 2)) << 16; }

// A DOS 8.3 name in upper case ("NAME.EXT"), or "" when szName is none.
std::string szDosName(const std::string &szName)
{
    // "rzk.cfg" gives "RZK.CFG" and "a." gives "A"; a second dot, as in "a.b.c", gives "".
    std::string name, ext;
    bool blExt = false;
    for (char c : szName) {
        if (c == '.') {
            if (blExt) return "";
            blExt = true;
            continue;
        }
        // The test against the blank comes first and also catches a zero byte, which strchr would
        // otherwise find as the end of its list. Separators are refused, so a path is no name
        // here.
        if (uint8_t(c) <= ' ' || std::strchr("\"*+,;<=>?[]|\\/:", c)) return "";
        c = char(std::toupper(uint8_t(c)));
        (blExt ? ext : name) += c;
    }
    // The longest result is 8 + 1 + 3 = 12 characters, which leaves a terminating zero in the
    // 16-byte name fields of a run and in the 13 bytes before a file entry's flags.
    if (name.empty() || name.size() > 8 || ext.size() > 3) return "";
    return ext.empty() ? name : name + "." + ext;
}

const char *szFaultName(int nVector)
{
    switch (nVector) {
    case 0x00: return "divide error";
    case 0x06: return "invalid opcode";
    case 0x0C: return "stack fault";
    case 0x0D: return "general protection";
    default: return "fault";
    }
}

}  // namespace

// Builds the key word of the PC BIOS: scan code in the high byte, character in the low byte. 'a'
// gives 0x1E61 and 'A' gives 0x1E41, the same key with another character.
uint16_t wKeyFor(char c)
{
    // Scan codes of the US layout, by row: the character without and with shift.
    static const struct {
        uint8_t bScan;
        char cPlain, cShift;
    } keys[] = {
        {0x02, '1', '!'},  {0x03, '2', '@'}, {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'},  {0x07, '6', '^'},
        {0x08, '7', '&'},  {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'}, {0x0C, '-', '_'},  {0x0D, '=', '+'},
        {0x10, 'q', 'Q'},  {0x11, 'w', 'W'}, {0x12, 'e', 'E'}, {0x13, 'r', 'R'}, {0x14, 't', 'T'},  {0x15, 'y', 'Y'},
        {0x16, 'u', 'U'},  {0x17, 'i', 'I'}, {0x18, 'o', 'O'}, {0x19, 'p', 'P'}, {0x1A, '[', '{'},  {0x1B, ']', '}'},
        {0x1E, 'a', 'A'},  {0x1F, 's', 'S'}, {0x20, 'd', 'D'}, {0x21, 'f', 'F'}, {0x22, 'g', 'G'},  {0x23, 'h', 'H'},
        {0x24, 'j', 'J'},  {0x25, 'k', 'K'}, {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'}, {0x29, '`', '~'},
        {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'}, {0x2F, 'v', 'V'},  {0x30, 'b', 'B'},
        {0x31, 'n', 'N'},  {0x32, 'm', 'M'}, {0x33, ',', '<'}, {0x34, '.', '>'}, {0x35, '/', '?'},
    };
    if (c == '\r' || c == '\n') return KEY_ENTER;
    if (c == 27) return KEY_ESC;
    if (c == ' ') return KEY_SPACE;
    if (c == '\t') return KEY_TAB;
    if (c == '\b') return KEY_BACKSPACE;
    for (const auto &k : keys)
        if (c == k.cPlain || c == k.cShift) return uint16_t(k.bScan << 8 | uint8_t(c));
    // No key of the table makes this character. Keys() keeps the 0 in its list, so the list stays
    // as long as the text.
    return 0;
}

std::vector<uint16_t> Keys(const std::string &szText)
{
    std::vector<uint16_t> keys;
    for (char c : szText) keys.push_back(wKeyFor(c));
    return keys;
}

// y counts from 1. The result is 80 characters long in either case, blanks when the row is outside
// the screen or no screen was reported, so callers can cut it without a check of their own.
std::string QemuRunResult::Row(int y) const
{
    if (y < 1 || y > 25 || screenChars.size() < 2000) return std::string(80, ' ');
    return screenChars.substr(size_t(y - 1) * 80, 80);
}

// Both columns count from 1 and are included. They are clipped to the screen: Text(78, 90, 1)
// gives the 3 characters of columns 78 to 80, while a range wholly off the screen ends up with x2
// < x1 and gives "".
std::string QemuRunResult::Text(int x1, int x2, int y) const
{
    if (x1 < 1) x1 = 1;
    if (x2 > 80) x2 = 80;
    if (x2 < x1) return "";
    return Row(y).substr(size_t(x1 - 1), size_t(x2 - x1 + 1));
}

uint8_t QemuRunResult::Attr(int x, int y) const
{
    if (x < 1 || x > 80 || y < 1 || y > 25 || screenAttrs.size() < 2000) return 0;
    // Rows lie one after the other, so x = 3, y = 2 is index 1 * 80 + 2 = 82.
    return uint8_t(screenAttrs[size_t(y - 1) * 80 + size_t(x - 1)]);
}

// A non-empty environment variable wins and is returned as it stands, without a look at the file.
// Otherwise the first executable match in PATH order is taken, and "" means none was found.
std::string szFindProgram(const char *szEnv, const char *szName)
{
    if (const char *p = std::getenv(szEnv); p && *p) return p;
    const char *szPath = std::getenv("PATH");
    std::stringstream ss(szPath ? szPath : "");
    std::string dir;
    while (std::getline(ss, dir, ':')) {
        // An empty PATH entry, which a shell reads as the current directory, is passed over here.
        if (dir.empty()) continue;
        fs::path candidate = fs::path(dir) / szName;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return "";
}

std::string szFindQemu() { return szFindProgram("RZK_QEMU", "qemu-system-i386"); }

std::string szTestDosImage()
{
    if (const char *p = std::getenv("RZK_TESTDOS"); p && *p) return p;
    return RZK_TESTDOS_BIN;
}

bool blKvmUsable() { return access("/dev/kvm", R_OK | W_OK) == 0; }

std::string BuildImage(const QemuJob &job, std::string *pszError)
{
    auto fail = [&](const std::string &szWhy) {
        *pszError = szWhy;
        return std::string();
    };
    std::string image;
    if (!blReadFile(szTestDosImage(), &image) || image.empty() || image.size() % 512)
        return fail("the stand-in image " + szTestDosImage() + " is missing or damaged: build rzk_testdos");

    // Files: the program first (hidden), then the inputs in name order.
    struct FileIn {
        std::string szName, data;
        bool blHidden;
    };
    std::vector<FileIn> files;
    std::string szProgram;
    if (!job.szProgramPath.empty()) {
        szProgram = szDosName(fs::path(job.szProgramPath).filename().string());
        if (szProgram.empty()) return fail("the program's file name is no DOS 8.3 name: " + job.szProgramPath);
        std::string data;
        if (!blReadFile(job.szProgramPath, &data)) return fail("cannot read the program " + job.szProgramPath);
        files.push_back({szProgram, data, true});
    }
    std::map<std::string, std::string> inputs;
    for (const auto &[szName, data] : job.inputFiles) inputs[szName] = data;
    for (const auto &[szName, szPath] : job.hostFiles) {
        std::string data;
        if (!blReadFile(szPath, &data)) return fail("cannot read " + szPath + " for " + szName);
        inputs[szName] = data;
    }
    for (const auto &[szName, data] : inputs) {
        std::string szDos = szDosName(szName);
        if (szDos.empty()) return fail("no DOS 8.3 name: " + szName);
        for (const FileIn &f : files)
            if (f.szName == szDos) return fail("file named twice: " + szDos);
        files.push_back({szDos, data, false});
    }
    if (files.size() > NFILES) return fail("more than 64 files");

    unsigned wArenaEnd = job.nArenaKB ? job.nArenaKB * 64 : ARENA_END_DEF;
    if (wArenaEnd < PSP_SEG + 0x1010 || wArenaEnd > KSEG - 0x100) return fail("nArenaKB out of range (130 to 596)");
    uint64_t qwBlocks = 0, qwRoom = std::min<uint64_t>(BLOCK_MAX, (KSEG - wArenaEnd) / 32);
    for (const FileIn &f : files) qwBlocks += (f.data.size() + 511) / 512;
    if (qwBlocks > qwRoom)
        return fail("files need " + std::to_string(qwBlocks / 2) + " KB, the RAM file system holds " +
                    std::to_string(qwRoom / 2) + " KB");

    // Runs.
    std::string runs;
    for (const QemuRun &run : job.runs) {
        std::string szTail = run.blRawTail || run.szArgs.empty() ? run.szArgs : " " + run.szArgs;
        if (szTail.size() > 126) return fail("command tail longer than 126 bytes: " + szTail);
        std::string szProg = run.szProgram.empty() ? szProgram : szDosName(run.szProgram);
        if (szProg.empty()) return fail("a run names no program (set szProgramPath or szProgram)");
        std::string szRedir;
        if (!run.szRedirect.empty()) {
            szRedir = szDosName(run.szRedirect);
            if (szRedir.empty()) return fail("no DOS 8.3 name: " + run.szRedirect);
        }
        std::vector<std::pair<unsigned, uint16_t>> keys;
        for (uint16_t k : run.keysNow) keys.push_back({0, k});
        for (const KeysAfter &later : run.keysLater) {
            if (later.nTicks > 0xFFFF) return fail("keys scheduled after more than 65535 ticks");
            for (uint16_t k : later.keys) keys.push_back({later.nTicks, k});
        }
        std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        std::string entry(RUN_FIXED + 4 * keys.size(), '\0');
        vPut16(entry, 0, unsigned(entry.size()));
        entry[2] = char((run.blClsBefore ? RF_CLS : 0) | (run.blAppend ? RF_APPEND : 0) |
                        (szRedir.empty() ? 0 : RF_REDIRECT) | (run.blCriticalWrites ? RF_CRITICAL : 0));
        entry[3] = char(szTail.size());
        entry.replace(RUN_TAIL, szTail.size(), szTail);
        entry.replace(RUN_PROG, szProg.size(), szProg);
        entry.replace(RUN_REDIR, szRedir.size(), szRedir);
        vPut16(entry, RUN_NKEYS, unsigned(keys.size()));
        for (size_t i = 0; i < keys.size(); ++i) {
            vPut16(entry, RUN_FIXED + 4 * i, keys[i].first);
            vPut16(entry, RUN_FIXED + 4 * i + 2, keys[i].second);
        }
        runs += entry;
    }

    size_t nJobBytes = JOB_HEADER + runs.size() + FILE_ENTRY * files.size();
    size_t nJobSectors = (nJobBytes + 511) / 512;
    if (nJobSectors * 512 > JOBBUF_SIZE) return fail("job too large (runs or keys): over 16 KB");
    std::string block(nJobSectors * 512, '\0');
    block.replace(0, 8, "RZKJOB01");
    vPut16(block, 8, unsigned(nJobSectors));
    vPut16(block, 10, unsigned(job.runs.size()));
    vPut16(block, 12, unsigned(files.size()));
    vPut16(block, 14, wArenaEnd);
    vPut16(block, 16, job.blClockTicks ? 1 : 0);
    vPut16(block, 18, job.nYear);
    // Day of the week of the job's date (0 = Sunday), Sakamoto's method.
    static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    int y = int(job.nYear) - (job.nMonth < 3);
    int dow = (y + y / 4 - y / 100 + y / 400 + t[(job.nMonth + 11) % 12] + int(job.nDay)) % 7;
    block[20] = char(job.nMonth);
    block[21] = char(job.nDay);
    block[22] = char(dow);
    block[23] = char(job.nHour);
    block[24] = char(job.nMinute);
    block[25] = char(job.nSecond);
    vPut16(block, 28, unsigned(JOB_HEADER));
    vPut16(block, 30, unsigned(JOB_HEADER + runs.size()));
    block.replace(JOB_HEADER, runs.size(), runs);

    const size_t wJobLba = image.size() / 512;
    uint32_t dwLba = uint32_t(wJobLba + nJobSectors);
    std::string data;
    for (size_t i = 0; i < files.size(); ++i) {
        size_t at = JOB_HEADER + runs.size() + FILE_ENTRY * i;
        block.replace(at, files[i].szName.size(), files[i].szName);
        block[at + 13] = char(files[i].blHidden ? FF_HIDDEN : 0);
        vPut32(block, at + 16, uint32_t(files[i].data.size()));
        vPut32(block, at + 20, dwLba);
        data += files[i].data;
        data.resize((data.size() + 511) / 512 * 512, '\0');
        dwLba = uint32_t(image.size() / 512 + nJobSectors + data.size() / 512);
    }
    image += block;
    image += data;
    if (!job.blFilesOverSerial) {
        // The output area for the final files: as many sectors as the file system has
        // blocks.
        vPut32(image, size_t(wJobLba) * 512 + 32, uint32_t(image.size() / 512));
        vPut16(image, size_t(wJobLba) * 512 + 36, unsigned(qwRoom));
        image.resize(image.size() + qwRoom * 512, '\0');
    }
    // Whole cylinders of 16 heads x 63 sectors: SeaBIOS boots an AHCI disk (q35)
    // through its logical CHS geometry, which has no cylinder at all below 504 KB.
    constexpr size_t CYLINDER = 16 * 63 * 512;
    image.resize((image.size() + CYLINDER - 1) / CYLINDER * CYLINDER, '\0');
    return image;
}

bool blParseReport(const std::string &rep, const std::string &szDisk, QemuResult *pResult, std::string *pszWhy)
{
    if (rep.size() < 4 || rep.compare(0, 4, "RZKQ") != 0) {
        *pszWhy = rep.empty() ? "no report from the stand-in" : "the report does not start with RZKQ";
        return false;
    }
    size_t at = 4;
    QemuRunResult *pRun = nullptr;
    while (at + 5 <= rep.size()) {
        char cType = rep[at];
        uint32_t dwLen = dwGet32(rep, at + 1);
        if (at + 5 + dwLen > rep.size()) break;
        std::string body = rep.substr(at + 5, dwLen);
        at += 5 + dwLen;
        switch (cType) {
        case 'B':
            if (body.size() >= 9) {
                pResult->nBaseMemoryKB = wGet16(body, 0);
                pResult->nFileSystemKB = wGet16(body, 2) / 2;
            }
            break;
        case 'R':
            pResult->runs.emplace_back();
            pRun = &pResult->runs.back();
            break;
        case 'O':
            if (pRun) pRun->szStdout += body;
            break;
        case 'e':
            if (pRun) pRun->szStderr += body;
            break;
        case 'C':
            if (pRun) pRun->szSerial += body;
            break;
        case 'L':
            if (pRun) pRun->szLoadError = body;
            break;
        case 'E': {
            if (!pRun || body.size() < END_LISTS) break;
            QemuRunResult &r = *pRun;
            r.blEnded = true;
            int nKind = uint8_t(body[END_KIND]);
            r.blStarted = nKind != KIND_NOSTART;
            r.blAborted = nKind == KIND_ABORT;
            if (nKind == KIND_EXIT || nKind == KIND_INT20) r.nErrorLevel = uint8_t(body[END_LEVEL]);
            r.nCursorX = uint8_t(body[END_CURX]) + 1;
            r.nCursorY = uint8_t(body[END_CURY]) + 1;
            r.nCursorStart = uint8_t(body[END_SHAPE]);
            r.nCursorEnd = uint8_t(body[END_SHAPE + 1]);
            r.blTscValid = body[END_TSCOK] != 0;
            r.qwTscDelta = dwGet32(body, END_TSC) | uint64_t(dwGet32(body, END_TSC + 4)) << 32;
            r.dwTicks = dwGet32(body, END_TICKS);
            if (nKind == KIND_FAULT) {
                r.nFaultVector = uint8_t(body[END_VECTOR]);
                r.wFaultIP = uint16_t(wGet16(body, END_FAULTIP));
                r.wFaultCS = uint16_t(wGet16(body, END_FAULTCS));
                char sz[80];
                std::snprintf(sz, sizeof sz, "INT %02Xh (%s) at %04X:%04X", r.nFaultVector, szFaultName(r.nFaultVector),
                              r.wFaultCS, r.wFaultIP);
                r.szFault = sz;
            }
            size_t nUnknown = uint8_t(body[END_NUNKNOWN]), nVectors = uint8_t(body[END_NVECTORS]);
            if (body.size() < END_LISTS + 2 * nUnknown + nVectors) break;
            for (size_t i = 0; i < nUnknown; ++i) r.unknownCalls.push_back(uint16_t(wGet16(body, END_LISTS + 2 * i)));
            for (size_t i = 0; i < nVectors; ++i)
                r.changedVectors.push_back(uint8_t(body[END_LISTS + 2 * nUnknown + i]));
            break;
        }
        case 'M':
            if (pRun && body.size() >= 8) {
                pRun->nArenaPeakParas = wGet16(body, 0);
                pRun->nArenaTopParas = wGet16(body, 2);
                pRun->nArenaCalls = wGet16(body, 4);
                pRun->nArenaLargestParas = wGet16(body, 6);
            }
            break;
        case 'S':
            if (pRun && body.size() == 4000) {
                pRun->screenChars.resize(2000);
                pRun->screenAttrs.resize(2000);
                for (size_t i = 0; i < 2000; ++i) {
                    pRun->screenChars[i] = body[2 * i];
                    pRun->screenAttrs[i] = body[2 * i + 1];
                }
            }
            break;
        case 'F':
            if (body.size() >= 12) {
                std::string szName = body.substr(0, 12);
                szName.resize(std::strlen(szName.c_str()));
                pResult->files[szName] = body.substr(12);
            }
            break;
        case 'D':
            if (body.size() >= 20) {
                std::string szName = body.substr(0, 12);
                szName.resize(std::strlen(szName.c_str()));
                uint64_t qwAt = uint64_t(dwGet32(body, 16)) * 512, qwSize = dwGet32(body, 12);
                if (qwAt + qwSize > szDisk.size()) {
                    *pszWhy = "file " + szName + " lies beyond the end of the disk";
                    return false;
                }
                pResult->files[szName] = szDisk.substr(qwAt, qwSize);
            }
            break;
        case 'X': *pszWhy = "the stand-in gave up: " + body; return false;
        case 'Z': return true;
        default: *pszWhy = std::string("unknown record in the report: ") + cType; return false;
        }
    }
    *pszWhy = "the report ends early (after " + std::to_string(pResult->runs.size()) + " runs)";
    return false;
}

// Starts args[0] in a child process and returns its pid, which the caller must wait for. args[0]
// must be a path, since execv does not search PATH. args is taken by value because execv wants
// pointers to writable strings.
int nStartLogged(std::vector<std::string> args, const std::string &szLogPath, bool blInteractive, std::string *pszError)
{
    pid_t pid = fork();
    if (pid < 0) {
        *pszError = std::string("fork: ") + std::strerror(errno);
        return -1;
    }
    if (pid == 0) {
        int fd = open(szLogPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            if (!blInteractive) dup2(fd, 1);  // interactive: the terminal is the display
            dup2(fd, 2);
            close(fd);
        }
        int nul = blInteractive ? -1 : open("/dev/null", O_RDONLY);
        // Without a terminal display the child reads end of file at once and cannot take input
        // meant for the test program.
        if (nul >= 0) dup2(nul, 0);
        std::vector<char *> argv;
        for (std::string &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and the stdio buffers
        // copied from the parent, which would otherwise be written twice. The status 127 equals
        // STATUS_PANIC, but no report exists then, so RunJob gives the missing report as the
        // reason.
        _exit(127);
    }
    return pid;
}

// Checks the host, builds the disk, runs QEMU in a work folder of its own, then judges the run by
// exit status and report together. Failures do not throw from the checks here but end in szError,
// with blOK left unset when QEMU was never started.
QemuResult RunJob(const QemuJob &job)
{
    QemuResult result;
    std::string szQemu = szFindQemu();
    if (szQemu.empty()) {
        result.szError = "qemu-system-i386 not found on PATH (or $RZK_QEMU)";
        return result;
    }
    if (job.blKvm && !blKvmUsable()) {
        result.szError = "KVM asked for, but /dev/kvm cannot be opened";
        return result;
    }
    std::string image = BuildImage(job, &result.szError);
    if (image.empty()) return result;

    std::string szTemplate = (fs::temp_directory_path() / "rzk-qemu-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so szTemplate is the real folder from
    // here on.
    if (!mkdtemp(szTemplate.data())) {
        result.szError = std::string("cannot make a work folder: ") + std::strerror(errno);
        return result;
    }
    fs::path dir = szTemplate;
    fs::path imagePath = dir / "disk.img", reportPath = dir / "report.bin", logPath = dir / "qemu.log";
    {
        // The inner block closes the stream, and so writes out its buffer, before QEMU opens the
        // image.
        std::ofstream out(imagePath, std::ios::binary);
        out.write(image.data(), std::streamsize(image.size()));
    }

    // The serial port writes to a file, so the report survives a killed QEMU. With -no-reboot a
    // guest that resets ends QEMU instead of booting the job a second time.
    std::vector<std::string> args = {szQemu,
                                     "-machine",
                                     job.szMachine,
                                     "-m",
                                     std::to_string(job.nMemoryMB),
                                     "-nodefaults",
                                     "-vga",
                                     "std",
                                     "-display",
                                     job.blInteractive ? "curses" : "none",
                                     "-no-reboot",
                                     "-drive",
                                     "file=" + imagePath.string() + ",format=raw,if=ide",
                                     "-chardev",
                                     "file,id=rzkreport,path=" + reportPath.string(),
                                     "-device",
                                     "isa-serial,chardev=rzkreport",
                                     "-device",
                                     "isa-debug-exit,iobase=0xf4,iosize=0x04"};
    if (job.blKvm) args.push_back("-enable-kvm");
    // Alt-2 in the curses display: QEMU's monitor, where "quit" leaves a run gone wrong.
    if (job.blInteractive) args.insert(args.end(), {"-monitor", "vc"});
    // The job's own arguments come last, after the ones set here.
    args.insert(args.end(), job.extraArgs.begin(), job.extraArgs.end());

    auto start = std::chrono::steady_clock::now();
    pid_t pid = nStartLogged(args, logPath.string(), job.blInteractive, &result.szError);
    if (pid < 0) return result;
    int nStatus = 0;
    bool blKvmStopped = false;
    auto deadline = start + std::chrono::seconds(job.nTimeoutSeconds);
    for (unsigned nPoll = 1;; ++nPoll) {
        // With WNOHANG the call returns 0 while QEMU is still running, so the loop can watch the
        // clock and the log between polls.
        pid_t done = waitpid(pid, &nStatus, WNOHANG);
        if (done == pid) break;
        // KVM pauses a guest it cannot run (its instruction emulator lacks x87 and
        // more) and QEMU waits for ever: stop at once instead of at the time limit.
        std::string log;
        // The log is read on every 50th poll only, about ten times a second with 2 ms between
        // polls.
        if (job.blKvm && nPoll % 50 == 0 && blReadFile(logPath.string(), &log) &&
            log.find("KVM internal error") != std::string::npos) {
            blKvmStopped = true;
        }
        if (blKvmStopped || std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be ignored, so this wait ends soon. It also reaps the child and makes
            // sure that the report and the disk are no longer being written when they are read
            // below.
            waitpid(pid, &nStatus, 0);
            result.blTimedOut = !blKvmStopped;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    result.dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A QEMU ended by a signal has no exit status; -1 matches none of the STATUS_ values.
    result.nQemuStatus = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;

    std::string report, log, disk;
    blReadFile(reportPath.string(), &report);
    blReadFile(logPath.string(), &log);
    // The disk is read back after the run because 'D' records point to sectors which the guest
    // wrote.
    blReadFile(imagePath.string(), &disk);
    std::string szWhy;
    // Parsed even after a kill, so the caller still gets the runs that were reported by then.
    bool blComplete = blParseReport(report, disk, &result, &szWhy);

    // The order decides which cause is named. A stopped or killed QEMU, or a failed boot, usually
    // leaves an incomplete report too, so those come before the test of blComplete; the status and
    // the number of runs count only once the report is whole.
    if (blKvmStopped)
        result.szError = "KVM stopped the guest: an instruction it could not run (" + szWhy + ")";
    else if (result.blTimedOut)
        result.szError = "QEMU killed after " + std::to_string(job.nTimeoutSeconds) + " s (" + szWhy + ")";
    else if (result.nQemuStatus == STATUS_BOOTFAIL)
        result.szError = "the boot sector could not load the stand-in";
    else if (!blComplete)
        result.szError = szWhy;
    else if (result.nQemuStatus != STATUS_DONE)
        result.szError = "QEMU ended with status " + std::to_string(result.nQemuStatus);
    else if (result.runs.size() != job.runs.size())
        result.szError =
            "the report holds " + std::to_string(result.runs.size()) + " runs of " + std::to_string(job.runs.size());
    result.blOK = result.szError.empty();
    // Replaces the bare status number when the report itself gave no reason.
    if (!result.blOK && result.nQemuStatus == STATUS_PANIC && szWhy.empty()) result.szError = "the stand-in gave up";
    if (!result.blOK && !log.empty()) result.szError += "\nQEMU: " + log;

    // The folder is removed after good and bad runs alike unless the variable's value begins with
    // 1.
    if (const char *p = std::getenv("RZK_QEMU_KEEP"); p && *p == '1')
        std::fprintf(stderr, "rzk-qemu: work folder kept: %s\n", dir.c_str());
    else
        fs::remove_all(dir);
    return result;
}

// low covers the bytes 0x00 to 0x1F and high the 129 bytes from 0x7F to 0xFF; what lies between is
// plain ASCII. Byte 0 becomes a blank.
std::string szCp437ToUtf8(const std::string &bytes)
{
    static const uint16_t low[32] = {0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                     0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                                     0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                     0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
    static const uint16_t high[129] = {
        0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
        0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF,
        0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1,
        0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593,
        0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
        0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
        0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518,
        0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5,
        0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264,
        0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
    std::string out;
    for (char c : bytes) {
        uint8_t b = uint8_t(c);
        // 0xB0 takes high[0x31], which is U+2591, and comes out as the three bytes E2 96 91. No
        // entry of the tables is above 0xFFFF, so a four-byte form is not needed.
        unsigned cp = b < 0x20 ? low[b] : b < 0x7F ? b : high[b - 0x7F];
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | cp >> 6);
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xE0 | cp >> 12);
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::vector<std::string> ScreenLines(const QemuRunResult &run)
{
    std::vector<std::string> lines;
    for (int y = 1; y <= 25; ++y) {
        std::string row = run.Row(y);
        for (char &c : row)
            if (c == '\0') c = ' ';
        // For a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole row
        // is erased. Zero bytes were made blanks first, or they would stop the trimming.
        row.erase(row.find_last_not_of(' ') + 1);
        lines.push_back(szCp437ToUtf8(row));
    }
    return lines;
}

// Cuts a packed SMBIOS table into files, one for each unbroken run of structures of the same type,
// and returns the QEMU arguments that load them in table order. The files remain in the temporary
// folder for QEMU to read at its start; removing them is left to the caller.
std::vector<std::string> SmbiosFileArgs(const std::string &structures, const std::string &szStem)
{
    std::vector<std::string> args;
    size_t at = 0;
    // A structure header has 4 bytes, so a shorter rest is ignored. The inner loop accepts at
    // least the first structure, so at moves forward in each round.
    for (int nFile = 0; at + 4 <= structures.size(); nFile++) {
        const uint8_t bType = uint8_t(structures[at]);
        size_t end = at;
        // every structure of this run: the formatted part, then the strings up to the double 0
        while (end + 4 <= structures.size() && uint8_t(structures[end]) == bType) {
            // The second byte is the length of the formatted part, and the strings begin after it.
            // A structure without strings has the two zeros right there, so the search stops at
            // once.
            size_t next = end + uint8_t(structures[end + 1]);
            while (next + 1 < structures.size() && (structures[next] || structures[next + 1])) next++;
            end = next + 2;
        }
        // The process id and the running number keep files of parallel processes and of one call
        // apart. Two calls in one process need different stems, or the second overwrites the first
        // one's files.
        const std::string path = (fs::temp_directory_path() / szStem).string() + "-" + std::to_string(getpid()) + "-" +
                                 std::to_string(nFile) + ".bin";
        // In a table cut short, end may lie past its last byte; substr then takes just what is
        // there.
        std::ofstream(path, std::ios::binary) << structures.substr(at, end - at);
        args.insert(args.end(), {"-smbios", "file=" + path});
        at = end;
    }
    return args;
}

// Collects the bytes of a hex dump by address. When an address appears twice the later line wins,
// and an address that was not dumped has no entry.
std::map<uint32_t, uint8_t> DumpBytes(const std::string &szDump)
{
    std::map<uint32_t, uint8_t> bytes;
    std::istringstream in(szDump);
    std::string szLine;
    while (std::getline(in, szLine)) {
        unsigned long dwLine = 0;
        // Lines that are too short or do not begin with a hex number, such as headings, are
        // skipped. The last field starts at offset 12 + 3 * 15 = 57, so 60 characters keep the
        // reads below inside the line.
        if (szLine.size() < 60 || std::sscanf(szLine.c_str(), "%lx:", &dwLine) != 1) continue;
        for (int i = 0; i < 16; ++i) {
            unsigned b;
            // Fields are 3 columns apart from offset 11, with one more column after the eighth:
            // byte 7 is at 32 and byte 8 at 36.
            if (std::sscanf(szLine.c_str() + (i < 8 ? 11 + 3 * i : 12 + 3 * i), "%2x", &b) == 1)
                bytes[uint32_t(dwLine) + i] = uint8_t(b);
        }
    }
    return bytes;
}

}  // namespace qemu_rig
