// harness.cpp - see harness.h. The program's sources are compiled for the fuzz build with
// exit, fopen, fclose and remove renamed to the rzk_fuzz_* functions below (and main to
// rzk_main); the product build never sees any of this.
#include "harness.h"

#include <dirent.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <new>
#include <set>

#include "function/function.h"
#include "obj/o_smbios/o_smbios.h"
#include "objfrm.h"
#include "platform/conio.h"
#include "platform/logfile.h"
#include "record.h"
#include "rz-k.h"
#include "work.h"

int rzk_main(int argc, char *argv[]);
FILE *rzk_sim_fopen(const char *szName, const char *szMode);  // platform/sim/textmode.cpp

namespace {

jmp_buf gJump;
bool gbInRun = false;
int gnExitCode = 0;
int gnLastStatus = fuzz::MACHINE_REFUSED;
std::string gLastOutput;
std::string gScratch;
std::set<FILE *> gOpenFiles;  // files the program opened and has not closed
// The scratch directory between inputs: while no run could have changed it (no file
// opened for writing, none removed), it holds exactly gScratchFiles, and an input's files
// that are already there are not written again. gWanted: the files of the current input;
// the others are removed before its run.
bool gbScratchDirty = true;
std::map<std::string, std::string> gScratchFiles;
std::set<std::string> gWanted;

// Every global of the driver, the work module and the record, saved as it stands before the first
// run and put back before each one: a run starts as a fresh process would.
struct Saved {
    void *p;
    size_t n;
    std::vector<uint8_t> bytes;
};
std::vector<Saved> gSaved;

// Expands the lists the globals are defined from (rz-k.h, work.h, record.h): a global added there is
// saved and put back without a word here.
#define RZK_FUZZ_GLOBAL(type, name, bounds, value) {&(name), sizeof(name), {}},
void save_globals()
{
    gSaved = {RZK_DRIVER_GLOBALS(RZK_FUZZ_GLOBAL) RZK_WORK_GLOBALS(RZK_FUZZ_GLOBAL)
                  RZK_RECORD_GLOBALS(RZK_FUZZ_GLOBAL)};
    for (Saved &s : gSaved) s.bytes.assign((uint8_t *)s.p, (uint8_t *)s.p + s.n);
}

void restore_globals()
{
    for (Saved &s : gSaved) memcpy(s.p, s.bytes.data(), s.n);
}

void init_once()
{
    if (!gScratch.empty()) return;
    save_globals();
    char tmpl[] = "/tmp/rzk-fuzz-XXXXXX";
    const char *tmp = getenv("TMPDIR");
    std::string t = std::string(tmp && *tmp ? tmp : "/tmp") + "/rzk-fuzz-XXXXXX";
    std::vector<char> buf(t.begin(), t.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data()) && !mkdtemp(tmpl)) {
        perror("rzk-fuzz: mkdtemp");
        abort();
    }
    gScratch = buf[0] ? buf.data() : tmpl;
    atexit([] {
        gbScratchDirty = true;
        fuzz::new_input();
        rmdir(gScratch.c_str());
    });
}

// As the process exit would: the static destructors in reverse order, then every file the
// program left open is closed.
void end_of_process()
{
    Sm.~obj_SmBIOS();
    MM.~obj_FRM();
    pega.~obj_Function();
    for (FILE *f : gOpenFiles) fclose(f);
    gOpenFiles.clear();
}

// As static construction would: zeroed storage, then the constructors in their order.
void start_of_process()
{
    memset((void *)&pega, 0, sizeof pega);
    new (&pega) obj_Function();
    memset((void *)&MM, 0, sizeof MM);
    new (&MM) obj_FRM();
    memset((void *)&Sm, 0, sizeof Sm);
    new (&Sm) obj_SmBIOS();
}

}  // namespace

extern "C" {

[[noreturn]] void rzk_fuzz_exit(int code) noexcept
{
    fflush(stdout);
    if (!gbInRun) _exit(code);
    gbInRun = false;
    gnExitCode = code;
    longjmp(gJump, 1);
}

FILE *rzk_fuzz_fopen(const char *name, const char *mode)
{
    if (name == nullptr || *name == 0) return nullptr;
    if (mode == nullptr || mode[0] != 'r' || strchr(mode, '+')) gbScratchDirty = true;
    // As on the simulated PC: a file read as text is read as DOS text mode reads it.
    FILE *f = rzk_sim_fopen(fuzz::scratch_path(name).c_str(), mode);
    if (f) gOpenFiles.insert(f);
    return f;
}

int rzk_fuzz_fclose(FILE *f)
{
    if (gOpenFiles.erase(f) == 0) {
        fprintf(stderr, "rzk-fuzz: fclose of a file the program does not hold open\n");
        abort();
    }
    return fclose(f);
}

int rzk_fuzz_remove(const char *name) noexcept
{
    if (name == nullptr || *name == 0) return -1;
    gbScratchDirty = true;
    return remove(fuzz::scratch_path(name).c_str());
}

}  // extern "C"

// The result record's line goes to the scratch directory too, whole or not at all as on
// the simulated PC.
int rzk_fuzz_log_append(const char *name, const char *text, unsigned length)
{
    if (name == nullptr || *name == 0) return LOG_NO_OPEN;
    gbScratchDirty = true;
    return nLogAppend(fuzz::scratch_path(name).c_str(), text, length);
}

