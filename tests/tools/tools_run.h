// tools_run.h - small helpers of the tools tests: a command through the shell with its
// output and status, files read and written whole, a temporary folder removed afterwards.
#ifndef RZK_TESTS_TOOLS_TOOLS_RUN_H
#define RZK_TESTS_TOOLS_TOOLS_RUN_H

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

struct CommandResult {
    int status = -1;  // exit status, -1 when it did not exit
    std::string out;  // standard output and error together
};

// Runs COMMAND with /bin/sh, standard error joined to standard output.
inline CommandResult run_command(const std::string &command)
{
    CommandResult r;
    FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) r.out.append(buf, n);
    int w = pclose(pipe);
    r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
    return r;
}

inline std::string quoted(const std::string &s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string read_whole(const std::filesystem::path &p)
{
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void write_whole(const std::filesystem::path &p, const std::string &text)
{
    std::ofstream f(p, std::ios::binary);
    f << text;
}

// A fresh folder under the temporary directory, removed with the object.
struct TempDir {
    std::filesystem::path path;
    TempDir()
    {
        std::string t = (std::filesystem::temp_directory_path() / "rzk-tools-XXXXXX").string();
        if (mkdtemp(t.data())) path = t;
    }
    ~TempDir()
    {
        if (!path.empty()) std::filesystem::remove_all(path);
    }
};

#endif
