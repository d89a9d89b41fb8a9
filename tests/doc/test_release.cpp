// tools/release: the zip and the 1.44 MB floppy image hold RZ-K.COM byte for byte as
// built, the guide, the example batch files and README.TXT under 8.3 names, every text
// file with CR LF line ends, and a SHA-256 list that matches them.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>

#include "files.h"

namespace {

namespace fs = std::filesystem;

// Runs cmd through popen's shell and returns its exit status, or -1 when the pipe cannot be opened
// or the command did not exit normally, as when a signal ended it. The appended redirection puts
// error messages into *out as well, so a failed ASSERT can print them. In a chain joined by && it
// applies to the last command.
int shell(const std::string &cmd, std::string *out = nullptr)
{
    FILE *p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return -1;
    std::string s;
    char buf[4096];
    // Reads to end of file before pclose, so a command with much output neither blocks on a full
    // pipe nor loses its tail.
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) s.append(buf, n);
    int st = pclose(p);
    if (out) *out = s;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Every file under dir, by its path relative to dir with "/" between the parts.
std::map<std::string, std::string> tree(const fs::path &dir)
{
    std::map<std::string, std::string> m;
    // Only regular files get an entry, so an empty directory leaves no trace. The map's keys are
    // independent of dir, which lets two trees be compared with ==.
    for (const auto &e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) m[fs::relative(e.path(), dir).generic_string()] = slurp(e.path());
    return m;
}

// True when s ends in CR LF and each LF follows a CR: "a\nb\r\n" fails at index 1. Text shorter
// than two bytes fails, and a CR without LF inside a line is not looked for.
bool crlf_text(const std::string &s)
{
    if (s.size() < 2 || s.substr(s.size() - 2) != "\r\n") return false;
    for (size_t i = 0; i < s.size(); i++)
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) return false;
    return true;
}

std::string revision()
{
    std::smatch m;
    // The match results point into h, so the header's text must stay in a named variable until
    // m[1] is copied out.
    std::string h = slurp(fs::path(RZK_ROOT_DIR) / "src" / "rz-k.h");
    if (!std::regex_search(h, m, std::regex("#define RZK_REVISION \"([0-9.]+)\""))) return "";
    return m[1];
}

std::string sha256(const fs::path &p)
{
    std::string out;
    shell("sha256sum '" + p.string() + "'", &out);
    return out.substr(0, 64);
}

