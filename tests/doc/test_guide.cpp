// The user's guide doc/RZ-K.TXT: a text DOS's TYPE and MORE show as written (CR LF,
// ASCII, at most 79 columns), a section for every command and option, and every
// command-line example in it run on the simulated PC it names and compared with what
// the guide shows. The quick reference doc/QUICKREF.TXT: two screens of the same text,
// a line for every command and option of the usage screen.
//
// An example block starts with a line "Example on PC-X:" (standard output compared, as
// a file gets it with "> FILE") or "Screen example on PC-X:" (the screen after each run,
// blank rows above and below left out), indented two columns like the block's lines; it
// ends at the next line that is not indented, or at the next example. In it, "C:\>RZ-K ..."
// runs the program (with "> FILE" its standard output goes to FILE), the lines after it
// are its output, and "(errorlevel N)" closes them; "C:\>TYPE FILE" shows a file the
// block's runs left. Memory a run changes and files it leaves carry over to the next
// run of the same block, as on one PC; every block starts on a fresh PC.
#include <gtest/gtest.h>

#include <stdio.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "doc_pcs.h"
#include "files.h"
#include "simrun.h"

namespace {

namespace fs = std::filesystem;

const fs::path kGuide = fs::path(RZK_DOC_DIR) / "RZ-K.TXT";
const fs::path kQuickRef = fs::path(RZK_DOC_DIR) / "QUICKREF.TXT";

// The guide's lines without their CR LF.
std::vector<std::string> guide_lines()
{
    std::vector<std::string> v;
    std::string text = slurp(kGuide);
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find("\r\n", at);
        if (nl == std::string::npos) nl = text.size();
        v.push_back(text.substr(at, nl - at));
        at = nl + 2;
    }
    return v;
}

std::vector<std::string> split_lines(std::string s)
{
    std::string t;
    for (char c : s)
        if (c != '\r') t += c;
    std::vector<std::string> v;
    std::istringstream in(t);
    for (std::string l; std::getline(in, l);) v.push_back(trimmed(l));
    while (!v.empty() && v.back().empty()) v.pop_back();
    return v;
}

std::string joined(const std::vector<std::string> &v)
{
    std::string s;
    for (const std::string &l : v) s += "  " + l + "\n";
    return s;
}

// Arguments as COMMAND.COM hands them on: blanks separate, double quotes group.
std::vector<std::string> arguments(const std::string &s)
{
    std::vector<std::string> v;
    std::string cur;
    bool in_arg = false, quoted = false;
    for (char c : s) {
        if (c == '"') {
            quoted = !quoted;
            in_arg = true;
        } else if (c == ' ' && !quoted) {
            if (in_arg) v.push_back(cur);
            cur.clear();
            in_arg = false;
        } else {
            cur += c;
            in_arg = true;
        }
    }
    if (in_arg) v.push_back(cur);
    return v;
}

struct Step {
    int line = 0;                       // where the command stands in the guide (1-based)
    std::string command;                // after "C:\>"
    std::vector<std::string> expected;  // output lines, without the block's indent
    int errorlevel = -1;                // -1: a TYPE step
};

struct Block {
    int line = 0;
    bool screen = false;
    std::string pc;
    std::vector<Step> steps;
    std::string error;  // a malformed block
};

