// The fault matrix: machines with something broken (no or slow keyboard controller, a
// memory manager, no heap, INT 15h answers that go wrong, damaged SMBIOS entry points
// and tables, files that cannot be created or read, a full disk behind standard output).
// Every row must end by itself with the errorlevel and the message it names, and no row
// may write a byte of memory that its command does not own: memory starts as a seeded
// pattern so that any stray write shows in the memory log.
#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dmi_builder.h"
#include "simrun.h"

namespace {

// Pairs of first and last address, both included: a fill of 100h bytes at 1000h is {0x1000,
// 0x10FF}. The list is compared with the memory log as a whole, so order and grouping count as
// well.
typedef std::vector<std::pair<uint32_t, uint32_t>> Ranges;

// Kept apart from kBody so that a row can build a table without the marker by leaving it out.
const std::string kEnd = end_of_table();

// A 2048 MB module in slot 1, with and without the end marker.
const std::string kBody = array16(0x1000, 1) + device17(0x1100, 0x1000, 2048, 0x18, 1600, "DIMM_A");

// A "_SM_" 2.8 entry point; `damage` spoils one part of it after the checksums are made.
enum Damage { NONE, EP_SUM, DMI_ANCHOR, DMI_SUM };

// Builds the 31 bytes of the entry point in memory order and then fills in its two checksums, with
// the chosen damage placed between those steps so that just one thing is wrong. `count` comes from
// the caller and is not derived from `bytes`, which lets a row announce more structures than the
// table holds. The length field has 16 bits, so the table must stay below 64 KB.
std::string sm_entry(uint32_t table, const std::string &bytes, uint16_t count, Damage damage = NONE)
{
    // Both checksum bytes, at 4 and 21, start as zero, since the sums below are taken over them as
    // well. Zero bytes are appended as characters or counted strings because a plain literal would
    // end at the first one. The "_DMI_" part begins at offset 16, and the later indices depend on
    // that layout.
    std::string e = "_SM_" + std::string(1, '\0') + char(0x1F) + char(2) + char(8) + le(0x40, 2) +
                    std::string(6, '\0') + "_DMI_" + char(0) + le(bytes.size(), 2) + le(table, 4) + le(count, 2) +
                    char(0x28);
    // Offset 19 is the I, so the anchor becomes "_DMX_". This comes before both sums on purpose:
    // they are made over the changed text and are right, which leaves the anchor as the only
    // reason to refuse the entry point.
    if (damage == DMI_ANCHOR) e[19] = 'X';
    // Covers the 15 bytes from the anchor to the end, 16 to 30, with the checksum byte itself
    // still zero.
    e[21] = char(checksum(e, 16, 15));
    // One off is enough to break the inner sum. It must happen before the outer sum is made, which
    // then includes the spoiled byte and stays correct.
    if (damage == DMI_SUM) e[21] = char(e[21] + 1);
    // Covers all 31 bytes, the inner checksum among them, and so has to be made after that byte
    // has its final value.
    e[4] = char(checksum(e, 0, 0x1F));
    // Comes last, so the inner part is intact and only the sum over the whole entry point is
    // wrong.
    if (damage == EP_SUM) e[4] = char(e[4] + 1);
    return e;
}

// A ROM image for F0000h: the entry point, the table at F0100h.
std::string rom_image(Damage damage)
{
    // The count 3 stands for the array, the device and the end marker. The address 0xF0100 is
    // where the table lands when the image is mapped at F0000h, so it changes together with the
    // padding on the next line.
    std::string table = kBody + kEnd, img = sm_entry(0xF0100, table, 3, damage);
    // Pads the 31 bytes up to offset 100h. Without this the table would follow the entry point
    // directly and the address stored in it would point elsewhere.
    img.resize(0x100, '\0');
    return img + table;
}

// dmidecode --dump-bin layout (the machine moves the table and makes the checksums good).
std::string dumpbin(const std::string &table, uint16_t count)
{
    // Here the table address is an offset into the file, 0x20, right behind the padded entry
    // point. `count` is passed on as given, true or not.
    std::string img = sm_entry(0x20, table, count);
    // One zero byte brings the 31 bytes to 32, the offset named in the entry point.
    img.resize(0x20, '\0');
    return img + table;
}

// One row of the matrix, filled in by position. The machine comes before the arguments here. The
// fields after `shows` have defaults, but a row that needs a later one must give the ones before
// it, which is why many rows carry empty braces.
struct Fault {
    const char *what;
    // Added after the setting common to all rows, so a row can name the same setting again, as the
    // fill on a full disk does with ram_init.
    std::vector<std::string> machine;
    // The complete command line. No options are added in the test body, so each row gives -nl, -nd
    // or -4UI itself where it wants them.
    std::vector<std::string> args;
    // The exact errorlevel. In these rows 0 means that the command did its work or its check held
    // in spite of the fault, and 255 that it did not.
    int status;
    // A text that ends in a line break also fixes where the line ends: "= 0 MB\n" does not match a
    // longer line.
    std::vector<std::string> shows;  // on standard output or the screen; "!" first: nowhere
    // A name such as DD.bin/keep puts a directory where the command expects a file. That is how
    // the rows make a file impossible to create or to read.
    std::map<std::string, std::string> files = {};
    // Left empty, the row demands that no write was logged at all, so a command that is meant to
    // write has to list its range here.
    Ranges changed = {};  // the memory log
    // Only the counters named are compared, and with exact values. They show what the output
    // cannot, such as whether the waiting key was taken or how often INT 15h was called.
    std::map<std::string, uint64_t> counters = {};
    // Stays null when the row has nothing to say about files; the test then skips that check.
    const char *no_file = nullptr;  // a file the run must not leave behind
};

// Lets GoogleTest name the row by its text in a failure message and not by the bytes of the
// struct. It is found through the type of its argument, so it belongs in the same namespace as
// Fault.
void PrintTo(const Fault &f, std::ostream *os) { *os << f.what; }

// Holds no state, so rows cannot influence each other. The instances below group the rows by the
// part that is broken.
class FaultMatrix : public ::testing::TestWithParam<Fault> {};

// Runs one row and checks everything it can tell about the end of the run: no hang, no signal, the
// errorlevel, the texts, the memory log, and the counters and the file if the row names them. The
// checks after the setup do not stop at the first failure, so one run reports all that went wrong.
TEST_P(FaultMatrix, EndsWithItsMessageAndErrorlevel)
{
    const Fault &f = GetParam();
    SimMachine m;
    // Memory that starts as zeros could hide a stray write of zeros. The fixed seed keeps the
    // contents the same from run to run, so a failure can be repeated.
    m.settings = {"ram_init=random:7"};
    m.settings.insert(m.settings.end(), f.machine.begin(), f.machine.end());
    m.files = f.files;
    SimResult r = run_sim(m, f.args);
    // A run whose machine could not be built has no meaningful results, so none of the checks
    // below are made for it.
    ASSERT_EQ(r.setup_error, "");
    EXPECT_FALSE(r.hung);
    // Tells a crash apart from an ordinary end with a bad errorlevel.
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, f.status) << r.out << r.err;
    // Output may go to standard output or straight to the screen, depending on the options and the
    // machine, so both are joined and searched together. Each screen row begins a new line, which
    // means that a text broken over two rows is not found there.
    std::string seen = r.out;
    for (const std::string &row : r.screen) seen += "\n" + row;
    for (const std::string &s : f.shows) {
        // The mark is cut off before the search, so at least one character has to follow it: an
        // empty text is found in any output and the row would fail. An expected text cannot itself
        // begin with "!".
        if (s[0] == '!') {
            EXPECT_EQ(seen.find(s.substr(1)), std::string::npos) << s << "\n" << seen;
        } else {
            EXPECT_NE(seen.find(s), std::string::npos) << s << "\n" << seen;
        }
    }
    // Compares for equality in both directions: a write outside the listed ranges fails the row,
    // and so does a listed range that was not written in full.
    EXPECT_EQ(r.memlog, f.changed);
    for (const auto &c : f.counters) EXPECT_EQ(r.stats[c.first], c.second) << c.first;
    // Used where a refused command must not have got as far as creating its log.
    if (f.no_file) {
        EXPECT_EQ(r.files.count(f.no_file), 0u) << f.no_file;
    }
}

