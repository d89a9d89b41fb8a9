// PCs that lack something the program can use: a floating-point unit for the "/CPS"
// percentage, a PnP BIOS for the SMBIOS functions.
#include <gtest/gtest.h>

#include <string>

#include "simrun.h"

namespace {

std::string data(const std::string &name) { return std::string(RZK_SIM_DATA_DIR) + "/" + name; }

TEST(NoFPU, CompareSizeFailsWithoutTrapping)
{
    SimMachine m;
    m.settings = {"smbios=" + data("corpus/m3584.dumpbin"), "fpu=none"};
    SimResult r = run_sim(m, {"-nl", "/CPS", "50"});
    EXPECT_FALSE(r.hung);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 255);
    // the totals are still shown; the verdict cannot be computed
    EXPECT_NE(r.out.find("Type17:\n  Total: 3584 MB 0 KB\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("No math coprocessor"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("<="), std::string::npos) << r.out;

    m.settings.pop_back();          // the same machine with a coprocessor passes
    SimResult ok = run_sim(m, {"-nl", "/CPS", "50"});
    EXPECT_EQ(ok.status, 0) << ok.out;
}

}  // namespace

namespace {

// A limit that is no number ("nan") compares false: the check fails, it never passes.
TEST(CompareLimit, NotANumberNeverPasses)
{
    SimMachine m;
    m.settings = {"smbios=" + data("corpus/m512.dumpbin")};
    for (const char *limit : {"nan", "NAN", "nan(1)"}) {
        SimResult r = run_sim(m, {"-nl", "/CPS", limit});
        EXPECT_EQ(r.status, 255) << limit << "\n" << r.out;
    }
    SimResult r = run_sim(m, {"-nl", "/CPS", "inf"});
    EXPECT_EQ(r.status, 0) << r.out;
}

}  // namespace
