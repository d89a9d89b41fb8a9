// tools/rzk-records on a fleet of stations: records made by rz-k-sim runs over the example
// machines and the corpus tables, the same records as they read with the unit's identity,
// and injected faults (failing slots, protected mode, lines cut by a full disk, lines run
// together, the earlier record format, a 512-byte cut, a locator that is markup). Imported
// into SQLite and into a PostgreSQL server started here (a Unix socket in a temporary
// folder, no TCP port); the report of both; eight importers at once; a killed import; the
// HTML page in headless Chromium.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "record_parse.h"
#include "simrun.h"
#include "tools_run.h"

namespace fs = std::filesystem;

namespace {

// Python with Debian's psycopg2 where there is one (another python3 may come first on the PATH).
const std::string kPython = [] {
    for (const char *p : {"python3", "/usr/bin/python3"})
        if (run_command(std::string(p) + " -c 'import psycopg2'").status == 0) return std::string(p);
    return std::string("python3");
}();
const std::string kTool = kPython + " " + ::quoted(std::string(RZK_ROOT_DIR) + "/tools/rzk-records");
const std::string kCorpus = std::string(RZK_ROOT_DIR) + "/../shared/smbios-corpus/derived-dumpbin";

std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// The lines of "-log RESULTS.TXT" of each command on each machine, as today's program writes
// them (the inventory before the command's figures, DIMM entries of four parts).
struct RealLines {
    std::vector<std::string> lines;
    int corpus_tables = 0;
};

const RealLines &real_lines()
{
    static RealLines got = [] {
        RealLines r;
        std::vector<std::vector<std::string>> machines;  // sim arguments before "--"
        for (const char *m : {"t490", "eq12", "sys-1027r", "nosmbios"})
            machines.push_back({"--machine", std::string(RZK_ROOT_DIR) + "/examples/machines/" + m + ".machine"});
        if (fs::is_directory(kCorpus)) {
            std::vector<std::string> tables;
            for (const auto &e : fs::directory_iterator(kCorpus)) tables.push_back(e.path().string());
            std::sort(tables.begin(), tables.end());
            for (const std::string &t : tables) machines.push_back({"--set", "smbios=" + t});
            r.corpus_tables = static_cast<int>(tables.size());
        }
        const std::vector<std::vector<std::string>> commands = {
            {"/CM", "1", "8192"}, {"/CM", "2", "4096"}, {"/CM", "3", "16384"}, {"/CS", "1", "2400"}, {"/S"}};
        std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> runs;
        for (const auto &m : machines)
            for (const auto &c : commands) runs.push_back({m, c});
        runs.push_back({{"--set", "fault=200000:3:stuck1"}, {"/A", "200000"}});  // an aging test's mismatch
        runs.push_back({{"--set", "protected=1"}, {"/S"}});
        runs.push_back({{"--set", "protected=1"}, {"-u", "/A", "200000"}});
        runs.push_back({{}, {"/RF", "NOFILE.TXT"}});
        runs.push_back({{}, {"/RB", "0"}});  // a read without a check: DONE
        for (const auto &run : runs) {
            SimMachine m;
            m.sim_options = false;
            std::vector<std::string> argv = run.first;
            argv.push_back("--");
            argv.insert(argv.end(), run.second.begin(), run.second.end());
            argv.insert(argv.end(), {"-log", "RESULTS.TXT"});
            SimResult s = run_sim(m, argv);
            for (const std::string &l : record_lines(s.files["RESULTS.TXT"]))
                r.lines.push_back(l.substr(0, l.size() - 2));
        }
        return r;
    }();
    return got;
}

// The line rewritten in the order of the line with the unit's identity: the command's
// figures, the identity, then the inventory with each module's maker, part and serial. A
// line that names its unit already stays as it is.
std::string with_identity(const std::string &line, const std::string &serial, int n)
{
    static const char *parts[] = {"M378A1K43CB2-CTD", "\"KHX 2666C16/8G\"", "HMA82GS6CJR8N-XN", ""};
    RecordLine rec;
    std::string why;
    if (!parse_record(line + "\r\n", &rec, &why) || rec.find("sys_serial") || rec.find("sys_uuid")) return line;
    std::string head = "RZK " + rec.version + " " + rec.date + " " + rec.time, figures, dimms, cut;
    for (const RecordField &f : rec.fields) {
        std::string field = " " + f.key + "=" + f.raw;
        if (f.key.rfind("dimm", 0) == 0 && f.parts.size() == 4)
            dimms += field + ":Samsung:" + parts[(n + f.key.size() + f.raw.size()) % 4] + ":" + std::to_string(n);
        else if (f.key == "truncated")
            cut = field;
        else
            (f.key == "RESULT" || f.key == "CODE" || f.key == "CMD" ? head : figures) += field;
    }
    std::string ident = " sys_manufacturer=LENOVO sys_product=\"ThinkPad T490\" sys_serial=" + serial +
                        " sys_uuid=4C4C4544-0037-3010-8052-B4C04F" + std::to_string(100000 + n) +
                        " board_product=20N2CTO1WW board_serial=\"\"";
    return head + figures + ident + dimms + cut;
}

std::string restamp(const std::string &line, const std::string &day, const std::string &time)
{
    size_t at = line.find(' ', 4) + 1;  // after "RZK <revision> "
    return line.substr(0, at) + day + " " + time + line.substr(at + 19);
}

// A string from a record as the reports show it: control bytes as \xHH.
std::string shown(const std::string &s)
{
    std::string out;
    for (char c : s) {
        uint8_t b = static_cast<uint8_t>(c);
        char hex[8];
        snprintf(hex, sizeof hex, "\\x%02X", b);
        out += b < 0x20 || (b >= 0x7F && b < 0xA0) ? std::string(hex) : std::string(1, c);
    }
    return out;
}

// A fleet of station folders, each with its RESULTS.TXT, and what a reader must find in it.
struct Fleet {
    TempDir dir;
    std::vector<std::string> stations;                      // folder names
    std::map<std::string, std::vector<std::string>> files;  // "stNN/RESULTS.TXT": its lines as written
    std::set<std::string> records;                          // "station\nline" of every record
    std::vector<std::string> bad;                           // "path:N" of the lines that are no records
    std::map<std::string, int> by_locator, by_part, errors;
    std::map<std::string, std::map<std::string, int>> per_day;  // day: result: runs
};

// COUNT records over STATIONS stations; SPECIAL adds the fixtures of the faults.
std::unique_ptr<Fleet> make_fleet(int count, int stations, bool special)
{
    std::unique_ptr<Fleet> f(new Fleet);
    const std::vector<std::string> &real = real_lines().lines;
    std::vector<std::string> names;
    for (int s = 0; s < stations; s++) names.push_back("st" + two(s + 1));
    std::map<std::string, std::string> file_of;  // station folder: its file's name
    for (const std::string &s : names) file_of[s] = "RESULTS.TXT";
    if (special) {
        file_of["st09"] = "results.txt";
        file_of["st10"] = "Results.Txt";
    }
    std::map<std::string, std::vector<std::string>> lines;
    for (int i = 0; i < count; i++) {
        std::string day = "2026-12-" + two(1 + i * 10 / count),
                    time = two(i / 3600 % 24) + ":" + two(i / 60 % 60) + ":" + two(i % 60);
        std::string line = restamp(real[i % real.size()], day, time);
        if (i % 3 != 0) line = with_identity(line, "SN" + std::to_string(i % 300), i);
        lines[names[i % stations]].push_back(line);
    }
    if (special) {
        const std::string cm = "CMD=\"/CM 1 8192 -log RESULTS.TXT\" slot=1 ";
        lines["st01"].push_back("RZK 1.04 2026-12-01 08:00:00 RESULT=PASS CODE=0 " + cm +
                                "size_mb=8192 want_mb=8192 sys_serial=SN-LATEST-FAIL");
        lines["st02"].push_back("RZK 1.04 2026-12-09 08:00:00 RESULT=FAIL CODE=255 " + cm +
                                "size_mb=4096 want_mb=8192 sys_serial=SN-LATEST-FAIL dimm1=A:4096:DDR4:2400:X:PN-9:1");
        lines["st03"].push_back("RZK 1.04 2026-12-01 08:00:00 RESULT=FAIL CODE=255 " + cm +
                                "size_mb=4096 want_mb=8192 sys_uuid=LATEST-PASS-UUID dimm1=A:4096:DDR4:2400:X:PN-9:1");
        lines["st04"].push_back("RZK 1.04 2026-12-09 08:00:00 RESULT=PASS CODE=0 " + cm +
                                "size_mb=8192 want_mb=8192 sys_uuid=LATEST-PASS-UUID");
        // Firmware strings are outside input: markup in a locator and a part number.
        lines["st03"].push_back("RZK 1.04 2026-12-05 09:00:00 RESULT=FAIL CODE=255 " + cm +
                                "size_mb=4096 want_mb=8192 sys_serial=SN-MARKUP "
                                "dimm1=<script>alert(1)</script>:4096:DDR4:2400:Evil:<b>PN</b>:7");
        // Control bytes in firmware strings: shown as their escapes, never sent to a terminal.
        lines["st04"].push_back("RZK 1.04 2026-12-07 09:00:00 RESULT=FAIL CODE=255 " + cm +
                                "size_mb=4096 want_mb=8192 sys_serial=\"S\\x00N\" "
                                "dimm1=\"\\x1B[2J\\x07\":4096:DDR4:2400:X:\"P\\x9BN\":1");
        // The memory test names the failing module's slot and locator itself.
        lines["st05"].push_back("RZK 1.04 2026-12-06 09:00:00 RESULT=FAIL CODE=255 CMD=\"/MT -log RESULTS.TXT\" "
                                "ranges=100000-7FFFFFFF patterns=address,march,random passes=0 seed=7 bytes=4096 "
                                "errors=1 addr=200000 expected=00000000 read=00000008 slot=2 locator=\"DIMM B\" "
                                "sys_serial=SN-MT dimm1=\"DIMM A\":8192:DDR4:2400:Micron:MT-A:1 "
                                "dimm2=\"DIMM B\":8192:DDR4:2400:Micron:MT-B:2");
        // The earlier record: the inventory before the command's figures, the line cut at 512
        // bytes (here before the slot: no module to blame).
        lines["st11"].push_back(
            "RZK 1.04 2026-12-08 07:00:00 RESULT=FAIL CODE=255 CMD=\"/CM 1 8192 -log RESULTS.TXT\" "
            "dimm1=P1-DIMMA1:4096:DDR3:1333 dimm2=P1-DIMMA2:4096:DDR3:1333 dimm3=P1-DIMMB1:4096:DDR3:1333 "
            "dimm4=P1-DIMMB2:4096:DDR3:1333 dimm5=P1-DIMMC1:4096:DDR3:1333 dimm6=P1-DIMMC2:4096:DDR3:1333 "
            "dimm7=P1-DIMMD1:4096:DDR3:1333 dimm8=P1-DIMMD2:4096:DDR3:1333 dimm9=P2-DIMME1:4096:DDR3:1333 "
            "dimm10=P2-DIMME2:4096:DDR3:1333 dimm11=P2-DIMMF1:4096:DDR3:1333 dimm12=P2-DIMMF2:4096:DDR3:1333 "
            "truncated=yes");
        lines["st11"].push_back("RZK 1.04 2026-12-08 07:01:00 RESULT=FAIL CODE=255 CMD=\"/CM 2 4096 -log RESULTS.TXT\" "
                                "dimm1=ChannelA-DIMM0:8192:DDR4:2400 dimm2=ChannelB-DIMM0:32768:DDR4:2400 slot=2 "
                                "size_mb=32768 want_mb=4096");
        // The same record twice in one file is one record.
        lines["st06"].push_back(lines["st06"].front());
    }
    std::vector<std::pair<std::string, int>> bad_at;  // station, line number
    for (auto &[station, ls] : lines) {
        std::string text, end = special && station == "st08" ? "\n" : "\r\n";  // st08: an LF copy
        int n = 0;
        for (const std::string &l : ls) {
            text += l + end;
            n++;
            if (special && station == "st05" && n == 40) {  // a run that died mid-line, then the next
                text += "RZK 1.04 2026-12-04 10:0" + ls[n - 1] + end;
                bad_at.push_back({station, ++n});
            }
            if (special && station == "st02" && n == 7) {  // a bad sector
                text += std::string("\0\0\0\xff\xff", 5) + end;
                bad_at.push_back({station, ++n});
            }
        }
        if (special && station == "st07") {  // the disk filled up in the middle of the last line
            text += ls.back().substr(0, 30);
            bad_at.push_back({station, n + 1});
        }
        fs::create_directories(f->dir.path / station);
        write_whole(f->dir.path / station / file_of[station], text);
        std::string key = station + "/" + file_of[station];
        f->files[key] = ls;
        for (const std::string &l : ls) {
            if (!f->records.insert(key + "\n" + l).second) continue;
            RecordLine rec;
            std::string why;
            if (!parse_record(l + "\r\n", &rec, &why)) {
                ADD_FAILURE() << "fleet line not a record (" << why << "): " << l;
                continue;
            }
            std::string result = rec.get("RESULT");
            f->per_day[rec.date][result]++;
            if (result == "ERROR") f->errors[rec.get("error")]++;
            if (result == "FAIL" && rec.find("slot")) {
                const RecordField *d = rec.find("dimm" + rec.get("slot"));
                // the report groups the firmware's strings without their padding blanks
                auto unpadded = [](std::string v) {
                    v.erase(0, v.find_first_not_of(' '));
                    v.erase(v.find_last_not_of(' ') + 1);
                    return v;
                };
                f->by_locator[shown(unpadded(rec.find("locator") ? rec.get("locator")
                                             : d                 ? d->parts[0]
                                                                 : "(unknown)"))]++;
                std::string part = d && d->parts.size() > 5 ? unpadded(d->parts[5]) : "";
                f->by_part[shown(part.empty() ? "(unknown)" : part)]++;
            }
        }
    }
    for (const auto &[station, n] : bad_at)
        f->bad.push_back((f->dir.path / station / file_of[station]).string() + ":" + std::to_string(n));
    f->stations = names;
    return f;
}

const Fleet &fleet()
{
    static std::unique_ptr<Fleet> f = make_fleet(3000, 12, true);  // removed at exit
    return *f;
}

CommandResult tool(const std::string &db, const std::string &args)
{
    return run_command(kTool + " --db " + ::quoted(db) + " " + args);
}

// Eight importers started together, each over four station folders (each folder in two or
// three of them), into DB; back when all have ended.
void eight_importers_at_once(const Fleet &f, const std::string &db)
{
    std::string script;
    for (int k = 0; k < 8; k++) {
        std::string dirs;
        for (int j = 0; j < 4; j++) dirs += " " + ::quoted((f.dir.path / f.stations[(k * 2 + j) % 12]).string());
        script += kTool + " --db " + ::quoted(db) + " import" + dirs + " >/dev/null 2>&1 & ";
    }
    run_command(script + "wait");
}

// The rows of a report section: its first column (a count) by the rest of the row.
std::map<std::string, int> section(const std::string &report, const std::string &title)
{
    std::map<std::string, int> rows;
    size_t at = report.find(title + "\n");
    if (at == std::string::npos) return rows;
    std::istringstream in(report.substr(at + title.size() + 1));
    std::string l;
    std::getline(in, l);  // the column heads
    while (std::getline(in, l) && !l.empty()) {
        size_t a = l.find_first_not_of(' '), b = l.find(' ', a), c = l.find_first_not_of(' ', b);
        if (c != std::string::npos) rows[l.substr(c)] = atoi(l.substr(a, b - a).c_str());
    }
    return rows;
}

std::vector<std::string> section_lines(const std::string &report, const std::string &title)
{
    std::vector<std::string> rows;
    size_t at = report.find(title + "\n");
    if (at == std::string::npos) return rows;
    std::istringstream in(report.substr(at + title.size() + 1));
    std::string l;
    std::getline(in, l);
    while (std::getline(in, l) && !l.empty()) rows.push_back(l);
    return rows;
}

// Every stored line, with its station, from export --csv (the line is the last column).
std::multiset<std::string> stored(const std::string &db)
{
    CommandResult r = tool(db, "export --csv");
    std::multiset<std::string> got;
    if (r.status != 0) {
        ADD_FAILURE() << r.out;
        return got;
    }
    // The line is the last field; the station the first. A line holds '"': CSV doubles it.
    std::istringstream in(r.out);
    std::string row;
    std::getline(in, row);
    while (std::getline(in, row)) {
        if (!row.empty() && row.back() == '\r') row.pop_back();
        std::string station = row.substr(0, row.find(','));
        size_t q = row.rfind(",\"RZK ");
        std::string line;
        if (q != std::string::npos) {
            for (size_t i = q + 2; i + 1 < row.size(); i++) {
                line += row[i];
                if (row[i] == '"') i++;
            }
        } else {
            line = row.substr(row.rfind(',') + 1);
        }
        got.insert(station + "\n" + line);
    }
    return got;
}

void expect_exactly_the_fleet(const std::multiset<std::string> &got, const std::set<std::string> &want,
                              const std::string &what)
{
    EXPECT_EQ(got.size(), want.size()) << what;
    int twice = 0, foreign = 0;
    for (const std::string &k : want) twice += got.count(k) > 1;
    for (const std::string &k : got) foreign += !want.count(k);
    EXPECT_EQ(twice, 0) << what << ": records stored more than once";
    EXPECT_EQ(foreign, 0) << what << ": stored lines that are not the fleet's records";
}

// A PostgreSQL server of our own: initdb in a temporary folder, a Unix socket there, no
// TCP port; stopped with the suite. As root the server runs as the postgres user.
struct PgServer {
    TempDir dir;
    std::string bin, as, why, socket;
    bool up = false;
    int databases = 0;

