// batch.cpp - rz-k-sim --batch FILE.BAT [args]: a DOS batch file rehearsed whole on one
// simulated PC. The batch language is interpreted here as COMMAND.COM runs it (labels and
// GOTO, IF [NOT] ERRORLEVEL n / EXIST file / "a"=="b", CALL, ECHO, REM, PAUSE, SET and
// %VAR%, %0-%9 and SHIFT, TYPE, CLS, > and >> and NUL); each RZ-K line runs the program
// in a child process that starts from the machine the lines before it left (memory, A20,
// cursor, keys, clock) and hands it back when it ends. No host program is ever run: a line
// the interpreter does not know stops the rehearsal with its line number. Every file the
// batch names lies inside the batch's folder, which stands for the root of drive A: (the
// station's boot drive); a name that leaves it stops the rehearsal the same way.
#include "platform/sim/sim.h"

#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sim {

namespace {

enum {
    EXIT_REFUSED = EXIT_BAD_MACHINE,  // a line the rehearsal does not know, a path outside
    LINES_MAX = 100000,               // lines run before a batch is taken for one that never ends
    CALL_DEPTH_MAX = 16,
};

std::string gszFolder;     // the batch's folder on the host ("." for the current one)
bool gblInLine = false;    // this process is a child running one line of the batch
int gnStateFd = -1;        // where the child writes the machine it leaves
std::string gszLineStop;   // why the child's line stopped the rehearsal ("" it did not)
int gnLineStopStatus = 0;  // and the status the rehearsal ends with

std::string upper(std::string s)
{
    for (char &c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string strip(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// The first word of s (up to a blank), and what follows it without leading blanks.
std::string first_word(const std::string &s, std::string *pRest)
{
    std::string t = strip(s);
    size_t n = t.find_first_of(" \t");
    if (pRest) *pRest = n == std::string::npos ? "" : strip(t.substr(n));
    return t.substr(0, n);
}

// The rehearsal stops: the line, the reason, the exit status.
struct Stop {
    std::string why;
    int status;
};

// The host file of a DOS name inside the batch's folder: drive A: or none, "\" or "/" as
// separators, each part found in any case (DOS names have none) or else upper case.
bool host_name(const std::string &dos, std::string *pHost, std::string *pWhy)
{
    std::string s = dos;
    if (upper(s) == "NUL" || upper(s).rfind("NUL.", 0) == 0) {
        *pHost = "/dev/null";
        return true;
    }
    if (s.size() >= 2 && s[1] == ':') {
        if (toupper(static_cast<unsigned char>(s[0])) != 'A') {
            *pWhy = "\"" + dos + "\": only drive A: (the batch's folder) is rehearsed";
            return false;
        }
        s = s.substr(2);
    }
    if (!s.empty() && s[0] == '/') {
        *pWhy = "\"" + dos + "\": a host path; the batch's files stay inside its folder";
        return false;
    }
    std::string host = gszFolder;
    size_t at = 0;
    bool blFound = true;  // every part so far exists: look the next one up in any case
    while (at <= s.size()) {
        size_t end = s.find_first_of("\\/", at);
        if (end == std::string::npos) end = s.size();
        std::string part = s.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        if (part.find_first_not_of('.') == std::string::npos) {
            *pWhy = "\"" + dos + "\" leaves the batch's folder";
            return false;
        }
        std::string name = upper(part);
        if (blFound) {
            blFound = false;
            if (DIR *d = opendir(host.c_str())) {
                while (dirent *e = readdir(d))
                    if (upper(e->d_name) == name) {
                        name = e->d_name;
                        blFound = true;
                        break;
                    }
                closedir(d);
            }
        }
        host += "/" + name;
    }
    *pHost = host;
    return true;
}

bool exists(const std::string &host) { return access(host.c_str(), F_OK) == 0; }

std::string read_file(const std::string &host, bool *pOk)
{
    std::string s;
    FILE *f = fopen(host.c_str(), "rb");
    *pOk = f != nullptr;
    if (!f) return s;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    fclose(f);
    return s;
}

void write_all(int fd, const char *p, size_t n)
{
    while (n) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        p += w;
        n -= static_cast<size_t>(w);
    }
}

// The child's last word, at its exit: why it stopped the rehearsal, if it did, and the
// machine it leaves.
void send_state()
{
    std::string s;
    uint32_t n = static_cast<uint32_t>(gszLineStop.size());
    s.append(reinterpret_cast<const char *>(&n), sizeof n);
    s += gszLineStop;
    s.append(reinterpret_cast<const char *>(&gnLineStopStatus), sizeof gnLineStopStatus);
    machine().get_state(&s);
    write_all(gnStateFd, s.data(), s.size());
    close(gnStateFd);
}

class Batch {
public:
    explicit Batch(int (*pMain)(int, char **)) : m_pMain(pMain) {}
    int run(const std::string &file, const std::vector<std::string> &params);

private:
    struct Frame {
        std::string name;                 // as the batch named it, for messages
        std::vector<std::string> lines;   // as read, CR LF or LF, to a Ctrl-Z
        std::vector<std::string> params;  // %0 to %9 and on, SHIFT drops the first
        size_t pc = 0;                    // next line, 0-based
        size_t line = 0;                  // the line running, 1-based
    };
    void run_frame(Frame &f, int depth);
    bool command(Frame &f, const std::string &text, int depth);
    std::string expand(const Frame &f, const std::string &line) const;
    void load(Frame &f, const std::string &dos);
    void out(const std::string &text, const std::string &redirect, bool blAppend);
    int program(const std::string &args, const std::string &redirect, bool blAppend);
    void key_for_pause();
    std::string host(const std::string &dos) const;
    bool is_batch(const std::string &dos) const;

    int (*m_pMain)(int, char **);
    int m_nLevel = 0;
    bool m_blEcho = true;
    long m_nLinesRun = 0;
    std::map<std::string, std::string> m_env;
    std::vector<std::unique_ptr<Frame>> m_frames;  // the CALL chain, for the line of a stop
};

std::string Batch::host(const std::string &dos) const
{
    std::string h, why;
    if (!host_name(dos, &h, &why)) throw Stop{why, EXIT_REFUSED};
    return h;
}

void Batch::load(Frame &f, const std::string &dos)
{
    std::string h = host(dos);
    bool ok = false;
    std::string text = read_file(h, &ok);
    if (!ok && upper(dos).find(".BAT") == std::string::npos) text = read_file(host(dos + ".BAT"), &ok);
    if (!ok) throw Stop{"batch file not found: " + dos, EXIT_REFUSED};
    size_t z = text.find('\x1A');
    if (z != std::string::npos) text.resize(z);
    f.lines.clear();
    for (size_t at = 0; at < text.size();) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        std::string l = text.substr(at, nl - at);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        f.lines.push_back(l);
        at = nl + 1;
    }
    f.name = dos;
    f.pc = 0;
}

int Batch::run(const std::string &file, const std::vector<std::string> &params)
{
    m_frames.push_back(std::unique_ptr<Frame>(new Frame));
    Frame &f = *m_frames.back();
    f.params = params;
    try {
        load(f, file);
        run_frame(f, 0);
    } catch (const Stop &s) {
        fflush(stdout);
        // The line that stopped, then each CALL that led to it.
        std::string where;
        for (size_t i = m_frames.size(); i-- > 0;) {
            const Frame &p = *m_frames[i];
            if (p.line == 0) continue;  // a CALLed batch not found, or the batch itself
            where += (where.empty() ? "" : ", called from ") + p.name + " line " + std::to_string(p.line);
        }
        if (where.empty()) where = file;
        fprintf(stderr, "rz-k-sim: %s: %s\n", where.c_str(), s.why.c_str());
        return s.status;
    }
    return m_nLevel;
}

// %0 to %9 from the parameters, %% as %, %NAME% from the environment (empty when not
// set), a lone % dropped: what COMMAND.COM does as it reads each line.
std::string Batch::expand(const Frame &f, const std::string &line) const
{
    std::string s;
    for (size_t i = 0; i < line.size(); i++) {
        if (line[i] != '%') {
            s += line[i];
            continue;
        }
        if (i + 1 >= line.size()) break;
        char c = line[i + 1];
        if (isdigit(static_cast<unsigned char>(c))) {
            size_t n = static_cast<size_t>(c - '0');
            if (n < f.params.size()) s += f.params[n];
            i++;
        } else if (c == '%') {
            s += '%';
            i++;
        } else {
            size_t close = line.find('%', i + 1);
            if (close == std::string::npos) break;
            auto it = m_env.find(upper(line.substr(i + 1, close - i - 1)));
            if (it != m_env.end()) s += it->second;
            i = close;
        }
    }
    return s;
}

void Batch::run_frame(Frame &f, int depth)
{
    while (f.pc < f.lines.size()) {
        f.line = f.pc + 1;
        std::string raw = f.lines[f.pc++];
        if (++m_nLinesRun > LINES_MAX)
            throw Stop{"the batch ran " + std::to_string(LINES_MAX) + " lines and does not end", EXIT_REFUSED};
        std::string text = strip(expand(f, raw));
        bool blQuiet = !text.empty() && text[0] == '@';
        if (blQuiet) text = strip(text.substr(1));
        if (text.empty() || text[0] == ':') continue;
        if (m_blEcho && !blQuiet) out("\nA:\\>" + text + "\n", "", false);
        if (!command(f, text, depth)) return;  // GOTO past the end, or a batch chained to
    }
}

// One command; false when the batch in this frame has ended.
bool Batch::command(Frame &f, const std::string &text, int depth)
{
    std::string rest;
    std::string word = upper(first_word(text, &rest));
    // ECHO. and ECHO, print what follows the dot; a word may end at a dot or a colon.
    if (word.rfind("ECHO.", 0) == 0 || word.rfind("ECHO,", 0) == 0) {
        rest = strip(text.substr(text.find_first_of(".,") + 1));
        word = "ECHO.";
    }
    if (word == "REM") return true;
    if (word == "IF") {
        std::string cond = rest, what;
        bool blNot = false;
        if (upper(first_word(cond, &what)) == "NOT") {
            blNot = true;
            cond = what;
        }
        std::string kind = upper(first_word(cond, &what));
        bool blHolds = false;
        std::string then;
        if (kind == "ERRORLEVEL") {
            std::string n = first_word(what, &then);
            if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos)
                throw Stop{"IF ERRORLEVEL needs a number: " + text, EXIT_REFUSED};
            blHolds = m_nLevel >= atoi(n.c_str());
        } else if (kind == "EXIST") {
            std::string name = first_word(what, &then);
            blHolds = exists(host(name));
        } else {
            size_t eq = cond.find("==");
            if (eq == std::string::npos) throw Stop{"an IF this rehearsal does not know: " + text, EXIT_REFUSED};
            std::string a = strip(cond.substr(0, eq));
            std::string b = first_word(cond.substr(eq + 2), &then);
            blHolds = a == b;
        }
        if (then.empty()) throw Stop{"IF without a command: " + text, EXIT_REFUSED};
        if (blHolds == blNot) return true;
        return command(f, then, depth);
    }

    // Redirection: "> FILE" and ">> FILE" anywhere in the line (not in REM and IF, above).
    std::string redirect, line;
    bool blAppend = false;
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c == '<' || c == '|')
            throw Stop{std::string(c == '<' ? "input redirection" : "a pipe") + " is not rehearsed: " + text,
                       EXIT_REFUSED};
        if (c != '>') {
            line += c;
            continue;
        }
        blAppend = i + 1 < text.size() && text[i + 1] == '>';
        if (blAppend) i++;
        size_t a = text.find_first_not_of(" \t", i + 1);
        if (a == std::string::npos) throw Stop{"redirection without a file: " + text, EXIT_REFUSED};
        size_t b = text.find_first_of(" \t<>|", a);
        if (b == std::string::npos) b = text.size();
        redirect = host(text.substr(a, b - a));
        i = b - 1;
    }
    line =
        line.substr(line.find_first_not_of(" \t") == std::string::npos ? line.size() : line.find_first_not_of(" \t"));
    word = upper(first_word(line, &rest));
    if (word.rfind("ECHO.", 0) == 0 || word.rfind("ECHO,", 0) == 0) {
        out(line.substr(line.find_first_of(".,") + 1) + "\n", redirect, blAppend);
    } else if (word == "ECHO") {
        if (upper(rest) == "OFF" || upper(rest) == "ON") {
            m_blEcho = upper(rest) == "ON";
        } else if (rest.empty()) {
            out(std::string(m_blEcho ? "ECHO is on" : "ECHO is off") + "\n", redirect, blAppend);
        } else {
            out(line.substr(5) + "\n", redirect, blAppend);  // as written after "ECHO "
        }
    } else if (word == "GOTO") {
        std::string label = upper(first_word(rest[0] == ':' ? rest.substr(1) : rest, nullptr));
        for (size_t i = 0; i < f.lines.size(); i++) {
            std::string l = strip(f.lines[i]);
            if (!l.empty() && l[0] == ':' && upper(first_word(l.substr(1), nullptr)) == label) {
                f.pc = i + 1;
                return true;
            }
        }
        throw Stop{"label not found: " + label, EXIT_REFUSED};
    } else if (word == "SHIFT") {
        if (!f.params.empty()) f.params.erase(f.params.begin());
    } else if (word == "SET") {
        if (rest.empty()) {
            std::string all;
            for (const auto &v : m_env) all += v.first + "=" + v.second + "\n";
            out(all, redirect, blAppend);
        } else {
            size_t eq = rest.find('=');
            if (eq == std::string::npos) throw Stop{"SET needs NAME=value: " + text, EXIT_REFUSED};
            std::string name = upper(strip(rest.substr(0, eq))), value = rest.substr(eq + 1);
            if (value.empty())
                m_env.erase(name);
            else
                m_env[name] = value;
        }
    } else if (word == "PAUSE") {
        out("Press any key to continue . . .\n", redirect, blAppend);
        key_for_pause();
    } else if (word == "TYPE") {
        bool ok = false;
        std::string s = read_file(host(first_word(rest, nullptr)), &ok);
        if (!ok) throw Stop{"file not found: " + rest, EXIT_REFUSED};
        size_t z = s.find('\x1A');
        if (z != std::string::npos) s.resize(z);
        std::string lf;  // the file's CR LF as the console's "\n" (which writes CR LF)
        for (size_t i = 0; i < s.size(); i++)
            if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) lf += s[i];
        out(lf, redirect, blAppend);
    } else if (word == "CLS") {
        Machine &m = machine();
        if (uint8_t *p = m.mem.screen())
            for (int i = 0; i < 2000; i++) {
                p[2 * i] = ' ';
                p[2 * i + 1] = 7;
            }
        m.cursor_col = m.cursor_row = 0;
    } else if (word == "RZ-K" || word == "RZ-K.COM" || word == "A:\\RZ-K.COM" || word == "A:RZ-K.COM" ||
               word == "\\RZ-K.COM" || word == "A:\\RZ-K" || word == "\\RZ-K") {
        m_nLevel = program(rest, redirect, blAppend);
    } else if (word == "CALL") {
        std::string args;
        std::string name = first_word(rest, &args);
        std::string u = upper(name);
        if (u == "RZ-K" || u == "RZ-K.COM") {
            m_nLevel = program(args, redirect, blAppend);
            return true;
        }
        if (depth + 1 >= CALL_DEPTH_MAX) throw Stop{"CALL nested too deep", EXIT_REFUSED};
        m_frames.push_back(std::unique_ptr<Frame>(new Frame));
        Frame &g = *m_frames.back();
        g.name = name;
        g.params.push_back(name);
        for (std::string w, r = args; !(w = first_word(r, &r)).empty();) g.params.push_back(w);
        load(g, name);
        run_frame(g, depth + 1);
        m_frames.pop_back();
    } else if (is_batch(first_word(line, nullptr))) {
        // A batch named as a command: control passes to it for good.
        std::vector<std::string> params{first_word(line, nullptr)};
        for (std::string w, r = rest; !(w = first_word(r, &r)).empty();) params.push_back(w);
        load(f, first_word(line, nullptr));
        f.params = params;
        return true;
    } else {
        throw Stop{"a command this rehearsal does not run: " + text, EXIT_REFUSED};
    }
    return true;
}

