// RZ-K.COM under real DOS in one boot: flat real mode and A20 reach memory at
// 2 MB, a value written by one run is read back by the next, and the verdicts
// come back as errorlevels a batch file tests.
#include <iterator>
#include <string>
#include <vector>

#include "rzk_dosbox.h"

namespace {

TEST_F(RzkDosBoxTest, WriteThenCheckAcrossRuns) {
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

}  // namespace
