// Fixture for RZ-K.COM cases in DOSBox: a case fails in SetUp, before any
// boot, when DOSBox or the built RZ-K.COM is missing, so a broken build never
// reads as a pass.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dosbox_rig.h"

class RzkDosBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dosbox_rig::szFindDosBox().empty()) << "DOSBox not found on PATH (or $RZK_DOSBOX)";
        ASSERT_TRUE(std::filesystem::is_regular_file(RZK_COM_PATH))
            << "RZ-K.COM is missing at " << RZK_COM_PATH << ": build the target rzk_com";
    }

    // A batch with RZ-K.COM on C: and one line "RZ-K.COM <arguments>" per entry;
    // add input files or other lines before running it.
    static dosbox_rig::DosBatch RzkBatch(const std::vector<std::string> &argumentLines)
    {
        dosbox_rig::DosBatch batch;
        batch.hostFiles["RZ-K.COM"] = RZK_COM_PATH;
        for (const std::string &args : argumentLines) batch.lines.emplace_back("RZ-K.COM " + args);
        return batch;
    }

    // Runs the batch in one boot; a rig failure (hang, missing line) fails the case.
    static dosbox_rig::DosBatchResult Run(const dosbox_rig::DosBatch &batch)
    {
        dosbox_rig::DosBatchResult result = dosbox_rig::RunBatch(batch);
        EXPECT_TRUE(result.blOK) << result.szError;
        return result;
    }
};
