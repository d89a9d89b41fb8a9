// The PnP BIOS SMBIOS functions: never called without a valid "$PnP" structure (its
// entry point would be whatever the ROM held), and a BIOS that offers none answers so.
#include <gtest/gtest.h>

#include <string>

#include "obj/o_smbios/o_smbios.h"
#include "platform/pnp.h"
#include "platform/sim/sim.h"

namespace {

void machine(const char *setting)
{
    sim::Config c;
    std::string err;
    if (setting) ASSERT_TRUE(c.set(setting, &err)) << err;
    ASSERT_TRUE(sim::machine().reset(c, &err)) << err;
}

TEST(PnP, NoInstallationStructureNoCall)
{
    machine(nullptr);
    obj_SmBIOS stSm;
    EXPECT_FALSE(stSm.blPnPEntryInstall());
    EXPECT_EQ(stSm.wGetSMBIOSInfo(), 0x0100);
    unsigned char abBuffer[64] = {0};
    EXPECT_EQ(stSm.wGetSMBIOSStruc(0, abBuffer), 0x0100);
    DMIDataBuffer stRequest = {};
    EXPECT_EQ(stSm.wSetSMBIOSStruc(0, &stRequest), 0x0100);
    EXPECT_EQ(stSm.wDelSMBIOSStruc(0, &stRequest), 0x0100);
    EXPECT_EQ(stSm.wAddSMBIOSStruc(0, &stRequest), 0x0100);
}

TEST(PnP, BiosWithoutSMBIOSFunctionsSaysSo)
{
    machine("pnp=yes");
    obj_SmBIOS stSm;
    ASSERT_TRUE(stSm.blPnPEntryInstall());
    EXPECT_EQ(stSm.stPnP, 0xF5A00u);
    EXPECT_EQ(stSm.wGetSMBIOSInfo(), PNP_FUNCTION_NOT_SUPPORTED);
    DMIDataBuffer stRequest = {};
    stRequest.wDataLength = 0x2000;  // more than a request may carry: refused before any call
    EXPECT_EQ(stSm.wAddSMBIOSStruc(1, &stRequest), 0x0102);
    stRequest.wDataLength = 4;
    EXPECT_EQ(stSm.wAddSMBIOSStruc(1, &stRequest), PNP_FUNCTION_NOT_SUPPORTED);
}

}  // namespace
