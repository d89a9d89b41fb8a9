// Fixture for cases under Bochs: every case skips with one message when Bochs is not
// installed, and fails in SetUp when the built RZ-K.COM is missing.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bochs_rig.h"

// A job that boots RZ-K.COM with one run per command line, in 3 GB (all the RAM
// Bochs's BIOS maps as usable).
inline qemu_rig::QemuJob RzkBochsJob(const std::vector<std::string> &commandLines)
{
    qemu_rig::QemuJob job;
    job.szProgramPath = RZK_COM_PATH;
    job.nMemoryMB = bochs_rig::MAX_MEMORY_MB;
    job.nTimeoutSeconds = 120;
    for (const std::string &szLine : commandLines) job.runs.emplace_back(szLine);
    return job;
}

class RzkBochsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string szWhy;
        if (!bochs_rig::blBochsReady(&szWhy)) GTEST_SKIP() << szWhy << "; the Bochs cases are skipped";
        constexpr bool blBuildHasRzkCom = RZK_COM_TARGET;
        ASSERT_TRUE(blBuildHasRzkCom) << "this build has no target rzk_com, so RZ-K.COM cannot be tested";
        ASSERT_TRUE(std::filesystem::is_regular_file(RZK_COM_PATH))
            << "RZ-K.COM is missing at " << RZK_COM_PATH << ": build the target rzk_com";
    }

    // Boots the job once; a rig failure (hang, panic, short report) fails the case.
    static qemu_rig::QemuResult Boot(const qemu_rig::QemuJob &job)
    {
        qemu_rig::QemuResult result = bochs_rig::RunJob(job);
        EXPECT_TRUE(result.blOK) << result.szError;
        EXPECT_EQ(result.runs.size(), job.runs.size());
        return result;
    }
};
