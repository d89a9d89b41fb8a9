// The SMBIOS side on the simulated PC: discovery of the entry point, the table copy, the
// memory device report over real firmware tables (checked against dmidecode's reading of
// each) and over small tables built here, the big digits, and the DIMM checks "/CM",
// "/CS", "/CWS", "/CPS".
#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "big_digits.h"
#include "dmi_builder.h"
#include "files.h"
#include "obj/o_smbios/smbios_layout.h"
#include "simrun.h"

namespace {

std::string data(const std::string &name) { return std::string(RZK_SIM_DATA_DIR) + "/" + name; }

std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream s(text);
    for (std::string line; std::getline(s, line);) out.push_back(line);
    return out;
}

// Cells x to x + n - 1 of row y, one CP437 code each.
std::string cells(const SimResult &r, int x, size_t n, int y)
{
    std::string s;
    for (size_t i = 0; i < n; i++) s += static_cast<char>(r.ch(x + static_cast<int>(i), y));
    return s;
}

SimResult run_file(const std::string &dumpbin, const std::vector<std::string> &args,
                   std::vector<std::string> settings = {})
{
    SimMachine m;
    m.files["table.dumpbin"] = dumpbin;
    m.settings = {"smbios=table.dumpbin"};
    m.settings.insert(m.settings.end(), settings.begin(), settings.end());
    return run_clean(m, args);
}

// The lines the report prints between its header and its total line (plain variant).
std::vector<std::string> listing(const SimResult &r)
{
    std::vector<std::string> all = lines(r.out), out;
    auto head = std::find(all.begin(), all.end(), "Memory Module Information:");
    if (head == all.end()) return {"<no header>"};
    for (auto it = head + 1; it != all.end() && it->rfind("Total Memory Size = ", 0) != 0; ++it) out.push_back(*it);
    return out;
}

std::string total_line(const SimResult &r)
{
    for (const std::string &l : lines(r.out))
        if (l.rfind("Total Memory Size = ", 0) == 0) return l;
    return "<no total line>";
}

// ------------------------------------------------------------------------------------
// Small SMBIOS tables (dmi::Structure and dmi::Table of dmi_builder.h) of memory devices.

using dmi::Structure;
using dmi::Table;

Structure array16_ext(uint16_t handle, uint16_t devices)
{
    Structure s(SMB_TYPE_MEMORY_ARRAY, 0x17, handle);
    s.by(0x04, 3).by(0x05, 3).by(0x06, 3).dw(0x07, 0x800000).w(0x0B, 0xFFFE).w(SMB16_DEVICE_COUNT, devices);
    return s;
}

struct Dev {
    const char *locator;
    uint16_t size;
    uint8_t type = 0x18;
    uint16_t detail = 0x0080;
    uint16_t speed = 1600;
    uint16_t configured = 0;
    uint8_t length = 0x22;  // 1Bh: SMBIOS 2.3, without the configured speed
    uint32_t extended_size = 0;
    uint32_t extended_speed = 0, extended_configured = 0;
};

Structure device17(uint16_t handle, uint16_t array, const Dev &d)
{
    Structure s(SMB_TYPE_MEMORY_DEVICE, d.length, handle);
    s.w(SMB17_ARRAY_HANDLE, array).w(0x06, 0xFFFE).w(0x08, 64).w(0x0A, 64).w(SMB17_SIZE, d.size).by(0x0E, 0x09);
    s.by(SMB17_LOCATOR, 1).by(0x11, 0).by(SMB17_MEMORY_TYPE, d.type).w(SMB17_TYPE_DETAIL, d.detail);
    s.w(SMB17_SPEED, d.speed);
    if (d.length >= 0x22) s.dw(SMB17_EXTENDED_SIZE, d.extended_size).w(SMB17_CONFIGURED_SPEED, d.configured);
    if (d.length >= 0x5C)
        s.dw(SMB17_EXTENDED_SPEED, d.extended_speed).dw(SMB17_EXTENDED_CONFIGURED_SPEED, d.extended_configured);
    s.str(d.locator);
    return s;
}

// One array holding the devices, handles 1000h on.
Table devices(const std::vector<Dev> &devs)
{
    Table t;
    t.add(array16_ext(0x1000, uint16_t(devs.size())));
    for (size_t i = 0; i < devs.size(); i++) t.add(device17(uint16_t(0x1100 + i), 0x1000, devs[i]));
    return t;
}

Structure range19_kb(uint16_t handle, uint32_t start_kb, uint32_t end_kb)
{
    Structure s(SMB_TYPE_ARRAY_MAPPED, 0x0F, handle);
    s.dw(SMB19_START, start_kb).dw(SMB19_END, end_kb).w(0x0C, 0x1000).by(0x0E, 1);
    return s;
}

Structure range19_bytes(uint16_t handle, uint64_t start, uint64_t end)
{
    Structure s(SMB_TYPE_ARRAY_MAPPED, 0x1F, handle);
    s.dw(SMB19_START, SMB19_ADDRESS_EXTENDED).dw(SMB19_END, SMB19_ADDRESS_EXTENDED).w(0x0C, 0x1000).by(0x0E, 1);
    s.qw(SMB19_EXTENDED_START, start).qw(SMB19_EXTENDED_END, end);
    return s;
}

// The type 17 case of DDR2: 2048 MB at 800 and an empty slot.
Table ddr2_table()
{
    Dev a{"DIMM_A", 2048};
    a.type = 0x13;
    a.speed = 800;
    Dev b{"DIMM_B", 0};
    b.speed = 0;
    Table t = devices({a, b});
    t.add(range19_kb(0x1300, 0, 2048 * 1024 - 1));
    return t;
}

// ------------------------------------------------------------------------------------
// dmidecode's reading of a table: the type 16 arrays, the type 17 devices and the type
// 19 ranges, and from them the lines the report must print.

struct Reading {
    std::vector<std::string> listing;
    uint64_t total_mb = 0;
    uint32_t min_speed = 0x7FFF;
    uint64_t range_kb = 0;  // sum of the type 19 ranges
};

uint64_t number(const std::string &s) { return strtoull(s.c_str(), nullptr, 0); }

// "Synchronous Registered (Buffered)" and the like: the report names the lowest bit.
std::string first_detail(const std::string &text)
{
    static const char *const names[] = {
        "Other",
        "Unknown",
        "Fast-paged",
        "Static column",
        "Pseudo-static",
        "RAMBUS",
        "Synchronous",
        "CMOS",
        "EDO",
        "Window DRAM",
        "Cache DRAM",
        "Non-volatile",
        "Registered (Buffered)",
        "Unbuffered (Unregistered)",
        "LRDIMM",
    };
    for (const char *n : names)
        if (text.rfind(n, 0) == 0) return n;
    return "Reserved";  // "None"
}