bool Batch::is_batch(const std::string &dos) const
{
    std::string u = upper(dos);
    if (u.size() > 4 && u.compare(u.size() - 4, 4, ".BAT") == 0) return exists(host(dos));
    return u.find('.') == std::string::npos && exists(host(dos + ".BAT"));
}

// Text of ECHO, TYPE, SET, PAUSE: to the console (the screen and standard output), or to
// a file with the CR LF of DOS.
void Batch::out(const std::string &text, const std::string &redirect, bool blAppend)
{
    if (redirect.empty()) {
        fputs(text.c_str(), stdout);
        return;
    }
    FILE *f = fopen(redirect.c_str(), blAppend ? "ab" : "wb");
    if (!f) throw Stop{"cannot write " + redirect + ": " + strerror(errno), EXIT_REFUSED};
    for (char c : text) {
        if (c == '\n') fputc('\r', f);
        fputc(c, f);
    }
    fclose(f);
}

void Batch::key_for_pause()
{
    Machine &m = machine();
    if (m.next_key >= m.keys.size()) throw Stop{"PAUSE waits for a key and no key is left (keys=)", EXIT_NO_INPUT};
    ++m.stats.keys_read;
    ++m.next_key;
}

// One RZ-K line: the program in a child process on the machine as it stands, its
// standard output to the console or the file, the machine it leaves read back.
int Batch::program(const std::string &args, const std::string &redirect, bool blAppend)
{
    std::vector<std::string> words;
    for (std::string w, r = args; !(w = first_word(r, &r)).empty();) words.push_back(w);
    fflush(stdout);
    fflush(stderr);
    int fds[2];
    if (pipe(fds) != 0) throw Stop{std::string("pipe: ") + strerror(errno), EXIT_REFUSED};
    pid_t pid = fork();
    if (pid < 0) throw Stop{std::string("fork: ") + strerror(errno), EXIT_REFUSED};
    if (pid == 0) {
        close(fds[0]);
        gnStateFd = fds[1];
        gblInLine = true;
        atexit(send_state);
        if (!redirect.empty()) {
            int fd = open(redirect.c_str(), O_WRONLY | O_CREAT | (blAppend ? O_APPEND : O_TRUNC), 0666);
            if (fd < 0) batch_line_ends(("cannot write " + redirect + ": " + strerror(errno)).c_str(), EXIT_REFUSED);
            dup2(fd, 1);
            close(fd);
            machine().stdout_to_file = true;
        }
        static char szName[] = "RZ-K.COM";
        std::vector<char *> argv{szName};
        for (std::string &w : words) argv.push_back(&w[0]);
        argv.push_back(nullptr);
        exit(m_pMain(static_cast<int>(argv.size() - 1), argv.data()));
    }
    close(fds[1]);
    std::string state;
    char buf[65536];
    for (;;) {
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        state.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {}
    if (WIFSIGNALED(st)) throw Stop{"the program ended by signal " + std::to_string(WTERMSIG(st)), 128 + WTERMSIG(st)};
    uint32_t n = 0;
    int nStatus = 0;
    if (state.size() < sizeof n) throw Stop{"the program left no machine behind", EXIT_REFUSED};
    memcpy(&n, state.data(), sizeof n);
    if (state.size() < sizeof n + n + sizeof nStatus) throw Stop{"the program left no machine behind", EXIT_REFUSED};
    std::string why = state.substr(sizeof n, n);
    memcpy(&nStatus, state.data() + sizeof n + n, sizeof nStatus);
    if (!machine().put_state(state.substr(sizeof n + n + sizeof nStatus)))
        throw Stop{"the program left no machine behind", EXIT_REFUSED};
    if (!why.empty()) throw Stop{why, nStatus};
    return WEXITSTATUS(st);
}

}  // namespace

bool in_batch_line() { return gblInLine; }

[[noreturn]] void batch_line_ends(const char *why, int status)
{
    fflush(stdout);
    gszLineStop = why;
    gnLineStopStatus = status;
    exit(status);
}

std::string batch_file_name(const char *szDosName)
{
    if (!gblInLine) return szDosName;
    std::string h, why;
    if (!host_name(szDosName, &h, &why)) batch_line_ends(why.c_str(), EXIT_REFUSED);
    return h;
}

int run_batch(int (*pMain)(int, char **))
{
    char **argv = program_argv();
    std::string file = argv[1];
    size_t slash = file.find_last_of('/');
    gszFolder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    std::vector<std::string> params;
    for (int i = 1; i < program_argc(); i++) params.push_back(argv[i]);
    Batch b(pMain);
    return b.run(slash == std::string::npos ? file : file.substr(slash + 1), params);
}

}  // namespace sim
