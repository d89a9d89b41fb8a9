// The example machines of examples/machines/ and the README's commands on them: each file
// loads from any directory (its tables are found beside it) and answers as its table says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simrun.h"

namespace {

SimResult on(const std::string &machine, const std::vector<std::string> &args)
{
    SimMachine m;
    m.sim_options = false;  // the command line as the README writes it
    std::vector<std::string> argv = {"--machine", std::string(RZK_ROOT_DIR) + "/examples/machines/" + machine,
                                     "--screen", "screen.txt", "--"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_sim(m, argv);
}

}  // namespace

TEST(Examples, TheReadmeCommandsGiveTheirErrorlevels)
{
    struct Case {
        const char *machine;
        std::vector<std::string> args;
        int level;
        const char *screen;  // a text the final screen shows
    } cases[] = {
        {"t490.machine", {"/CM", "2", "32768"}, 0, "Check Size OK"},
        {"t490.machine", {"/CM", "2", "16384"}, 255, "Check Size Fail"},
        {"t490.machine", {"/S", "3072", "0", "-t", "1"}, 0, "= 3072 MB"},
        {"sys-1027r.machine", {"/CM", "16", "4096"}, 0, "P2-DIMMH2"},
        {"sys-1027r.machine", {"/CPS"}, 0, "Return_Code=0"},
        {"eq12.machine", {"/CM", "1", "16384"}, 0, "Type:DDR5"},
        {"eq12.machine", {"/CS", "1", "4800", "5"}, 0, "Check Speed OK"},
        {"eq12.machine", {"/CS", "1", "5600", "5"}, 255, "Check Speed Fail"},
        {"nosmbios.machine", {"/S", "3584", "0", "-t", "1"}, 0, "= 3584 MB"},
        {"nosmbios.machine", {"/CM", "1", "4096"}, 255, "Return_Code=-1"},
    };
    for (const Case &c : cases) {
        SimResult r = on(c.machine, c.args);
        EXPECT_EQ(r.err, "") << c.machine;
        EXPECT_EQ(r.status, c.level) << c.machine << " " << c.args[0];
        std::string screen = r.files["screen.txt"];
        EXPECT_NE(screen.find(c.screen), std::string::npos) << c.machine << " " << c.args[0] << "\n" << screen;
    }
}
