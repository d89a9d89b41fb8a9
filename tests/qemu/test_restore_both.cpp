// The restore from a dump file, one table of files through both builds: RZ-K.COM on QEMU
// (the DOS runtime's text mode) and rz-k-sim (the simulated PC's text mode). Line ends
// CR LF and LF, a Ctrl-Z inside the file, lines of 98, 99 and 100 characters with and
// without a line end, a byte order mark, files without dump lines: each file gives the
// same standard output, errorlevel and memory on both, and the result the row names.
#include <cstdio>
#include <string>
#include <vector>

#include "rzk_qemu.h"
#ifdef RZK_SIM_PATH
#include "simrun.h"
#endif

namespace {

using qemu_rig::QemuResult;

enum : uint32_t {
    BASE = 0x200000,  // case i restores into BASE + i * SPAN
    SPAN = 0x40,      // line A at +0, line B at +20h
};

// A dump line as a redirected "/DD" writes it (77 characters), its 16 bytes first,
// first + 1, ...; nPad more characters in its text column make it longer.
std::string Line(uint32_t dwAddress, unsigned first, size_t nPad = 0)
{
    char sz[16];
    std::snprintf(sz, sizeof sz, "%8X:  ", unsigned(dwAddress));
    std::string s = sz;
    for (unsigned i = 0; i < 16; ++i) {
        std::snprintf(sz, sizeof sz, "%02X ", (first + i) & 0xFF);
        s += sz;
        if (i == 7) s += "-";
    }
    return s + " " + std::string(16, '.') + std::string(nPad, 'x');
}

struct RestoreFile {
    const char *what;
    std::string (*bytes)(uint32_t a, uint32_t b);  // the file for lines at a and b
    bool blA, blB;                                 // line A and line B are written
    int nErrorLevel;
};

const char kOK[] = "Write File Data To Memory OK.\r\n";
const char kNoData[] = "ERROR!! No Dump Data In File\r\n";

const RestoreFile kFiles[] = {
    {"CR LF", [](uint32_t a, uint32_t b) { return Line(a, 0xA0) + "\r\n" + Line(b, 0xB0) + "\r\n"; }, true, true, 0},
    {"LF", [](uint32_t a, uint32_t b) { return Line(a, 0xA0) + "\n" + Line(b, 0xB0) + "\n"; }, true, true, 0},
    {"no line end at the end", [](uint32_t a, uint32_t b) { return Line(a, 0xA0) + "\r\n" + Line(b, 0xB0); }, true,
     true, 0},
    {"Ctrl-Z ends the data",
     [](uint32_t a, uint32_t b) { return Line(a, 0xA0) + "\r\n\x1A\r\n" + Line(b, 0xB0) + "\r\n"; }, true, false, 0},
    {"Ctrl-Z right after a line",
     [](uint32_t a, uint32_t b) { return Line(a, 0xA0) + "\x1A\r\n" + Line(b, 0xB0) + "\r\n"; }, true, false, 0},
    // 98 characters and the line end are 99 in text mode: a line
    {"98 characters, CR LF", [](uint32_t a, uint32_t b) { return Line(a, 0xA0, 21) + "\r\n" + Line(b, 0xB0) + "\r\n"; },
     true, true, 0},
    {"98 characters, LF", [](uint32_t a, uint32_t b) { return Line(a, 0xA0, 21) + "\n" + Line(b, 0xB0) + "\n"; }, true,
     true, 0},
    {"98 characters, no line end", [](uint32_t a, uint32_t b) { return Line(b, 0xB0) + "\r\n" + Line(a, 0xA0, 21); },
     true, true, 0},
    // 99 characters and a line end do not fit; without one they are the last line
    {"99 characters, CR LF", [](uint32_t a, uint32_t b) { return Line(a, 0xA0, 22) + "\r\n" + Line(b, 0xB0) + "\r\n"; },
     false, true, 0},
    {"99 characters, LF", [](uint32_t a, uint32_t b) { return Line(a, 0xA0, 22) + "\n" + Line(b, 0xB0) + "\n"; }, false,
     true, 0},
    {"99 characters, no line end", [](uint32_t a, uint32_t b) { return Line(b, 0xB0) + "\r\n" + Line(a, 0xA0, 22); },
     true, true, 0},
    {"99 characters, then Ctrl-Z",
     [](uint32_t a, uint32_t b) { return Line(a, 0xA0, 22) + "\x1A" + Line(b, 0xB0) + "\r\n"; }, true, false, 0},
    {"99 characters alone, no line end", [](uint32_t a, uint32_t) { return Line(a, 0xA0, 22); }, true, false, 0},
    // longer than a line: neither it nor its continuation is written
    {"100 characters, CR LF",
     [](uint32_t a, uint32_t b) { return Line(a, 0xA0, 23) + "\r\n" + Line(b, 0xB0) + "\r\n"; }, false, true, 0},
    {"100 characters, continuation a dump line",
     [](uint32_t a, uint32_t b) { return Line(a, 0xA0, 22) + Line(b, 0xB0) + "\r\n"; }, false, false, 255},
    {"100 characters alone, no line end", [](uint32_t a, uint32_t) { return Line(a, 0xA0, 23); }, false, false, 255},
    // a CR alone ends no line: the two lines are one, too long
    {"CR alone", [](uint32_t a, uint32_t b) { return Line(a, 0xA0) + "\r" + Line(b, 0xB0) + "\r\n"; }, false, false,
     255},
    // no dump line: nothing restored is no pass
    {"byte order mark", [](uint32_t a, uint32_t) { return "\xEF\xBB\xBF" + Line(a, 0xA0) + "\r\n"; }, false, false,
     255},
    {"byte order mark, then a line",
     [](uint32_t a, uint32_t b) { return "\xEF\xBB\xBF" + Line(a, 0xA0) + "\r\n" + Line(b, 0xB0) + "\r\n"; }, false,
     true, 0},
    {"address not in its columns", [](uint32_t, uint32_t) { return std::string("100000: 41 42 43 44\r\n"); }, false,
     false, 255},
    {"another kind of text", [](uint32_t, uint32_t) { return std::string("[boot]\r\nshell=command.com\r\n"); }, false,
     false, 255},
    {"empty file", [](uint32_t, uint32_t) { return std::string(); }, false, false, 255},
    {"only Ctrl-Z", [](uint32_t a, uint32_t) { return "\x1A" + Line(a, 0xA0) + "\r\n"; }, false, false, 255},
    {"RCode= first", [](uint32_t a, uint32_t) { return "RCode=0\r\n" + Line(a, 0xA0) + "\r\n"; }, false, false, 255},
};
constexpr size_t kCount = sizeof kFiles / sizeof kFiles[0];

std::string FileName(size_t i) { return "R" + std::to_string(i) + ".TXT"; }

// What the case's span holds afterwards: zeros but for the lines written.
std::string Expected(const RestoreFile &f)
{
    std::string s(SPAN, '\0');
    for (unsigned i = 0; i < 16; ++i) {
        if (f.blA) s[i] = char(0xA0 + i);
        if (f.blB) s[0x20 + i] = char(0xB0 + i);
    }
    return s;
}

#ifdef RZK_SIM_PATH
std::string DosLineEnds(const std::string &s)
{
    std::string out;
    for (char c : s) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}
#endif

}  // namespace