    PgServer()
    {
        for (int v = 20; v >= 11 && bin.empty(); v--)
            if (fs::exists("/usr/lib/postgresql/" + std::to_string(v) + "/bin/initdb"))
                bin = "/usr/lib/postgresql/" + std::to_string(v) + "/bin/";
        if (bin.empty()) {
            why = "no PostgreSQL server here (Debian: postgresql; tools/setup test installs it)";
            return;
        }
        if (run_command(kPython + " -c 'import psycopg2'").status != 0) {
            why = "no psycopg2 (Debian: python3-psycopg2; tools/setup test installs it)";
            return;
        }
        if (geteuid() == 0) {
            as = "runuser -u postgres -- ";
            run_command("chown postgres " + ::quoted(dir.path.string()));
        }
        socket = dir.path.string();
        std::string data = ::quoted((dir.path / "data").string());
        CommandResult r = run_command(as + bin + "initdb -D " + data + " -A trust -U rzk --locale=C -E UTF8");
        if (r.status != 0) {
            why = "initdb failed: " + r.out;
            return;
        }
        r = run_command(as + bin + "pg_ctl -D " + data + " -l " + ::quoted((dir.path / "log").string()) +
                        " -w -o \"-c listen_addresses='' -k " + socket + " -c fsync=off -c max_connections=40\" start");
        if (r.status != 0) {
            why = "the server did not start: " + r.out + read_whole(dir.path / "log");
            return;
        }
        up = true;
    }
    ~PgServer()
    {
        if (up) run_command(as + bin + "pg_ctl -D " + ::quoted((dir.path / "data").string()) + " -m fast -w stop");
    }
    // A fresh database, as its URL.
    std::string database()
    {
        std::string name = "records" + std::to_string(++databases);
        CommandResult r = run_command(bin + "createdb -h " + socket + " -U rzk " + name);
        EXPECT_EQ(r.status, 0) << r.out;
        return "postgresql:///" + name + "?host=" + socket + "&user=rzk";
    }
};

class RecordsPg : public ::testing::Test {
protected:
    static PgServer *server;
    static void SetUpTestSuite() { server = new PgServer; }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        if (!server->up) GTEST_SKIP() << server->why;
    }
};
PgServer *RecordsPg::server = nullptr;

