// The result record on real DOS: a batch of ten runs with "-log RESULTS.TXT" leaves ten
// CR LF lines in the file, each parsable, each with the errorlevel the batch saw; a log in
// a missing folder is lost and fails the run.
#include <string>
#include <vector>

#include "record_parse.h"
#include "rzk_dosbox.h"

namespace {

TEST_F(RzkDosBoxTest, TenRunsLeaveTenLinesWithTheirErrorlevels)
{
    // DOSBox's BIOS has no SMBIOS table: "/CM" cannot check anything there.
    const std::vector<std::pair<std::string, const char *>> runs = {
        {"/WB 300000 5A", "DONE"},
        {"/RB 300000 -cd 5A", "PASS"},
        {"/RB 300000 -cd 00", "FAIL"},
        {"/FB 300100 11 10", "DONE"},
        {"/CPB 300100 11 10", "PASS"},
        {"/CPB 300100 12 10", "FAIL"},
        {"/CM 1 2048", "ERROR"},
        {"/RF NONE.TXT", "ERROR"},
        {"/RB", "ERROR"},
        {"?", "ERROR"},
    };
    std::vector<std::string> lines;
    for (const auto &run : runs) lines.push_back("-nl -log RESULTS.TXT " + run.first);
    dosbox_rig::DosBatchResult result = Run(RzkBatch(lines));
    ASSERT_EQ(result.lines.size(), runs.size());
    ASSERT_EQ(result.files.count("RESULTS.TXT"), 1u);
    std::vector<std::string> log = record_lines(result.files["RESULTS.TXT"]);
    ASSERT_EQ(log.size(), runs.size()) << result.files["RESULTS.TXT"];
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(runs[i].first);
        RecordLine rec;
        std::string why;
        ASSERT_TRUE(parse_record(log[i], &rec, &why)) << why << ": " << log[i];
        EXPECT_EQ(rec.get("RESULT"), runs[i].second);
        EXPECT_EQ(rec.get("CODE"), std::to_string(result.lines[i].nErrorLevel));
        EXPECT_EQ(rec.get("CMD"), lines[i]);
        // the record is extra: standard output holds none of it
        EXPECT_EQ(result.lines[i].szStdout.find("RZK 1.04"), std::string::npos);
    }
    EXPECT_EQ(result.lines[1].nErrorLevel, 0);
    EXPECT_EQ(result.lines[2].nErrorLevel, 255);
}

// A log in a folder that does not exist is lost: the message, errorlevel 255 where the
// run passed, no file. (A full disk is the QEMU rig's case: DOSBox's own FAT driver does
// not cut a file at a write of 0 bytes.)
TEST_F(RzkDosBoxTest, AMissingFolderLosesTheLineAndFailsTheRun)
{
    dosbox_rig::DosBatch batch = RzkBatch(
        {"/WB 300000 5A", "-nl -log C:\\NODIR\\R.TXT /RB 300000 -cd 5A", "-nl -log C:\\OK.TXT /RB 300000 -cd 5A"});
    dosbox_rig::DosBatchResult result = Run(batch);
    ASSERT_EQ(result.lines.size(), 3u);
    EXPECT_EQ(result.lines[1].nErrorLevel, 255);
    EXPECT_EQ(result.lines[2].nErrorLevel, 0) << "the same run where the log can be written";
    EXPECT_EQ(result.files.count("OK.TXT"), 1u);
    for (const auto &f : result.files) EXPECT_EQ(f.first.find("NODIR"), std::string::npos) << f.first;
}

}  // namespace