// RZK_SIM_DATA_DIR is a macro that has to be set by the build as a string literal. The rows that
// use this path read a table from disk and do not build one here.
const std::string kCorpus = std::string(RZK_SIM_DATA_DIR) + "/corpus/";

// With A20 closed, address bit 20 is dropped and 101000h becomes 1000h. The two cells hold 5A and
// A5, with every bit different, so the value read tells which one was reached. The rows for port
// 92h come in a pair, one asking for the real value and one for the aliased one, so an alias
// cannot pass as a good read. Where the gate stays closed or a memory manager is active, the
// command must end with 255 before its first own line, and the aging test before it creates
// RZ-K.log.
INSTANTIATE_TEST_SUITE_P(Machine, FaultMatrix,
                         ::testing::Values(
                             // Every wait on the 8042 gives up; the command runs as if the controller had answered.
                             Fault{"no 8042, A20 left open",
                                   {"kbc=none", "preset=1000=5A"},
                                   {"-nl", "/RB", "1000", "-cd", "5A"},
                                   0,
                                   {"Read Add=1000 -> Data=5A -> CheckData=5A "},
                                   {},
                                   {},
                                   {{"a20", 1}, {"kbc_writes", 0}}},
                             // Nothing opens the gate: the read of 101000h lands at 1000h, as the bus gives it.
                             // Without an 8042 the fast gate of port 92h opens A20: 101000h is its own byte.
                             Fault{"no 8042, A20 closed",
                                   {"kbc=none", "a20=closed", "preset=1000=5A", "preset=101000=A5"},
                                   {"-nl", "/RB", "101000", "-cd", "A5"},
                                   0,
                                   {"Read Add=101000 -> Data=A5 "},
                                   {},
                                   {},
                                   {{"a20", 1}}},
                             Fault{"no 8042, A20 closed, the aliased value",
                                   {"kbc=none", "a20=closed", "preset=1000=5A", "preset=101000=A5"},
                                   {"-nl", "/RB", "101000", "-cd", "5A"},
                                   255,
                                   {"Read Add=101000 -> Data=A5 "},
                                   {},
                                   {},
                                   {{"a20", 1}}},
                             // A gate that nothing opens: every address above 1 MB would alias, so nothing runs.
                             Fault{"A20 cannot be opened",
                                   {"kbc=none", "port92=none", "a20=closed", "preset=1000=5A", "preset=101000=A5"},
                                   {"-nl", "/RB", "101000", "-cd", "5A"},
                                   255,
                                   {"A20 Gate Cannot Be Opened ...", "!Read Add"},
                                   {},
                                   {},
                                   {{"a20", 0}}},
                             Fault{"8042 busy longer than every wait",
                                   {"kbc_busy=150000", "preset=1000=5A"},
                                   {"-nl", "/RB", "1000", "-cd", "5A"},
                                   0,
                                   {"Data=5A -> CheckData=5A "},
                                   {},
                                   {},
                                   {{"a20", 1}}},
                             Fault{"memory manager: read",
                                   {"protected=yes"},
                                   {"-nl", "/RB", "1000", "-cd", "0"},
                                   255,
                                   {"In Protect Mode, Don't load EMM386.EXE ...", "!Read Add"}},
                             Fault{"memory manager: aging test",
                                   {"protected=yes", "keys=x"},
                                   {"-nl", "/A", "1000"},
                                   255,
                                   {"In Protect Mode, Don't load EMM386.EXE ...", "!Aging Address"},
                                   {},
                                   {},
                                   {},
                                   "RZ-K.log"},
                             Fault{"memory manager: fill",
                                   {"protected=yes"},
                                   {"-nl", "/FD", "1000", "12345678", "40"},
                                   255,
                                   {"In Protect Mode", "!Fill Add"}}));