// The report's sections against what the fleet holds.
void expect_report_of_the_fleet(const std::string &report, const Fleet &f)
{
    EXPECT_EQ(section(report, "Failures by slot locator"), f.by_locator);
    EXPECT_EQ(section(report, "Failures by module part number"), f.by_part);
    EXPECT_EQ(section(report, "ERROR causes"), f.errors);
    // Runs per day: summed over the commands, each result's runs of the day.
    std::map<std::string, std::map<std::string, int>> per_day;
    const char *results[] = {"PASS", "FAIL", "ERROR", "DONE"};
    for (const std::string &l : section_lines(report, "Runs per day and command")) {
        std::istringstream in(l);
        std::string day, word;
        std::vector<std::string> words;
        in >> day;
        while (in >> word) words.push_back(word);
        ASSERT_GE(words.size(), 6u) << l;
        int runs = atoi(words[words.size() - 5].c_str()), sum = 0;
        for (int i = 0; i < 4; i++) {
            int n = atoi(words[words.size() - 4 + i].c_str());
            sum += n;
            if (n) per_day[day][results[i]] += n;
        }
        EXPECT_EQ(runs, sum) << l;
    }
    EXPECT_EQ(per_day, f.per_day);
    std::vector<std::string> failed = section_lines(report, "Units whose latest run failed");
    auto listed = [&](const std::string &unit) {
        return std::any_of(failed.begin(), failed.end(),
                           [&](const std::string &l) { return l.rfind("  " + unit + " ", 0) == 0; });
    };
    EXPECT_TRUE(listed("SN-LATEST-FAIL")) << report;
    EXPECT_FALSE(listed("LATEST-PASS-UUID")) << report;
}

}  // namespace

