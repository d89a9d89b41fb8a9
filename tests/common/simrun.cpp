// simrun.cpp - see simrun.h. A run that outlives its timeout is killed (its PID only)
// and reported as hung; the directory is removed afterwards unless RZK_SIM_KEEP is set.
#include "simrun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "files.h"

#ifndef RZK_SIM_PATH
#error "RZK_SIM_PATH must name the rz-k-sim executable"
#endif

namespace fs = std::filesystem;

namespace {

// The stream closes on return, so the whole text is in the file before run_sim goes on to start
// the child.
void spill(const fs::path &p, const std::string &text)
{
    std::ofstream f(p, std::ios::binary);
    f << text;
}

double now_s()
{
    // A monotonic clock keeps a change of the system time from moving the deadline computed in
    // run_sim.
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// The standard error of every run of the current test (a sanitizer's report, a warning of
// the simulated PC): printed when the test fails, so a report is never lost behind a
// wrong exit status alone.
struct ChildErr {
    std::string args, err;
};
// Filled by run_sim, one entry a run, and emptied at the start and end of each test, so a failure
// prints only its own runs.
std::vector<ChildErr> g_child_err;

class ChildErrPrinter : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { g_child_err.clear(); }
    void OnTestEnd(const ::testing::TestInfo &info) override
    {
        if (info.result() && info.result()->Failed())
            for (const ChildErr &c : g_child_err)
                if (!c.err.empty())
                    fprintf(stderr, "--- standard error of rz-k-sim %s ---\n%s%s--- end ---\n", c.args.c_str(),
                            c.err.c_str(), c.err.back() == '\n' ? "" : "\n");
        g_child_err.clear();
    }
};

// Appended once, before any test runs (gtest_main's RUN_ALL_TESTS comes later).
const bool g_printer_added = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ChildErrPrinter);
    // The value is of no interest; it lets the initializer run before main. gtest owns the
    // appended listener and deletes it.
    return true;
}();

}  // namespace

