// rzk-qemu-run: boots RZ-K.COM (or another .COM) once under QEMU with the given
// command line and prints its standard output, the final screen in a frame, the
// cursor, the files the run left and the errorlevel. --interactive shows the boot in
// QEMU's curses display on the terminal, for a person to drive. The exit status is the
// program's errorlevel; 125 when the rig itself failed (the reason goes to stderr).
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "qemu_rig.h"

namespace {

// Also returned when the rig worked but the run has no errorlevel (-1 after a fault, an Abort or a
// program that never started).
constexpr int RIG_FAILED = 125;

// Goes to stderr even for --help, which keeps stdout for the report of a run.
void vUsage()
{
    std::fprintf(stderr, "usage: rzk-qemu-run [options] [--] ARGS...\n"
                         "  ARGS become the command tail, joined by blanks; an argument with a blank\n"
                         "  in it, or an empty one, is put in double quotes\n"
                         "  -m MB               guest memory (default 2048)\n"
                         "  --kvm               run on the processor through KVM\n"
                         "  --q35               machine q35 instead of pc\n"
                         "  --smbios ARG        one QEMU -smbios argument (repeatable)\n"
                         "  --qemu ARG          one more QEMU argument (repeatable)\n"
                         "  --program FILE.COM  the .COM to run (default: the built RZ-K.COM)\n"
                         "  --file NAME=PATH    a host file placed in the RAM file system\n"
                         "  --keys TEXT         keys in the BIOS buffer at the start (\\e Esc, \\r Enter)\n"
                         "  --key-after S:KEYS  KEYS once S seconds of the run have passed (NNNt: NNN timer\n"
                         "                      ticks, 18.2 a second); KEYS is Esc, Enter, Space, Tab or text\n"
                         "                      as for --keys (repeatable), e.g. --key-after 5:Esc -- /A 100000\n"
                         "  --interactive       QEMU's curses display in this terminal: type to the program\n"
                         "                      yourself (Esc stops /T and /A); the report follows its end;\n"
                         "                      Alt-2 shows QEMU's monitor, where quit leaves QEMU at once\n"
                         "  --redirect NAME     standard output to the file NAME (> NAME)\n"
                         "  --out DIR           write the files left after the run into DIR\n"
                         "  --attrs             also print the screen's attribute bytes\n"
                         "  --timeout S         seconds before QEMU is killed (default 20; 120 with --kvm;\n"
                         "                      a day with --interactive)\n"
                         "Files the run left are shown after the screen: text ones (the /A log RZ-K.LOG)\n"
                         "in full, others by name and size (--out DIR keeps them).\n");
}

// Walks the text once: a backslash takes the next character with it, so \e gives 1Bh, and \r and
// \n both give the carriage return that types Enter. Any other escaped character stands for
// itself, which is how a doubled backslash types one.
std::string szUnescape(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // The length test keeps a lone backslash at the very end as an ordinary character instead
        // of reading past the text.
        if (s[i] == '\\' && i + 1 < s.size()) {
            char c = s[++i];
            out += c == 'e' ? '\x1B' : c == 'r' || c == 'n' ? '\r' : c == 't' ? '\t' : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

// "S:KEYS" or "NNNt:KEYS" of --key-after; false when it is neither.
bool blParseKeyAfter(const std::string &v, qemu_rig::KeysAfter *pAfter)
{
    // Only the first colon divides, so the keys may hold colons: "5:a:b" types a:b after 5
    // seconds.
    size_t colon = v.find(':');
    // Refusing an empty time here is what allows when.back() below.
    if (colon == std::string::npos || colon == 0 || colon + 1 >= v.size()) return false;
    std::string when = v.substr(0, colon), keys = v.substr(colon + 1);
    char *end = nullptr;
    if (when.back() == 't') {
        when.pop_back();
        unsigned long n = std::strtoul(when.c_str(), &end, 10);
        // "t:Esc" leaves nothing once the t is gone, hence the test for empty. strtoul accepts a
        // minus sign and wraps the value round, so the sign is looked for in the text; a number
        // too long for it comes back as ULONG_MAX and fails the upper limit.
        if (when.empty() || *end || when[0] == '-' || n > 0xFFFFFFF) return false;
        pAfter->nTicks = unsigned(n);
    } else {
        double s = std::strtod(when.c_str(), &end);
        // Written as !(s >= 0) so that "nan", which strtod accepts, is refused too; "inf" fails
        // the limit of one day.
        if (*end || !(s >= 0) || s > 86400) return false;
        // The PC timer runs at 1193182 Hz and ticks once per 65536 counts, about 18.2065 times a
        // second; adding 0.5 rounds to the nearest tick. 5 seconds give 91.03, so 91 ticks, the
        // same as "91t".
        pAfter->nTicks = unsigned(s * 1193182.0 / 65536.0 + 0.5);
    }
    // Names match whole and in this case only: "Esc" is one key, while "esc" types the three
    // letters.
    struct {
        const char *szName;
        uint16_t wKey;
    } names[] = {{"Esc", qemu_rig::KEY_ESC},
                 {"Enter", qemu_rig::KEY_ENTER},
                 {"Space", qemu_rig::KEY_SPACE},
                 {"Tab", qemu_rig::KEY_TAB}};
    // Starting from an empty list lets emptiness after the loop mean that no name matched and the
    // text is to be typed.
    pAfter->keys.clear();
    for (const auto &n : names)
        if (keys == n.szName) pAfter->keys.push_back(n.wKey);
    if (pAfter->keys.empty()) pAfter->keys = qemu_rig::Keys(szUnescape(keys));
    // One character without a key refuses the whole option, so a run never gets only part of the
    // keys asked for.
    for (uint16_t k : pAfter->keys)
        if (k == 0) return false;  // a character no key types
    return !pAfter->keys.empty();
}

std::string szUpper(std::string s)
{
    // The cast matters for bytes above 7Fh: toupper is undefined for negative values, which a
    // signed char would give.
    for (char &c : s) c = char(std::toupper(uint8_t(c)));
    return s;
}

// A file shown in full: no NUL and not too long for a terminal.
bool blLooksLikeText(const std::string &data) { return data.size() <= 16384 && data.find('\0') == std::string::npos; }

}  // namespace

// Options fill one job with one run until "--" or the first word that is no option; the rest
// becomes the command tail. After the checks the job boots once, and the report and the --out
// files are written before blOK is looked at, so a failed rig still shows whatever arrived.
int main(int argc, char **argv)
{
    qemu_rig::QemuJob job;
    job.szProgramPath = RZK_COM_PATH;
    qemu_rig::QemuRun run;
    std::string szOutDir;
    bool blAttrs = false, blTimeoutSet = false, blInteractive = false;
    std::string szArgs;
    int i = 1;
    for (; i < argc; ++i) {
        std::string a = argv[i];
        // Moves the shared index i on to the value, so the loop's own step then passes it. The
        // next word is taken as it stands, even with a leading dash, which --qemu needs. A missing
        // value ends the process here, so callers get a string without checking.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "rzk-qemu: %s needs a value\n", a.c_str());
                std::exit(RIG_FAILED);
            }
            return argv[++i];
        };
        if (a == "--") {
            // Steps over the "--" itself; what follows goes to the program even when it is spelled
            // like an option above.
            ++i;
            break;
        } else if (a == "-m") {
            job.nMemoryMB = unsigned(std::atoi(value().c_str()));
        } else if (a == "--kvm") {
            job.blKvm = true;
        } else if (a == "--q35") {
            job.szMachine = "q35";
        } else if (a == "--smbios") {
            job.extraArgs.push_back("-smbios");
            job.extraArgs.push_back(value());
        } else if (a == "--qemu") {
            job.extraArgs.push_back(value());
        } else if (a == "--program") {
            job.szProgramPath = value();
        } else if (a == "--file") {
            std::string v = value();
            // The first equals sign divides, so the host path may contain more of them.
            size_t eq = v.find('=');
            if (eq == std::string::npos) {
                std::fprintf(stderr, "rzk-qemu: --file wants NAME=PATH\n");
                return RIG_FAILED;
            }
            job.hostFiles[v.substr(0, eq)] = v.substr(eq + 1);
        } else if (a == "--keys") {
            run.keysNow = qemu_rig::Keys(szUnescape(value()));
        } else if (a == "--key-after") {
            std::string v = value();
            qemu_rig::KeysAfter after;
            if (!blParseKeyAfter(v, &after)) {
                std::fprintf(stderr,
                             "rzk-qemu: --key-after wants SECONDS:KEYS or TICKSt:KEYS (e.g. 5:Esc, 91t:Esc), not %s\n",
                             v.c_str());
                return RIG_FAILED;
            }
            // Each --key-after adds a group, whereas a second --keys replaces the first.
            run.keysLater.push_back(after);
        } else if (a == "--interactive") {
            blInteractive = true;
        } else if (a == "--redirect") {
            run.szRedirect = value();
        } else if (a == "--out") {
            szOutDir = value();
        } else if (a == "--attrs") {
            blAttrs = true;
        } else if (a == "--timeout") {
            job.nTimeoutSeconds = unsigned(std::atoi(value().c_str()));
            blTimeoutSet = true;
        } else if (a == "--help") {
            vUsage();
            return 0;
        } else {
            // i stays on this word, so the loop below picks it up as the first program argument.
            break;  // the program's arguments begin
        }
    }
    // The arguments as one command line: one with a blank in it (or an empty one)
    // goes in double quotes, which the program's startup takes as one argument.
    for (; i < argc; ++i) {
        std::string a = argv[i];
        if (!szArgs.empty()) szArgs += ' ';
        // An argument that already holds a double quote passes unchanged, so a caller can do the
        // quoting. The words -nl, /CPS and " -5" (leading blank) become: -nl /CPS " -5".
        bool blQuote = a.empty() || (a.find_first_of(" \t") != std::string::npos && a.find('"') == std::string::npos);
        szArgs += blQuote ? "\"" + a + "\"" : a;
    }
    // Decided after all options are read, so --timeout wins wherever it stands on the command
    // line.
    if (job.blKvm && !blTimeoutSet) job.nTimeoutSeconds = 120;
    if (blInteractive) {
        if (!isatty(0) || !isatty(1)) {
            std::fprintf(stderr, "rzk-qemu: --interactive needs a terminal (standard input and output)\n");
            return RIG_FAILED;
        }
        job.blInteractive = true;
        job.blClockTicks = true;  // a person's run: the log's start and end times differ
        // Comes after the KVM default, so --kvm with --interactive gets the day and not 120
        // seconds.
        if (!blTimeoutSet) job.nTimeoutSeconds = 86400;
    }
    if (!std::filesystem::is_regular_file(job.szProgramPath)) {
        std::fprintf(stderr, "rzk-qemu: %s is missing: build the target rzk_com (or give --program)\n",
                     job.szProgramPath.c_str());
        return RIG_FAILED;
    }
    run.szArgs = szArgs;
    // The job takes a copy, so everything set on run has to be in place by now.
    job.runs.push_back(run);