TEST(Records, TheFleetHoldsWhatTheTestsNeed)
{
    const Fleet &f = fleet();
    EXPECT_GE(f.records.size(), 3000u);
    EXPECT_GT(f.by_locator.size(), 3u);
    EXPECT_TRUE(f.errors.count("protected_mode"));
    EXPECT_EQ(f.by_locator.at("DIMM B"), 1);
    EXPECT_TRUE(f.errors.count("no_smbios"));
    EXPECT_TRUE(f.per_day.begin()->second.count("DONE"));
    if (real_lines().corpus_tables == 0)
        GTEST_SKIP() << "../shared/smbios-corpus is not here: the fleet has the example machines only";
}

TEST(Records, ImportTwiceStoresEachRecordOnceAndNamesTheBadLines)
{
    const Fleet &f = fleet();
    TempDir t;
    std::string db = (t.path / "fleet.db").string();
    CommandResult first = tool(db, "import " + ::quoted(f.dir.path.string()));
    EXPECT_EQ(first.status, 1) << first.out;  // lines that are no records
    for (const std::string &at : f.bad)
        EXPECT_NE(first.out.find(at + ": "), std::string::npos) << at << "\n" << first.out;
    std::string counts = std::to_string(f.records.size()) + " stored";
    EXPECT_NE(first.out.find(counts), std::string::npos) << first.out;
    EXPECT_NE(first.out.find(std::to_string(f.bad.size()) + " line(s) not records"), std::string::npos) << first.out;

    // Again, and again a file of it named on its own: nothing new.
    CommandResult again = tool(db, "import " + ::quoted(f.dir.path.string()) + " " +
                                       ::quoted((f.dir.path / "st01" / "RESULTS.TXT").string()));
    EXPECT_NE(again.out.find(" 0 stored, "), std::string::npos) << again.out;
    expect_exactly_the_fleet(stored(db), f.records, "SQLite");

    CommandResult report = tool(db, "report");
    EXPECT_EQ(report.status, 0) << report.out;
    expect_report_of_the_fleet(report.out, f);
    EXPECT_EQ(section(report.out, "Failures by slot locator").count("\\x1B[2J\\x07"), 1u);
    for (const std::string &out : {report.out, tool(db, "units").out, tool(db, "export --csv").out})
        EXPECT_EQ(
            std::count_if(out.begin(), out.end(), [](char c) { return c != '\n' && c != '\r' && uint8_t(c) < 0x20; }),
            0);
}

