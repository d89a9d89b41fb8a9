// DOSBox rig: writes a session directory (dosbox.conf, drive C: with RUN.BAT
// and the input files), boots DOSBox headless on it under a time limit, and
// reads back the errorlevels, captured outputs and files. Every way the
// session can go wrong ends in DosBatchResult::szError.
#include "dosbox_rig.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "files.h"

extern char **environ;

namespace fs = std::filesystem;

namespace dosbox_rig {
namespace {

// The rig's own files on C:; they are left out of DosBatchResult::files.
const char *const kRunBat = "RUN.BAT";
const char *const kLevelBat = "RIGEL.BAT";  // records the errorlevel of one line
const char *const kLevelLog = "RIGEL.TXT";  // "<line> <errorlevel>" per finished line
const char *const kOutPrefix = "RIG";       // RIGnnn.OUT: captured stdout of line nnn
const char *const kOutSuffix = ".OUT";
const char *const kKeysCom = "RIGKEYS.COM";  // fills the BIOS keyboard buffer (rigkeys.asm)
const char *const kKeysTag = "K";            // RIGEL.TXT tag of a RIGKEYS run: "K<line> <level>"

const unsigned kMaxLines = 1000;  // RIGnnn.OUT holds three digits
const auto kPollInterval = std::chrono::milliseconds(5);
const size_t kLogTail = 2000;  // bytes of DOSBox's log quoted in errors
const size_t kMaxKeys = 15;    // the BIOS keyboard buffer holds 15 keys

// Commands of DOSBox's shell and of its drive Z:. A line may start with one
// of these without naming a file on C:.
const std::set<std::string> kShellCommands = {
    "ATTRIB", "CALL",  "CD",    "CHDIR",  "CHOICE",  "CLS",    "COPY",     "DATE",     "DEL",   "DELETE", "DIR",
    "ECHO",   "ERASE", "EXIT",  "GOTO",   "HELP",    "IF",     "LH",       "LOADHIGH", "MD",    "MKDIR",  "PATH",
    "PAUSE",  "RD",    "RMDIR", "REM",    "REN",     "RENAME", "SET",      "SHIFT",    "SUBST", "TIME",   "TYPE",
    "VER",    "MOUNT", "MEM",   "CONFIG", "LOADFIX", "RESCAN", "IMGMOUNT", "BOOT",     "KEYB"};

std::string szUpper(std::string s)
{
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool blWriteFile(const fs::path &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string szLogTail(const fs::path &log)
{
    std::string text;
    if (!blReadFile(log, &text)) return "(no DOSBox log)";
    if (text.size() > kLogTail) text = "..." + text.substr(text.size() - kLogTail);
    return "DOSBox log:\n" + text;
}

std::string szOutName(size_t nLine)
{
    char name[16];
    std::snprintf(name, sizeof name, "%s%03u%s", kOutPrefix, static_cast<unsigned>(nLine), kOutSuffix);
    return name;
}

bool blIsRigFile(const std::string &name)
{
    if (name == kRunBat || name == kLevelBat || name == kLevelLog || name == kKeysCom) return true;
    return name.size() == 10 && name.compare(0, 3, kOutPrefix) == 0 &&
           std::isdigit(static_cast<unsigned char>(name[3])) && name.compare(6, 4, kOutSuffix) == 0;
}

// The program a batch line starts: its first word, without a leading '@'.
std::string szFirstWord(const std::string &line)
{
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos) return "";
    if (line[i] == '@') i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos) return "";
    size_t end = line.find_first_of(" \t/<>|", i);
    return szUpper(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
}

// "" when the line's program exists on C: or is a shell command, else why not.
std::string szCheckProgram(const std::string &line, const std::set<std::string> &driveFiles)
{
    std::string word = szFirstWord(line);
    if (word.empty()) return "";
    if (word.rfind("C:\\", 0) == 0) word.erase(0, 3);  // C: is the only drive, its root the current directory
    if (driveFiles.count(word)) return "";
    if (word.find('.') == std::string::npos) {
        for (const char *ext : {".COM", ".EXE", ".BAT"})
            if (driveFiles.count(word + ext)) return "";
    }
    std::string bare = word;
    while (!bare.empty() && bare.back() == '.') bare.pop_back();  // "ECHO." prints a blank line
    if (kShellCommands.count(bare)) return "";
    if (bare.size() == 2 && bare[1] == ':') return "";  // drive change
    return "program " + word + " is not on drive C:";
}

// Sets RIGEL to the errorlevel by the ascending chain "IF ERRORLEVEL n" (true
// for level >= n), so the last true test holds the exact value. SET and ECHO
// leave the errorlevel alone. The chain uses no redirection on the IF lines:
// DOSBox opens a line's output file even when the IF is false.
std::string szLevelBat()
{
    std::string bat = "@ECHO OFF\r\nSET RIGEL=0\r\n";
    for (int n = 1; n <= 255; ++n)
        bat += "IF ERRORLEVEL " + std::to_string(n) + " SET RIGEL=" + std::to_string(n) + "\r\n";
    bat += std::string("ECHO %1 %RIGEL%>>") + kLevelLog + "\r\nSET RIGEL=\r\n";
    return bat;
}

// US keyboard scan code of a key given as its character; 0 for the rest.
unsigned nScanCode(unsigned char c)
{
    static const char *const kRows[] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const unsigned kRowStart[] = {0x02, 0x10, 0x1E, 0x2C};
    switch (c) {
    case 0x1B: return 0x01;
    case '\b': return 0x0E;
    case '\t': return 0x0F;
    case '\r': return 0x1C;
    case ' ': return 0x39;
    }
    c = static_cast<unsigned char>(std::tolower(c));
    for (size_t row = 0; row < 4; ++row)
        if (const char *p = std::strchr(kRows[row], c); p && c)
            return kRowStart[row] + static_cast<unsigned>(p - kRows[row]);
    return 0;
}

bool blAnyKeys(const DosBatch &batch)
{
    for (const DosLine &line : batch.lines)
        if (!line.szKeys.empty()) return true;
    return false;
}

std::string szRunBat(const DosBatch &batch)
{
    std::string bat = "@ECHO OFF\r\n";
    bool blKeysUsed = false;
    for (size_t i = 0; i < batch.lines.size(); ++i) {
        const DosLine &line = batch.lines[i];
        blKeysUsed = blKeysUsed || !line.szKeys.empty();
        if (blKeysUsed && !line.blKeepKeys) {
            bat += "RIGKEYS";
            for (unsigned char c : line.szKeys) {
                char word[8];
                std::snprintf(word, sizeof word, " %02X%02X", nScanCode(c), c);
                bat += word;
            }
            bat += "\r\n";
            bat += std::string("CALL ") + kLevelBat + " " + kKeysTag + std::to_string(i) + "\r\n";
        }
        bat += line.szCommand;
        if (line.blCaptureStdout && line.szCommand.find('>') == std::string::npos) bat += " >" + szOutName(i);
        bat += "\r\n";
        bat += std::string("CALL ") + kLevelBat + " " + std::to_string(i) + "\r\n";
    }
    return bat;
}

std::string szConfig(const DosBatch &batch, const fs::path &drive)
{
    std::ostringstream conf;
    conf << "[sdl]\noutput=surface\nusescancodes=false\n"
         << "[dosbox]\nmachine=" << batch.szMachine << "\nmemsize=" << batch.nMemSizeMB << "\n"
         << "[render]\nframeskip=0\nscaler=none\n"
         // The normal core: flat real mode (4 GB segment limits kept in real mode)
         // works there.
         << "[cpu]\ncore=normal\ncputype=auto\ncycles=" << batch.szCycles << "\n"
         << "[mixer]\nnosound=true\n"
         << "[midi]\nmpu401=none\nmididevice=none\n"
         << "[sblaster]\nsbtype=none\n"
         << "[gus]\ngus=false\n"
         << "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
         << "[joystick]\njoysticktype=none\n"
         << "[serial]\nserial1=disabled\nserial2=disabled\nserial3=disabled\nserial4=disabled\n"
         << "[parallel]\nparallel1=disabled\nparallel2=disabled\nparallel3=disabled\n"
         // A test station runs DOS without a memory manager.
         << "[dos]\nxms=false\nems=false\numb=false\n";
    for (const std::string &line : batch.extraConfig) conf << line << "\n";
    conf << "[autoexec]\n"
         << "mount c \"" << drive.string() << "\"\n"
         << "c:\n"
         << "call " << kRunBat << "\n"
         << "exit\n";
    return conf.str();
}

// Starts DOSBox on the configuration; its output goes to the log. Returns the
// PID, or -1 with the reason in *pError.
pid_t nSpawnDosBox(const std::string &exe, const fs::path &conf, const fs::path &log, const fs::path &home,
                   std::string *pError)
{
    std::vector<std::string> env;
    for (char **p = environ; *p; ++p) {
        std::string var = *p;
        if (var.rfind("SDL_VIDEODRIVER=", 0) == 0 || var.rfind("SDL_AUDIODRIVER=", 0) == 0 ||
            var.rfind("HOME=", 0) == 0)
            continue;
        env.push_back(var);
    }
    env.push_back("SDL_VIDEODRIVER=dummy");
    env.push_back("SDL_AUDIODRIVER=dummy");
    // DOSBox writes its user configuration under $HOME: keep it in the session.
    env.push_back("HOME=" + home.string());
    std::vector<char *> envp;
    for (std::string &var : env) envp.push_back(var.data());
    envp.push_back(nullptr);

    std::string confArg = conf.string();
    std::vector<char *> argv = {const_cast<char *>(exe.c_str()), const_cast<char *>("-conf"), confArg.data(),
                                const_cast<char *>("-noconsole"), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        *pError = "cannot start " + exe + ": " + std::strerror(rc);
        return -1;
    }
    return pid;
}

// Per line "<index> <level>" as RIGEL.BAT appended it, "K<index> <level>" for
// the keys put before a line. Returns the first line whose keys the BIOS
// refused, or SIZE_MAX.
size_t nReadLevels(const fs::path &levelLog, std::vector<DosLineResult> *pLines)
{
    std::ifstream in(levelLog, std::ios::binary);
    std::string tag;
    int nLevel;
    size_t nRefused = SIZE_MAX;
    while (in >> tag >> nLevel) {
        bool blKeys = tag.rfind(kKeysTag, 0) == 0;
        size_t nLine = std::strtoul(tag.c_str() + (blKeys ? 1 : 0), nullptr, 10);
        if (nLine >= pLines->size()) continue;
        if (!blKeys)
            (*pLines)[nLine].nErrorLevel = nLevel;
        else if (nLevel != 0 && nLine < nRefused)
            nRefused = nLine;
    }
    return nRefused;
}

void vReadDrive(const fs::path &drive, DosBatchResult *pResult)
{
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(drive, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        std::string name;
        for (const fs::path &part : fs::relative(it->path(), drive)) {
            if (!name.empty()) name += '\\';
            name += szUpper(part.string());
        }
        if (blIsRigFile(name)) continue;
        blReadFile(it->path(), &pResult->files[name]);
    }
}

struct SessionDir {
    fs::path root;
    bool blKeep = false;
    ~SessionDir()
    {
        std::error_code ec;
        if (root.empty()) return;
        if (blKeep)
            std::fprintf(stderr, "dosbox_rig: session kept in %s\n", root.c_str());
        else
            fs::remove_all(root, ec);
    }
};

}  // namespace

std::string szFindDosBox()
{
    if (const char *override = std::getenv("RZK_DOSBOX"); override && *override)
        return access(override, X_OK) == 0 ? override : "";
    const char *path = std::getenv("PATH");
    if (!path) return "";
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) continue;
        fs::path candidate = fs::path(dir) / "dosbox";
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return "";
}

DosBatchResult RunBatch(const DosBatch &batch)
{
    DosBatchResult result;
    result.lines.resize(batch.lines.size());

    if (batch.lines.size() > kMaxLines) {
        result.szError = "too many lines for one session (at most " + std::to_string(kMaxLines) + ")";
        return result;
    }
    std::string exe = szFindDosBox();
    if (exe.empty()) {
        result.szError = "DOSBox not found (PATH, or RZK_DOSBOX)";
        return result;
    }

    SessionDir session;
    const char *keep = std::getenv("RZK_DOSBOX_KEEP");
    session.blKeep = keep && *keep && std::strcmp(keep, "0") != 0;
    std::string templ = (fs::temp_directory_path() / "rzk-dosbox-XXXXXX").string();
    if (!mkdtemp(templ.data())) {
        result.szError = "cannot create a session directory: " + std::string(std::strerror(errno));
        return result;
    }
    session.root = templ;
    const fs::path drive = session.root / "C";
    const fs::path conf = session.root / "dosbox.conf";
    const fs::path log = session.root / "dosbox.log";
    fs::create_directory(drive);

    std::set<std::string> driveFiles;
    for (const auto &[name, bytes] : batch.inputFiles) {
        std::string dosName = szUpper(name);
        if (!blWriteFile(drive / dosName, bytes)) {
            result.szError = "cannot write input file " + dosName;
            return result;
        }
        driveFiles.insert(dosName);
    }
    for (const auto &[name, hostPath] : batch.hostFiles) {
        std::string dosName = szUpper(name), bytes;
        if (!blReadFile(hostPath, &bytes)) {
            result.szError = "cannot read " + hostPath + " (for " + dosName + " on drive C:)";
            return result;
        }
        if (!blWriteFile(drive / dosName, bytes)) {
            result.szError = "cannot write input file " + dosName;
            return result;
        }
        driveFiles.insert(dosName);
    }
    if (blAnyKeys(batch)) {
        std::string bytes;
        if (!blReadFile(RZK_DOSBOX_RIGKEYS_COM, &bytes) || !blWriteFile(drive / kKeysCom, bytes)) {
            result.szError = std::string("cannot copy ") + RZK_DOSBOX_RIGKEYS_COM + " to drive C:";
            return result;
        }
    }
    for (size_t i = 0; i < batch.lines.size(); ++i) {
        std::string why = szCheckProgram(batch.lines[i].szCommand, driveFiles);
        if (batch.lines[i].szKeys.size() > kMaxKeys)
            why = "more than " + std::to_string(kMaxKeys) + " keys (the BIOS keyboard buffer's size)";
        if (!why.empty()) {
            result.szError = "line " + std::to_string(i) + " \"" + batch.lines[i].szCommand + "\": " + why;
            return result;
        }
    }
    if (!blWriteFile(drive / kRunBat, szRunBat(batch)) || !blWriteFile(drive / kLevelBat, szLevelBat()) ||
        !blWriteFile(conf, szConfig(batch, drive))) {
        result.szError = "cannot write the session files";
        return result;
    }

    auto start = std::chrono::steady_clock::now();
    pid_t pid = nSpawnDosBox(exe, conf, log, session.root, &result.szError);
    if (pid < 0) return result;
    const auto deadline = start + std::chrono::seconds(batch.nTimeoutSeconds);
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) {
            result.szError = "waitpid failed: " + std::string(std::strerror(errno));
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return result;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.blTimedOut = true;
            break;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    result.dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    size_t nKeysRefused = nReadLevels(drive / kLevelLog, &result.lines);
    for (size_t i = 0; i < result.lines.size(); ++i) blReadFile(drive / szOutName(i), &result.lines[i].szStdout);
    vReadDrive(drive, &result);

    size_t nFinished = 0;
    while (nFinished < result.lines.size() && result.lines[nFinished].nErrorLevel >= 0) ++nFinished;
    std::string szStuck = nFinished < batch.lines.size()
                              ? "line " + std::to_string(nFinished) + " \"" + batch.lines[nFinished].szCommand +
                                    "\" did not return to the batch"
                              : "";
    if (result.blTimedOut) {
        result.szError = "DOSBox hang: killed after " + std::to_string(batch.nTimeoutSeconds) + " s" +
                         (szStuck.empty() ? "" : "; " + szStuck) + "\n" + szLogTail(log);
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result.szError = "DOSBox ended abnormally (" +
                         (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                            : "signal " + std::to_string(WTERMSIG(status))) +
                         ")" + (szStuck.empty() ? "" : "; " + szStuck) + "\n" + szLogTail(log);
    } else if (!szStuck.empty()) {
        result.szError = szStuck + "\n" + szLogTail(log);
    } else if (nKeysRefused != SIZE_MAX) {
        result.szError = "line " + std::to_string(nKeysRefused) + ": the BIOS refused its keys";
    } else {
        result.blOK = true;
    }
    if (!result.blOK && session.blKeep) result.szError += "\nsession directory: " + session.root.string();
    return result;
}

}  // namespace dosbox_rig
