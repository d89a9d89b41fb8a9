// RZ-K.COM's memory commands on QEMU with 2 GB: reads and writes in flat real mode
// with A20 open, bits, fills, copies, compares, dumps on the screen and in files, and
// the restore from a dump file, into RAM and into the BIOS ROM. Each case is one boot:
// memory and files stay from one command line to the next, as in a batch file.
#include <cstdio>
#include <string>
#include <vector>

#include "rzk_qemu.h"

namespace {

using qemu_rig::QemuResult;
using qemu_rig::QemuRunResult;

// A command line, what it prints on standard output (DOS line ends) and its errorlevel.
struct Step {
    const char *szArgs;
    // A null pointer means that the output is not compared. Only the fill and copy test checks for
    // that; steps handed to vExpectSteps need a real string.
    const char *szStdout;
    // 255 alone does not mean failure: a plain read or write ends with it as well. 0 comes from a
    // check that holds, such as "-cd" with the right value.
    int nErrorLevel;
};

void vExpectSteps(const std::vector<Step> &steps, const QemuResult &result)
{
    // A boot that ended early has fewer runs than steps, and the loop would index past them. The
    // assertion leaves only this function, so callers make it their last statement.
    ASSERT_EQ(result.runs.size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].szArgs);
        EXPECT_EQ(result.runs[i].szStdout, steps[i].szStdout);
        EXPECT_EQ(result.runs[i].nErrorLevel, steps[i].nErrorLevel);
    }
}

qemu_rig::QemuJob JobOf(const std::vector<Step> &steps)
{
    qemu_rig::QemuJob job;
    job.szProgramPath = RZK_COM_PATH;
    // One run for each step in the same order, so that steps[i] and result.runs[i] belong
    // together.
    for (const Step &step : steps) job.runs.emplace_back(step.szArgs);
    return job;
}

// Builds the string byte by byte, so a value of 0 would be kept where a string literal would be
// cut short. Values above FF lose their upper bits.
std::string Bytes(std::initializer_list<unsigned> values)
{
    std::string s;
    for (unsigned v : values) s += char(v);
    return s;
}

}  // namespace

TEST_F(RzkQemuTest, ReadsAndWritesReachDistinctBytesAcrossExtendedMemory)
{
    // The order matters. Both 200000 and 300000 are written before either is read, so with address
    // bit 20 stuck the first read would give 22, not 11. The dword 12345678 at 2003 lies in memory
    // as 78 56 34 12, hence the word at 2004 is 3456 and the byte at 2006 is 12. For the bit
    // commands the first digit selects the bit by its low three bits (F is bit 7, C is bit 4) and
    // the second is the value to check or write: clearing bit 4 of 5B gives 4B.
    const std::vector<Step> steps = {
        {"/WB 1000 5A", "Write Add=1000 -> Data=5A", 255},
        {"/RB 1000 -Mask F0 -cd 50", "Read Add=1000 -> Data=5A -> MaskHEX=F0 -> DataAfterMask=50 -> CheckData=50 ", 0},
        // 200000h and 300000h differ only in address bit 20 (A20); 40000000h is 1 GB up
        {"/WB 200000 11", "Write Add=200000 -> Data=11", 255},
        {"/WB 300000 22", "Write Add=300000 -> Data=22", 255},
        {"/WB 40000000 33", "Write Add=40000000 -> Data=33", 255},
        {"/WB 7FF00000 44", "Write Add=7FF00000 -> Data=44", 255},
        {"/RB 200000", "Read Add=200000 -> Data=11 ", 255},
        {"/RB 300000 -cd 22", "Read Add=300000 -> Data=22 -> CheckData=22 ", 0},
        {"/RB 40000000 -cd 33", "Read Add=40000000 -> Data=33 -> CheckData=33 ", 0},
        {"/RB 7FF00000 -cd 44", "Read Add=7FF00000 -> Data=44 -> CheckData=44 ", 0},
        // odd addresses, little-endian
        {"/WW 1001 ABCD", "Write Add=1001 -> Data=ABCD", 255},
        {"/RB 1001 -cd CD", "Read Add=1001 -> Data=CD -> CheckData=CD ", 0},
        {"/RB 1002 -cd AB", "Read Add=1002 -> Data=AB -> CheckData=AB ", 0},
        {"/WD 2003 12345678", "Write Add=2003 -> Data=12345678", 255},
        {"/RW 2004 -cd 3456", "Read Add=2004 -> Data=3456 -> CheckData=3456 ", 0},
        {"/RD 2003 -cd 12345678", "Read Add=2003 -> Data=12345678 -> CheckData=12345678 ", 0},
        {"/RB 2006 -cd 12", "Read Add=2006 -> Data=12 -> CheckData=12 ", 0},
        {"/RB 1000 -cd 5A", "Read Add=1000 -> Data=5A -> CheckData=5A ", 0},
        // bits: 5A is 0101 1010
        {"/RBit 1000 61", "Read Add=1000, Data=5A -> Bit6(CheckData=1) ", 0},
        {"/RBit 1000 F1", "Read Add=1000, Data=5A -> Bit7(CheckData=1) ", 255},
        {"/RBit 1000 70", "Read Add=1000, Data=5A -> Bit7(CheckData=0) ", 0},
        {"/WBit 1000 01", "Write Add=1000, Bit0=1 -> Data=5B", 255},
        {"/WBit 1000 C0", "Write Add=1000, Bit4=0 -> Data=4B", 255},
        {"/RB 1000 -cd 4B", "Read Add=1000 -> Data=4B -> CheckData=4B ", 0},
        {"/RB 1001 -cd CD", "Read Add=1001 -> Data=CD -> CheckData=CD ", 0},
    };
    vExpectSteps(steps, Boot(JobOf(steps)));
}