// The same heap_fail=1 hits the screen save with -nd and the table copy with -nl. A failed screen
// save costs only the message and a key: keys_left 0 shows the key was taken, and the read still
// passes. A failed table copy must not pass, since no module was seen. The row after it repeats
// that machine with a working heap and succeeds, which ties the failure to the heap and not to the
// table or its address.
INSTANTIATE_TEST_SUITE_P(Heap, FaultMatrix,
                         ::testing::Values(
                             // The screen save has no block: the message, one key, and the run goes on.
                             Fault{"screen save of -nd fails",
                                   {"heap_fail=1", "keys=x", "preset=1000=5A"},
                                   {"-nd", "/RB", "1000", "-cd", "5A"},
                                   0,
                                   {"Memory allocation ERROR, Call VQ ...\n", "Data=5A"},
                                   {},
                                   {},
                                   {{"keys_left", 0}, {"heap_blocks", 0}}},
                             Fault{"table copy has no heap: a table without records",
                                   {"smbios=t.bin", "smbios_table=200000", "heap_fail=1"},
                                   {"-nl", "-4UI", "/CM", "1", "2048"},
                                   255,
                                   {"Check Size Fail !!", "!DIMM_A"},
                                   {{"t.bin", dumpbin(kBody + kEnd, 3)}}},
                             Fault{"table copy with heap (the fixture holds)",
                                   {"smbios=t.bin", "smbios_table=200000"},
                                   {"-nl", "-4UI", "/CM", "1", "2048"},
                                   0,
                                   {"Check Size OK !!", "DIMM_A = 2048 MB"},
                                   {{"t.bin", dumpbin(kBody + kEnd, 3)}}},
                             Fault{"no heap at all: screen save and table copy",
                                   {"smbios=t.bin", "smbios_table=200000", "heap_fail=all", "keys=Enter"},
                                   {"-nd", "/CM", "1", "2048"},
                                   255,
                                   {"Memory allocation ERROR, Call VQ ..."},
                                   {{"t.bin", dumpbin(kBody + kEnd, 3)}},
                                   {},
                                   {{"keys_left", 0}}}));

