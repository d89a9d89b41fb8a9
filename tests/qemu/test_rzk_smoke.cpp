// RZ-K.COM on QEMU: the help switch draws the usage screen and ends through End with
// errorlevel 255. Further product cases go into test_rzk_*.cpp files beside this one.
#include "rzk_qemu.h"

TEST_F(RzkQemuTest, HelpSwitchEndsWithReturnCodeLineAndErrorlevel255)
{
    qemu_rig::QemuResult result = Boot(RzkJob({"/?"}));
    ASSERT_EQ(result.runs.size(), 1u);
    const qemu_rig::QemuRunResult &run = result.runs[0];
    EXPECT_EQ(run.nErrorLevel, 255);
    EXPECT_EQ(run.Row(3), std::string(80, '='));
    EXPECT_EQ(run.Text(33, 46, 25), "Return_Code=-1");
    EXPECT_EQ(run.Attr(33, 25), 0x08);
    EXPECT_EQ(run.nCursorX, 1);
    EXPECT_EQ(run.nCursorY, 23);
}