TEST(Release, ZipAndFloppyHoldTheBuiltProgramTheGuideAndTheExamples)
{
    // Checked first, so that an absent tool is reported by name and not as a puzzling failure
    // further down.
    for (const char *tool : {"zip", "unzip", "mcopy", "mformat", "sha256sum"})
        ASSERT_EQ(shell(std::string("command -v ") + tool), 0) << tool << " is missing";
    ASSERT_TRUE(fs::is_regular_file(RZK_COM_PATH));
    const std::string rev = revision();
    // The number is fixed here on purpose of the comparison: a change of RZK_REVISION needs this
    // literal changed too.
    ASSERT_EQ(rev, "1.04") << "the revision of the banner";

    // The process id keeps simultaneous runs apart. A failed ASSERT returns before the final
    // remove_all, so the directory then stays behind.
    fs::path work = fs::temp_directory_path() / ("rzk-release-" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    std::string out;
    fs::path build = fs::path(RZK_COM_PATH).parent_path();
    ASSERT_EQ(shell("RZK_BUILD_DIR='" + build.string() + "' RZK_DIST_DIR='" + (work / "dist").string() + "' '" +
                        RZK_ROOT_DIR + "/tools/release' --no-build",
                    &out),
              0)
        << out;
    fs::path zip = work / "dist" / ("RZK-" + rev + ".ZIP");
    fs::path img = work / "dist" / ("RZK-" + rev + ".IMG");
    ASSERT_TRUE(fs::is_regular_file(zip)) << out;
    ASSERT_TRUE(fs::is_regular_file(img)) << out;
    EXPECT_EQ(fs::file_size(img), 1474560u) << "a 1.44 MB floppy";

    // the list of dist/ names the zip and the image with their sums
    std::string sums = slurp(work / "dist" / ("RZK-" + rev + ".SHA"));
    EXPECT_NE(sums.find(sha256(zip) + "  RZK-" + rev + ".ZIP"), std::string::npos) << sums;
    EXPECT_NE(sums.find(sha256(img) + "  RZK-" + rev + ".IMG"), std::string::npos) << sums;

    ASSERT_EQ(shell("cd '" + work.string() + "' && mkdir z && cd z && unzip -q '" + zip.string() + "'", &out), 0)
        << out;
    // -s descends into subdirectories and -n overwrites without asking, since nobody can answer a
    // prompt here.
    ASSERT_EQ(shell("cd '" + work.string() + "' && mkdir f && mcopy -s -n -i '" + img.string() + "' ::/* f/", &out), 0)
        << out;
    std::map<std::string, std::string> zipped = tree(work / "z"), floppy = tree(work / "f");

    std::set<std::string> expected = {"RZ-K.COM",    "RZ-K.TXT",   "QUICKREF.TXT",
                                      "LICENSE.TXT", "README.TXT", "SHA256.TXT"};
    // Taken from the source directory, so a batch file added there must also turn up in the zip.
    for (const auto &e : fs::directory_iterator(fs::path(RZK_ROOT_DIR) / "doc" / "examples"))
        expected.insert("EXAMPLES/" + e.path().filename().string());
    std::set<std::string> names;
    for (const auto &f : zipped) names.insert(f.first);
    EXPECT_EQ(names, expected);
    EXPECT_GE(expected.size(), 10u) << "six example batch files at least";
    EXPECT_EQ(floppy, zipped) << "the image holds the zip's files";

    const std::regex name83("([A-Z0-9_-]{1,8}/)?[A-Z0-9_-]{1,8}\\.[A-Z0-9]{1,3}");
    for (const auto &[name, bytes] : zipped) {
        EXPECT_TRUE(std::regex_match(name, name83)) << name << " is not an upper-case 8.3 name";
        if (name != "RZ-K.COM") {
            EXPECT_TRUE(crlf_text(bytes)) << name << " has a line without CR LF";
            std::istringstream in(bytes);
            int n = 0;
            for (std::string line; std::getline(in, line);) {
                n++;
                // A sum line may be wider: 64 digits, 2 separators and a name such as EXAMPLES/
                // plus 12 characters make 87.
                if (name != "SHA256.TXT") {
                    EXPECT_LE(line.size(), 80u) << name << " line " << n << " is wider than 79 columns (and its CR)";
                }
            }
        }
    }
    // Indexing a name that is absent yields an empty string, so the comparison fails without a
    // crash.
    EXPECT_EQ(zipped["RZ-K.COM"], slurp(RZK_COM_PATH)) << "RZ-K.COM differs from the build";
    EXPECT_EQ(zipped["RZ-K.TXT"], slurp(fs::path(RZK_ROOT_DIR) / "doc" / "RZ-K.TXT"));
    EXPECT_NE(zipped["README.TXT"].find("RZ-K " + rev), std::string::npos);
    EXPECT_NE(zipped["README.TXT"].find("This disk does not boot"), std::string::npos) << zipped["README.TXT"];
    EXPECT_NE(zipped["README.TXT"].find("tools/release --boot DOSFLOPPY.IMG"), std::string::npos);
    EXPECT_EQ(zipped["QUICKREF.TXT"], slurp(fs::path(RZK_ROOT_DIR) / "doc" / "QUICKREF.TXT"));
    EXPECT_NE(zipped["LICENSE.TXT"].find("MIT License\r\n\r\nCopyright (c) 2027 RZ-K developers\r\n"),
              std::string::npos)
        << zipped["LICENSE.TXT"];
    EXPECT_EQ(zipped["RZ-K.TXT"].rfind("RZ-K " + rev + " ", 0), 0u) << "the guide's title names the revision";

    // SHA256.TXT: one line per other file, each sum right
    std::istringstream list(zipped["SHA256.TXT"]);
    std::set<std::string> listed;
    for (std::string line; std::getline(list, line);) {
        // getline removes only the LF; a CR left on would become part of the file name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The name starts at offset 66, after 64 hex digits and two separator characters, so a
        // usable line must be longer than that.
        ASSERT_GT(line.size(), 66u) << line;
        std::string name = line.substr(66);
        listed.insert(name);
        EXPECT_EQ(line.substr(0, 64), sha256(work / "z" / name)) << name;
    }
    std::set<std::string> others = expected;
    // The list cannot contain its own sum, because writing it in would change the file.
    others.erase("SHA256.TXT");
    EXPECT_EQ(listed, others);
    fs::remove_all(work);
}

}  // namespace
