// replay.cpp - rzk-fuzz-replay: runs saved fuzz inputs through their targets, the way the
// fuzzer ran them, in any build (no libFuzzer needed). Each argument is a directory whose
// subdirectories are named after the targets (cmdline, restore, smbios, e820, format,
// tail, stdio) and hold one input per file. A finding aborts (or the sanitizers stop the process)
// with the file named on standard error just before. Each input runs twice, and both runs
// must end alike (status and standard output): a run that depends on the one before could
// not be reproduced from its input alone.
//
//   rzk-fuzz-replay DIR...            as above
//   rzk-fuzz-replay --fresh DIR...    besides, each input's first run (after the input
//                                     before it, in this process) must end as the same
//                                     input does in a fresh process of its own
//   rzk-fuzz-replay --one TARGET FILE RESULT   (what --fresh starts) one run, its status
//                                     and standard output written to RESULT
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "harness.h"

namespace fs = std::filesystem;

extern char **environ;

namespace {

using Target = int (*)(const uint8_t *, size_t);
const std::map<std::string, Target> kTargets = {
    {"cmdline", fuzz::target_cmdline}, {"restore", fuzz::target_restore}, {"smbios", fuzz::target_smbios},
    {"e820", fuzz::target_e820},       {"format", fuzz::target_format},   {"tail", fuzz::target_tail},
    {"stdio", fuzz::target_stdio},
};

std::vector<uint8_t> slurp(const fs::path &f)
{
    std::ifstream in(f, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The last run's end as one text: status, then standard output.
std::string outcome() { return std::to_string(fuzz::last_status()) + "\n" + fuzz::last_output(); }

// The same input in a process of its own (this program with --one); its outcome, or a
// text no run gives when that process failed.
std::string fresh_outcome(const char *self, const std::string &target, const fs::path &file)
{
    char tmpl[] = "/tmp/rzk-fuzz-fresh-XXXXXX";
    const char *tmp = getenv("TMPDIR");
    std::string t = std::string(tmp && *tmp ? tmp : "/tmp") + "/rzk-fuzz-fresh-XXXXXX";
    std::vector<char> name(t.begin(), t.end());
    name.push_back(0);
    int fd = mkstemp(name.data());
    if (fd < 0 && (fd = mkstemp(tmpl)) >= 0) name.assign(tmpl, tmpl + sizeof tmpl);
    if (fd < 0) return "(no result file)";
    close(fd);
    std::string sFile = file.string();
    const char *argv[] = {self, "--one", target.c_str(), sFile.c_str(), name.data(), nullptr};
    pid_t pid;
    int status = -1;
    if (posix_spawn(&pid, self, nullptr, nullptr, const_cast<char **>(argv), environ) == 0) waitpid(pid, &status, 0);
    std::vector<uint8_t> r = slurp(name.data());
    unlink(name.data());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "(the fresh process failed)";
    return std::string(r.begin(), r.end());
}

}  // namespace

int main(int argc, char **argv)
{
    // The program's standard output is of no interest here, and would bury the names.
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, 1);

    if (argc == 5 && std::string(argv[1]) == "--one") {
        auto t = kTargets.find(argv[2]);
        if (t == kTargets.end()) return 2;
        std::vector<uint8_t> bytes = slurp(argv[3]);
        t->second(bytes.data(), bytes.size());
        std::ofstream out(argv[4], std::ios::binary);
        out << outcome();
        return out ? 0 : 1;
    }
    const bool blFresh = argc > 1 && std::string(argv[1]) == "--fresh";
    char self[4096];
    ssize_t nSelf = readlink("/proc/self/exe", self, sizeof self - 1);
    self[nSelf > 0 ? nSelf : 0] = 0;

    unsigned nRun = 0;
    for (int i = blFresh ? 2 : 1; i < argc; ++i) {
        if (!fs::is_directory(argv[i])) {
            fprintf(stderr, "rzk-fuzz-replay: not a directory: %s\n", argv[i]);
            return 2;
        }
        for (const auto &t : kTargets) {
            fs::path dir = fs::path(argv[i]) / t.first;
            if (!fs::is_directory(dir)) continue;
            std::vector<fs::path> files;
            for (const auto &e : fs::directory_iterator(dir))
                if (e.is_regular_file()) files.push_back(e.path());
            std::sort(files.begin(), files.end());
            for (const fs::path &f : files) {
                std::vector<uint8_t> bytes = slurp(f);
                fprintf(stderr, "rzk-fuzz-replay: %s\n", f.c_str());
                t.second(bytes.data(), bytes.size());
                int nStatus = fuzz::last_status();
                std::string out = fuzz::last_output();
                // format, tail and stdio run no program: nothing of theirs outlives an input
                if (blFresh && t.first != "format" && t.first != "tail" && t.first != "stdio" &&
                    outcome() != fresh_outcome(self, t.first, f)) {
                    fprintf(stderr,
                            "rzk-fuzz-replay: %s: ends otherwise after the input before it than in a "
                            "fresh process\n",
                            f.c_str());
                    return 1;
                }
                t.second(bytes.data(), bytes.size());
                if (fuzz::last_status() != nStatus || fuzz::last_output() != out) {
                    fprintf(stderr, "rzk-fuzz-replay: %s: a second run ends otherwise (status %d, then %d)\n",
                            f.c_str(), nStatus, fuzz::last_status());
                    return 1;
                }
                ++nRun;
            }
        }
    }
    fprintf(stderr, "rzk-fuzz-replay: %u inputs replayed\n%u passed, 0 failed\n", nRun, nRun);
    return 0;
}
