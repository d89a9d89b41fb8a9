// The result record on QEMU: "-log COM1" opens the serial device as DOS would and the
// run's line goes out there, exactly, and nowhere else; a file log in the same boot.
#include <string>

#include "record_parse.h"
#include "rzk_qemu.h"

namespace {

using qemu_rig::QemuResult;

TEST_F(RzkQemuTest, LogToCom1PutsTheLineOnTheSerialPort)
{
    qemu_rig::QemuJob job = RzkJob({"-nl /WB 1000 5A -log COM1", "-nl /RB 1000 -cd 5A -log COM1",
                                    "/CM 1 2048 -log COM1", "-nl /RB 1000 -cd 5A -log RESULTS.TXT"});
    job.extraArgs = {"-smbios", "type=17,speed=2400"};
    QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), 4u);
    const char *const want[] = {
        "RZK 1.04 2026-12-20 10:00:00 RESULT=DONE CODE=255 CMD=\"-nl /WB 1000 5A -log COM1\"\r\n",
        "RZK 1.04 2026-12-20 10:00:00 RESULT=PASS CODE=0 CMD=\"-nl /RB 1000 -cd 5A -log COM1\" addr=1000 data=5A "
        "check=5A\r\n",
        // the command's figures, then the inventory (RZ-K.COM leaves the identity out for now)
        "RZK 1.04 2026-12-20 10:00:00 RESULT=PASS CODE=0 CMD=\"/CM 1 2048 -log COM1\" slot=1 size_mb=2048 want_mb=2048 "
        "dimm1=\"DIMM 0\":2048:RAM:2400:::\r\n",
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const qemu_rig::QemuRunResult &run = result.runs[i];
        EXPECT_EQ(run.szSerial, want[i]);
        EXPECT_EQ(run.szStdout.find("RZK 1.04"), std::string::npos) << run.szStdout;
        RecordLine rec;
        std::string why;
        EXPECT_TRUE(parse_record(run.szSerial, &rec, &why)) << why;
        EXPECT_EQ(rec.get("CODE"), std::to_string(run.nErrorLevel));
    }
    EXPECT_EQ(result.files.count("COM1"), 0u);  // a device, not a file
    EXPECT_EQ(result.runs[3].szSerial, "");
    ASSERT_EQ(result.files.count("RESULTS.TXT"), 1u);
    EXPECT_EQ(result.files["RESULTS.TXT"],
              "RZK 1.04 2026-12-20 10:00:00 RESULT=PASS CODE=0 CMD=\"-nl /RB 1000 -cd 5A -log RESULTS.TXT\" addr=1000 "
              "data=5A check=5A\r\n");
}

}  // namespace