std::vector<Block> blocks()
{
    std::vector<std::string> lines = guide_lines();
    std::vector<Block> v;
    for (size_t i = 0; i < lines.size(); i++) {
        std::string l = lines[i].rfind("  ", 0) == 0 ? lines[i].substr(2) : lines[i];
        bool screen = l.rfind("Screen example on ", 0) == 0;
        if (!screen && l.rfind("Example on ", 0) != 0) continue;
        Block b;
        b.line = int(i + 1);
        b.screen = screen;
        size_t from = screen ? 18 : 11;
        size_t colon = l.find(':', from);
        b.pc = l.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        Step *step = nullptr;
        for (i++; i < lines.size(); i++) {
            const std::string &e = lines[i];
            if (!e.empty() && e.rfind("  ", 0) != 0) {
                i--;
                break;
            }
            std::string t = e.size() >= 2 ? e.substr(2) : "";
            if (t.rfind("Example on ", 0) == 0 || t.rfind("Screen example on ", 0) == 0) {
                i--;
                break;
            }
            if (t.rfind("C:\\>", 0) == 0) {
                if (step && step->errorlevel < 0 && step->command.rfind("RZ-K", 0) == 0)
                    b.error = "no errorlevel line after line " + std::to_string(step->line);
                b.steps.push_back(Step());
                step = &b.steps.back();
                step->line = int(i + 1);
                step->command = t.substr(4);
            } else if (step && t.rfind("(errorlevel ", 0) == 0) {
                step->errorlevel = atoi(t.c_str() + 12);
            } else if (step && (step->errorlevel < 0)) {
                step->expected.push_back(t);
            } else if (!t.empty()) {
                b.error = "text after the errorlevel line at line " + std::to_string(i + 1);
            }
        }
        for (Step &s : b.steps) {
            while (!s.expected.empty() && s.expected.back().empty()) s.expected.pop_back();
            for (std::string &x : s.expected) x = trimmed(x);
        }
        if (step && step->errorlevel < 0 && step->command.rfind("RZ-K", 0) == 0)
            b.error = "no errorlevel line after line " + std::to_string(step->line);
        if (b.steps.empty()) b.error = "no command";
        v.push_back(b);
    }
    return v;
}

// The screen's rows without their trailing blanks and without the blank rows above and
// below the text.
std::vector<std::string> screen_rows(const SimResult &r)
{
    std::vector<std::string> v;
    for (const std::string &row : r.screen) v.push_back(trimmed(row));
    while (!v.empty() && v.back().empty()) v.pop_back();
    while (!v.empty() && v.front().empty()) v.erase(v.begin());
    return v;
}

std::string hex(const std::string &bytes)
{
    std::string s;
    char b[3];
    for (unsigned char c : bytes) {
        snprintf(b, sizeof b, "%02X", c);
        s += b;
    }
    return s;
}

// Runs a block on its PC and reports each difference with the output the program gave.
void run_block(const Block &b)
{
    SimMachine pc;
    ASSERT_TRUE(doc_pcs::machine(b.pc, &pc)) << "line " << b.line << ": no test PC named " << b.pc;
    std::map<std::string, std::string> files = pc.files;
    std::vector<std::string> presets;  // memory the block's runs changed, in order
    for (const Step &s : b.steps) {
        if (s.command.rfind("TYPE ", 0) == 0) {
            // DOS names are not case-sensitive: RZ-K.log is RZ-K.LOG
            std::string name = s.command.substr(5), text;
            bool found = false;
            for (const auto &f : files) {
                std::string a = f.first, b = name;
                for (char &c : a) c = char(toupper((unsigned char)c));
                for (char &c : b) c = char(toupper((unsigned char)c));
                if (a == b) {
                    text = f.second;
                    found = true;
                }
            }
            ASSERT_TRUE(found) << "line " << s.line << ": no file " << name;
            EXPECT_EQ(joined(split_lines(text)), joined(s.expected)) << "line " << s.line << ": TYPE " << name;
            continue;
        }
        ASSERT_EQ(s.command.rfind("RZ-K ", 0), 0u) << "line " << s.line << ": not an RZ-K command";
        std::string cmd = s.command.substr(5), redirect;
        size_t gt = cmd.find('>');
        if (gt != std::string::npos) {
            redirect = cmd.substr(gt + 1);
            redirect.erase(0, redirect.find_first_not_of(' '));
            cmd = trimmed(cmd.substr(0, gt));
        }
        SimMachine m = pc;
        m.files = files;
        for (const std::string &p : presets) m.settings.push_back(p);
        if (!b.screen || !redirect.empty()) m.settings.push_back("redirected=yes");
        std::vector<std::string> args = arguments(cmd);
        SimResult r = run_sim(m, args);
        ASSERT_EQ(r.setup_error, "") << "line " << s.line;
        ASSERT_FALSE(r.hung) << "line " << s.line << ": " << s.command;
        EXPECT_EQ(r.status, s.errorlevel) << "line " << s.line << ": " << s.command << "\n" << r.err;
        std::vector<std::string> got = b.screen && redirect.empty() ? screen_rows(r) : split_lines(r.out);
        if (!redirect.empty()) {
            r.files[redirect] = r.out;
            got.clear();
        }
        EXPECT_EQ(joined(got), joined(s.expected)) << "line " << s.line << ": " << s.command;
        // What the run changed, read back by the same run with the changed ranges dumped,
        // is what the next run of the block starts with.
        if (!r.memlog.empty()) {
            SimMachine again = m;
            int n = 0;
            for (auto [first, last] : r.memlog) {
                ASSERT_LT(last - first, 0x100000u) << "line " << s.line << ": an example changes too much memory";
                char set[64];
                snprintf(set, sizeof set, "dump=%X:%X:changed%d.bin", first, last - first + 1, n++);
                again.settings.push_back(set);
            }
            SimResult d = run_sim(again, args);
            ASSERT_EQ(d.status, r.status);
            n = 0;
            for (auto [first, last] : r.memlog) {
                std::string name = "changed" + std::to_string(n++) + ".bin";
                char at[16];
                snprintf(at, sizeof at, "%X", first);
                presets.push_back(std::string("preset=") + at + "=" + hex(d.files[name]));
                r.files.erase(name);
            }
        }
        files = r.files;
    }
}