// The default map: 0-9FBFFh, 9FC00h-9FFFFh, F0000h-FFFFFh, 1 MB-7FFFFFFFh, FFFC0000h-4 GB.
INSTANTIATE_TEST_SUITE_P(
    Int15, FaultMatrix,
    ::testing::Values(
        // A carry after the first descriptor ends the map; the rows read so far are summed.
        Fault{"E820 carry on the 5th call",
              {"e820_fail=5"},
              {"-nl", "-4UI", "/S", "2048", "-t", "1"},
              0,
              {" 4   01   0000000000100000 - 000000007FFFFFFF", "! 5   02", "Memory Size = 2097152 KB = 2048 MB\n"}},
        Fault{"E820 carry on the 4th call",
              {"e820_fail=4"},
              {"-nl", "-4UI", "/S", "1", "-t", "1"},
              0,
              {" 3   02", "! 4   01", "Memory Size = 1024 KB = 1 MB\n"}},
        Fault{"E820 carry on the first call: no map",
              {"e820=none"},
              {"-nl", "-4UI", "/S", "1", "-t", "1"},
              255,
              {"INT 15h, AH = E820h", "! 1   ", "!Memory Size"}},
        Fault{"E820 ECX below 20 ends the map after its entry",
              {"e820=0:9FC00:1", "e820=100000:1000000:1:19", "e820=2000000:100000:1"},
              {"-nl", "-4UI", "/S", "17", "-t", "1"},
              0,
              {" 2   01   0000000000100000", "! 3   01", "Memory Size = 17408 KB = 17 MB\n"},
              {},
              {},
              {{"e820_calls", 2}}},
        // The signature is not compared: the map is read whole.
        Fault{"E820 without \"SMAP\" in EAX",
              {"e820_signature=0"},
              {"-nl", "-4UI", "/S", "2048", "-t", "1"},
              0,
              {" 5   02   00000000FFFC0000 - 00000000FFFFFFFF", "Memory Size = 2097152 KB = 2048 MB\n"}},
        // 1000 descriptors (200 rounds of the 5) and no more; the sum of what was read.
        Fault{"E820 map that never ends",
              {"e820_endless=yes"},
              {"-nl", "-4UI", "/S", "409401", "-t", "1"},
              0,
              {"3E8   02   00000000FFFC0000", "!3E9 ", "Memory Size = 419226624 KB = 409401 MB\n"},
              {},
              {},
              {{"e820_calls", 1000}}},
        Fault{"E801 carry",
              {"e801=none"},
              {"-nl", "-4UI", "/S", "1", "-t", "2"},
              255,
              {"Memory Size = 0 KB = 0 MB", "!AX="}},
        Fault{"E801 carry with registers filled in",
              {"e801=3C00:3F00:3C00:3F00:yes"},
              {"-nl", "-4UI", "/S", "1024", "-t", "2"},
              255,
              {"Memory Size = 0 KB = 0 MB", "!AX="}}));