TEST(Records, UnitsShowTheLatestVerdict)
{
    TempDir t;
    fs::create_directories(t.path / "a");
    write_whole(t.path / "a" / "RESULTS.TXT",
                "RZK 1.04 2026-12-02 10:00:00 RESULT=FAIL CODE=255 CMD=\"/S\" sys_serial=\"\" sys_uuid=U-1\r\n"
                "RZK 1.04 2026-12-03 10:00:00 RESULT=PASS CODE=0 CMD=\"/S\" sys_serial=\"\" sys_uuid=U-1\r\n"
                "RZK 1.04 2026-12-03 09:00:00 RESULT=PASS CODE=0 CMD=\"/S\" sys_serial=S-2 sys_uuid=U-2\r\n"
                "RZK 1.04 2026-12-03 11:00:00 RESULT=ERROR CODE=255 CMD=\"/S\" sys_serial=S-2 error=a20\r\n"
                "RZK 1.04 2026-12-04 10:00:00 RESULT=PASS CODE=0 CMD=\"/S\"\r\n");
    std::string db = (t.path / "u.db").string();
    ASSERT_EQ(tool(db, "import " + ::quoted(t.path.string())).status, 0);
    CommandResult r = tool(db, "units");
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> rows = section_lines(r.out, "Latest run of each unit");
    ASSERT_EQ(rows.size(), 2u) << r.out;      // the run without identity is no unit
    auto head = [](const std::string &row) {  // unit, result, day, time
        std::istringstream in(row);
        std::string w[4];
        in >> w[0] >> w[1] >> w[2] >> w[3];
        return w[0] + " " + w[1] + " " + w[2] + " " + w[3];
    };
    EXPECT_EQ(head(rows[0]), "S-2 ERROR 2026-12-03 11:00:00") << r.out;
    EXPECT_EQ(head(rows[1]), "U-1 PASS 2026-12-03 10:00:00") << r.out;
}

