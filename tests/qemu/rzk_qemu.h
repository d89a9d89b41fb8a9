// Fixture for RZ-K.COM cases on QEMU: a case fails in SetUp, before any boot, when
// QEMU or the built RZ-K.COM is missing, so a broken build never reads as a pass.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qemu_rig.h"

class RzkQemuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qemu_rig::szFindQemu().empty()) << "qemu-system-i386 not found on PATH (or $RZK_QEMU)";
        constexpr bool blBuildHasRzkCom = RZK_COM_TARGET;
        ASSERT_TRUE(blBuildHasRzkCom) << "this build has no target rzk_com, so RZ-K.COM cannot be tested";
        ASSERT_TRUE(std::filesystem::is_regular_file(RZK_COM_PATH))
            << "RZ-K.COM is missing at " << RZK_COM_PATH << ": build the target rzk_com";
    }

    // A job that boots RZ-K.COM with one run per command line ("/CM 1 2048"); set
    // memory, SMBIOS arguments, files or keys on it before booting.
    static qemu_rig::QemuJob RzkJob(const std::vector<std::string> &commandLines)
    {
        qemu_rig::QemuJob job;
        job.szProgramPath = RZK_COM_PATH;
        for (const std::string &szLine : commandLines) job.runs.emplace_back(szLine);
        return job;
    }

    // Boots the job once; a rig failure (hang, panic, short report) fails the case.
    static qemu_rig::QemuResult Boot(const qemu_rig::QemuJob &job)
    {
        qemu_rig::QemuResult result = qemu_rig::RunJob(job);
        EXPECT_TRUE(result.blOK) << result.szError;
        EXPECT_EQ(result.runs.size(), job.runs.size());
        for (const qemu_rig::QemuRunResult &run : result.runs) {
            EXPECT_EQ(run.szFault, "");
            EXPECT_TRUE(run.unknownCalls.empty()) << "RZ-K.COM called a DOS function the stand-in lacks";
            // Ctrl-Break, Ctrl-C and critical error handlers are the run's: every exit gives
            // the vectors back.
            EXPECT_TRUE(run.changedVectors.empty()) << "RZ-K.COM left interrupt vectors changed";
        }
        return result;
    }
};
