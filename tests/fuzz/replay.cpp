// replay.cpp - rzk-fuzz-replay: runs saved fuzz inputs through their targets, the way the
// fuzzer ran them, in any build (no libFuzzer needed). Each argument is a directory whose
// subdirectories are named after the targets (cmdline, restore, smbios, e820, format) and
// hold one input per file. A finding aborts (or the sanitizers stop the process) with the
// file named on standard error just before. Each input runs twice, and both runs must end
// alike (status and standard output): a run that depends on the one before could not be
// reproduced from its input alone.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "harness.h"

namespace fs = std::filesystem;

int main(int argc, char **argv)
{
    const std::map<std::string, int (*)(const uint8_t *, size_t)> targets = {
        {"cmdline", fuzz::target_cmdline}, {"restore", fuzz::target_restore}, {"smbios", fuzz::target_smbios},
        {"e820", fuzz::target_e820},       {"format", fuzz::target_format},
        {"tail", fuzz::target_tail},
    };
    // The program's standard output is of no interest here, and would bury the names.
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, 1);

    unsigned nRun = 0;
    for (int i = 1; i < argc; ++i) {
        if (!fs::is_directory(argv[i])) {
            fprintf(stderr, "rzk-fuzz-replay: not a directory: %s\n", argv[i]);
            return 2;
        }
        for (const auto &t : targets) {
            fs::path dir = fs::path(argv[i]) / t.first;
            if (!fs::is_directory(dir)) continue;
            std::vector<fs::path> files;
            for (const auto &e : fs::directory_iterator(dir))
                if (e.is_regular_file()) files.push_back(e.path());
            std::sort(files.begin(), files.end());
            for (const fs::path &f : files) {
                std::ifstream in(f, std::ios::binary);
                std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                fprintf(stderr, "rzk-fuzz-replay: %s\n", f.c_str());
                t.second(bytes.data(), bytes.size());
                int nStatus = fuzz::last_status();
                std::string out = fuzz::last_output();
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