TEST(Records, UsageAndHelp)
{
    TempDir t;
    std::string db = (t.path / "x.db").string();
    for (const char *cmd : {"", "import", "report", "units", "export"}) {
        CommandResult r = tool(db, std::string(cmd) + " --help");
        EXPECT_EQ(r.status, 0) << cmd << r.out;
        EXPECT_NE(r.out.find("usage: rzk-records"), std::string::npos) << cmd;
    }
    struct Case {
        const char *args;
        int status;
    } cases[] = {{"", 2},       {"frobnicate", 2},    {"import", 2},
                 {"export", 2}, {"report --html", 2}, {"import /nonexistent-folder", 1}};
    for (const Case &c : cases) EXPECT_EQ(tool(db, c.args).status, c.status) << c.args;
    // A password in a database URL would stand in the clear in the process list.
    for (const char *url : {"postgresql://u:secret@localhost/db", "postgresql:///db?host=/x&password=secret"}) {
        CommandResult pw = run_command(kTool + " --db '" + url + "' report");
        EXPECT_EQ(pw.status, 1) << url;
        EXPECT_NE(pw.out.find(".pgpass"), std::string::npos) << pw.out;
        EXPECT_EQ(pw.out.find("secret"), std::string::npos) << pw.out;
    }
    // From the environment it is taken (a server that is not there), and not shown.
    CommandResult env =
        run_command("RZK_RECORDS_DB='postgresql://u:secret@/db?host=/nonexistent' " + kTool + " report");
    EXPECT_EQ(env.status, 1) << env.out;
    EXPECT_EQ(env.out.find("command line"), std::string::npos) << env.out;
    EXPECT_EQ(env.out.find("secret"), std::string::npos) << env.out;
}