    qemu_rig::QemuResult result = qemu_rig::RunJob(job);
    // A rig that failed early may have no run to show.
    if (!result.runs.empty()) {
        const qemu_rig::QemuRunResult &r = result.runs[0];
        // Written by length, because the output may contain NUL bytes that would end a %s.
        std::fwrite(r.szStdout.data(), 1, r.szStdout.size(), stdout);
        if (!r.szStdout.empty() && r.szStdout.back() != '\n') std::fputc('\n', stdout);
        if (!r.szStderr.empty()) std::fprintf(stdout, "--- standard error ---\n%s\n", r.szStderr.c_str());
        std::string rule = "+" + std::string(80, '-') + "+";
        if (!r.blEnded) {
            std::printf("the run did not end: no screen, cursor or errorlevel\n");
        } else {
            std::printf("%s\n", rule.c_str());
            // No right-hand bar: ScreenLines strips trailing blanks, so the rows differ in length.
            for (const std::string &line : qemu_rig::ScreenLines(r)) std::printf("|%s\n", line.c_str());
            std::printf("%s\n", rule.c_str());
        }
        if (blAttrs && r.blEnded) {
            for (int y = 1; y <= 25; ++y) {
                std::printf("%2d ", y);
                for (int x = 1; x <= 80; ++x) std::printf("%02X", r.Attr(x, y));
                std::printf("\n");
            }
        }
        if (r.blEnded) std::printf("cursor x=%d y=%d\n", r.nCursorX, r.nCursorY);
        // The files the run made or changed (the job's own input files are left out).
        for (const auto &[szName, data] : result.files) {
            bool blInput = false;
            for (const auto &in : job.hostFiles) {
                std::ifstream f(in.second, std::ios::binary);
                std::string before((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
                // Name and bytes must both match, so an input file the run rewrote is still shown.
                // The job's names are raised to upper case because the result's names are.
                blInput |= szName == szUpper(in.first) && data == before;
            }
            if (blInput) continue;
            if (blLooksLikeText(data)) {
                std::string text;
                // DOS line ends lose their carriage return for the terminal; --out writes the
                // bytes unchanged.
                for (char c : data)
                    if (c != '\r') text += c;
                std::printf("--- %s ---\n%s", szName.c_str(), text.c_str());
                if (!text.empty() && text.back() != '\n') std::printf("\n");
            } else {
                std::printf("--- %s: %zu bytes%s ---\n", szName.c_str(), data.size(),
                            szOutDir.empty() ? " (--out DIR keeps it)" : "");
            }
        }
        if (!r.szLoadError.empty()) std::printf("not started: %s\n", r.szLoadError.c_str());
        if (!r.szFault.empty()) std::printf("fault: %s\n", r.szFault.c_str());
        if (r.blAborted) std::printf("ended by DOS: a critical error answered Abort\n");
        for (uint16_t ax : r.unknownCalls) std::printf("unknown DOS call: AX=%04X\n", ax);
        for (int v : r.changedVectors) std::printf("vector %02Xh left changed\n", v);
        if (r.nErrorLevel >= 0) std::printf("errorlevel %d\n", r.nErrorLevel);
    }
    if (!szOutDir.empty()) {
        std::filesystem::create_directories(szOutDir);
        // Unlike the listing above, this writes the input files too.
        for (const auto &[szName, data] : result.files) {
            std::ofstream out(std::filesystem::path(szOutDir) / szName, std::ios::binary);
            out.write(data.data(), std::streamsize(data.size()));
        }
    }
    // Has to precede the use of runs[0] below: blOK promises that every run reported its end, so
    // the one run is there.
    if (!result.blOK) {
        std::fprintf(stderr, "rzk-qemu: %s\n", result.szError.c_str());
        return RIG_FAILED;
    }
    const qemu_rig::QemuRunResult &r = result.runs[0];
    // Passing -1 on would leave the shell with 255, which is a valid errorlevel.
    return r.nErrorLevel >= 0 ? r.nErrorLevel : RIG_FAILED;
}
