// "/MT" on the simulated PC: every kind of injected fault (stuck, transition, address
// decoder, coupling) is found and reported at its address, at random places, at the first
// and last double word of the range, between neighbouring and distant cells and in both
// directions; a sound machine passes; the ranges, refusals, the stop key, the passes, the
// list of errors, the module named by the firmware's map and the record.
#include <gtest/gtest.h>

#include <stdio.h>

#include <random>
#include <string>
#include <vector>

#include "dmi_builder.h"
#include "record_parse.h"
#include "simrun.h"

namespace {

const char kLo[] = "200000", kHi[] = "21FFFF";      // the range most cases test: 128 KB
const uint32_t kBase = 0x200000, kLast = 0x21FFFC;  // its first and last double word

std::string hex8(uint32_t v)
{
    char s[16];
    snprintf(s, sizeof s, "%08X", v);
    return s;
}

SimResult mt(std::vector<std::string> settings, std::vector<std::string> args,
             std::map<std::string, std::string> files = {})
{
    SimMachine m;
    m.settings = {"memory=4"};
    m.settings.insert(m.settings.end(), settings.begin(), settings.end());
    m.files = std::move(files);
    m.timeout_s = 60;
    return run_clean(m, args);
}

RecordLine record(const SimResult &r)
{
    RecordLine rec;
    std::string why, text = r.files.count("mt.log") ? r.files.at("mt.log") : "";
    EXPECT_TRUE(parse_record(text.substr(0, text.find("\r\n") + 2), &rec, &why)) << why << "\n" << text;
    return rec;
}

std::string field(const RecordLine &rec, const std::string &key)
{
    for (const RecordField &f : rec.fields)
        if (f.key == key) return f.value();
    return "<none>";
}

struct FaultCase {
    std::string what, fault;
    std::vector<uint32_t> where;  // the double words an error may be reported at
};

void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.what << " (" << c.fault << ")"; }

std::string fx(uint32_t a)
{
    char s[16];
    snprintf(s, sizeof s, "%X", a);
    return s;
}

// The table: fixed places (the range's ends, neighbours) and random ones from a fixed seed.
std::vector<FaultCase> fault_cases()
{
    std::vector<FaultCase> c;
    std::mt19937 rng(20270104);
    auto word = [&]() { return kBase + 4 * uint32_t(rng() % ((kLast - kBase) / 4 + 1)); };
    auto bit = [&]() { return int(rng() % 8); };
    auto cell = [&](const std::string &what, uint32_t w, int byte, const std::string &kind) {
        c.push_back({what, "fault=" + fx(w + byte) + ":" + std::to_string(bit()) + ":" + kind, {w}});
    };
    for (const char *kind : {"stuck0", "stuck1", "norise", "nofall"}) {
        cell(std::string(kind) + " in the first double word", kBase, 0, kind);
        cell(std::string(kind) + " in the last double word", kLast, 3, kind);
        for (int i = 0; i < 2; i++) cell(std::string(kind) + " at a random place", word(), int(rng() % 4), kind);
    }
    // decoder: an address reaching another cell (reported at either), or none
    auto alias = [&](const std::string &what, uint32_t from, uint32_t to) {
        c.push_back({what, "fault=" + fx(from) + ":alias:" + fx(to), {from & ~3u, to & ~3u}});
    };
    alias("alias to the neighbour above", kBase, kBase + 4);
    alias("alias to the neighbour below", kLast + 3, kLast - 1);
    for (int i = 0; i < 2; i++) {
        uint32_t a = word(), b = word();
        if (a == b) b = a == kBase ? kLast : kBase;
        alias("alias between distant cells", a + 1, b + 1);
    }
    for (uint32_t w : {kBase, kLast, word()}) c.push_back({"no cell", "fault=" + fx(w + 2) + ":nocell", {w}});
    // coupling: reported at the victim
    auto couple = [&](const std::string &what, uint32_t aggr, uint32_t victim, const std::string &how) {
        c.push_back({what,
                     "fault=" + fx(aggr) + ":" + std::to_string(bit()) + ":couple:" + fx(victim) + ":" +
                         std::to_string(bit()) + ":" + how,
                     {victim & ~3u}});
    };
    for (const char *how :
         {"invert", "set", "clear", "invert:rise", "invert:fall", "set:rise", "set:fall", "clear:rise", "clear:fall"}) {
        couple(std::string(how) + ", victim the neighbour above", kBase + 1, kBase + 4, how);
        couple(std::string(how) + ", victim the neighbour below", kLast, kLast - 4 + 3, how);
        uint32_t a = word(), v = word();
        if ((a ^ v) < 4) v = a < kBase + 0x10000 ? kLast : kBase;
        couple(std::string(how) + ", distant cells", a + 2, v, how);
    }
    // within one double word, the aggressor's byte above the victim's: a 32-bit write
    // reaches it after the victim's (the other way round the write itself mends the victim)
    couple("invert within the double word", kBase + 0x101, kBase + 0x100, "invert");
    return c;
}