// Plain DOS text: CR LF line ends, printable ASCII, at most 79 columns (an 80th column
// wraps on the DOS screen), no trailing blanks; the lines without their ends.
std::vector<std::string> expect_dos_text(const fs::path &file)
{
    std::vector<std::string> lines;
    if (!fs::is_regular_file(file)) {
        ADD_FAILURE() << "missing: " << file;
        return lines;
    }
    std::string text = slurp(file);
    EXPECT_FALSE(text.empty()) << file;
    if (text.empty()) return lines;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << "the last line ends with CR LF";
    for (size_t i = 0; i < text.size(); i++) {
        unsigned char c = text[i];
        if (c == '\n') {
            EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "a bare LF at byte " << i;
        }
        if (c == '\r') {
            EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "a bare CR at byte " << i;
        }
        EXPECT_TRUE(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << int(c) << " at " << i;
    }
    for (size_t at = 0; at < text.size();) {
        size_t nl = text.find("\r\n", at);
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(text.substr(at, nl - at));
        at = nl + 2;
    }
    for (size_t i = 0; i < lines.size(); i++) {
        EXPECT_LE(lines[i].size(), 79u) << file.filename() << " line " << i + 1 << " is wider than 79 columns";
        EXPECT_EQ(lines[i], trimmed(lines[i])) << file.filename() << " line " << i + 1 << " ends in blanks";
    }
    return lines;
}

TEST(Guide, IsPlainDosTextOf79Columns) { expect_dos_text(kGuide); }

// At most two screens of 80 x 25, and every command and option the usage screen names
// (read from the program's own usage screen) and those it leaves out in a line of it.
TEST(QuickRef, TwoScreensWithEveryCommandAndOption)
{
    std::vector<std::string> lines = expect_dos_text(kQuickRef);
    EXPECT_LE(lines.size(), 50u) << "more than two screens of 25 lines";
    std::set<std::string> words;  // upper case, split at blanks, '|' and ','
    for (const std::string &l : lines) {
        std::string w;
        for (char c : l + " ") {
            if (c == ' ' || c == '|' || c == ',') {
                if (!w.empty()) words.insert(w);
                w.clear();
            } else {
                w += char(toupper((unsigned char)c));
            }
        }
    }
    SimResult r = run_checked({"/?"});
    std::set<std::string> names = {"-NC", "-ND", "-4UI", "-T17", "-LOG", "-U", "?", "/?", "/H", "/HELP"};
    for (const std::string &row : r.screen) {
        std::string w;
        for (char c : row + " ") {
            if (c == ' ' || c == '|' || c == ':') {
                if (w.size() >= 2 && (w[0] == '-' || w[0] == '/') && isalpha((unsigned char)w[1])) names.insert(w);
                w.clear();
            } else {
                w += char(toupper((unsigned char)c));
            }
        }
    }
    EXPECT_GT(names.size(), 40u) << "the usage screen's names were not found";
    for (const std::string &n : names) EXPECT_TRUE(words.count(n)) << "QUICKREF.TXT does not name " << n;
    std::string all = slurp(kQuickRef);
    EXPECT_NE(all.find("ERRORLEVEL 0 only when a check was made and held; 255 for everything else"), std::string::npos)
        << "the errorlevel rule";
}

// A section heading ("3.4  /RB, /RW, /RD ...") for every command and option of the usage
// screen and for those it does not show.
TEST(Guide, HasASectionForEveryCommandAndOption)
{
    std::string headings;
    for (const std::string &l : guide_lines())
        if (!l.empty() && isdigit((unsigned char)l[0]) && l.find("  ") != std::string::npos) headings += " " + l + ",";
    for (const char *name :
         {"-nl", "-nc", "-nd", "-4UI", "-erv", "-Mask", "-cd",   "-t",    "-t17",  "-s",   "-h",   "-bin",
          "/?",  "/A",  "/S",  "/CPS", "/CWS", "/CM",   "/CS",   "/RBit", "/WBit", "/RB",  "/RW",  "/RD",
          "/WB", "/WW", "/WD", "/FB",  "/FW",  "/FD",   "/B",    "/C",    "/CPB",  "/CPW", "/CPD", "/D",
          "/DD", "/RF", "/T",  "-log", "-u",   "/MT",   "-pass", "-min",  "-seed"}) {
        std::string n(name);
        EXPECT_TRUE(headings.find(" " + n + ",") != std::string::npos ||
                    headings.find(" " + n + " ") != std::string::npos)
            << "no section heading names " << n;
    }
}

// Every message the program prints for a refusal or an error, as the program spells it,
// is in the guide's list of messages.
TEST(Guide, ListsEveryMessage)
{
    std::string text = slurp(kGuide);
    for (const char *msg : {"Parameter .. ERROR",
                            "In Protect Mode, Don't load EMM386.EXE ...",
                            "A20 Gate Cannot Be Opened ...",
                            "Memory allocation ERROR, Call VQ ...",
                            "Bin File Name Is Too Long (19 characters at most) !!!",
                            "ERROR!! Cannot Create File",
                            "ERROR!! Cannot Write File",
                            "ERROR!! Cannot Open File",
                            "ERROR!! Cannot Read File",
                            "Please Input File Name !!!",
                            "Write File Data To Memory OK.",
                            "Memory Address=",
                            "Search String Is Empty !!!",
                            "Search String Is Too Long (255 bytes at most) !!!",
                            "is wrong.",
                            "Check Size OK !!",
                            "Check Size Fail !!",
                            "Check Speed OK !!",
                            "Check Speed Fail !!",
                            "Cannot get total size by DMI type 17",
                            "Cannot get total size by DMI type 19",
                            "The data is not the same",
                            "Return_Code=",
                            "ERROR!! No Dump Data In File",
                            "Cache Cannot Be Disabled ...",
                            "ERROR!! Cannot Open Log File",
                            "ERROR!! Cannot Write Log File",
                            "Return_Code By Aging Test: Fail !!",
                            "Return_Code By Aging Test: No Pass !!"})
        EXPECT_NE(text.find(msg), std::string::npos) << "the guide does not name the message: " << msg;
}

TEST(Guide, EveryExampleRunsAsShown)
{
    std::vector<Block> all = blocks();
    ASSERT_GT(all.size(), 10u) << "the guide's examples were not found";
    std::set<std::string> pcs;
    for (const Block &b : all) {
        SCOPED_TRACE("example at line " + std::to_string(b.line) + " on " + b.pc);
        EXPECT_EQ(b.error, "");
        pcs.insert(b.pc);
        run_block(b);
    }
    EXPECT_GE(pcs.size(), 2u);
}

}  // namespace
