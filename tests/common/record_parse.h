// record_parse.h - reads a line of the result record ("-log <file>") back into its fields,
// as a program on the production line would: the header, then key=value fields a blank
// apart, quoted values with \" \\ \xHH, a DIMM entry's ':'-separated parts. Used by the
// simulated-PC, DOSBox and QEMU tests.
#ifndef RZK_TESTS_COMMON_RECORD_PARSE_H
#define RZK_TESTS_COMMON_RECORD_PARSE_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

struct RecordField {
    std::string key;
    std::string raw;                 // the value as written
    std::vector<std::string> parts;  // split at unquoted ':', each unquoted
    std::string value() const        // the whole value, unquoted
    {
        std::string v;
        for (size_t i = 0; i < parts.size(); i++) v += (i ? ":" : "") + parts[i];
        return v;
    }
};

struct RecordLine {
    std::string version, date, time;
    std::vector<RecordField> fields;  // RESULT, CODE, CMD, then the figures
    const RecordField *find(const std::string &key) const
    {
        for (const RecordField &f : fields)
            if (f.key == key) return &f;
        return nullptr;
    }
    std::string get(const std::string &key) const
    {
        const RecordField *f = find(key);
        return f ? f->value() : std::string("<missing>");
    }
};

// One value (or part): "..." with its escapes, or plain text with none of blank " \ : =.
inline bool record_unquote(const std::string &s, std::string *out, std::string *why)
{
    out->clear();
    if (s.empty() || s[0] != '"') {
        for (char c : s)
            if (c == ' ' || c == '"' || c == '\\' || c == ':' || c == '=' || uint8_t(c) < 0x20 || uint8_t(c) >= 0x7F) {
                *why = "plain value with a character that needs quotes: " + s;
                return false;
            }
        if (s.empty() && why) *why = "";
        *out = s;
        return true;
    }
    if (s.size() < 2 || s.back() != '"') {
        *why = "unterminated quotes: " + s;
        return false;
    }
    for (size_t i = 1; i + 1 < s.size(); i++) {
        char c = s[i];
        if (c == '"') {
            *why = "bare quote inside quotes: " + s;
            return false;
        }
        if (c != '\\') {
            *out += c;
            continue;
        }
        if (i + 2 >= s.size()) {
            *why = "escape at the end: " + s;
            return false;
        }
        char e = s[++i];
        if (e == '"' || e == '\\') {
            *out += e;
        } else if (e == 'x' && i + 3 < s.size()) {
            *out += char(strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            *why = "unknown escape: " + s;
            return false;
        }
    }
    return true;
}

// A line as the log holds it, CR LF included. False, with the reason, when it is not a
// well-formed record line.
inline bool parse_record(const std::string &line, RecordLine *rec, std::string *why)
{
    *rec = RecordLine();
    if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) {
        *why = "no CR LF at the end";
        return false;
    }
    std::string body = line.substr(0, line.size() - 2);
    if (body.find_first_of("\r\n") != std::string::npos) {
        *why = "a CR or LF inside the line";
        return false;
    }
    // Tokens: split at blanks outside quotes.
    std::vector<std::string> tokens;
    std::string cur;
    bool quoted = false;
    for (size_t i = 0; i < body.size(); i++) {
        char c = body[i];
        if (quoted && c == '\\' && i + 1 < body.size()) {
            cur += c;
            cur += body[++i];
            continue;
        }
        if (c == '"') quoted = !quoted;
        if (c == ' ' && !quoted) {
            tokens.push_back(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    tokens.push_back(cur);
    if (quoted) {
        *why = "quotes not closed";
        return false;
    }
    if (tokens.size() < 7 || tokens[0] != "RZK") {
        *why = "no header";
        return false;
    }
    rec->version = tokens[1];
    rec->date = tokens[2];
    rec->time = tokens[3];
    auto digits = [](const std::string &s, const char *shape) {
        if (s.size() != strlen(shape)) return false;
        for (size_t i = 0; i < s.size(); i++)
            if (shape[i] == '9' ? !(s[i] >= '0' && s[i] <= '9') : s[i] != shape[i]) return false;
        return true;
    };
    if (!digits(rec->date, "9999-99-99") || !digits(rec->time, "99:99:99")) {
        *why = "date or time not in the form yyyy-mm-dd hh:mm:ss";
        return false;
    }
    for (size_t t = 4; t < tokens.size(); t++) {
        const std::string &tok = tokens[t];
        size_t eq = tok.find('=');
        if (eq == std::string::npos || eq == 0) {
            *why = "not key=value: " + tok;
            return false;
        }
        RecordField f;
        f.key = tok.substr(0, eq);
        f.raw = tok.substr(eq + 1);
        bool upper = t < 7;  // RESULT, CODE, CMD
        for (char c : f.key)
            if (!((c >= (upper ? 'A' : 'a') && c <= (upper ? 'Z' : 'z')) || (c >= '0' && c <= '9') || c == '_')) {
                *why = "key not in the expected case: " + f.key;
                return false;
            }
        // parts at ':' outside quotes
        std::string part;
        bool q = false;
        std::vector<std::string> raws;
        for (size_t i = 0; i < f.raw.size(); i++) {
            char c = f.raw[i];
            if (q && c == '\\' && i + 1 < f.raw.size()) {
                part += c;
                part += f.raw[++i];
                continue;
            }
            if (c == '"') q = !q;
            if (c == ':' && !q) {
                raws.push_back(part);
                part.clear();
                continue;
            }
            part += c;
        }
        raws.push_back(part);
        for (const std::string &r : raws) {
            std::string v;
            if (!record_unquote(r, &v, why)) return false;
            f.parts.push_back(v);
        }
        rec->fields.push_back(f);
    }
    const char *first[] = {"RESULT", "CODE", "CMD"};
    for (int i = 0; i < 3; i++)
        if (rec->fields[i].key != first[i]) {
            *why = std::string("field ") + std::to_string(i + 1) + " is not " + first[i];
            return false;
        }
    if (rec->fields[2].raw.empty() || rec->fields[2].raw[0] != '"') {
        *why = "CMD not quoted";
        return false;
    }
    std::string r = rec->fields[0].raw;
    if (r != "PASS" && r != "FAIL" && r != "ERROR" && r != "DONE") {
        *why = "RESULT is " + r;
        return false;
    }
    return true;
}

// The lines of a log, each with its CR LF; a rest without CR LF comes last as it is.
inline std::vector<std::string> record_lines(const std::string &log)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(log.substr(at));
            break;
        }
        lines.push_back(log.substr(at, end + 2 - at));
        at = end + 2;
    }
    return lines;
}

#endif