class Fault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Fault, IsFoundAndReportedAtItsAddress)
{
    const FaultCase &c = GetParam();
    SimResult r = mt({c.fault, "redirected=yes"}, {"/MT", kLo, kHi, "-seed", "11", "-4UI", "-log", "mt.log"});
    EXPECT_EQ(r.status, 255) << r.out;
    EXPECT_NE(r.out.find("Memory Test Fail !!"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Module: not named (the firmware gives no map of its modules)"), std::string::npos);
    bool at = false;
    for (uint32_t w : c.where) at = at || r.out.find("Error at " + hex8(w) + ":") != std::string::npos;
    EXPECT_TRUE(at) << r.out;
    RecordLine rec = record(r);
    EXPECT_EQ(field(rec, "RESULT"), "FAIL");
    EXPECT_NE(field(rec, "errors"), "0");
    bool first = false;
    for (uint32_t w : c.where) first = first || field(rec, "addr") == fx(w);
    EXPECT_TRUE(first) << "addr=" << field(rec, "addr");
}

INSTANTIATE_TEST_SUITE_P(MemTest, Fault, ::testing::ValuesIn(fault_cases()));

TEST(MemTest, SoundMachinePassesOverTheMapAboveOneMegabyte)
{
    // no range: E820's usable RAM from 1 MB up (3 MB here), with a reserved range above
    SimResult r = mt({"ram_init=random:5", "redirected=yes"}, {"/MT", "-4UI", "-seed", "3", "-log", "mt.log"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Memory Test: 100000-3FFFFF (3145728 bytes), seed 3, 1 pass"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Memory Test OK !!"), std::string::npos);
    EXPECT_EQ(r.out.find("Error at"), std::string::npos);
    RecordLine rec = record(r);
    EXPECT_EQ(field(rec, "RESULT"), "PASS");
    EXPECT_EQ(field(rec, "ranges"), "100000-3FFFFF");
    EXPECT_EQ(field(rec, "patterns"), "address,march,random");
    EXPECT_EQ(field(rec, "passes"), "1");
    EXPECT_EQ(field(rec, "seed"), "3");
    EXPECT_EQ(field(rec, "bytes"), "3145728");
    EXPECT_EQ(field(rec, "errors"), "0");
    EXPECT_EQ(field(rec, "addr"), "<none>");
    // memory below 1 MB is left as it was; the tested range keeps test data
    for (const auto &ch : r.memlog) EXPECT_GE(ch.first, 0x100000u) << std::hex << ch.first;
}

TEST(MemTest, RangesFromTheMapSkipItsHolesAndE801StandsInForIt)
{
    SimResult r = mt({"ram=0-9FFFF", "ram=100000-1FFFFF", "ram=300000-37FFFF", "e820=0:A0000:1", "e820=100000:100000:1",
                      "e820=200000:100000:2", "e820=300000:80000:1", "redirected=yes"},
                     {"/MT", "-4UI", "-log", "mt.log"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(field(record(r), "ranges"), "100000-1FFFFF,300000-37FFFF");
    r = mt({"e820=none", "e801=0C00:0000:0C00:0000", "memory=4", "redirected=yes"}, {"/MT", "-4UI", "-log", "mt.log"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(field(record(r), "ranges"), "100000-3FFFFF");
}

TEST(MemTest, RefusesRangesItMustNotWrite)
{
    struct Case {
        std::vector<std::string> args;
        const char *why;
    };
    const Case cases[] = {
        {{"/MT", "0", "FFFFF"}, "below 1 MB"},
        {{"/MT", "F0000", "10FFFF"}, "below 1 MB"},
        {{"/MT", "300000", "3FFFFFFF"}, "reserves"},  // reaches the flash reserved below 4 GB
        {{"/MT", "200000", "1FFFFF"}, "start lies above"},
        {{"/MT", "200001", "200002"}, "no whole double word"},
        {{"/MT", "200000"}, ""},
        {{"/MT", "200000", "-seed", "4"}, ""},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-4UI", "-log", "mt.log"});
        SimResult r = mt({"e820=0:A0000:1", "e820=100000:300000:1", "e820=3F000000:1000000:2"}, args);
        EXPECT_EQ(r.status, 255) << args_text(c.args);
        EXPECT_NE(r.out.find("Parameter .. ERROR"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.why), std::string::npos) << r.out;
        EXPECT_TRUE(r.memlog.empty()) << args_text(c.args);
        EXPECT_EQ(field(record(r), "error"), "parameter");
    }
}

TEST(MemTest, PassesSeedAndTheStopKey)
{
    SimResult r = mt({"redirected=yes"}, {"/MT", kLo, kHi, "-pass", "3", "-seed", "42", "-4UI", "-log", "mt.log"});
    EXPECT_EQ(r.status, 0) << r.out;
    RecordLine rec = record(r);
    EXPECT_EQ(field(rec, "passes"), "3");
    EXPECT_EQ(field(rec, "bytes"), std::to_string(3 * 0x20000));
    EXPECT_EQ(field(rec, "seed"), "42");

    // a key before the first whole pass: nothing was checked
    for (const char *key : {"Esc", "Ctrl-C", "Ctrl-Break", "x"}) {
        r = mt({std::string("keys_after=20:") + key}, {"/MT", kLo, kHi, "-4UI", "-log", "mt.log"});
        EXPECT_EQ(r.status, 255) << key;
        EXPECT_NE(r.out.find("Stopped by a key in pass 1"), std::string::npos) << r.out;
        rec = record(r);
        EXPECT_EQ(field(rec, "RESULT"), "ERROR") << key;
        EXPECT_EQ(field(rec, "error"), "no_pass") << key;
        EXPECT_EQ(field(rec, "passes"), "0") << key;
    }
    // one whole pass that held, then a key: the pass counts
    r = mt({"keys_after=400:Esc"}, {"/MT", kLo, kHi, "-pass", "100", "-4UI", "-log", "mt.log"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(field(record(r), "passes"), "0");
}

TEST(MemTest, MinutesRunWholePassesUntilTheTimeIsUp)
{
    // each look at the clock takes a second here
    SimResult r = mt({"clock_step=yes"}, {"/MT", kLo, kHi, "-min", "1", "-4UI", "-log", "mt.log"});
    EXPECT_EQ(r.status, 0) << r.out;
    int passes = std::stoi(field(record(r), "passes"));
    EXPECT_GE(passes, 1);
    EXPECT_LT(passes, 60);
    // with "-pass" too, whichever comes first ends it
    r = mt({"clock_step=yes"}, {"/MT", kLo, kHi, "-min", "1", "-pass", "2", "-4UI", "-log", "mt.log"});
    EXPECT_EQ(field(record(r), "passes"), "2");
    r = mt({"clock_step=yes"}, {"/MT", kLo, kHi, "-min", "1", "-pass", "1000", "-4UI", "-log", "mt.log"});
    EXPECT_EQ(field(record(r), "passes"), std::to_string(passes));
}

TEST(MemTest, ListsTheFirstTenErrorsAndCountsThemAll)
{
    std::vector<std::string> settings = {"redirected=yes"};
    for (int i = 0; i < 12; i++) settings.push_back("fault=" + fx(kBase + 0x1000 * i) + ":0:stuck1");
    SimResult r = mt(settings, {"/MT", kLo, kHi, "-4UI", "-log", "mt.log"});
    EXPECT_EQ(r.status, 255);
    size_t listed = 0;
    for (size_t at = 0; (at = r.out.find("Error at ", at)) != std::string::npos; at++) listed++;
    EXPECT_EQ(listed, 10u);
    // the address sweep of 0s finds each one, March C- over 00000000h twice more each
    RecordLine rec = record(r);
    int errors = std::stoi(field(rec, "errors"));
    EXPECT_GE(errors, 12 * 3);
    EXPECT_NE(r.out.find("and " + std::to_string(errors - 10) + " more errors"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("errors: " + std::to_string(errors)), std::string::npos);
    EXPECT_EQ(field(rec, "addr"), fx(kBase));
    EXPECT_EQ(field(rec, "expected"), hex8(kBase));  // the address sweep: its own address
    EXPECT_EQ(field(rec, "read"), hex8(kBase | 1));
}

TEST(MemTest, ScreenShowsProgressThenTheVerdictInColour)
{
    // the progress line keeps its last state, the verdict above it; the plain variant
    // has no progress line
    SimResult r = mt({"keys_after=30:Esc"}, {"/MT", kLo, kHi, "-pass", "2"});
    EXPECT_NE(r.row(6).find("Pass 1 of 2"), std::string::npos) << r.row(6);
    EXPECT_NE(r.row(6).find("Errors: 0"), std::string::npos) << r.row(6);
    EXPECT_NE(r.row(5).find("Memory Test Fail !!"), std::string::npos) << r.row(5);
    r = mt({}, {"/MT", kLo, kHi});
    EXPECT_NE(r.row(6).find("Random                       Pass 1 of 1 100%"), std::string::npos) << r.row(6);
    r = mt({"redirected=yes"}, {"/MT", kLo, kHi, "-4UI"});
    EXPECT_EQ(r.out.find("Pass 1 of 1"), std::string::npos) << r.out;
    struct Case {
        std::vector<std::string> settings;
        const char *verdict;
        int attr;
    };
    const Case cases[] = {
        {{"fault=200100:2:stuck0"}, "Memory Test Fail !!", 12},  // light red
        {{}, "Memory Test OK !!", 9},                            // light blue
        {{"redirected=yes"}, "Memory Test OK !!", 9},
    };
    for (const Case &c : cases) {
        r = mt(c.settings, {"/MT", kLo, kHi});
        size_t x = r.row(5).find(c.verdict);
        ASSERT_NE(x, std::string::npos) << r.row(5);
        EXPECT_EQ(r.attr(int(x) + 1, 5), c.attr) << c.verdict;
        // standard output holds the report lines, the verdict too
        if (!c.settings.empty() && c.settings[0] == "redirected=yes") {
            EXPECT_NE(r.out.find("Bytes tested: 131072, passes: 1, errors: 0"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find(std::string(c.verdict) + "\n"), std::string::npos) << r.out;
        }
    }
}

// With an XMS driver loaded only the blocks it hands out are written, and they go back
// to it (unlocked and freed) whatever the outcome; a range of one's own is refused.
TEST(MemTest, WithAnXmsDriverTestsOnlyWhatItHandsOut)
{
    const std::vector<std::string> xms = {"memory=8", "xms=200000-2FFFFF", "xms=400000-47FFFF", "redirected=yes"};
    for (const char *fault : {"fault=300000:0:flip", "fault=400004:6:stuck1"}) {
        std::vector<std::string> settings = xms;
        settings.push_back(fault);
        SimResult r = mt(settings, {"/MT", "-4UI", "-log", "mt.log"});
        bool inside = fault[6] == '4';  // the second fault lies in an XMS block
        EXPECT_EQ(r.status, inside ? 255 : 0) << r.out;
        EXPECT_NE(r.out.find("XMS driver: testing the 2 blocks it handed out (1536 KB), nothing else"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(field(record(r), "ranges"), "200000-2FFFFF,400000-47FFFF");
        for (const auto &ch : r.memlog) {
            bool held =
                (ch.first >= 0x200000 && ch.second <= 0x2FFFFF) || (ch.first >= 0x400000 && ch.second <= 0x47FFFF);
            EXPECT_TRUE(held) << std::hex << ch.first << "-" << ch.second;
        }
        EXPECT_EQ(r.stats["xms_allocs"], 2u);
        EXPECT_EQ(r.stats["xms_frees"], 2u);
        EXPECT_EQ(r.stats["xms_held"], 0u);
    }
    SimResult r = mt(xms, {"/MT", "200000", "20FFFF", "-4UI"});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("Parameter .. ERROR (an XMS driver manages the memory"), std::string::npos) << r.out;
    EXPECT_TRUE(r.memlog.empty());
    EXPECT_EQ(r.stats["xms_allocs"], 0u);
    // stopped by a key: the blocks go back all the same
    std::vector<std::string> keyed = xms;
    keyed.push_back("keys_after=10:Esc");
    r = mt(keyed, {"/MT", "-4UI"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.stats["xms_held"], 0u);
}

// The module the firmware's map names: synthetic tables and captured ones.
TEST(MemTest, NamesTheModuleByTheFirmwaresMap)
{
    using std::string;
    string two = array16(0x1000, 2) + device17(0x1100, 0x1000, 2048, 0x1A, 1600, "DIMM_A1") +
                 device17(0x1101, 0x1000, 2048, 0x1A, 1600, "DIMM B1");
    struct Case {
        const char *what;
        string table;  // a dumpbin, or a corpus file's name
        const char *module;
        const char *slot, *locator;
    };
    const Case cases[] = {
        {"each module its own range",
         dumpbin(two + map20(0x1400, 0, 2047, 0x1100) + map20(0x1401, 2048, 4095, 0x1101) + end_of_table()),
         "Module: Slot 2, DIMM B1, by the firmware's map", "2", "DIMM B1"},
        {"interleaved over one range",
         dumpbin(two + map20(0x1400, 0, 4095, 0x1100, 1, 2) + map20(0x1401, 0, 4095, 0x1101, 2, 2) + end_of_table()),
         "Module: interleaved, one of Slot 1, DIMM_A1 or Slot 2, DIMM B1, by the firmware's map", "<none>", "<none>"},
        {"no type 20", dumpbin(two + range19(0x1300, 0, 4095) + end_of_table()),
         "Module: not named (the firmware gives no map of its modules)", "<none>", "<none>"},
        {"no range holds it", dumpbin(two + map20(0x1400, 0, 1023, 0x1100) + end_of_table()),
         "Module: not named (no module holds this address in the firmware's map)", "<none>", "<none>"},
        {"one module's two ranges",
         dumpbin(two + map20(0x1400, 0, 1023, 0x1100) + map20(0x1401, 1024, 4095, 0x1100) + end_of_table()),
         "Module: Slot 1, DIMM_A1, by the firmware's map", "1", "DIMM_A1"},
        // the captured tables of the corpus that have type 20
        {"captured", "sidero-SuperMicro-Dual-Xeon.dumpbin", "Module: Slot 1, P1-DIMMA1, by the firmware's map", "1",
         "P1-DIMMA1"},
        {"captured", "jc-dmi_v3_short.dumpbin", "Module: Slot 1, P1-DIMMA1, by the firmware's map", "1", "P1-DIMMA1"},
        {"captured", "sidero-Beelink-EQ12.dumpbin", "Module: Slot 1, Controller0-ChannelA-DIMM0, by the firmware's map",
         "1", "Controller0-ChannelA-DIMM0"},
        // interleave position and depth FFh (unknown) over ranges of their own: one module
        {"captured", "sidero-SuperMicro-Quad-Opteron.dumpbin", "Module: Slot 1, P1_1A, by the firmware's map", "1",
         "P1_1A"},
        {"captured", "sidero-ASRock-Single-Ryzen.dumpbin",
         "Module: interleaved, one of Slot 2, DIMM 1 or Slot 4, DIMM 1, by the firmware's map", "<none>", "<none>"},
        {"captured", "smbioslib-jeffgerlap.dumpbin",
         "Module: interleaved, one of Slot 1, DIMM 0 or Slot 2, DIMM 0, by the firmware's map", "<none>", "<none>"},
        {"captured", "u-root-satellite_pro_l70.bin",
         "Module: interleaved, one of Slot 1, DIMM0 or Slot 3, DIMM1, by the firmware's map", "<none>", "<none>"},
        // interleaved (position 1 of 2) with a device the map names elsewhere
        {"captured", "jc-dmi_v3.dumpbin", "Module: Slot 1, DIMM1 or one interleaved with it, by the firmware's map",
         "<none>", "<none>"},
        // two ranges of one device, positions 1 and 2
        {"captured", "jcreekmore-dmidecode.bin",
         "Module: Slot 1, ChannelA-DIMM0 or one interleaved with it, by the firmware's map", "<none>", "<none>"},
        {"captured without type 20", "fwupd-tables-T440s.dumpbin",
         "Module: not named (the firmware gives no map of its modules)", "<none>", "<none>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.table.rfind("_SM_", 0) != 0 ? ": " + c.table : ""));
        std::map<string, string> files;
        string table = c.table;
        if (table.rfind("_SM_", 0) != 0) {
            FILE *f = fopen((string(RZK_SIM_DATA_DIR) + "/corpus/" + table).c_str(), "rb");
            ASSERT_TRUE(f != nullptr) << table;
            table.clear();
            char buf[4096];
            for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) table.append(buf, n);
            fclose(f);
        }
        files["t.dumpbin"] = table;
        // the fault lies 2 MB + 1 MB up: in the second module of the synthetic tables
        SimResult r = mt({"smbios=t.dumpbin", "fault=300010:1:stuck1", "redirected=yes"},
                         {"/MT", "300000", "30FFFF", "-4UI", "-log", "mt.log"}, files);
        EXPECT_EQ(r.status, 255);
        EXPECT_NE(r.out.find("Error at 00300010:"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(string(c.module) + "\n"), std::string::npos) << r.out;
        RecordLine rec = record(r);
        EXPECT_EQ(field(rec, "slot"), c.slot);
        EXPECT_EQ(field(rec, "locator"), c.locator);
    }
}

}  // namespace

namespace {

// "/A" with "-pass" or "-min" ends by itself, with the verdict it reached.
TEST(AgingLimits, EndByThemselvesWithTheVerdictReached)
{
    SimMachine m;
    m.files = {};
    SimResult r = run_clean(m, {"/A", "200000", "-pass", "1000", "-log", "mt.log"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.row(8).find("Passes: 1000 of 1000"), std::string::npos) << r.row(8);
    EXPECT_NE(r.files["RZ-K.log"].find("Pass: 0000003E7"), std::string::npos) << r.files["RZ-K.log"];
    EXPECT_EQ(field(record(r), "passes"), "1000");

    m.settings = {"fault=200002:4:stuck1"};
    r = run_clean(m, {"/A", "200000", "-pass", "1000"});
    EXPECT_EQ(r.status, 255);

    m.settings = {"clock_step=yes"};  // each look at the clock takes a second
    r = run_clean(m, {"/A", "200000", "-min", "1", "-log", "mt.log"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.row(8).find("Passes: "), std::string::npos) << r.row(8);
    EXPECT_NE(r.row(8).find("Time: 00:01:"), std::string::npos) << r.row(8);

    // without them, row 8 stays empty and a key ends the test as before
    m.settings = {"keys_after=50:x"};
    r = run_clean(m, {"/A", "200000"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.row(8).find_first_not_of(' '), std::string::npos) << r.row(8);
}

}  // namespace
