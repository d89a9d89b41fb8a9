// RZ-K.COM under real DOS in one boot: flat real mode and A20 reach memory at
// 2 MB, a value written by one run is read back by the next, and the verdicts
// come back as errorlevels a batch file tests.
#include <iterator>
#include <string>
#include <vector>

#include "rzk_dosbox.h"

namespace {

TEST_F(RzkDosBoxTest, WriteThenCheckAcrossRuns)
{
    struct Case {
        const char *szArgs;
        int nLevel;
        const char *szStdoutHas;  // a piece of the redirected output
    } cases[] = {
        {"/?", 255, ""},
        {"/WD 200000 1234ABCD", 255, "Write Add=200000 -> Data=1234ABCD"},
        {"/RD 200000 -cd 1234ABCD", 0, "Read Add=200000 -> Data=1234ABCD -> CheckData=1234ABCD "},
        {"/RD 200000 -cd 1234ABCE", 255, "-> CheckData=1234ABCE "},
        {"/rb 200001 -Mask F0 -cd A0", 0, "Data=AB -> MaskHEX=F0 -> DataAfterMask=A0 -> CheckData=A0 "},
    };
    std::vector<std::string> argumentLines;
    for (const Case &c : cases) argumentLines.push_back(c.szArgs);
    dosbox_rig::DosBatchResult result = Run(RzkBatch(argumentLines));
    ASSERT_EQ(result.lines.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].szArgs);
        EXPECT_EQ(result.lines[i].nErrorLevel, cases[i].nLevel);
        EXPECT_NE(result.lines[i].szStdout.find(cases[i].szStdoutHas), std::string::npos) << result.lines[i].szStdout;
    }
}

// The aging test with a key already waiting makes no pass, logs to RZ-K.log in
// the current directory and puts the double word back.
TEST_F(RzkDosBoxTest, AgingWithKeyWaiting)
{
    dosbox_rig::DosBatch batch = RzkBatch({"/WD 200004 CAFEF00D"});
    batch.lines.push_back(dosbox_rig::DosLine::WithKeys("RZ-K.COM /A 200004", " "));
    batch.lines.emplace_back("RZ-K.COM /RD 200004 -cd CAFEF00D");
    dosbox_rig::DosBatchResult result = Run(batch);
    ASSERT_EQ(result.lines.size(), 3u);
    EXPECT_EQ(result.lines[1].nErrorLevel, 255);  // no pass was made: nothing checked
    EXPECT_EQ(result.lines[2].nErrorLevel, 0) << result.lines[2].szStdout;
    ASSERT_EQ(result.files.count("RZ-K.LOG"), 1u);
    const std::string &log = result.files["RZ-K.LOG"];
    EXPECT_NE(log.find("Aging Address: 00200004"), std::string::npos) << log;
    EXPECT_NE(log.find("Pass: 0FFFFFFFF"), std::string::npos) << log;
}

}  // namespace