TEST_F(RzkQemuTest, RestoreFilesGiveTheSameResultOnDosAndOnTheSimulatedPc)
{
    // One boot: the spans cleared, every file restored, then the spans saved.
    char szArgs[64];
    std::snprintf(szArgs, sizeof szArgs, "/FB %X 0 %X", unsigned(BASE), unsigned(kCount * SPAN));
    qemu_rig::QemuJob job = RzkJob({szArgs});
    job.runs[0].szRedirect = "FILL.TXT";
    for (size_t i = 0; i < kCount; ++i) {
        uint32_t dwAt = BASE + uint32_t(i) * SPAN;
        job.inputFiles[FileName(i)] = kFiles[i].bytes(dwAt, dwAt + 0x20);
        job.runs.emplace_back("/RF " + FileName(i));
    }
    std::snprintf(szArgs, sizeof szArgs, "/DD %X %X -bin MEM.BIN", unsigned(BASE), unsigned(BASE + kCount * SPAN - 1));
    job.runs.emplace_back(szArgs);
    job.runs.back().szRedirect = "MEM.TXT";
    job.nTimeoutSeconds = 60;
    QemuResult dos = Boot(job);
    ASSERT_EQ(dos.runs.size(), kCount + 2);
    const std::string &mem = dos.files["MEM.BIN"];
    ASSERT_EQ(mem.size(), kCount * SPAN);

    for (size_t i = 0; i < kCount; ++i) {
        const RestoreFile &f = kFiles[i];
        SCOPED_TRACE(f.what);
        const qemu_rig::QemuRunResult &run = dos.runs[1 + i];
        EXPECT_EQ(run.szStdout, f.nErrorLevel == 0 ? kOK : kNoData);
        EXPECT_EQ(run.nErrorLevel, f.nErrorLevel);
        EXPECT_EQ(mem.substr(i * SPAN, SPAN), Expected(f));

#ifdef RZK_SIM_PATH
        uint32_t dwAt = BASE + uint32_t(i) * SPAN;
        char szDump[48];
        std::snprintf(szDump, sizeof szDump, "dump=%X:%X:mem.bin", unsigned(dwAt), unsigned(SPAN));
        SimMachine m;
        m.settings = {"ram_init=zero", szDump};
        m.files[FileName(i)] = f.bytes(dwAt, dwAt + 0x20);
        SimResult sim = run_sim(m, {"/RF", FileName(i)});
        ASSERT_EQ(sim.setup_error, "");
        EXPECT_EQ(DosLineEnds(sim.out), run.szStdout);
        EXPECT_EQ(sim.status, run.nErrorLevel);
        EXPECT_EQ(sim.files["mem.bin"], mem.substr(i * SPAN, SPAN));
#endif
    }
#ifndef RZK_SIM_PATH
    ADD_FAILURE() << "this build has no rz-k-sim to compare the restore with";
#endif
}