// The first row proves the image good, so the three damaged ones fail because of their damage
// alone. One of them asks for a size of 0, which must not pass just because no module was found.
// Without the end marker the walk has to stop by itself: with the count 2 after the two real
// structures, with 0xFFFF at the end of the table, although far more are announced. In the last
// row the array promises four devices and one exists, so the total stays 2048 MB.
INSTANTIATE_TEST_SUITE_P(
    Smbios, FaultMatrix,
    ::testing::Values(Fault{"entry point in ROM (the fixture holds)",
                            {"rom=F0000:ep.bin"},
                            {"-nl", "-4UI", "/CM", "1", "2048"},
                            0,
                            {"DIMM_A = 2048 MB", "Check Size OK !!"},
                            {{"ep.bin", rom_image(NONE)}}},
                      Fault{"entry point checksum bad",
                            {"rom=F0000:ep.bin"},
                            {"-nl", "-4UI", "/CM", "1", "2048"},
                            255,
                            {"!DIMM_A", "Check Size Fail !!"},
                            {{"ep.bin", rom_image(EP_SUM)}}},
                      Fault{"no \"_DMI_\" anchor",
                            {"rom=F0000:ep.bin"},
                            {"-nl", "-4UI", "/CM", "1", "2048"},
                            255,
                            {"!DIMM_A", "Check Size Fail !!"},
                            {{"ep.bin", rom_image(DMI_ANCHOR)}}},
                      Fault{"intermediate checksum bad",
                            {"rom=F0000:ep.bin"},
                            {"-nl", "-4UI", "/S", "0"},
                            255,
                            {"!Memory Module Information"},
                            {{"ep.bin", rom_image(DMI_SUM)}}},
                      // A structure of length 0 after five: the walk stops there, nothing is listed.
                      Fault{"HyperV: a structure of length 0, slot check",
                            {"smbios=" + kCorpus + "sidero-HyperV.dumpbin"},
                            {"-nl", "/CM", "1", "1024"},
                            255,
                            {"Memory Module Information:", "Check Size Fail !!"}},
                      Fault{"HyperV: a structure of length 0, size",
                            {"smbios=" + kCorpus + "sidero-HyperV.dumpbin"},
                            {"-nl", "-4UI", "/S", "0"},
                            255,
                            {"Total Memory Size = 0 MB\n"}},
                      Fault{"no end marker",
                            {"smbios=t.bin"},
                            {"-nl", "-4UI", "/CM", "1", "2048"},
                            0,
                            {"Check Size OK !!"},
                            {{"t.bin", dumpbin(kBody, 2)}}},
                      Fault{"no end marker, count far beyond the table",
                            {"smbios=t.bin"},
                            {"-nl", "-4UI", "/S", "2048"},
                            0,
                            {"Total Memory Size = 2048 MB"},
                            {{"t.bin", dumpbin(kBody, 0xFFFF)}}},
                      Fault{"count beyond the table: the next slot is not there",
                            {"smbios=t.bin"},
                            {"-nl", "-4UI", "/CM", "2", "2048"},
                            255,
                            {"Check Size Fail !!"},
                            {{"t.bin", dumpbin(kBody + kEnd, 200)}}},
                      Fault{"array announces more devices than the table holds",
                            {"smbios=t.bin"},
                            {"-nl", "-4UI", "/S", "2048"},
                            0,
                            {"DIMM_A = 2048 MB", "Total Memory Size = 2048 MB"},
                            {{"t.bin",
                              dumpbin(array16(0x1000, 4) + device17(0x1100, 0x1000, 2048, 0x18, 1600, "DIMM_A") + kEnd,
                                      3)}}}));