Reading read_dmidecode(const std::string &path)
{
    using Record = std::map<std::string, std::string>;
    std::vector<std::pair<int, Record>> records;
    for (const std::string &l : lines(slurp(path))) {
        int type;
        if (sscanf(l.c_str(), "Handle %*x, DMI type %d,", &type) == 1) {
            records.push_back({type, {}});
            records.back().second["Handle"] = l.substr(7, 6);
        } else if (!records.empty() && l.size() > 1 && l[0] == '\t' && l[1] != '\t') {
            size_t colon = l.find(": ");
            if (colon != std::string::npos) records.back().second[l.substr(1, colon - 1)] = l.substr(colon + 2);
        }
    }
    Reading r;
    // Each array's devices, then the devices whose array handle names no array (a null
    // record stands for those).
    std::vector<const Record *> arrays;
    std::vector<std::string> array_handles;
    for (const auto &a : records)
        if (a.first == 16) {
            arrays.push_back(&a.second);
            array_handles.push_back(a.second.at("Handle"));
        }
    arrays.push_back(nullptr);
    for (const auto &a : records)
        if (a.first == 19)
            r.range_kb += (number(a.second.at("Ending Address")) + 1 - number(a.second.at("Starting Address"))) / 1024;
    for (const Record *a : arrays) {
        uint64_t wanted = a ? number(a->at("Number Of Devices")) : records.size(), found = 0;
        for (const auto &d : records) {
            if (found == wanted) break;
            if (d.first != 17) continue;
            const std::string &owner = d.second.at("Array Handle");
            if (a ? owner != a->at("Handle")
                  : std::find(array_handles.begin(), array_handles.end(), owner) != array_handles.end())
                continue;
            found++;
            const Record &f = d.second;
            std::string size = f.at("Size"), loc = f.count("Locator") ? f.at("Locator") : "";
            if (size == "No Module Installed") {
                r.listing.push_back(loc + " = Not installed");
                continue;
            }
            if (size == "Unknown") {
                r.listing.push_back(loc + " = Unknown");
                continue;
            }
            uint64_t mb = number(size);
            if (size.find(" GB") != std::string::npos) mb *= 1024;
            if (size.find(" TB") != std::string::npos) mb *= 1024 * 1024;
            if (size.find(" kB") != std::string::npos) mb /= 1024;
            uint32_t speed = 0;
            if (f.count("Configured Memory Speed")) speed = uint32_t(number(f.at("Configured Memory Speed")));
            if (speed == 0 && f.count("Speed")) speed = uint32_t(number(f.at("Speed")));
            r.total_mb += mb;
            if (speed != 0) r.min_speed = std::min(r.min_speed, speed);
            r.listing.push_back(loc + " = " + std::to_string(mb) + " MB, Type:" + f.at("Type") + ", " +
                                first_detail(f.count("Type Detail") ? f.at("Type Detail") : "None") +
                                ", Speed=" + std::to_string(speed) + " MHz");
        }
    }
    return r;
}

// The value in big digits from column x on (10 columns a digit), rows 12 to 16, in blue,
// and the unit after it on row 16.
void expect_big_number(const SimResult &r, const std::string &value, int x, const std::string &unit)
{
    for (size_t k = 0; k < value.size(); k++) {
        int col = x + 10 * static_cast<int>(k);
        for (int row = 0; row < 5; row++)
            for (int c = 0; c < 7; c++) {
                uint8_t want = static_cast<uint8_t>(big_digit_cells(value[k] - '0', row)[c]);
                EXPECT_EQ(r.ch(col + c, 12 + row), want)
                    << value << " digit " << k << " at " << col + c << "," << 12 + row;
                EXPECT_EQ(r.attr(col + c, 12 + row), 1) << value << " digit " << k;
            }
    }
    int ux = x + 10 * static_cast<int>(value.size()) - 1;
    EXPECT_EQ(cells(r, ux, unit.size(), 16), unit);
    EXPECT_EQ(r.attr(ux, 16), 1);
}

// A verdict centred on row 11 in its colour.
void expect_verdict(const SimResult &r, const std::string &text, uint8_t attr)
{
    size_t x = (80 - text.size()) / 2;  // 1-based column
    EXPECT_EQ(cells(r, int(x), text.size(), 11), text) << r.row(11);
    for (size_t i = 0; i < text.size(); i++) EXPECT_EQ(r.attr(int(x + i), 11), attr) << text;
}

const char *const kCorpus[] = {
    "fwupd-tables-T440s.dumpbin",
    "fwupd-tables64-XPS9365.dumpbin",
    "jc-dmi_v3.dumpbin",
    "jc-dmi_v3_short.dumpbin",
    "sidero-ASRock-Single-Ryzen.dumpbin",
    "sidero-Dell-PowerEdge-R630-Dual-Xeon.dumpbin",
    "sidero-HyperV.dumpbin",
    "sidero-SuperMicro-Dual-Xeon.dumpbin",
    "sidero-SuperMicro-Quad-Opteron.dumpbin",
    "smbioslib-jeffgerlap.dumpbin",
    "sidero-Beelink-EQ12.dumpbin",
    "hi.dumpbin",
    "inj.dumpbin",
    "m20g.dumpbin",
    "m3584.dumpbin",
    "m4g.dumpbin",
    "m512.dumpbin",
    "jcreekmore-dmi.0.bin",
    "jcreekmore-dmidecode.bin",
    "u-root-satellite_pro_l70.bin",
    "u-root-smbios_table.bin",
};

}  // namespace

// Every real table lists the devices dmidecode finds, with its sizes, types and speeds
// (the configured speed where the table has it): those of each array, then those whose
// array is missing (QEMU's own device beside the injected T490 array), and the type 19
// total is the sum of every range. The HyperV table is broken after five structures: it
// lists nothing.
TEST(DmiCorpus, ListsWhatDmidecodeReads)
{
    for (const char *name : kCorpus) {
        Reading want = read_dmidecode(data(std::string("corpus/dmidecode/") + name + ".txt"));
        SimMachine m;
        m.settings = {"smbios=" + data(std::string("corpus/") + name)};
        SimResult r = run_clean(m, {"-nl", "-4UI", "/S"});
        EXPECT_EQ(listing(r), want.listing) << name;
        std::string total = "Total Memory Size = " + std::to_string(want.total_mb) + " MB";
        if (want.min_speed != 0x7FFF) total += ", Memory working speed = " + std::to_string(want.min_speed) + " MHz";
        EXPECT_EQ(total_line(r), total) << name;

        uint64_t kb = want.range_kb;
        r = run_clean(m, {"-nl", "-4UI", "-t", "6", "/S", std::to_string(kb / 1024), std::to_string(kb % 1024)});
        // a total of 0 is a detection that found nothing: never a pass
        EXPECT_EQ(r.status, kb != 0 ? 0 : 255) << name << ": type 19 total " << kb << " KB\n" << r.out;
        EXPECT_EQ(total_line(r), "Total Memory Size = " + std::to_string(kb / 1024) + " MB") << name;
    }
}

