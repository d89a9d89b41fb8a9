// The result record on QEMU: "-log COM1" opens the serial device as DOS would and the
// run's line goes out there, exactly, and nowhere else; a file log in the same boot; a
// log on a full disk is lost whole, the file as it was, errorlevel 255.
#include <filesystem>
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
    // QEMU's type 1 names no serial number and an all-zero UUID: both empty; it has no
    // type 2 board structure, so the board's keys are left out.
    const std::string szIdentity =
        " sys_manufacturer=QEMU sys_product=\"Standard PC (i440FX + PIIX, 1996)\" sys_serial=\"\" sys_uuid=\"\"";
    const std::string want[] = {
        "RZK 1.04 2026-12-20 10:00:00 RESULT=DONE CODE=255 CMD=\"-nl /WB 1000 5A -log COM1\"" + szIdentity + "\r\n",
        "RZK 1.04 2026-12-20 10:00:00 RESULT=PASS CODE=0 CMD=\"-nl /RB 1000 -cd 5A -log COM1\" addr=1000 data=5A "
        "check=5A" +
            szIdentity + "\r\n",
        // the command's figures, the identity, then the inventory
        "RZK 1.04 2026-12-20 10:00:00 RESULT=PASS CODE=0 CMD=\"/CM 1 2048 -log COM1\" slot=1 size_mb=2048 "
        "want_mb=2048" +
            szIdentity + " dimm1=\"DIMM 0\":2048:RAM:2400:QEMU::\r\n",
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
              "data=5A check=5A" +
                  szIdentity + "\r\n");
}

// The stand-in's RAM file system (408 KB, 512-byte blocks by default) filled to its last
// block: R.TXT of two whole blocks, RZ-K.COM, and a file for the rest. The append writes
// what DOS lets it and takes it back (a write of 0 bytes at the old end).
TEST_F(RzkQemuTest, AFullDiskLeavesTheLogAsItWasAndFailsTheRun)
{
    enum { BLOCK = 512, BLOCKS = 408 * 2 };
    const uint64_t qwProgram = (std::filesystem::file_size(RZK_COM_PATH) + BLOCK - 1) / BLOCK;
    const std::string szEarlier = std::string(2 * BLOCK - 2, '=') + "\r\n";
    qemu_rig::QemuJob job =
        RzkJob({"/WB 300000 5A", "-nl -log R.TXT /RB 300000 -cd 5A", "-nl -log NEW.TXT /RB 300000 -cd 5A"});
    job.inputFiles["R.TXT"] = szEarlier;
    job.inputFiles["FILL.BIN"] = std::string((BLOCKS - qwProgram - 2) * BLOCK, 'x');
    QemuResult result = Boot(job);
    ASSERT_EQ(result.runs.size(), 3u);
    EXPECT_EQ(result.runs[1].nErrorLevel, 255) << "the log there";
    EXPECT_EQ(result.runs[2].nErrorLevel, 255) << "a new log";
    EXPECT_EQ(result.files["R.TXT"], szEarlier);
    EXPECT_EQ(result.files.count("NEW.TXT"), 0u);
}

}  // namespace