TEST_F(RzkQemuTest, FillCopyAndCompareLeaveExactlyTheirBytes)
{
    // Sizes are hexadecimal. The fills count units, so /FW with 3 writes three words, while the
    // pattern compares count bytes and drop an incomplete last unit: /CPD with 6 checks one dword
    // and passes despite the FF at 4004, with 8 it reads the second one and fails. Likewise /CPW
    // with 7 does not meet the 00 at 3107. Each failing compare follows one that stops just short
    // of the differing byte, which pins the end of the range.
    const std::vector<Step> steps = {
        {"/FB 1000 EE 10",
         "Fill Add=1000 with Data=EE by Size=10\r\nAdd Data = EE EE EE EE EE EE EE EE EE EE EE EE EE EE EE EE ", 255},
        {"/FW 1000 1234 3", "Fill Add=1000 with Data=1234 by Size=3\r\nAdd Data = 1234 1234 1234 ", 255},
        {"/FB 1000 55 0", "Fill Add=1000 with Data=55 by Size=0\r\nAdd Data = ", 255},
        {"/FB 3000 55 10",
         "Fill Add=3000 with Data=55 by Size=10\r\nAdd Data = 55 55 55 55 55 55 55 55 55 55 55 55 55 55 55 55 ", 255},
        {"/WB 3010 66", "Write Add=3010 -> Data=66", 255},
        {"/CPB 3000 55 10", "Compare Pattern=55with data at Add=3000 by Size=10", 0},
        {"/CPB 3000 55 11", "The data is not the same\r\n at Add=3010, Data(66 <> 55)", 255},
        {"/FW 3100 A55A 4", "Fill Add=3100 with Data=A55A by Size=4\r\nAdd Data = A55A A55A A55A A55A ", 255},
        {"/WB 3107 00", "Write Add=3107 -> Data=00", 255},
        {"/CPW 3100 A55A 7", "Compare Pattern=A55A\r\nwith data at Add=3100 by Size=7", 0},
        {"/FD 4000 0 1", "Fill Add=4000 with Data=00000000 by Size=1\r\nAdd Data = 00000000 ", 255},
        {"/WB 4004 FF", "Write Add=4004 -> Data=FF", 255},
        {"/CPD 4000 0 6", "Compare Pattern = 00000000\r\nwith data at Add = 4000 by Size=6", 0},
        {"/CPD 4000 0 8", "The data is not the same\r\n at Add=4004, Data(000000FF <> 00000000)", 255},
        {"/FB 5000 AA 8", "Fill Add=5000 with Data=AA by Size=8\r\nAdd Data = AA AA AA AA AA AA AA AA ", 255},
        {"/FB 6000 AA 8", "Fill Add=6000 with Data=AA by Size=8\r\nAdd Data = AA AA AA AA AA AA AA AA ", 255},
        {"/WB 6002 BB", "Write Add=6002 -> Data=BB", 255},
        {"/C 5000 6000 2", "Compare data from Add=5000 to Add=6000 by Size=2", 0},
        {"/C 5000 6000 8", "Data Add=(5002,6002) -> Data=(AA <> BB)", 255},
        {"/WD 7000 44332211", "Write Add=7000 -> Data=44332211", 255},
        {"/WD 7004 88776655", "Write Add=7004 -> Data=88776655", 255},
        {"/B 7000 7001 4", "Copy data from Add=7000 to Add=7001 by Size=4", 255},
        {"/MT 200000 2FFFFF", nullptr, 0},  // the memory test, run from the far code segment
        {"/DD 1000 100F -bin FILL.BIN", nullptr, 255},
        {"/DD 7000 7007 -bin COPY.BIN", nullptr, 255},
    };
    qemu_rig::QemuJob job = JobOf(steps);
    // The two dumps must stay the last two steps, since they are found by counting from the end.
    // Their listings go to files of their own; the test looks at the raw bytes that "-bin" writes.
    job.runs[job.runs.size() - 2].szRedirect = "FILL.TXT";
    job.runs.back().szRedirect = "COPY.TXT";
    QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), steps.size());
    // Does the work of vExpectSteps here, because some steps have no expected output and comparing
    // a string with a null pointer is undefined.
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].szArgs);
        if (steps[i].szStdout) EXPECT_EQ(result.runs[i].szStdout, steps[i].szStdout);
        EXPECT_EQ(result.runs[i].nErrorLevel, steps[i].nErrorLevel);
    }
    // three words over the bytes, the fill of size 0 wrote nothing
    EXPECT_EQ(result.files["FILL.BIN"],
              Bytes({0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    // an upward byte copy onto itself repeats the first byte
    EXPECT_EQ(result.files["COPY.BIN"], Bytes({0x11, 0x11, 0x11, 0x11, 0x11, 0x66, 0x77, 0x88}));
}

TEST_F(RzkQemuTest, DumpsOnScreenInFilesAndRestoredFromAFile)
{
    // The numbers beside the lines are the indexes used for job.runs and result.runs below; a line
    // put in between shifts them all. The writes lay out 30 31 32 33 80 41 7F 1F and so on from
    // 8000, and the range 8003 to 8011 takes 15 bytes of them, starting and ending inside a dump
    // line.
    std::vector<std::string> lines = {
        "/FB 7FF0 0 40",
        "/WD 8000 33323130",
        "/WD 8004 1F7F4180",
        "/WD 8008 6D6C6B6A",
        "/WD 800C 20212223",
        "/WD 8010 7A797877",
        "/DD 8003 8011",                 // 6: on the screen
        "/DD 8003 8011",                 // 7: into DD.TXT
        "/DD 8003 8011 -bin DD15.BIN",   // 8
        "/DD 2000 1000",                 // 9
        "/D 1234",                       // 10: two pages
        "/FB 7FF0 CC 40",                // 11: inside and around the dumped range
        "/RF DD.TXT",                    // 12
        "/DD 7FF0 802F -bin AFTER.BIN",  // 13
    };
    qemu_rig::QemuJob job = RzkJob(lines);
    job.runs[7].szRedirect = "DD.TXT";
    job.runs[8].szRedirect = "DD8.TXT";
    // The blank asks for the second page and Esc ends the dump, which would otherwise wait for a
    // key.
    job.runs[10].keysNow = {qemu_rig::KEY_SPACE, qemu_rig::KEY_ESC};
    job.runs[11].szRedirect = "FILL.TXT";
    job.runs[13].szRedirect = "AFTER.TXT";
    QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), lines.size());

    // The three bytes before 8003 leave their fields blank so that the columns stay in place. In
    // the text part 80 and 1F become blanks, while 7F is printed as it is.
    const std::string szLine1 = "    8000:           33 80 41 7F 1F -6A 6B 6C 6D 23 22 21 20     3 A\x7F jklm#\"! \r\n";
    const std::string szLine2 = "    8010:  77 78                   -                         wx              \r\n";
    const QemuRunResult &screen = result.runs[6];
    EXPECT_EQ(screen.szStdout, szLine1 + szLine2);
    // on the screen the "-" steps back over the blank after the eighth byte
    EXPECT_EQ(screen.Row(4),
              "    8000:           33 80 41 7F 1F-6A 6B 6C 6D 23 22 21 20     3 A\x7F jklm#\"! " + std::string(4, ' '));
    EXPECT_EQ(screen.Row(5), "    8010:  77 78                  -                         wx" + std::string(18, ' '));
    EXPECT_EQ(screen.nErrorLevel, 255);
    // The redirection takes the whole listing, so nothing is left for the captured standard
    // output.
    EXPECT_EQ(result.runs[7].szStdout, "");
    EXPECT_EQ(result.files["DD.TXT"], szLine1 + szLine2);
    // With "-bin" the listing is still written, the same as without it; the binary file comes in
    // addition.
    EXPECT_EQ(result.files["DD8.TXT"], szLine1 + szLine2);
    // The 15 bytes alone, without addresses or padding. The escape \x1F ends at the j, which is no
    // hexadecimal digit.
    EXPECT_EQ(result.files["DD15.BIN"], "3\x80\x41\x7F\x1Fjklm#\"! wx");
    EXPECT_EQ(result.files.count("DD.BIN"), 0u);

    // A start above the end is refused with a message and 255, and no line is dumped.
    EXPECT_EQ(result.runs[9].szStdout, "    2000 >     1000 is wrong.\r\n\r\n");
    EXPECT_EQ(result.runs[9].nErrorLevel, 255);

    const QemuRunResult &page = result.runs[10];
    EXPECT_EQ(page.nErrorLevel, 255);
    std::vector<std::string> pageLines;
    // Splits at each CR LF. A last piece without one still counts as a line, and a CR LF at the
    // very end adds no empty line, because the loop stops once at has reached the size.
    for (size_t at = 0; at < page.szStdout.size();) {
        size_t end = page.szStdout.find("\r\n", at);
        if (end == std::string::npos) end = page.szStdout.size();
        pageLines.push_back(page.szStdout.substr(at, end - at));
        at = end + 2;
    }
    ASSERT_EQ(pageLines.size(), 16u) << "one page per key, Esc ends";
    // The address 1234 is rounded down to a multiple of 10h. A page has 8 lines of 16 bytes, so
    // the second page starts at 1230 + 80 = 12B0 and its last line is 1320.
    EXPECT_EQ(pageLines[0].substr(0, 11), "    1230:  ");
    EXPECT_EQ(pageLines[8].substr(0, 11), "    12B0:  ");
    EXPECT_EQ(pageLines[15].substr(0, 11), "    1320:  ");
    EXPECT_EQ(page.Row(4).substr(0, 11), "    1230:  ");

    // Run 11 has overwritten the area with CC, so the old values can only have come back from
    // DD.TXT.
    EXPECT_EQ(result.runs[12].szStdout, "Write File Data To Memory OK.\r\n");
    EXPECT_EQ(result.runs[12].nErrorLevel, 0);
    // The dump runs from 7FF0 to 802F, 64 bytes: 19 before 8003, the 15 restored ones and 30 after
    // 8011. The CC on both sides shows that blank fields in the dump file write nothing.
    EXPECT_EQ(result.files["AFTER.BIN"], std::string(19, '\xCC') + result.files["DD15.BIN"] + std::string(30, '\xCC'));
}