// Type 6 on a real table: two modules of 8 GB, two sockets empty, no speed known.
TEST(DmiCorpus, Type6Modules)
{
    SimMachine m;
    m.settings = {"smbios=" + data("corpus/u-root-satellite_pro_l70.bin")};
    SimResult r = run_clean(m, {"-nl", "-4UI", "-t", "4", "/S", "16384"});
    EXPECT_EQ(r.status, 0);
    const std::vector<std::string> want = {"DIMM0 = 8192 MB", "DIMM1 = Not installed", "DIMM1 = 8192 MB",
                                           "DIMM3 = Not installed"};
    EXPECT_EQ(listing(r), want);
    // Current Speed 0 on the first module: the speed kept from before it is 0.
    EXPECT_EQ(total_line(r), "Total Memory Size = 16384 MB, Memory working speed = 0 MHz");
}

// Long listings scroll like ordinary output: what stays on the screen is the end of the
// listing, line for line, then the total, the verdict on row 11 and the return code.
TEST(DmiCorpus, LongListingsStayReadable)
{
    struct Case {
        const char *name, *size, *verdict;
    };
    const Case cases[] = {
        {"sidero-SuperMicro-Quad-Opteron.dumpbin", "4096", "Check Size OK !!"},           // 32 slots
        {"sidero-Dell-PowerEdge-R630-Dual-Xeon.dumpbin", "16384", "Check Size Fail !!"},  // slot 1 empty
        {"jcreekmore-dmi.0.bin", "16384", "Check Size OK !!"},                            // 24 slots
    };
    for (const Case &c : cases) {
        SimMachine m;
        m.settings = {"smbios=" + data(std::string("corpus/") + c.name)};
        std::vector<std::string> want = listing(run_clean(m, {"-nl", "-4UI", "/S"}));
        SimResult r = run_clean(m, {"/CM", "1", c.size});
        bool ok = std::string(c.verdict) == "Check Size OK !!";
        EXPECT_EQ(r.status, ok ? 0 : 255) << c.name;
        int total = 0;
        for (int y = 1; y <= 25; y++)
            if (r.row(y).find("Total Memory Size = ") == 9) total = y;
        ASSERT_GT(total, 11) << c.name;
        EXPECT_EQ(trimmed(r.row(total - 1)), "") << c.name;
        for (int y = total - 2, i = int(want.size()) - 1; y >= 1 && i >= 0; y--, i--) {
            if (y == 11) continue;  // the verdict's row
            EXPECT_EQ(trimmed(r.row(y)), std::string(9, ' ') + want[i]) << c.name << " row " << y;
        }
        EXPECT_EQ(trimmed(r.row(25)).substr(32), ok ? "Return_Code=0" : "Return_Code=-1") << c.name;
        expect_verdict(r, c.verdict, ok ? 9 : 12);
    }
}