namespace fuzz {

std::string scratch_path(const std::string &name)
{
    init_once();
    // One flat directory: separators become '_', and "." or ".." cannot name it or its parent.
    std::string flat = name;
    for (char &c : flat)
        if (c == '/' || c == '\\') c = '_';
    if (flat == "." || flat == "..") flat = "_" + flat;
    return gScratch + "/" + flat;
}

void put_file(const std::string &name, const uint8_t *p, size_t n)
{
    gWanted.insert(name);
    auto known = gScratchFiles.find(name);
    if (!gbScratchDirty && known != gScratchFiles.end() && known->second.size() == n &&
        (n == 0 || memcmp(known->second.data(), p, n) == 0))
        return;
    // A new file rather than the old one cut short: the file system writes back a file
    // truncated and rewritten when it is closed, which costs a disk write per input.
    if (known != gScratchFiles.end()) unlink(scratch_path(name).c_str());
    gScratchFiles[name].assign(reinterpret_cast<const char *>(p), n);
    FILE *f = fopen(scratch_path(name).c_str(), "wb");
    if (!f || (n && fwrite(p, 1, n, f) != n) || fclose(f) != 0) {
        perror("rzk-fuzz: scratch file");
        abort();
    }
}

void put_file(const std::string &name, const std::string &text)
{
    put_file(name, reinterpret_cast<const uint8_t *>(text.data()), text.size());
}

void new_input()
{
    init_once();
    gWanted.clear();
    if (!gbScratchDirty) return;
    gbScratchDirty = false;
    gScratchFiles.clear();
    DIR *d = opendir(gScratch.c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (dirent *e = readdir(d))
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
    closedir(d);
    for (const std::string &n : names) unlink((gScratch + "/" + n).c_str());
}

void set_key(sim::Config &c, const std::string &kv)
{
    std::string err;
    if (!c.set(kv, &err)) {
        fprintf(stderr, "rzk-fuzz: machine key refused: %s: %s\n", kv.c_str(), err.c_str());
        abort();
    }
}

int run_program(const sim::Config &c, const std::vector<std::string> &args)
{
    init_once();
    sim::Machine &m = sim::machine();
    std::string err;
    gnLastStatus = MACHINE_REFUSED;
    gLastOutput.clear();
    // Files an input before this one left that this one did not put there.
    for (auto it = gScratchFiles.begin(); it != gScratchFiles.end();) {
        if (gWanted.count(it->first)) {
            ++it;
            continue;
        }
        unlink(scratch_path(it->first).c_str());
        it = gScratchFiles.erase(it);
    }
    sim::Config cc = c;
    cc.capture_stdout = true;
    if (!m.reset(cc, &err)) return MACHINE_REFUSED;

    restore_globals();
    window(1, 1, 80, 25);
    textattr(7);
    start_of_process();

    std::vector<std::vector<char>> store;
    std::vector<char *> argv;
    store.push_back({'R', 'Z', '-', 'K', '.', 'C', 'O', 'M', 0});
    for (const std::string &a : args) {
        store.emplace_back(a.begin(), a.end());
        store.back().push_back(0);
    }
    for (auto &s : store) argv.push_back(s.data());
    argv.push_back(nullptr);

    if (setjmp(gJump) == 0) {
        gbInRun = true;
        rzk_main(static_cast<int>(store.size()), argv.data());
        fprintf(stderr, "rzk-fuzz: main returned instead of ending through End\n");
        abort();
    }
    int status = gnExitCode & 0xFF;
    static const bool bTrace = getenv("RZK_FUZZ_TRACE") != nullptr;
    if (bTrace) {
        fprintf(stderr, "rzk-fuzz: status %d:", status);
        for (const std::string &a : args) fprintf(stderr, " \"%s\"", a.c_str());
        fprintf(stderr, "\n");
    }
    if (status != 0 && status != 255 && status != STATUS_NO_KEY) {
        fprintf(stderr, "rzk-fuzz: exit status %d (only 0 and 255 are errorlevels)\n", gnExitCode);
        abort();
    }

    // Exit processing under the same guard: a destructor that ends the run again is caught.
    if (setjmp(gJump) == 0) {
        gbInRun = true;
        end_of_process();
        gbInRun = false;
    } else {
        fprintf(stderr, "rzk-fuzz: exit called again during exit processing\n");
        abort();
    }
    if (m.stats.bad_frees != 0) {
        fprintf(stderr, "rzk-fuzz: the program freed a far block it was never given\n");
        abort();
    }

    // The console layer keeps the second half of an extended key for the next getch; a
    // real run ends with the process, so it must not reach the next input.
    m.keys.clear();
    m.next_key = 0;
    m.idle_polls_seen = 0;
    if (setjmp(gJump) == 0) {
        gbInRun = true;
        while (kbhit()) getch();
        gbInRun = false;
    }
    gnLastStatus = status;
    gLastOutput = m.stdout_text;
    return status;
}

int last_status() { return gnLastStatus; }
const std::string &last_output() { return gLastOutput; }

}  // namespace fuzz