// Prepares the directory and the command line, forks, collects both output streams until they
// close or time runs out, then reads the report files into the result. A failed setup returns
// early with setup_error set and status still -1.
SimResult run_sim(const SimMachine &m, const std::vector<std::string> &args)
{
    SimResult r;
    // mkdtemp replaces the X's in place, so tmpl then holds the real path.
    std::string tmpl = (fs::temp_directory_path() / "rzk-sim-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        r.setup_error = "mkdtemp failed";
        return r;
    }
    // The program works in run; the harness's own reports go to out, so they never show up in
    // r.files.
    const fs::path top = tmpl, run = top / "run", out = top / "out";
    fs::create_directory(run);
    fs::create_directory(out);
    for (const auto &f : m.files) {
        // "NAME/x" makes NAME a directory: a file name the program cannot create or read.
        fs::create_directories((run / f.first).parent_path());
        spill(run / f.first, f.second);
    }

    std::vector<std::string> argv = {m.binary.empty() ? std::string(RZK_SIM_PATH) : m.binary};
    // Without sim_options the machine_file and settings fields have no effect.
    if (!m.sim_options) {
        argv.insert(argv.end(), args.begin(), args.end());
    } else if (!m.machine_file.empty()) {
        spill(out / "machine.txt", m.machine_file);
        argv.insert(argv.end(), {"--machine", (out / "machine.txt").string()});
    }
    if (m.sim_options) {
        for (const std::string &s : m.settings) argv.insert(argv.end(), {"--set", s});
        // FA0h is 4000 bytes: 2000 screen cells of two bytes each.
        argv.insert(argv.end(), {"--screen", (out / "screen.txt").string(), "--cursor", (out / "cursor.txt").string(),
                                 "--memlog", (out / "memlog.txt").string(), "--stats", (out / "stats.txt").string(),
                                 "--dump", "B8000:FA0:" + (out / "screen.bin").string(), "--"});
        argv.insert(argv.end(), args.begin(), args.end());
    }

    int pout[2], perr[2];
    if (pipe(pout) || pipe(perr)) {
        r.setup_error = "pipe failed";
        return r;
    }
    pid_t pid = fork();
    if (pid == 0) {
        // execv wants a null-terminated array of mutable pointers; these point into argv, which
        // the child has as its own copy.
        std::vector<char *> cargv;
        for (std::string &a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        // The chdir comes before execv, so a relative binary path is resolved from the run
        // directory. _exit skips the exit handlers and stdio buffers inherited from the test
        // process.
        if (chdir(run.c_str()) != 0) _exit(127);
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        dup2(pout[1], 1);
        dup2(perr[1], 2);
        close(pout[0]);
        close(perr[0]);
        execv(cargv[0], cargv.data());
        _exit(127);
    }
    // The parent must drop its write ends, or read would never report the end of the streams.
    close(pout[1]);
    close(perr[1]);
    const double deadline = now_s() + m.timeout_s;
    pollfd fds[2] = {{pout[0], POLLIN, 0}, {perr[0], POLLIN, 0}};
    std::string *sinks[2] = {&r.out, &r.err};
    int open_fds = 2;
    // Both pipes are drained together, since a child blocked on one full pipe would never finish
    // the other.
    while (open_fds) {
        // With a 10 s timeout and 4 s gone this waits up to 6000 ms; less than 1 ms left truncates
        // to 0 and counts as timed out.
        int wait_ms = static_cast<int>((deadline - now_s()) * 1000);
        if (wait_ms <= 0) {
            r.hung = true;
            kill(pid, SIGKILL);
            break;
        }
        // An interrupted poll is retried, and the deadline is checked again first.
        if (poll(fds, 2, wait_ms) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            // A hang-up is also handled by reading: that fetches what is left, then returns 0.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[65536];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                // poll ignores negative descriptors, so the other stream can go on alone.
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    for (pollfd &f : fds)
        if (f.fd >= 0) close(f.fd);
    int wstatus = 0;
    // Reaps the child, killed or not. A killed one sets r.signal and leaves status at -1.
    waitpid(pid, &wstatus, 0);
    if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) r.signal = WTERMSIG(wstatus);
    {
        std::string shown;
        for (const std::string &a : args) shown += (shown.empty() ? "" : " ") + a;
        const size_t keep = 64 * 1024;  // a runaway child's error stream stays readable
        // Only this copy is cut; r.err stays whole.
        g_child_err.push_back({shown, r.err.size() > keep ? r.err.substr(0, keep) + "[...]\n" : r.err});
    }

    std::istringstream screen(slurp(out / "screen.txt"));
    for (std::string line; std::getline(screen, line);) r.screen.push_back(line);
    std::string cells = slurp(out / "screen.bin");
    // Character and attribute alternate: column 1 of row 2 is bytes 160 and 161, index 80 in both
    // strings.
    for (size_t i = 0; i + 1 < cells.size(); i += 2) {
        r.chars += cells[i];
        r.attrs += cells[i + 1];
    }
    std::string cursor = slurp(out / "cursor.txt");
    sscanf(cursor.c_str(), "x=%d y=%d start=%d end=%d", &r.cursor_x, &r.cursor_y, &r.cursor_start, &r.cursor_end);
    std::istringstream memlog(slurp(out / "memlog.txt"));
    for (std::string line; std::getline(memlog, line);) {
        unsigned a, b;
        // Both bounds are hexadecimal: "A0-AF" becomes {160, 175}. Lines of another form are
        // skipped.
        if (sscanf(line.c_str(), "%x-%x", &a, &b) == 2) r.memlog.push_back({a, b});
    }
    std::istringstream stats(slurp(out / "stats.txt"));
    for (std::string line; std::getline(stats, line);) {
        size_t eq = line.find('=');
        // Splits at the first '=' and reads a decimal count: "kbd_polls=12" stores 12.
        if (eq != std::string::npos) r.stats[line.substr(0, eq)] = strtoull(line.c_str() + eq + 1, nullptr, 10);
    }
    // Takes the top level only, input files included; files in subdirectories are not collected.
    for (const auto &e : fs::directory_iterator(run))
        if (e.is_regular_file()) r.files[e.path().filename().string()] = slurp(e.path());
    if (!getenv("RZK_SIM_KEEP")) fs::remove_all(top);
    return r;
}

std::string args_text(const std::vector<std::string> &args)
{
    std::string s;
    for (const std::string &a : args) s += a + " ";
    return s;
}

SimResult run_checked(const SimMachine &m, const std::vector<std::string> &args)
{
    // EXPECT rather than ASSERT, so the caller still gets the result after a failure.
    SimResult r = run_sim(m, args);
    EXPECT_EQ(r.setup_error, "");
    EXPECT_FALSE(r.hung) << args_text(args);
    return r;
}

SimResult run_checked(const std::vector<std::string> &args, std::vector<std::string> settings,
                      std::map<std::string, std::string> files)
{
    SimMachine m;
    m.settings = std::move(settings);
    m.files = std::move(files);
    return run_checked(m, args);
}

SimResult run_clean(const SimMachine &m, const std::vector<std::string> &args)
{
    SimResult r = run_checked(m, args);
    EXPECT_EQ(r.signal, 0) << args_text(args);
    // A child that could not be executed exits with 127 and fails here.
    EXPECT_TRUE(r.status == 0 || r.status == 255) << r.status << " " << args_text(args) << "\n" << r.err;
    return r;
}

Outcome outcome_of(const SimResult &r)
{
    Outcome o;
    // A run that failed in setup gives -1 too, the default status.
    o.errorlevel = r.hung || r.signal ? -1 : r.status;
    o.output = r.out;
    for (const std::string &row : r.screen) o.screen.push_back(trimmed(row));
    return o;
}
