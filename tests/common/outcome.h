// outcome.h - what a run of RZ-K leaves, in the same words on every rig: the errorlevel,
// the standard output, the screen. Each rig turns its own result into one (outcome_of in
// simrun.h, qemu_rig::OutcomeOf for the QEMU stand-in and Bochs, dosbox_rig::OutcomeOf,
// freedos_rig::OutcomeOf for FreeDOS and MS-DOS); mismatch compares two of them.
#ifndef RZK_TESTS_COMMON_OUTCOME_H
#define RZK_TESTS_COMMON_OUTCOME_H

#include <algorithm>
#include <string>
#include <vector>

struct Outcome {
    int errorlevel = -1;  // 0..255; -1: the run ended without one (or the rig saw only a range)
    std::string output;   // standard output, its CR LF line ends as LF
    // 25 rows of UTF-8 (code page 437, 00h a blank) without their trailing blanks; empty
    // when the rig does not see the screen.
    std::vector<std::string> screen;
};

// "" when both runs show the same errorlevel, standard output and screen (the screen when
// both rigs see one); else what differs first, a row by its number with both screens:
// EXPECT_EQ(mismatch(a, b), "").
inline std::string mismatch(const Outcome &want, const Outcome &got)
{
    auto shown = [](const Outcome &o) {
        std::string s;
        for (const std::string &row : o.screen) s += "|" + row + "\n";
        return s;
    };
    if (want.errorlevel != got.errorlevel)
        return "errorlevel " + std::to_string(got.errorlevel) + ", not " + std::to_string(want.errorlevel);
    if (want.output != got.output) return "standard output\n" + got.output + "\nnot\n" + want.output;
    if (want.screen.empty() || got.screen.empty()) return "";
    for (size_t y = 0; y < std::max(want.screen.size(), got.screen.size()); ++y) {
        const std::string a = y < want.screen.size() ? want.screen[y] : "(no row)";
        const std::string b = y < got.screen.size() ? got.screen[y] : "(no row)";
        if (a != b)
            return "row " + std::to_string(y + 1) + " is \"" + b + "\", not \"" + a + "\"\n" + shown(got) + "not\n" +
                   shown(want);
    }
    return "";
}

// DOS text written with CR LF, as the host writes it.
inline std::string unix_lines(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out += s[i];
    return out;
}

#endif
