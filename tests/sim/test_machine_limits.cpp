// PCs that lack something: a floating-point unit (the "/CPS" percentage is computed
// all the same), a PnP BIOS for the SMBIOS functions.
#include <gtest/gtest.h>

#include <string>

#include "simrun.h"

namespace {

std::string data(const std::string &name) { return std::string(RZK_SIM_DATA_DIR) + "/" + name; }

// Without a coprocessor the percentage is computed all the same: the same lines and the
// same verdict as with one, for limits that pass, fail and are no number.
TEST(NoFPU, CompareSizeGivesTheSameVerdict)
{
    struct Case {
        const char *limit;
        int status;
        const char *line;
    };
    const Case cases[] = {
        {"50", 0, "\n\n  0/3670016 = 0.000000% <= 50.000000%\n"},
        {"0", 0, "\n\n  0/3670016 = 0.000000% <= 0.000000%\n"},
        {"nan", 255, "\n\n  0/3670016 = 0.000000% > nan%\n"},
    };
    for (const Case &c : cases) {
        SimMachine m;
        m.settings = {"smbios=" + data("corpus/m3584.dumpbin"), "fpu=none"};
        SimResult r = run_sim(m, {"-nl", "/CPS", c.limit});
        EXPECT_FALSE(r.hung);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, c.status) << c.limit;
        EXPECT_NE(r.out.find("Type17:\n  Total: 3584 MB 0 KB\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;

        m.settings.pop_back();  // the same machine with a coprocessor
        SimResult fpu = run_sim(m, {"-nl", "/CPS", c.limit});
        EXPECT_EQ(mismatch(outcome_of(r), outcome_of(fpu)), "") << c.limit;
    }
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
