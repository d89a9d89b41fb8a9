// The DOS command tail as argc/argv (the rules batch files rely on for quoted arguments).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/format.h"

namespace {

// The longest tail the tests pass is 127 characters, and the splitter is told to store at most 64
// arguments.
enum { TAIL_MAX = 127, ARGS_MAX = 64 };

std::vector<std::string> Split(const std::string &tail)
{
    char acText[TAIL_MAX + ARGS_MAX + 1];
    // Two slots more than ARGS_MAX: the program name sits at index 0 and a null pointer follows
    // the last argument, both checked below.
    char *apArgv[ARGS_MAX + 2];
    int argc = nSplitCommandTail(tail.data(), (int)tail.size(), acText, apArgv, ARGS_MAX);
    std::vector<std::string> args;
    // Starts at 1, so the expected lists hold just what came from the tail.
    for (int i = 1; i < argc; i++) args.push_back(apArgv[i]);
    EXPECT_STREQ(apArgv[0], "RZ-K");
    EXPECT_EQ(apArgv[argc], nullptr);
    return args;
}

using Args = std::vector<std::string>;

TEST(DosArgs, QuotingAndSeparators)
{
    struct {
        const char *szTail;
        Args want;
    } astCase[] = {
        {"", {}},
        {"   \t ", {}},
        {" /S 2048 0", {"/S", "2048", "0"}},
        {"\t/RB\t\t1000 ", {"/RB", "1000"}},
        {" \"b c\"", {"b c"}},
        {" \"\" x \"\"", {"", "x", ""}},
        {" d\"e f\"g", {"de fg"}},
        {" \"open quote runs to the end", {"open quote runs to the end"}},
        {" a\"\"b", {"ab"}},
        {" /T 0 FFFF \"Memory  Utility\" 3", {"/T", "0", "FFFF", "Memory  Utility", "3"}},
    };
    for (auto &c : astCase) EXPECT_EQ(Split(c.szTail), c.want) << "'" << c.szTail << "'";
}

TEST(DosArgs, FullTailStaysInItsBuffers)
{
    // 127 characters: 64 one-letter arguments, or 42 empty ones, and no more than 64
    std::string ones, empties = " ";
    Args wantOnes;
    // 64 letters with 63 blanks between them make exactly 127 characters, so both limits are
    // reached together.
    for (int i = 0; i < 64; i++) {
        wantOnes.push_back(std::string(1, (char)('A' + i % 26)));
        ones += (i ? " " : "") + wantOnes.back();
    }
    // One leading blank plus 42 groups of three characters is again 127, so the substr below cuts
    // nothing off.
    for (int i = 0; i < 42; i++) empties += "\"\" ";
    EXPECT_EQ(Split(ones), wantOnes);
    EXPECT_EQ(Split(empties.substr(0, TAIL_MAX)), Args(42, ""));
    std::string tail(TAIL_MAX, 'x');
    EXPECT_EQ(Split(tail), Args{tail});
}

}  // namespace