// Eight importers at once into one SQLite file: every record stored exactly once. Several
// rounds.
TEST(Records, EightImportersIntoOneSqliteFile)
{
    const Fleet &f = fleet();
    for (int round = 0; round < 3; round++) {
        TempDir t;
        std::string db = (t.path / "shared.db").string();
        eight_importers_at_once(f, db);
        expect_exactly_the_fleet(stored(db), f.records, "SQLite round " + std::to_string(round));
    }
}

TEST_F(RecordsPg, ImportTwiceAndTheSameReportAsSqlite)
{
    const Fleet &f = fleet();
    TempDir t;
    std::string lite = (t.path / "fleet.db").string(), pg = server->database();
    CommandResult first = tool(pg, "import " + ::quoted(f.dir.path.string()));
    EXPECT_EQ(first.status, 1) << first.out;
    for (const std::string &at : f.bad) EXPECT_NE(first.out.find(at + ": "), std::string::npos) << at;
    EXPECT_NE(first.out.find(std::to_string(f.records.size()) + " stored"), std::string::npos) << first.out;
    CommandResult again = tool(pg, "import " + ::quoted(f.dir.path.string()));
    EXPECT_NE(again.out.find(" 0 stored, "), std::string::npos) << again.out;
    expect_exactly_the_fleet(stored(pg), f.records, "PostgreSQL");

    tool(lite, "import " + ::quoted(f.dir.path.string()));
    CommandResult from_pg = tool(pg, "report --html " + ::quoted((t.path / "pg.html").string())),
                  from_lite = tool(lite, "report --html " + ::quoted((t.path / "lite.html").string()));
    EXPECT_EQ(from_pg.status, 0) << from_pg.out;
    expect_report_of_the_fleet(from_pg.out, f);
    EXPECT_EQ(from_pg.out, from_lite.out);
    EXPECT_EQ(read_whole(t.path / "pg.html"), read_whole(t.path / "lite.html"));
    EXPECT_EQ(tool(pg, "units").out, tool(lite, "units").out);
}

TEST_F(RecordsPg, EightImportersIntoOneDatabase)
{
    const Fleet &f = fleet();
    for (int round = 0; round < 3; round++) {
        std::string db = server->database();
        eight_importers_at_once(f, db);
        expect_exactly_the_fleet(stored(db), f.records, "PostgreSQL round " + std::to_string(round));
    }
}

namespace {

// An import killed once some of its records are stored (COUNT: a shell command that
// succeeds then), then a rerun: whole records only, then every one.
void kill_midway_then_rerun(const std::string &db, const std::string &count)
{
    static std::unique_ptr<Fleet> big = make_fleet(200000, 8, false);
    std::string script =
        kTool + " --db " + ::quoted(db) + " import " + ::quoted(big->dir.path.string()) +
        " >/dev/null 2>&1 & pid=$!; until " + count +
        "; do kill -0 $pid 2>/dev/null || break; sleep 0.05; done; kill -KILL $pid; wait $pid 2>/dev/null; echo $?";
    CommandResult killed = run_command(script);
    EXPECT_EQ(killed.out, std::to_string(128 + SIGKILL) + "\n") << "the import was not killed midway";
    std::multiset<std::string> after = stored(db);
    EXPECT_GT(after.size(), 0u);
    EXPECT_LT(after.size(), big->records.size());
    int foreign = 0;
    for (const std::string &k : after) foreign += !big->records.count(k);
    EXPECT_EQ(foreign, 0) << "stored lines that are no whole record of the fleet";

    CommandResult rerun = tool(db, "import " + ::quoted(big->dir.path.string()));
    EXPECT_EQ(rerun.status, 0) << rerun.out;
    EXPECT_NE(rerun.out.find(std::to_string(big->records.size() - after.size()) + " stored"), std::string::npos)
        << rerun.out;
    expect_exactly_the_fleet(stored(db), big->records, "after the rerun");
}

}  // namespace