// The type 17 case of DDR2, on the console: rows from 5 at column 10, the total line one
// row below the listing, the total in big digits.
TEST(DmiReport, Type17ListingOnTheConsole)
{
    SimResult r = run_file(ddr2_table().dumpbin(), {"/S", "2048"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(trimmed(r.row(4)), "Memory Module Information:");
    EXPECT_EQ(trimmed(r.row(5)), "         DIMM_A = 2048 MB, Type:DDR2, Synchronous, Speed=800 MHz");
    EXPECT_EQ(trimmed(r.row(6)), "         DIMM_B = Not installed");
    EXPECT_EQ(trimmed(r.row(7)), "");
    EXPECT_EQ(trimmed(r.row(8)), "         Total Memory Size = 2048 MB, Memory working speed = 800 MHz");
    expect_big_number(r, "2048", 20, "MB");
    EXPECT_EQ(r.out, "2048 MB, Memory working speed = 800 MHz");  // the figures go to standard output

    SimResult plain = run_file(ddr2_table().dumpbin(), {"-nl", "-4UI", "/S", "0", "2097152"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, "Memory Module Information:\n"
                         "DIMM_A = 2048 MB, Type:DDR2, Synchronous, Speed=800 MHz\n"
                         "DIMM_B = Not installed\n"
                         "Total Memory Size = 2048 MB, Memory working speed = 800 MHz\n");
    EXPECT_EQ(plain.chars.find('\xDB'), std::string::npos);  // no big digits in the plain variant
}

// Memory types, type details, sizes and speeds of type 17 devices, one device a case.
TEST(DmiReport, Type17Fields)
{
    std::vector<std::pair<Dev, std::string>> cases;
    auto dev = [](uint16_t size) { return Dev{"D", size}; };
    const struct {
        uint8_t type;
        const char *text;
    } types[] = {
        {0x00, "Unknown"}, {0x02, "Unknown"},      {0x0B, "FEPROM"},  {0x0C, "EPROM"},  {0x12, "DDR"},
        {0x13, "DDR2"},    {0x14, "DDR2 FB-DIMM"}, {0x15, "Unknown"}, {0x18, "DDR3"},   {0x1A, "DDR4"},
        {0x1D, "LPDDR3"},  {0x1E, "LPDDR4"},       {0x22, "DDR5"},    {0x23, "LPDDR5"}, {0x24, "HBM3"},
        {0x25, "Unknown"}, {0xFF, "Unknown"},
    };
    for (const auto &t : types) {
        Dev d = dev(1024);
        d.type = t.type;
        cases.push_back({d, std::string("D = 1024 MB, Type:") + t.text + ", Synchronous, Speed=1600 MHz"});
    }
    const struct {
        uint16_t detail;
        const char *text;
    } details[] = {
        {0x4080, "Synchronous"},
        {0x0000, "Reserved"},
        {0x0001, "Reserved"},
        {0x0004, "Unknown"},
        {0x1000, "Non-volatile"},
        {0x2080, "Synchronous"},
        {0x2000, "Registered (Buffered)"},
        {0x4000, "Unbuffered (Unregistered)"},
        {0x8000, "LRDIMM"},
    };
    for (const auto &t : details) {
        Dev d = dev(1024);
        d.detail = t.detail;
        cases.push_back({d, std::string("D = 1024 MB, Type:DDR3, ") + t.text + ", Speed=1600 MHz"});
    }
    const std::string tail = ", Type:DDR3, Synchronous, Speed=";
    Dev d = dev(0x8200);  // 512 KB
    cases.push_back({d, "D = 0 MB" + tail + "1600 MHz"});
    d = dev(0x8000 | 2048);  // 2048 KB
    cases.push_back({d, "D = 2 MB" + tail + "1600 MHz"});
    d = dev(0xFFFF);
    cases.push_back({d, "D = Unknown"});
    d = dev(0x7FFF);
    d.extended_size = 65536;
    cases.push_back({d, "D = 65536 MB" + tail + "1600 MHz"});
    d = dev(0x7FFF);  // too short for the extended size
    d.length = 0x1B;
    cases.push_back({d, "D = 32767 MB" + tail + "1600 MHz"});
    d = dev(0x7FFF);  // bit 31 of the extended size is reserved
    d.extended_size = 0x80000000u | 131072;
    cases.push_back({d, "D = 131072 MB" + tail + "1600 MHz"});
    d = dev(4096);  // the speed it is configured to
    d.speed = 2400;
    d.configured = 1866;
    cases.push_back({d, "D = 4096 MB" + tail + "1866 MHz"});
    d = dev(4096);
    d.speed = 0x8000 | 800;
    cases.push_back({d, "D = 4096 MB" + tail + "800 MHz"});
    d = dev(4096);
    d.length = 0x5C;
    d.speed = 0xFFFF;
    d.extended_speed = 70000;  // more than a speed word holds
    cases.push_back({d, "D = 4096 MB" + tail + "65535 MHz"});
    d = dev(4096);
    d.length = 0x5C;
    d.speed = 0xFFFF;
    d.extended_speed = 8800;
    d.configured = 0xFFFF;
    d.extended_configured = 8400;
    cases.push_back({d, "D = 4096 MB" + tail + "8400 MHz"});
    d = dev(4096);
    d.speed = 0;
    cases.push_back({d, "D = 4096 MB" + tail + "0 MHz"});

    std::vector<Dev> devs;
    for (const auto &c : cases) devs.push_back(c.first);
    SimResult r = run_file(devices(devs).dumpbin(), {"-nl", "-4UI", "/S"});
    std::vector<std::string> got = listing(r);
    ASSERT_EQ(got.size(), cases.size()) << r.out;
    for (size_t i = 0; i < cases.size(); i++) EXPECT_EQ(got[i], cases[i].second) << "device " << i + 1;
}

// Speeds of 0 leave the working speed unknown: no speed in the total line, 32767 in big
// digits for "/CWS", which then passes for 32767 only.
TEST(DmiReport, NoSpeedKnown)
{
    Dev a{"A", 1024}, b{"B", 1024};
    a.speed = b.speed = 0;
    std::string table = devices({a, b}).dumpbin();
    SimResult r = run_file(table, {"-nl", "-4UI", "/S", "2048"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(total_line(r), "Total Memory Size = 2048 MB");
    r = run_file(table, {"/CWS", "32767"});
    EXPECT_EQ(r.status, 0);
    expect_big_number(r, "32767", 15, "MHz");
    EXPECT_EQ(run_file(table, {"/CWS", "0"}).status, 255);
}

// Type 19: every range counts, a range given in bytes too; "/CPS" prints each.
TEST(DmiReport, Type19Ranges)
{
    Table four;
    four.add(range19_kb(0x1300, 0, 4 * 1024 * 1024 - 1));
    SimResult r = run_file(four.dumpbin(), {"-t", "6", "/S", "4096"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "4096 MB");
    expect_big_number(r, "4096", 20, "MB");

    Table split;
    split.add(range19_kb(0x1300, 0, 2 * 1024 * 1024 - 1))
        .add(array16_ext(0x1000, 0))
        .add(range19_bytes(0x1301, 0x100000000ull, 0x4FFFFFFFFull))
        .add(range19_kb(0x1302, 0x200000, 0x2003FF));  // 1 MB more, at 2 GB
    r = run_file(split.dumpbin(), {"-nl", "-4UI", "-t", "6", "/S", "18433"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(total_line(r), "Total Memory Size = 18433 MB");
}

// Type 19: memory that several ranges name counts once. Multi-socket servers publish one
// range per memory array, each naming the whole system's memory; ranges that overlap in
// part, lie inside one another or only touch merge as well, in any order, given in KB or
// in bytes; a range that ends below its start names nothing.
TEST(DmiReport, Type19RangesCountTheirUnion)
{
    const uint64_t G = 1024 * 1024;  // KB
    struct Range {
        uint64_t start, end;
        bool bytes;
    };
    struct Case {
        const char *what;
        std::vector<Range> ranges;
        uint64_t kb;
    };
    const Case cases[] = {
        {"two arrays naming one range", {{0, 16 * G - 1, false}, {0, 16 * G - 1, false}}, 16 * G},
        {"four arrays naming one range, and a disjoint one",
         {{0, 32 * G - 1, false},
          {0, 32 * G - 1, false},
          {64 * G, 68 * G - 1, false},
          {0, 32 * G - 1, false},
          {0, 32 * G - 1, false}},
         36 * G},
        {"adjacent ranges", {{2 * G, 4 * G - 1, false}, {0, 2 * G - 1, false}}, 4 * G},
        {"nested and overlapping, out of order",
         {{4 * G, 8 * G - 1, false}, {0, 3 * G - 1, false}, {1 * G, 2 * G - 1, false}, {2 * G, 5 * G - 1, false}},
         8 * G},
        {"one start, two ends", {{0, 1 * G - 1, false}, {0, 3 * G - 1, false}, {0, 2 * G - 1, false}}, 3 * G},
        {"bytes over KB",
         {{4 * G, 12 * G - 1, true}, {8 * G, 16 * G - 1, false}, {20 * G, 20 * G + 1, false}},
         12 * G + 2},
        {"an end below its start names nothing", {{0, 1 * G - 1, false}, {3 * G, 2 * G, false}}, 1 * G},
    };
    for (const Case &c : cases) {
        Table t;
        for (size_t i = 0; i < c.ranges.size(); i++) {
            const Range &r = c.ranges[i];
            uint16_t h = uint16_t(0x1300 + i);
            t.add(r.bytes ? range19_bytes(h, r.start * 1024, r.end * 1024 + 1023)
                          : range19_kb(h, uint32_t(r.start), uint32_t(r.end)));
        }
        std::string mb = std::to_string(c.kb / 1024), kb = std::to_string(c.kb % 1024);
        SimResult r = run_file(t.dumpbin(), {"-nl", "-4UI", "-t", "6", "/S", mb, kb});
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.out;
        EXPECT_EQ(total_line(r), "Total Memory Size = " + mb + " MB") << c.what;
    }

    // Many ranges in a scrambled order, against a sort-and-merge of the same ranges.
    Table t;
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int i = 0; i < 60; i++) {
        uint64_t start = uint64_t(next(4096)) * 1024 + next(3) * 512, len = uint64_t(next(300) + 1) * 1024 + next(2);
        ranges.push_back({start, start + len - 1});
        t.add(range19_kb(uint16_t(0x1300 + i), uint32_t(start), uint32_t(start + len - 1)));
    }
    std::sort(ranges.begin(), ranges.end());
    uint64_t want = 0, from = ranges[0].first, to = ranges[0].second;
    for (const auto &r : ranges) {
        if (r.first > to + 1) {
            want += to - from + 1;
            from = r.first;
        }
        to = std::max(to, r.second);
    }
    want += to - from + 1;
    ASSERT_LT(want, uint64_t(4096 + 300) * 1024);  // overlaps there are
    std::string mb = std::to_string(want / 1024), kb = std::to_string(want % 1024);
    EXPECT_EQ(run_file(t.dumpbin(), {"-nl", "-4UI", "-t", "6", "/S", mb, kb}).status, 0) << want << " KB";
    EXPECT_EQ(run_file(t.dumpbin(), {"-nl", "-4UI", "-t", "6", "/S", mb, std::to_string(want % 1024 + 1)}).status, 255);

    // "/CPS" prints each range as it stands, and compares the union with the modules.
    Dev d{"DIMM_A", 4096};
    Table cps = devices({d});
    cps.add(range19_kb(0x1300, 0, 4 * G - 1)).add(range19_kb(0x1301, 0, 4 * G - 1));
    SimResult r = run_file(cps.dumpbin(), {"-nl", "-4UI", "/CPS"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\nType19:\n  Start: 00000000\n    End: 003FFFFF\n  Start: 00000000\n    End: 003FFFFF\n"
                         "  Total: 4096 MB 0 KB\n\n\n  0/4194304 = 0.000000% <= 10.000000%\n"),
              std::string::npos)
        << r.out;
}

// Devices whose array handle names no type 16 structure are listed after the arrays' own
// devices, in table order, and count like them; a handle of FFFFh names no array either.
// Without any type 16 structure every device is such a device.
TEST(DmiReport, Type17DevicesOfMissingArrays)
{
    Table t;
    t.add(array16_ext(0x1000, 1))
        .add(device17(0x1100, 0x2000, Dev{"LOST_1", 1024}))
        .add(device17(0x1101, 0x1000, Dev{"OWN_1", 2048}))
        .add(device17(0x1102, 0x1000, Dev{"OWN_2", 512}))  // past the array's count
        .add(device17(0x1103, 0xFFFF, Dev{"LOST_2", 4096}));
    SimResult r = run_file(t.dumpbin(), {"-nl", "-4UI", "/S"});
    const std::vector<std::string> want = {
        "OWN_1 = 2048 MB, Type:DDR3, Synchronous, Speed=1600 MHz",
        "LOST_1 = 1024 MB, Type:DDR3, Synchronous, Speed=1600 MHz",
        "LOST_2 = 4096 MB, Type:DDR3, Synchronous, Speed=1600 MHz",
    };
    EXPECT_EQ(listing(r), want);
    EXPECT_EQ(total_line(r), "Total Memory Size = 7168 MB, Memory working speed = 1600 MHz");
    EXPECT_EQ(run_file(t.dumpbin(), {"/S", "7168"}).status, 0);
    EXPECT_EQ(run_file(t.dumpbin(), {"/CM", "2", "1024"}).status, 0);
    EXPECT_EQ(run_file(t.dumpbin(), {"/CM", "3", "4096"}).status, 0);
    EXPECT_EQ(run_file(t.dumpbin(), {"/CM", "4", "512"}).status, 255);

    Table none;
    none.add(device17(0x1100, 0x1000, Dev{"DIMM_A", 2048})).add(device17(0x1101, 0x1000, Dev{"DIMM_B", 0}));
    r = run_file(none.dumpbin(), {"-nl", "-4UI", "/S", "2048"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(listing(r), (std::vector<std::string>{"DIMM_A = 2048 MB, Type:DDR3, Synchronous, Speed=1600 MHz",
                                                    "DIMM_B = Not installed"}));
    r = run_file(none.dumpbin(), {"/S", "2048"});
    EXPECT_EQ(trimmed(r.row(6)), "         DIMM_B = Not installed");
}

// A type 6 module of 2^size MB at 5 ns, its socket named `name`.
static Structure module6(uint16_t handle, const char *name, uint8_t size)
{
    Structure s(SMB_TYPE_MEMORY_MODULE, 0x0C, handle);
    s.by(SMB6_SOCKET, 1).by(0x05, 0xFF).by(SMB6_CURRENT_SPEED, 5).w(0x07, 0x0100).by(SMB6_INSTALLED_SIZE, size);
    s.by(0x0A, size);
    return s.str(name);
}

// Type 6 modules that no type 5 structure names come after the first controller's slots,
// in table order; without a controller every module is such a module.
TEST(DmiReport, Type6ModulesNoControllerNames)
{
    Table t;
    Structure ctrl(SMB_TYPE_MEMORY_CONTROLLER, SMB5_SLOT_HANDLES + 2 * 2, 0x0500);
    ctrl.by(SMB5_SLOT_COUNT, 2)
        .w(SMB5_SLOT_HANDLES, 0x0601)
        .w(SMB5_SLOT_HANDLES + 2, 0x0699);  // the second names nothing
    t.add(module6(0x0600, "LOST", 0x0B)).add(ctrl).add(module6(0x0601, "SLOT_1", 0x0A));
    SimResult r = run_file(t.dumpbin(), {"-nl", "-4UI", "-t", "4", "/S", "3072"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(listing(r), (std::vector<std::string>{"SLOT_1 = 1024 MB", "LOST = 2048 MB"}));
    r = run_file(t.dumpbin(), {"-t", "4", "/S", "3072"});
    EXPECT_EQ(trimmed(r.row(5)), "         SLOT_1 = 1024 MB,");
    EXPECT_EQ(trimmed(r.row(6)), "");  // the slot without a module
    EXPECT_EQ(trimmed(r.row(7)), "         LOST = 2048 MB,");
    EXPECT_EQ(run_file(t.dumpbin(), {"-t", "4", "/CM", "3", "2048"}).status, 0);

    Table none;
    none.add(module6(0x0600, "BANK0", 0x0A)).add(module6(0x0601, "BANK1", 0x7F));
    r = run_file(none.dumpbin(), {"-nl", "-4UI", "-t", "4", "/S", "1024"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(listing(r), (std::vector<std::string>{"BANK0 = 1024 MB", "BANK1 = Not installed"}));
}

// A slot handle of FFFFh names no module, and a module two slots name is the first
// one's: each module is listed and counted once (FFFFh once fetched the first module,
// listed then as a slot and again as a module no controller names).
TEST(DmiReport, Type6ModulesListedOnce)
{
    Table t;
    Structure ctrl(SMB_TYPE_MEMORY_CONTROLLER, SMB5_SLOT_HANDLES + 2 * 3, 0x0500);
    ctrl.by(SMB5_SLOT_COUNT, 3).w(SMB5_SLOT_HANDLES, 0xFFFF).w(SMB5_SLOT_HANDLES + 2, 0x0601);
    ctrl.w(SMB5_SLOT_HANDLES + 4, 0x0601);
    t.add(ctrl).add(module6(0x0600, "FIRST", 0x0B)).add(module6(0x0601, "SECOND", 0x0A));
    SimResult r = run_file(t.dumpbin(), {"-nl", "-4UI", "-t", "4", "/S", "3072"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(listing(r), (std::vector<std::string>{"SECOND = 1024 MB", "FIRST = 2048 MB"}));
    EXPECT_EQ(total_line(r), "Total Memory Size = 3072 MB, Memory working speed = 800 MHz");
    // the slots keep their positions: 1 and 3 hold no module of their own, FIRST is 4th
    EXPECT_EQ(run_file(t.dumpbin(), {"-t", "4", "/CM", "2", "1024"}).status, 0);
    EXPECT_EQ(run_file(t.dumpbin(), {"-t", "4", "/CM", "3", "1024"}).status, 255);
    EXPECT_EQ(run_file(t.dumpbin(), {"-t", "4", "/CM", "4", "2048"}).status, 0);
}

// The devices of arrays whose Use is not the system's memory (video, flash, non-volatile
// RAM, cache) are neither listed nor counted, nor taken for devices of a missing array;
// arrays of system memory, "other", "unknown" (and values no use has) are counted.
TEST(DmiReport, Type17OnlySystemMemoryArrays)
{
    struct Case {
        uint8_t use;
        bool counted;
    };
    const Case cases[] = {{0x01, true},  {0x02, true},  {0x03, true},  {0x04, false},
                          {0x05, false}, {0x06, false}, {0x07, false}, {0x08, true}};
    for (const Case &c : cases) {
        Structure other = array16_ext(0x2000, 1);
        other.by(SMB16_USE, c.use);
        Table t;
        t.add(array16_ext(0x1000, 1)).add(device17(0x1100, 0x1000, Dev{"DIMM_A", 2048}));
        t.add(other).add(device17(0x2100, 0x2000, Dev{"OTHER", 2}));
        t.add(device17(0x1101, 0x3000, Dev{"LOST", 1024}));
        SimResult r = run_file(t.dumpbin(), {"-nl", "-4UI", "/S"});
        std::vector<std::string> want = {"DIMM_A = 2048 MB, Type:DDR3, Synchronous, Speed=1600 MHz"};
        if (c.counted) want.push_back("OTHER = 2 MB, Type:DDR3, Synchronous, Speed=1600 MHz");
        want.push_back("LOST = 1024 MB, Type:DDR3, Synchronous, Speed=1600 MHz");
        EXPECT_EQ(listing(r), want) << "use " << int(c.use);
        const std::string total = c.counted ? "3074" : "3072";
        EXPECT_EQ(total_line(r), "Total Memory Size = " + total + " MB, Memory working speed = 1600 MHz");
        EXPECT_EQ(run_file(t.dumpbin(), {"/S", total}).status, 0) << "use " << int(c.use);
        EXPECT_EQ(run_file(t.dumpbin(), {"/CM", "2", c.counted ? "2" : "1024"}).status, 0) << "use " << int(c.use);
    }
}

// Type 6: sizes by their power of two (bit 7 is not part of it), the statuses, and the
// speed from the Current Speed in ns with nDDR.
TEST(DmiReport, Type6Modules)
{
    Table t;
    Structure ctrl(SMB_TYPE_MEMORY_CONTROLLER, SMB5_SLOT_HANDLES + 2 * 5, 0x0500);
    ctrl.by(SMB5_SLOT_COUNT, 5);
    const struct {
        const char *name;
        uint8_t size, ns;
    } mods[] = {
        {"S1", 0x0A, 5}, {"S2", 0x8B, 0}, {"S3", 0x7F, 4}, {"S4", 0x7E, 4}, {"S5", 0x7D, 4},
    };
    for (int i = 0; i < 5; i++) ctrl.w(SMB5_SLOT_HANDLES + 2 * i, uint16_t(0x0600 + i));
    t.add(ctrl);
    for (int i = 4; i >= 0; i--) {  // in the table in reverse: found by handle
        Structure s(SMB_TYPE_MEMORY_MODULE, 0x0C, uint16_t(0x0600 + i));
        s.by(SMB6_SOCKET, 1).by(0x05, 0xFF).by(SMB6_CURRENT_SPEED, mods[i].ns).w(0x07, 0x0100);
        s.by(SMB6_INSTALLED_SIZE, mods[i].size).by(0x0A, mods[i].size);
        s.str(mods[i].name);
        t.add(s);
    }
    std::string table = t.dumpbin();
    SimResult r = run_file(table, {"-nl", "-4UI", "-t", "4", "/S", "3072"});
    EXPECT_EQ(r.status, 0);
    const std::vector<std::string> want = {"S1 = 1024 MB", "S2 = 2048 MB", "S3 = Not installed",
                                           "S4 = Module is installed, but no memory has been enabled",
                                           "S5 = Not determinable"};
    EXPECT_EQ(listing(r), want);
    EXPECT_EQ(total_line(r), "Total Memory Size = 3072 MB, Memory working speed = 800 MHz");

    r = run_file(table, {"-t", "4", "/S", "3072"});
    EXPECT_EQ(trimmed(r.row(5)), "         S1 = 1024 MB,");
    EXPECT_EQ(trimmed(r.row(7)), "         S3 = Not installed");

    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{"-t", "4", "/CWS", "800"}, 0},       {{"-t", "4", "/CWS", "400", "1"}, 0},  // 2000 / 5 ns
        {{"-t", "4", "/CWS", "800", "0"}, 0},                                         // 0 leaves nDDR at 2
        {{"-t", "4", "/CWS", "1600", "3"}, 0}, {{"-t", "4", "/CS", "1", "800"}, 0},
        {{"-t", "4", "/CS", "2", "800"}, 0},    // Current Speed 0: the speed of the module before
        {{"-t", "4", "/CS", "3", "800"}, 255},  // not installed
        {{"-t", "4", "/CM", "2", "2048"}, 0},  {{"-t", "4", "/CM", "1", "2048"}, 255},
        {{"/CM", "1", "1024"}, 255},  // without "-t" 4 the type 17 records: none here
    };
    for (const Case &c : cases) EXPECT_EQ(run_file(table, c.args).status, c.status) << args_text(c.args);
}

// "/CM", "/CS", "/CWS": the slot at a listing position, the working speed; the verdict
// on row 11 in light blue or light red.
TEST(DmiChecks, SlotAndSpeedChecks)
{
    Dev big{"BIG", 0x7FFF};
    big.extended_size = 65536;
    big.speed = 2400;
    big.configured = 1866;
    Table t = ddr2_table();
    t.structures[0].w(SMB16_DEVICE_COUNT, 3);
    t.add(device17(0x1102, 0x1000, big));
    std::string table = t.dumpbin();
    struct Case {
        std::vector<std::string> args;
        int status;
        const char *verdict;
    };
    const Case cases[] = {
        {{"/CM", "1", "2048"}, 0, "Check Size OK !!"},
        {{"/CM", "1", "1024"}, 255, "Check Size Fail !!"},
        {{"/CM", "2", "2048"}, 255, "Check Size Fail !!"},  // the empty slot
        {{"/CM", "2", "0"}, 255, "Check Size Fail !!"},
        {{"/CM", "0", "2048"}, 255, "Check Size Fail !!"},
        {{"/CM", "4", "2048"}, 255, "Check Size Fail !!"},  // past the listing
        {{"/CM", "3", "65536"}, 0, "Check Size OK !!"},
        {{"/CM", "3", "0"}, 255, "Check Size Fail !!"},  // 65536 cut to 16 bits would be 0
        {{"-t", "6", "/CM", "1", "2048"}, 0, "Check Size OK !!"},
        {{"/CS", "1", "800"}, 0, "Check Speed OK !!"},
        {{"/CS", "1", "801"}, 255, "Check Speed Fail !!"},
        {{"/CS", "2", "0"}, 255, "Check Speed Fail !!"},
        {{"/CS", "3", "1866"}, 0, "Check Speed OK !!"},  // the configured speed
        {{"/CS", "3", "2400"}, 255, "Check Speed Fail !!"},
        {{"/CWS", "800"}, 0, nullptr},
        {{"/CWS", "1866"}, 255, nullptr},
        {{"/CWS", "800", "3"}, 0, nullptr},
    };
    for (const Case &c : cases) {
        SimResult r = run_file(table, c.args);
        EXPECT_EQ(r.status, c.status) << args_text(c.args);
        if (c.verdict)
            expect_verdict(r, c.verdict, c.status == 0 ? 9 : 12);
        else
            expect_big_number(r, "800", 25, "MHz");
    }
}

// "/CPS": the difference of the two totals as a share of the larger one.
// A failed or pass-less aging test before a check decides the errorlevel: the check's own
// verdict stays as it found it, and a line in light red (a line of its own with "-4UI")
// names the aging test as the reason. An aging test that passed adds nothing.
TEST(DmiChecks, AgingTestThatDecidesTheErrorlevelSaysSo)
{
    struct {
        const char *add, *keys, *why;
    } cases[] = {
        {"F0000", "idle_polls=100", "Return_Code By Aging Test: Fail !!"},
        {"200000", "keys=x", "Return_Code By Aging Test: No Pass !!"},
        {"200000", "keys_after=3:x", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.add) + " " + c.keys);
        SimMachine m;
        m.settings = {"smbios=" + data("m3584.dumpbin"), c.keys};
        SimResult r = run_clean(m, {"/A", c.add, "/CM", "1", "3584"});
        EXPECT_EQ(r.status, c.why ? 255 : 0);
        expect_verdict(r, "Check Size OK !!", 9);
        EXPECT_EQ(trimmed(r.row(25)).substr(32), c.why ? "Return_Code=-1" : "Return_Code=0");
        int nAt = 0;
        for (int y = 1; y <= 25; y++)
            if (r.row(y).find("Return_Code By Aging Test") != std::string::npos) nAt = y;
        if (c.why == nullptr) {
            EXPECT_EQ(nAt, 0) << r.row(nAt);
        } else {
            ASSERT_GT(nAt, 0);
            EXPECT_EQ(trimmed(r.row(nAt)), c.why);
            EXPECT_EQ(r.attr(1, nAt), 12);
        }
        r = run_clean(m, {"-4UI", "/A", c.add, "/CM", "1", "3584"});
        EXPECT_EQ(r.out.find("Return_Code By Aging Test") == std::string::npos, c.why == nullptr) << r.out;
        if (c.why) EXPECT_NE(r.out.find(std::string("\n") + c.why + "\n"), std::string::npos) << r.out;
    }
}

TEST(DmiChecks, CompareType17AndType19)
{
    auto table = [](int mb17, std::vector<uint32_t> ranges19_mb) {
        Dev d{"DIMM_A", uint16_t(mb17)};
        Table t = mb17 ? devices({d}) : Table();
        uint32_t at = 0;
        for (size_t i = 0; i < ranges19_mb.size(); i++) {
            t.add(range19_kb(uint16_t(0x1300 + i), at, at + ranges19_mb[i] * 1024 - 1));
            at += ranges19_mb[i] * 1024;
        }
        return t.dumpbin();
    };
    const std::string listed =
        "Type17:\nDIMM_A = 4096 MB, Type:DDR3, Synchronous, Speed=1600 MHz\n  Total: 4096 MB 0 KB\n";
    struct Case {
        std::string table;
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    const Case cases[] = {
        {table(4096, {3584}),
         {},
         255,
         listed + "\nType19:\n  Start: 00000000\n    End: 0037FFFF\n  Total: 3584 MB 0 KB\n"
                  "\n\n  524288/4194304 = 12.500000% > 10.000000%\n"},
        {table(4096, {3584}), {"15"}, 0, "\n\n  524288/4194304 = 12.500000% <= 15.000000%\n"},
        {table(4096, {3584}), {"12.5"}, 0, "\n\n  524288/4194304 = 12.500000% <= 12.500000%\n"},
        {table(4096, {3584}), {"-nd"}, 255, "\n\n  524288/4194304 = 12.500000% > 10.000000%\n"},
        {table(4096, {3072, 1024}),
         {"0"},
         0,
         listed + "\nType19:\n  Start: 00000000\n    End: 002FFFFF\n  Start: 00300000\n    End: 003FFFFF\n"
                  "  Total: 4096 MB 0 KB\n\n\n  0/4194304 = 0.000000% <= 0.000000%\n"},
        {table(4096, {}),
         {"100"},
         255,
         listed +
             "\nType19:\n  Cannot get total size by DMI type 19\n\n\n  4194304/4194304 = 100.000000% > 100.000000%\n"},
        {table(0, {2048}),
         {},
         255,
         "Type17:\n  Cannot get total size by DMI type 17\n\nType19:\n  Start: 00000000\n    End: 001FFFFF\n"
         "  Total: 2048 MB 0 KB\n\n\n  2097152/2097152 = 100.000000% > 10.000000%\n"},
        // Both missing: nothing to compare, and no division by 0.
        {table(0, {}), {"100"}, 255, "  Cannot get total size by DMI type 19\n"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"-nl", "-4UI", "/CPS"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SimResult r = run_file(c.table, args);
        EXPECT_EQ(r.status, c.status) << args_text(args) << "\n" << r.out;
        if (c.out.rfind("Type17:", 0) == 0)
            EXPECT_EQ(r.out, c.out) << args_text(args);
        else
            EXPECT_NE(r.out.find(c.out), std::string::npos) << args_text(args) << "\n" << r.out;
    }

    // The limit stays 10.0 when an option follows, and the option still works.
    SimResult r = run_file(table(4096, {4096}), {"/CPS", "-nl"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("  0/4194304 = 0.000000% <= 10.000000%\n"), std::string::npos) << r.out;
    EXPECT_EQ(trimmed(r.row(1)), "Type17:");  // no banner

    // Firmware tables: two type 19 ranges for 3584 MB and for 20 GB agree with type 17.
    for (const char *name : {"m3584.dumpbin", "m20g.dumpbin", "jcreekmore-dmi.0.bin"}) {
        SimMachine m;
        m.settings = {"smbios=" + data(std::string("corpus/") + name)};
        EXPECT_EQ(run_clean(m, {"-nl", "-4UI", "/CPS"}).status, 0) << name;
    }
    SimMachine hyperv;  // broken after five structures: no totals
    hyperv.settings = {"smbios=" + data("corpus/sidero-HyperV.dumpbin")};
    r = run_clean(hyperv, {"-nl", "-4UI", "/CPS"});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("  Cannot get total size by DMI type 17\n"), std::string::npos) << r.out;
}

// Where the entry point is taken from: checksums, the "_DMI_" anchor, 16-byte steps, the
// lower of two, "_SM3_" only when no "_SM_" is valid. The program's own entry point for
// table B is at F5A40h; the candidate for table A is put in ROM at F0000h.
TEST(DmiDiscovery, EntryPointChoice)
{
    Table a = devices({Dev{"LOW_A", 1024}}), b = devices({Dev{"HIGH_B", 2048}});
    const uint32_t kTableA = 0xE8000;
    auto damaged = [&](size_t at, uint8_t value) {
        std::string e = a.sm_entry(kTableA);
        e[at] = char(value);
        return e;
    };
    std::string dmi_sum = a.sm_entry(kTableA);  // only the intermediate checksum wrong
    dmi_sum[21] = char(dmi_sum[21] + 1);
    dmi_sum[4] = 0;
    dmi_sum[4] = char(checksum(dmi_sum, 0, 0x1F));
    std::string dmi_anchor = a.sm_entry(kTableA);
    dmi_anchor[17] = 'X';
    dmi_anchor[4] = 0;
    dmi_anchor[4] = char(checksum(dmi_anchor, 0, 0x1F));
    struct Case {
        const char *what;
        std::string entry;
        uint32_t at;
        const char *found;
    };
    const Case cases[] = {
        {"the lower of two valid", a.sm_entry(kTableA), 0xF0000, "LOW_A"},
        {"an entry point of 1Eh bytes", a.sm_entry(kTableA, 0x1E), 0xF0000, "LOW_A"},
        {"bad checksum skipped", damaged(4, uint8_t(a.sm_entry(kTableA)[4] + 1)), 0xF0000, "HIGH_B"},
        {"bad intermediate checksum", dmi_sum, 0xF0000, "HIGH_B"},
        {"no _DMI_ anchor", dmi_anchor, 0xF0000, "HIGH_B"},
        {"not on a 16-byte step", a.sm_entry(kTableA), 0xF0008, "HIGH_B"},
        {"_SM3_ loses to a valid _SM_", a.sm3_entry(kTableA), 0xF0000, "HIGH_B"},
    };
    for (const Case &c : cases) {
        SimMachine m;
        m.files = {{"table.dumpbin", b.dumpbin()}, {"entry.bin", c.entry}, {"a.bin", a.bytes()}};
        char rom[64];
        snprintf(rom, sizeof rom, "rom=%X:entry.bin", c.at);
        m.settings = {"smbios=table.dumpbin", rom, "rom=E8000:a.bin"};
        SimResult r = run_clean(m, {"-nl", "-4UI", "/S"});
        std::vector<std::string> got = listing(r);
        ASSERT_EQ(got.size(), 1u) << c.what << "\n" << r.out;
        EXPECT_EQ(got[0].substr(0, got[0].find(' ')), c.found) << c.what;
    }

    // The last 16-byte step of the segment is searched too.
    SimResult r = run_file(b.dumpbin(), {"-nl", "-4UI", "/S"}, {"smbios_ep=FFFF0"});
    EXPECT_EQ(listing(r), std::vector<std::string>{"HIGH_B = 2048 MB, Type:DDR3, Synchronous, Speed=1600 MHz"});
}

TEST(DmiDiscovery, Sm3OnlyAndOutOfReach)
{
    Table a = devices({Dev{"LOW_A", 1024}});
    SimResult r = run_file(a.dumpbin(true), {"-nl", "-4UI", "/S", "1024"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(listing(r), std::vector<std::string>{"LOW_A = 1024 MB, Type:DDR3, Synchronous, Speed=1600 MHz"});

    // A 64-bit entry point whose table lies above 4 GB: no table found, nothing printed,
    // and a size of 0 fails even when 0 was expected.
    SimMachine m;
    m.files = {{"entry.bin", a.sm3_entry(0x100000000ull)}};
    m.settings = {"rom=F0000:entry.bin"};
    r = run_clean(m, {"-nl", "-4UI", "/S"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 255);
}

// A table at 1 MB or above is copied to the far heap; without heap it is a table
// without records. Below 1 MB it is read in place and needs no heap.
TEST(DmiDiscovery, TableAboveOneMegabyte)
{
    struct Case {
        std::vector<std::string> settings;
        std::vector<std::string> listed;
    };
    const std::string dimm = "DIMM 0 = 2048 MB, Type:RAM, Other, Speed=1600 MHz";
    const Case cases[] = {
        {{"smbios_table=7FFFFCA0"}, {dimm}},
        {{"smbios_table=100000"}, {dimm}},
        {{"smbios_table=7FFFFCA0", "heap_fail=all"}, {}},
        {{"smbios_table=F6000", "heap_fail=all"}, {dimm}},
    };
    for (const Case &c : cases) {
        SimMachine m;
        m.settings = {"memory=2048", "smbios=" + data("corpus/hi.dumpbin")};
        m.settings.insert(m.settings.end(), c.settings.begin(), c.settings.end());
        SimResult r = run_clean(m, {"-nl", "-4UI", "/S"});
        EXPECT_EQ(listing(r), c.listed) << c.settings[0];
        EXPECT_EQ(r.status, 255);  // 2048 MB is not the 0 expected, and 0 found never passes
    }
}

// Damaged tables: every walk stays inside the table's announced length, whatever the
// structures say; a string the set does not hold is empty.
TEST(DmiDiscovery, WalksStayInsideTheTable)
{
    const std::string ok_line = " = 2048 MB, Type:DDR3, Synchronous, Speed=1600 MHz";
    // A device past the announced length, with the array's handle: never listed.
    Table t = devices({Dev{"IN", 2048}});
    t.structures[0].w(SMB16_DEVICE_COUNT, 2);
    t.end_marker = false;
    std::string ghost = device17(0x1199, 0x1000, Dev{"GHOST", 4096}).bytes() +
                        Structure(SMB_TYPE_END_OF_TABLE, SMB_HEADER_LENGTH, 0xFEFF).bytes();
    std::string inside = t.dumpbin();
    inside.replace(28, 2, le(t.count() + 5, 2));  // the count would allow more
    std::string past = inside + ghost;
    for (const char *at : {"smbios_table=F6000", "smbios_table=200000"}) {
        SimResult r = run_file(past, {"-nl", "-4UI", "/S"}, {at});
        EXPECT_EQ(listing(r), std::vector<std::string>{"IN" + ok_line}) << at;
    }

    // A structure with a formatted length below 4 ends the walk; the devices before it stay.
    Table shortlen = devices({Dev{"ONE", 2048}, Dev{"TWO", 2048}});
    shortlen.structures[2].b[1] = 2;
    SimResult r = run_file(shortlen.dumpbin(), {"-nl", "-4UI", "/S"});
    EXPECT_EQ(listing(r), std::vector<std::string>{"ONE" + ok_line});

    // The last string-set never closes.
    Table open = devices({Dev{"ONE", 2048}});
    open.end_marker = false;
    std::string bytes = open.dumpbin();
    bytes.resize(bytes.size() - 1);
    bytes += "XYZ";
    r = run_file(bytes, {"-nl", "-4UI", "/S"});
    EXPECT_EQ(listing(r), std::vector<std::string>{"ONE" + ok_line});

    // A locator string number past the string-set.
    Table far = devices({Dev{"ONE", 2048}});
    far.structures[1].by(SMB17_LOCATOR, 7);
    r = run_file(far.dumpbin(), {"-nl", "-4UI", "/S"});
    EXPECT_EQ(listing(r), std::vector<std::string>{ok_line});
    // String 0 reads from the start of the set: the first string.
    far.structures[1].by(SMB17_LOCATOR, 0);
    r = run_file(far.dumpbin(), {"-nl", "-4UI", "/S"});
    EXPECT_EQ(listing(r), std::vector<std::string>{"ONE" + ok_line});
}