TEST_F(RzkQemuTest, RestoreIntoTheBiosRomReportsEveryByteAndFails)
{
    // The first boot only reads the ROM, since the file for the second is made from its contents.
    qemu_rig::QemuJob read = RzkJob({"/DD F0000 F000F -bin ROM.BIN"});
    read.runs[0].szRedirect = "ROM.TXT";
    QemuResult first = Boot(read);
    const std::string rom = first.files["ROM.BIN"];
    // The loops below index 16 bytes, so a missing or short file has to stop the test here.
    ASSERT_EQ(rom.size(), 16u);

    // one dump line of the complement of every ROM byte
    std::string szLine = "   F0000:  ";
    char szField[8];
    for (int i = 0; i < 16; ++i) {
        // The complement differs from the ROM in every bit, so no byte can match by chance. Where
        // char is signed, EA widens to FFFFFFEA; the mask after the inversion leaves 15.
        std::snprintf(szField, sizeof szField, "%02X ", 0xFF & ~unsigned(rom[i]));
        szLine += szField;
        // The dash after the eighth byte belongs to the layout /DD writes, which /RF reads back.
        if (i == 7) szLine += "-";
    }
    // The text column stays blank; the values expected below come from the hexadecimal fields.
    szLine += std::string(17, ' ') + "\r\n";
    qemu_rig::QemuJob job = RzkJob({"/RF NOTROM.TXT", "/DD F0000 F000F -bin ROM.BIN"});
    job.inputFiles["NOTROM.TXT"] = szLine;
    job.runs[1].szRedirect = "ROM.TXT";
    QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), 2u);
    std::string szExpected;
    char szDiff[96];
    for (int i = 0; i < 16; ++i) {
        // The cast to uint8_t keeps a byte such as EA from being printed as FFFFFFEA. Plain %X
        // adds no leading zero, so 0A appears as A.
        std::snprintf(szDiff, sizeof szDiff, "Memory Address=%X ,data=%X  != File NOTROM.TXT ,data=%X\r\n", 0xF0000 + i,
                      unsigned(uint8_t(rom[i])), 0xFF & ~unsigned(rom[i]));
        szExpected += szDiff;
    }
    // All 16 addresses must be listed in order: the restore goes on after a byte that did not
    // take.
    EXPECT_EQ(result.runs[0].szStdout, szExpected);
    EXPECT_EQ(result.runs[0].nErrorLevel, 255);
    // Dumped again after the attempt, the ROM must still hold what the first boot read.
    EXPECT_EQ(result.files["ROM.BIN"], rom);
}