TEST(Records, AKilledImportLeavesWholeRecordsAndARerunCompletesIt)
{
    TempDir t;
    std::string db = (t.path / "k.db").string();
    kill_midway_then_rerun(db, "python3 -c \"import sqlite3,sys; sys.exit(sqlite3.connect('" + db +
                                   "').execute('SELECT COUNT(*) FROM records').fetchone()[0] == 0)\" 2>/dev/null");
}

TEST_F(RecordsPg, AKilledImportLeavesWholeRecordsAndARerunCompletesIt)
{
    std::string db = server->database();
    kill_midway_then_rerun(db, kPython + " -c \"import psycopg2,sys; c=psycopg2.connect('" + db +
                                   "').cursor(); c.execute('SELECT COUNT(*) FROM records'); "
                                   "sys.exit(c.fetchone()[0] == 0)\" 2>/dev/null");
}

// The HTML page in headless Chromium: both charts drawn, the markup of a record shown as
// its characters.
TEST(Records, TheHtmlPageInHeadlessChromium)
{
    std::string chromium;
    for (const char *c : {"chromium", "chromium-browser"})
        if (run_command(std::string("command -v ") + c).status == 0) chromium = c;
    const Fleet &f = fleet();
    TempDir t;
    std::string db = (t.path / "fleet.db").string(), page = (t.path / "report.html").string();
    tool(db, "import " + ::quoted(f.dir.path.string()));
    ASSERT_EQ(tool(db, "report --html " + ::quoted(page)).status, 0);
    std::string html = read_whole(page);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(html.find("&lt;b&gt;PN&lt;/b&gt;"), std::string::npos);
    for (const char *outside : {"src=", "href=", "url(", "@import", "http"})
        EXPECT_EQ(html.find(outside), std::string::npos) << outside;
    if (chromium.empty()) GTEST_SKIP() << "no chromium here (Debian: chromium; tools/setup test installs it)";

    std::string flags = "timeout 120 " + chromium +
                        " --headless --disable-gpu --no-sandbox --hide-scrollbars --user-data-dir=" +
                        ::quoted((t.path / "profile").string()) + " --window-size=900,1400 ";
    CommandResult dom = run_command(flags + "--dump-dom file://" + page + " 2>/dev/null");
    ASSERT_EQ(dom.status, 0) << dom.out;
    EXPECT_NE(dom.out.find("<svg id=\"chart-days\""), std::string::npos);
    EXPECT_NE(dom.out.find("<svg id=\"chart-parts\""), std::string::npos);
    EXPECT_EQ(dom.out.find("<script"), std::string::npos);  // the locator stayed text
    EXPECT_NE(dom.out.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);

    std::string png = (t.path / "report.png").string();
    CommandResult shot = run_command(flags + "--screenshot=" + ::quoted(png) + " file://" + page);
    ASSERT_TRUE(fs::exists(png)) << shot.out;
    if (const char *keep = getenv("RZK_RECORDS_SCREENSHOT"))
        fs::copy_file(png, keep, fs::copy_options::overwrite_existing);
    // Pixels of the charts' colours: the PASS, FAIL and ERROR bars of the days, the bars of
    // the part numbers.
    CommandResult px = run_command("python3 " + ::quoted(std::string(RZK_TOOLS_DATA_DIR) + "/png_colours.py") + " " +
                                   ::quoted(png) + " 2e8b57 c0392b e67e22 8e44ad");
    ASSERT_EQ(px.status, 0) << px.out;
    std::istringstream in(px.out);
    int pass = 0, fail = 0, error = 0, parts = 0;
    in >> pass >> fail >> error >> parts;
    EXPECT_GT(pass, 2000) << px.out;
    EXPECT_GT(fail, 200) << px.out;
    EXPECT_GT(error, 200) << px.out;
    EXPECT_GT(parts, 2000) << "no bars in the part numbers' chart: " << px.out;
}
