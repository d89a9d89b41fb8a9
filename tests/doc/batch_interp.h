// batch_interp.h - runs an example batch file's lines the way COMMAND.COM does, for the
// rig without a DOS shell (the QEMU stand-in; the simulated PC rehearses a batch whole
// with rz-k-sim --batch): ECHO, REM, labels, GOTO, IF [NOT] ERRORLEVEL n GOTO, TYPE, %1
// to %9, and "RZ-K <arguments> [> FILE]" lines handed to a runner. Any other line is an
// error, so a batch never passes by being half read.
#ifndef RZK_TESTS_DOC_BATCH_INTERP_H
#define RZK_TESTS_DOC_BATCH_INTERP_H

#include <ctype.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace batch_interp {

struct Trace {
    std::vector<std::string> labels;    // labels reached, in order (upper case)
    std::vector<std::string> echoes;    // ECHO texts and TYPEd files, in order
    std::vector<std::string> programs;  // the RZ-K argument lines that ran
    std::string error;                  // a line the interpreter does not know, a loop
};

// One RZ-K run: its arguments (as written after "RZ-K"), the file its standard output
// goes to ("" none); returns the errorlevel.
using Runner = std::function<int(const std::string &args, const std::string &redirect)>;
using FileReader = std::function<std::string(const std::string &name)>;

inline std::string upper(std::string s)
{
    for (char &c : s) c = char(toupper((unsigned char)c));
    return s;
}

inline std::string strip(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// The batch's lines with %0..%9 replaced (%0 the batch's name) and "%%" as "%".
inline std::vector<std::string> lines_of(const std::string &bat, const std::vector<std::string> &params)
{
    std::vector<std::string> out;
    std::istringstream in(bat);
    std::string line;
    while (std::getline(in, line)) {
        std::string s;
        for (size_t i = 0; i < line.size(); i++) {
            if (line[i] == '%' && i + 1 < line.size() && isdigit((unsigned char)line[i + 1])) {
                size_t n = size_t(line[++i] - '0');
                if (n < params.size()) s += params[n];
            } else if (line[i] == '%' && i + 1 < line.size() && line[i + 1] == '%') {
                s += '%';
                i++;
            } else {
                s += line[i];
            }
        }
        out.push_back(strip(s));
    }
    return out;
}

// The arguments of a program line "RZ-K ..." or "RZ-K.COM ..." without its redirection;
// false for other lines.
inline bool program_line(const std::string &line, std::string *args, std::string *redirect)
{
    std::string u = upper(line);
    size_t n = 0;
    if (u.rfind("RZ-K.COM", 0) == 0)
        n = 8;
    else if (u.rfind("RZ-K", 0) == 0)
        n = 4;
    else
        return false;
    if (n < u.size() && u[n] != ' ' && u[n] != '\t') return false;
    std::string rest = line.substr(n);
    size_t gt = rest.find('>');
    *redirect = gt == std::string::npos ? "" : upper(strip(rest.substr(gt + 1)));
    *args = strip(gt == std::string::npos ? rest : rest.substr(0, gt));
    return true;
}

// Every program line of the batch in file order (for rigs that run them all in one boot).
inline std::vector<std::string> program_lines(const std::string &bat, const std::vector<std::string> &params)
{
    std::vector<std::string> v;
    for (const std::string &l : lines_of(bat, params)) {
        std::string args, redirect;
        if (program_line(l, &args, &redirect)) v.push_back(args);
    }
    return v;
}

inline Trace run(const std::string &bat, const std::vector<std::string> &params, const Runner &runner,
                 const FileReader &reader)
{
    Trace t;
    std::vector<std::string> lines = lines_of(bat, params);
    std::map<std::string, size_t> labels;
    for (size_t i = 0; i < lines.size(); i++)
        if (!lines[i].empty() && lines[i][0] == ':') labels[upper(strip(lines[i].substr(1)))] = i;
    int level = 0;
    size_t pc = 0;
    auto go = [&](const std::string &label) {
        auto it = labels.find(upper(strip(label)));
        if (it == labels.end()) {
            t.error = "no label " + label;
            return false;
        }
        pc = it->second;
        return true;
    };
    for (int steps = 0; pc < lines.size(); steps++) {
        if (steps > 10000) {
            t.error = "the batch does not end";
            return t;
        }
        const std::string &l = lines[pc++];
        std::string u = upper(l);
        std::string args, redirect;
        if (l.empty() || u == "@ECHO OFF" || u == "REM" || u.rfind("REM ", 0) == 0) continue;
        if (l[0] == ':') {
            t.labels.push_back(upper(strip(l.substr(1))));
        } else if (u.rfind("GOTO ", 0) == 0) {
            if (!go(l.substr(5))) return t;
        } else if (u.rfind("IF ", 0) == 0) {
            std::istringstream w(l.substr(3));
            std::string word, n, what, label;
            w >> word;
            bool negate = upper(word) == "NOT";
            if (negate) w >> word;
            w >> n >> what >> label;
            if (upper(word) != "ERRORLEVEL" || upper(what) != "GOTO" || n.empty()) {
                t.error = "unknown line: " + l;
                return t;
            }
            bool holds = level >= std::stoi(n);
            if (holds != negate && !go(label)) return t;
        } else if (u == "ECHO." || u.rfind("ECHO ", 0) == 0) {
            t.echoes.push_back(l.size() > 5 ? l.substr(5) : "");
        } else if (u.rfind("TYPE ", 0) == 0) {
            t.echoes.push_back(reader(upper(strip(l.substr(5)))));
        } else if (program_line(l, &args, &redirect)) {
            t.programs.push_back(args);
            level = runner(args, redirect);
        } else {
            t.error = "unknown line: " + l;
            return t;
        }
    }
    return t;
}

}  // namespace batch_interp

#endif