// A lost file counts differently by command. The aging test still ends with 0 without its log,
// because the log is not what it checks. A dump with -bin shows its listing but ends with 255,
// since the file was the result asked for. For /RF a missing file and one that opens but gives no
// data both end with 255, and the second must not print the message of a completed restore.
INSTANTIATE_TEST_SUITE_P(
    Files, FaultMatrix,
    ::testing::Values(
        // The aging test runs and ends on its key; only the log is lost.
        Fault{"RZ-K.log cannot be created",
              {"keys_after=50:x"},
              {"-nl", "/A", "1000"},
              0,
              {"Aging Address: 00001000", "End Time: "},
              {{"RZ-K.log/keep", ""}}},
        Fault{"-bin file is a directory",
              {"preset=1000=11223344"},
              {"-nl", "/DD", "1000", "1003", "-bin", "DD.bin"},
              255,
              {"ERROR!! Cannot Create File DD.bin", "1000:  11 22 33 44 "},
              {{"DD.bin/keep", ""}}},
        Fault{"-bin file in a folder that is not there",
              {"preset=1000=11223344"},
              {"-nl", "/DD", "1000", "1003", "-bin", "NO/DD.bin"},
              255,
              {"ERROR!! Cannot Create File NO/DD.bin", "1000:  11 22 33 44 "}},
        Fault{"restore file missing", {}, {"-nl", "/RF", "absent.txt"}, 255, {"ERROR!! Cannot Open File\n"}},
        // Opens (a directory does on Linux) but reads nothing: no byte was restored or checked.
        Fault{"restore file unreadable",
              {},
              {"-nl", "/RF", "dump.txt"},
              255,
              {"!Write File Data To Memory OK."},
              {{"dump.txt/keep", ""}}}));

// Standard output fails (a full disk): the verdict and the memory work stand.
INSTANTIATE_TEST_SUITE_P(FullDisk, FaultMatrix,
                         ::testing::Values(Fault{"no room from the first byte, check holds",
                                                 {"redirected=yes", "stdout_full=0", "preset=1000=5A"},
                                                 {"-nl", "/RB", "1000", "-cd", "5A"},
                                                 0,
                                                 {"!Read Add"}},
                                           Fault{"no room from the first byte, check fails",
                                                 {"redirected=yes", "stdout_full=0", "preset=1000=5A"},
                                                 {"-nl", "/RB", "1000", "-cd", "5B"},
                                                 255,
                                                 {"!Read Add"}},
                                           Fault{"room for 16 bytes of a long dump",
                                                 {"redirected=yes", "stdout_full=16"},
                                                 {"-nl", "/DD", "0", "FFFF"},
                                                 255,
                                                 {},
                                                 {},
                                                 {},
                                                 {{"stdout_bytes", 16}}},
                                           Fault{"a fill whose listing is lost",
                                                 {"ram_init=zero", "redirected=yes", "stdout_full=20"},
                                                 {"-nl", "/FB", "1000", "55", "100"},
                                                 255,
                                                 {},
                                                 {},
                                                 {{0x1000, 0x10FF}}},
                                           Fault{"size report lost, size check holds",
                                                 {"redirected=yes", "stdout_full=0"},
                                                 {"-nl", "-4UI", "/S", "2048", "-t", "1"},
                                                 0,
                                                 {"!Memory Size"}},
                                           Fault{"size report lost, size check fails",
                                                 {"redirected=yes", "stdout_full=0"},
                                                 {"-nl", "-4UI", "/S", "2047", "-t", "1"},
                                                 255,
                                                 {"!Memory Size"}}));

}  // namespace
