// The simulated PC itself: memory map, faulty cells, A20, INT 15h, SMBIOS placement, key
// script, far heap, clock (in-process, over sim::machine()), and what a run of the
// platform's test driver leaves: standard output on the screen, exit files, options.
#include <gtest/gtest.h>

#include <string.h>
#include <time.h>

#include <fstream>
#include <sstream>

#include "files.h"
#include "objfrm.h"
#include "platform/bios.h"
#include "platform/conio.h"
#include "platform/farmem.h"
#include "platform/port.h"
#include "platform/sim/sim.h"
#include "platform/video.h"
#include "simrun.h"

namespace {

// Turns "name=value" settings into a configuration, applied in order, and resets the one shared
// machine with it. The reference returned is that same object each time, so one kept from an
// earlier call shows the new machine after the next build. A refused setting or reset marks the
// test as failed but does not stop it.
sim::Machine &build(const std::vector<std::string> &settings)
{
    sim::Config c;
    std::string err;
    for (const std::string &s : settings) EXPECT_TRUE(c.set(s, &err)) << err;
    EXPECT_TRUE(sim::machine().reset(c, &err)) << err;
    return sim::machine();
}

std::string data(const char *name) { return std::string(RZK_SIM_DATA_DIR) + "/" + name; }

// Adds n bytes modulo 256. A structure whose checksum byte is right adds up to 0, which is how the
// SMBIOS and PnP tests use it.
uint8_t sum(sim::Memory &m, uint32_t a, uint32_t n)
{
    uint8_t s = 0;
    for (uint32_t i = 0; i < n; ++i) s = static_cast<uint8_t>(s + m.peek(a + i));
    return s;
}

uint32_t peek32(sim::Memory &m, uint32_t a)
{
    // The top byte is made unsigned before its shift: 80h or more moved up by 24 bits would not
    // fit a signed int.
    return m.peek(a) | m.peek(a + 1) << 8 | m.peek(a + 2) << 16 | uint32_t(m.peek(a + 3)) << 24;
}

// The steps are the test driver's own arguments, command words mixed with their operands, such as
// "print", "hello" or "poke", "2000", "11". The settings describe the machine for that run and
// leave the in-process one alone.
SimResult probe(std::vector<std::string> settings, std::vector<std::string> steps)
{
    SimMachine m;
    m.binary = RZK_SIM_PROBE_PATH;
    m.settings = std::move(settings);
    return run_sim(m, steps);
}

}  // namespace

TEST(SimMemory, WritesLandOnlyInRamAndTheScreen)
{
    struct Case {
        std::vector<std::string> settings;
        uint32_t addr;
        uint8_t read_back;
    };
    // The borders follow from the sizes. The text screen is 80 * 25 cells of 2 bytes, 4000 or FA0h
    // bytes, so it ends at B8F9Fh. 64 MB end just below 4000000h. The last address of a hole
    // belongs to it: 1FFFh is lost and 2000h stores.
    const Case cases[] = {
        {{}, 0x00000, 0x5A},  // conventional RAM
        {{}, 0x9FFFF, 0x5A},
        {{}, 0xA0000, 0xFF},     // video hole
        {{}, 0xB8F9F, 0x5A},     // last byte of the text screen
        {{}, 0xB8FA0, 0xFF},     // just past it
        {{}, 0xC8000, 0xFF},     // option ROM space: blank ROM
        {{}, 0xFFFFE, 0xFC},     // model byte of the BIOS, read-only
        {{}, 0x7FFFFFFF, 0x5A},  // top of the 2 GB
        {{}, 0x80000000, 0xFF},
        {{"memory=64"}, 0x4000000, 0xFF},
        {{"ram=0-FFFFF", "hole=1000-1FFF"}, 0x1FFF, 0xFF},
        {{"ram=0-FFFFF", "hole=1000-1FFF"}, 0x2000, 0x5A},
        {{"ram=0-FFFFF"}, 0xC0000, 0xFF},  // ROM painted over the RAM
    };
    for (const Case &c : cases) {
        sim::Machine &m = build(c.settings);
        // A byte that stores gives 5Ah back. None of the other cases reads 5Ah by itself, so a
        // lost write cannot pass for a stored one.
        m.mem.write8(c.addr, 0x5A);
        EXPECT_EQ(m.mem.read8(c.addr), c.read_back) << std::hex << c.addr;
    }
}

// Machines are rebuilt from the same memory object: the page buffers and the page map
// of one must leave no trace in the next, whatever areas cut the pages.
TEST(SimMemory, ARebuiltMachineKeepsNothingOfThePreviousOne)
{
    // The borders at 1800h, 2800h and 30800h are not multiples of 1000h, so RAM and something else
    // share a 4 KB stretch: 17FFh stores while 1800h, its neighbour, reads FFh.
    sim::Machine &m = build({"ram=0-FFFFF", "hole=1800-27FF", "rom_area=30000-307FF"});
    for (uint32_t a : {0x1000u, 0x17FFu, 0x2800u, 0x5000u, 0x30800u}) m.mem.write8(a, 0x5A);
    EXPECT_EQ(m.mem.read8(0x17FF), 0x5A);
    EXPECT_EQ(m.mem.read8(0x1800), 0xFF);
    EXPECT_EQ(m.mem.read8(0x30000), 0xFF);
    EXPECT_EQ(m.mem.read8(0x30800), 0x5A);
    // A machine with random contents comes in between, so stale bytes would show as something
    // other than the 00 expected below.
    build({"ram=0-FFFFF", "ram_init=random:7"});
    sim::Machine &fresh = build({"ram=0-FFFFF"});
    // The list includes 1800h and 30000h, hole and ROM two machines ago. They must now start at 0
    // and take a write like the rest.
    for (uint32_t a : {0x1000u, 0x17FFu, 0x1800u, 0x2800u, 0x5000u, 0x30000u, 0x30800u}) {
        EXPECT_EQ(fresh.mem.read8(a), 0x00) << std::hex << a;
        fresh.mem.write8(a, 0xA5);
        EXPECT_EQ(fresh.mem.read8(a), 0xA5) << std::hex << a;
    }
}

// A hole over part of the text screen: cells there are lost, the others are drawn and
// scrolled as always.
TEST(SimMemory, AHoleOverTheScreenDropsItsCells)
{
    // One row is 80 cells of 2 bytes, A0h bytes, hence B8000h to B809Fh.
    sim::Machine &m = build({"hole=B8000-B809F"});  // the first row
    vVideoPutCell(0, 0, 'A', 0x07);
    vVideoPutCell(0, 1, 'B', 0x07);
    vVideoPutCell(0, 2, 'C', 0x07);
    EXPECT_EQ(m.cell_char(0, 0), 0xFF);
    EXPECT_EQ(m.cell_char(0, 1), 'B');
    // Scrolling by one row moves B from row 1 into the hole, where it is lost, and C from row 2 to
    // row 1. The bottom row is filled with blanks.
    vVideoScrollUp(0, 0, 79, 24, 1, 0x07);
    EXPECT_EQ(m.cell_char(0, 0), 0xFF);
    EXPECT_EQ(m.cell_char(0, 1), 'C');
    EXPECT_EQ(m.cell_char(0, 24), ' ');
    sim::Machine &plain = build({});
    vVideoPutCell(0, 0, 'A', 0x1E);
    vVideoPutCell(79, 24, 'Z', 0x07);
    vVideoScrollUp(0, 0, 79, 24, 1, 0x07);
    EXPECT_EQ(plain.cell_char(79, 23), 'Z');
    EXPECT_EQ(plain.cell_char(0, 0), ' ') << "row 0 came from row 1";
    // A count of 0 blanks the whole window instead of moving it. The window covers columns 10 to
    // 20 of rows 5 and 6, so column 9 keeps its attribute.
    vVideoScrollUp(10, 5, 20, 6, 0, 0x4F);
    EXPECT_EQ(plain.cell_attr(10, 6), 0x4F);
    EXPECT_EQ(plain.cell_attr(9, 6), 0x07);
}

TEST(SimMemory, WideAccessesAreLittleEndianAndWrapPastTheTop)
{
    // RAM lies at both ends of the 4 GB so that an access can run over the top into address 0. A20
    // must be open because FFFFFFFEh has bit 20 set; with the gate closed the access would go to
    // another address.
    sim::Machine &m = build({"ram=0-FFFF", "ram=FFFF0000-FFFFFFFF", "a20=open"});
    m.mem.write32(0xFFFFFFFE, 0x44332211);
    EXPECT_EQ(m.mem.peek(0xFFFFFFFE), 0x11);
    EXPECT_EQ(m.mem.peek(0xFFFFFFFF), 0x22);
    EXPECT_EQ(m.mem.peek(0x0), 0x33);
    EXPECT_EQ(m.mem.peek(0x1), 0x44);
    // The low byte 22h comes from the last address and the high byte 33h from address 0.
    EXPECT_EQ(m.mem.read16(0xFFFFFFFF), 0x3322);
    EXPECT_EQ(m.mem.read32(0x1001), 0u);
    m.mem.write16(0x1001, 0xBEEF);
    // EFh went to 1001h and BEh to 1002h, the two middle bytes of the double word at 1000h.
    EXPECT_EQ(m.mem.read32(0x1000), 0x00BEEF00u);
}

TEST(SimMemory, FaultyCellsReadWrongBits)
{
    struct Case {
        const char *fault;
        uint8_t written, read;
    };
    // Bit 3 is worth 08h, so FFh with it stuck at 0 reads F7h. Flipping bit 7 turns 0Fh into 8Fh.
    const Case cases[] = {
        {"fault=2000:3:stuck0", 0xFF, 0xF7},
        {"fault=2000:0:stuck1", 0x00, 0x01},
        {"fault=2000:7:flip", 0x0F, 0x8F},
        {"fault=2001:7:flip", 0x0F, 0x0F},  // the neighbour is sound
    };
    for (const Case &c : cases) {
        sim::Machine &m = build({c.fault});
        m.mem.write8(0x2000, c.written);
        EXPECT_EQ(m.mem.read8(0x2000), c.read) << c.fault;
    }
    // 2002h is the third byte of the double word at 2000h, so its bit 0 is bit 16 of the value.
    sim::Machine &m = build({"fault=2002:0:stuck1"});
    EXPECT_EQ(m.mem.read32(0x2000), 0x00010000u);  // seen through a dword too
}

// Each fault as a sequence of byte writes and the bytes then read at two addresses: the
// faulty cell (2000h) and the other one a decoder or coupling fault involves (2400h).
TEST(SimMemory, TransitionDecoderAndCouplingFaults)
{
    struct Step {
        uint32_t addr;
        uint8_t value;
    };
    struct Case {
        const char *fault;
        std::vector<Step> writes;
        uint8_t read2000, read2400;
    };
    // In the first invert case, 02h raises bit 1 and 2400h goes from 00 to 40h, 00 lowers it and
    // 2400h returns to 00, and 02h raises it again: 40h. Writing FDh leaves bit 1 at 0, so nothing
    // is triggered. With clear:fall the rise does nothing and the fall takes bit 6 out of FFh,
    // leaving BFh.
    const Case cases[] = {
        // a bit that cannot rise stays 0 once it fell; one that cannot fall stays 1
        {"fault=2000:2:norise", {{0x2000, 0x00}, {0x2000, 0xFF}}, 0xFB, 0x00},
        {"fault=2000:2:norise", {{0x2000, 0x04}}, 0x00, 0x00},  // it starts at 0
        {"fault=2000:5:nofall", {{0x2000, 0xFF}, {0x2000, 0x00}}, 0x20, 0x00},
        {"fault=2000:5:nofall", {{0x2000, 0x00}}, 0x00, 0x00},  // it may stay 0
        // two addresses, one cell: 2000h reaches 2400h's byte, its own is never reached
        {"fault=2000:alias:2400", {{0x2400, 0x11}, {0x2000, 0x22}}, 0x22, 0x22},
        {"fault=2000:alias:2400", {{0x2400, 0x33}}, 0x33, 0x33},
        {"fault=2000:nocell", {{0x2000, 0x5A}, {0x2400, 0x66}}, 0xFF, 0x66},
        // the aggressor's bit 1 changing flips, sets or clears the victim's bit 6
        {"fault=2000:1:couple:2400:6:invert", {{0x2000, 0x02}, {0x2000, 0x00}, {0x2000, 0x02}}, 0x02, 0x40},
        {"fault=2000:1:couple:2400:6:invert", {{0x2000, 0xFD}}, 0xFD, 0x00},  // the bit did not change
        {"fault=2000:1:couple:2400:6:set:rise", {{0x2400, 0x00}, {0x2000, 0x02}}, 0x02, 0x40},
        {"fault=2000:1:couple:2400:6:set:fall", {{0x2000, 0x02}}, 0x02, 0x00},
        {"fault=2000:1:couple:2400:6:clear:fall", {{0x2400, 0xFF}, {0x2000, 0x02}, {0x2000, 0x00}}, 0x00, 0xBF},
        // a distant victim, below its aggressor
        {"fault=7FFFFFF0:0:couple:2400:0:invert", {{0x7FFFFFF0, 0x01}}, 0x00, 0x01},
    };
    for (const Case &c : cases) {
        sim::Machine &m = build({c.fault});
        // The order of the writes matters: transition and coupling faults react to the change from
        // the old value of a bit to the new one, not to the value written.
        for (const Step &w : c.writes) m.mem.write8(w.addr, w.value);
        EXPECT_EQ(m.mem.read8(0x2000), c.read2000) << c.fault;
        EXPECT_EQ(m.mem.read8(0x2400), c.read2400) << c.fault;
    }
    // Through double words, and the write path of a faulty page leaves ROM alone.
    sim::Machine &m = build({"fault=2001:0:norise", "fault=F0000:0:nofall"});
    // Bit 0 of 2001h is bit 8 of the double word. It starts at 0 and cannot rise, so FFFFFFFFh
    // comes back as FFFFFEFFh.
    m.mem.write32(0x2000, 0xFFFFFFFF);
    EXPECT_EQ(m.mem.read32(0x2000), 0xFFFFFEFFu);
    m.mem.write8(0xF0000, 0x00);
    EXPECT_EQ(m.mem.read8(0xF0000), 0xFF);
}

TEST(SimMemory, InitialPatternDependsOnTheSeedOnly)
{
    sim::Machine &m = build({"ram_init=random:7"});
    // The high address is read first here and the low one first after the rebuild. Equal values
    // then show that the contents do not depend on which page is used first.
    uint32_t high = m.mem.read32(0x7FFF0000), low = m.mem.read32(0x100);
    build({"ram_init=random:7"});
    m.mem.write8(0x100, m.mem.read8(0x100));  // touch the pages in another order
    // m still serves after the second build, because that call reset the same machine.
    EXPECT_EQ(m.mem.read32(0x100), low);
    EXPECT_EQ(m.mem.read32(0x7FFF0000), high);
    EXPECT_TRUE(m.mem.changed({}).empty());  // rewriting a byte changes nothing
    build({"ram_init=random:8"});
    EXPECT_NE(m.mem.read32(0x7FFF0000), high);
}

TEST(SimMemory, ChangedRangesSkipTheExcludedOnes)
{
    // The preset puts AAh at 3000h and BBh at 3001h, and later writes are compared with these
    // bytes, not with 0. A20 is open because 7FFFFFFFh has bit 20 set.
    sim::Machine &m = build({"preset=3000=AABB", "a20=open"});
    m.mem.write8(0x1000, 1);
    m.mem.write8(0x1001, 2);
    m.mem.write8(0x3000, 0xAA);  // as preset: unchanged
    m.mem.write8(0x3001, 0);
    m.mem.write8(0x7FFFFFFF, 9);
    m.mem.write8(0xB8000, 'X');
    // The write to B8000h falls in the excluded screen range. Neighbouring bytes join into one
    // range, 1000h to 1001h, and the ranges come in ascending order.
    std::vector<sim::Range> got = m.mem.changed({{sim::SCREEN_BASE, sim::SCREEN_LAST}});
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].base, 0x1000u);
    EXPECT_EQ(got[0].last, 0x1001u);
    EXPECT_EQ(got[1].base, 0x3001u);
    EXPECT_EQ(got[1].last, 0x3001u);
    EXPECT_EQ(got[2].base, 0x7FFFFFFFu);
}

TEST(SimKbc, A20GateFollowsTheOutputPort)
{
    sim::Machine &m = build({"a20=closed"});
    m.mem.write8(0x100000, 0x11);  // closed: this is address 0
    EXPECT_EQ(m.mem.read8(0x0), 0x11);
    // Opening the gate separates the two addresses: 22h goes to 100000h while address 0 keeps 11h.
    // Closing it again hides the 22h without losing it, as the read after port 92h shows.
    obj_FRM frm;
    EXPECT_EQ(frm.blSet(), TRUE);
    m.mem.write8(0x100000, 0x22);
    EXPECT_EQ(m.mem.read8(0x0), 0x11);
    EXPECT_EQ(m.mem.read8(0x100000), 0x22);
    frm.DisableA20();
    EXPECT_EQ(m.mem.read8(0x100000), 0x11);
    outportb(0x92, 0x02);  // fast A20
    EXPECT_EQ(m.mem.read8(0x100000), 0x22);
}

TEST(SimKbc, MissingControllerReadsFFAndTheFastGateOpensA20)
{
    // With no controller the status port reads FFh, so its input-full bit (bit 1) never clears. A
    // wait for it can end only by its own limit.
    sim::Machine &m = build({"kbc=none", "a20=closed"});
    EXPECT_EQ(inportb(0x64), 0xFF);
    obj_FRM frm;
    EXPECT_EQ(frm.blSet(), TRUE);  // the bounded waits gave up
    EXPECT_TRUE(m.mem.a20);        // port 92h opened it
    EXPECT_GT(m.stats.kbc_status_reads, 1000u);

    sim::Machine &n = build({"kbc=none", "a20=closed", "port92=none"});
    // blSet answers TRUE here too, although neither way to open the gate exists. Its result does
    // not tell the state of A20; blA20Open and the machine's own flag do.
    EXPECT_EQ(frm.blSet(), TRUE);
    EXPECT_FALSE(n.mem.a20);
    EXPECT_EQ(frm.blA20Open(), FALSE);
}

TEST(SimKbc, BusyControllerHoldsInputFullAfterEachWrite)
{
    // The setting counts status reads: after a write to the controller, two reads show bit 1 set
    // and the third shows it clear.
    build({"kbc_busy=2"});
    outportb(0x64, 0xD1);
    EXPECT_EQ(inportb(0x64) & 2, 2);
    EXPECT_EQ(inportb(0x64) & 2, 2);
    EXPECT_EQ(inportb(0x64) & 2, 0);
}

TEST(SimCpu, ProtectedModeAndCaches)
{
    sim::Machine &m = build({"protected=yes", "a20=closed"});
    // blSet writes its message to the console, so the window and cursor are set first to make it
    // start at row 0, column 0.
    window(1, 1, 80, 25);
    vVideoSetCursor(0, 0);
    obj_FRM frm;
    EXPECT_EQ(frm.blSet(), FALSE);
    EXPECT_EQ(m.screen_line(0).substr(0, 43), "In Protect Mode, Don't load EMM386.EXE ... ");
    EXPECT_EQ(m.cursor_row, 1);  // "\n\r": next row, column 0
    EXPECT_EQ(m.cursor_col, 0);
    EXPECT_FALSE(m.mem.a20);

    build({});
    EXPECT_EQ(frm.blInternalCacheDisable(), TRUE);
    // 60000000h covers bits 30 (CD) and 29 (NW) of CR0. Both are set when the cache is turned off
    // and cleared when it is turned on.
    EXPECT_EQ(sim::machine().cr0 & 0x60000000u, 0x60000000u);
    EXPECT_EQ(frm.blEnableL1Cache(), TRUE);
    EXPECT_EQ(sim::machine().cr0 & 0x60000000u, 0u);
    // A 386 has no internal cache and no such bits in CR0, so the calls answer FALSE.
    build({"cpu=386"});
    EXPECT_EQ(frm.blDisableL1Cache(), FALSE);
    EXPECT_EQ(frm.blInternalCacheEnable(), FALSE);
}

namespace {

// One memory range and the registers returned with it: ecx is the number of bytes the BIOS says it
// stored, and ebx is the value that asks for the next range, 0 after the last one.
struct E820Row {
    uint64_t base, length;
    uint32_t type, ecx, ebx;
};

// Walks E820h as the program does, up to max calls; the last row has the carry set.
std::vector<E820Row> walk_e820(int max, bool *pCarry)
{
    std::vector<E820Row> rows;
    uint32_t next = 0;
    *pCarry = false;
    // The limit is what ends the walk on a machine whose continuation value never becomes 0.
    for (int i = 0; i < max; ++i) {
        uint8_t buf[24];
        // The buffer is 4 bytes longer than the 20 asked for and filled with EEh, so a write past
        // the end shows at byte 20.
        memset(buf, 0xEE, sizeof buf);
        BIOSREGS r = {0xE820, next, 20, sim::SMAP, 0};
        vBiosInt15(&r, buf);
        // A call that fails adds no row, so the rows hold only ranges that were really delivered.
        if (r.cf) {
            *pCarry = true;
            break;
        }
        EXPECT_EQ(buf[20], 0xEE);  // 20 bytes, not a byte more
        uint64_t b, l;
        uint32_t t;
        memcpy(&b, buf, 8);
        memcpy(&l, buf + 8, 8);
        memcpy(&t, buf + 16, 4);
        rows.push_back({b, l, t, r.ecx, r.ebx});
        EXPECT_EQ(r.eax, 0x534D4150u);
        // The continuation value goes back into EBX unchanged. It is the BIOS's own, and the walk
        // uses only whether it is 0.
        next = r.ebx;
        if (next == 0) break;
    }
    return rows;
}

}  // namespace

TEST(SimBios, ReplaysASeaBiosCapture)
{
    sim::Machine &m = build({"e820raw=" + data("m3584.e820raw")});
    bool carry;
    std::vector<E820Row> rows = walk_e820(100, &carry);
    const E820Row want[] = {
        {0x0, 0x9FC00, 1, 20, 1},
        {0x9FC00, 0x400, 2, 20, 2},
        {0xF0000, 0x10000, 2, 20, 3},
        {0x100000, 0xBFEE0000, 1, 20, 4},
        {0xBFFE0000, 0x20000, 2, 20, 5},
        {0xFFFC0000, 0x40000, 2, 20, 6},
        {0x100000000, 0x20000000, 1, 20, 7},
        {0xFD00000000, 0x300000000, 2, 20, 0},
    };
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_FALSE(carry);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].base, want[i].base) << i;
        EXPECT_EQ(rows[i].length, want[i].length) << i;
        EXPECT_EQ(rows[i].type, want[i].type) << i;
        EXPECT_EQ(rows[i].ecx, want[i].ecx) << i;
        EXPECT_EQ(rows[i].ebx, want[i].ebx) << i;
    }
    // The carry starts at 1, so the 0 checked below must have been set by the call.
    BIOSREGS r = {0xE801, 0, 0, 0, 1};
    vBiosInt15(&r, nullptr);
    EXPECT_EQ(r.cf, 0);
    // 3C00h counts 1 KB units: 15 MB between 1 MB and 16 MB. BEFEh counts 64 KB blocks above that:
    // the RAM row ends at 100000h + BFEE0000h = BFFE0000h, and taking off 1000000h leaves
    // BEFE0000h.
    EXPECT_EQ(r.eax, 0x3C00u);
    EXPECT_EQ(r.ebx, 0xBEFEu);
    EXPECT_EQ(r.ecx, 0x3C00u);
    EXPECT_EQ(r.edx, 0xBEFEu);
    // The RAM is where the capture says: up to 3 GB, nothing behind it below 4 GB.
    m.mem.write8(0xBFFFFFFF, 1);
    // This address lies in the row of type 2 from BFFE0000h to BFFFFFFFh: memory reported as
    // reserved still stores here.
    EXPECT_EQ(m.mem.read8(0xBFFFFFFF), 1);
    EXPECT_EQ(m.mem.read8(0xC0000000), 0xFF);
}

TEST(SimBios, DefaultMapsDescribeTheDefaultMachine)
{
    build({});
    bool carry;
    std::vector<E820Row> rows = walk_e820(100, &carry);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[3].base, 0x100000u);
    // 100000h + 7FF00000h is 80000000h, so this row ends exactly at 2 GB.
    EXPECT_EQ(rows[3].length, 0x7FF00000u);
    EXPECT_EQ(rows[3].type, 1u);
    BIOSREGS r = {0xE801, 0, 0, 0, 0};
    vBiosInt15(&r, nullptr);
    EXPECT_EQ(r.eax, 0x3C00u);  // 15 MB from 1 MB to 16 MB
    EXPECT_EQ(r.ebx, 0x7F00u);  // 2032 MB above in 64 KB blocks
}

TEST(SimBios, FaultsTheDescriptionAsksFor)
{
    struct Case {
        std::vector<std::string> settings;
        size_t rows;
        bool carry;
        uint32_t ecx, eax;
    };
    // eax and ecx are those of the last call that succeeded. With e820_fail=2 they come from the
    // first range, and they stay 0 when the very first call fails. The fourth field of an e820
    // setting is the length reported in ECX.
    const Case cases[] = {
        {{"e820=0:A0000:1", "e820=100000:1000000:1"}, 2, false, 20, 0x534D4150},
        {{"e820=0:A0000:1", "e820=100000:1000000:1", "e820_fail=2"}, 1, true, 20, 0x534D4150},
        {{"e820=0:A0000:1", "e820_fail=1"}, 0, true, 0, 0},
        {{"e820=none"}, 0, true, 0, 0},
        {{"e820=0:A0000:1:16"}, 1, false, 16, 0x534D4150},
        {{"e820=0:A0000:1", "e820_signature=12345678"}, 1, false, 20, 0x12345678},
    };
    for (const Case &c : cases) {
        build(c.settings);
        bool carry;
        std::vector<E820Row> rows;
        uint32_t next = 0, eax = 0, ecx = 0;
        // walk_e820 is no help here: it expects "SMAP" in EAX, and one of these cases returns
        // another signature.
        for (int i = 0; i < 10; ++i) {
            uint8_t buf[20];
            BIOSREGS r = {0xE820, next, 20, sim::SMAP, 0};
            vBiosInt15(&r, buf);
            if ((carry = r.cf != 0)) break;
            rows.push_back({});
            eax = r.eax;
            ecx = r.ecx;
            if ((next = r.ebx) == 0) break;
        }
        EXPECT_EQ(rows.size(), c.rows) << c.settings.back();
        EXPECT_EQ(carry, c.carry) << c.settings.back();
        EXPECT_EQ(ecx, c.ecx) << c.settings.back();
        EXPECT_EQ(eax, c.eax) << c.settings.back();
    }

    build({"e820=0:A0000:1", "e820=100000:100000:1", "e820_endless=yes"});
    bool carry;
    EXPECT_EQ(walk_e820(50, &carry).size(), 50u);  // the continuation never comes back 0
    EXPECT_FALSE(carry);

    build({});
    // The carry starts at 0 in this and the two calls after it, so each 1 is the BIOS's refusal: a
    // wrong signature, a buffer of 16 bytes where a range needs 20, and a function number that is
    // not offered.
    BIOSREGS wrong = {0xE820, 0, 20, 0x12345678, 0};  // no "SMAP" in EDX
    uint8_t buf[20];
    vBiosInt15(&wrong, buf);
    EXPECT_EQ(wrong.cf, 1);
    BIOSREGS shortbuf = {0xE820, 0, 16, sim::SMAP, 0};
    vBiosInt15(&shortbuf, buf);
    EXPECT_EQ(shortbuf.cf, 1);
    BIOSREGS unknown = {0x8800, 0, 0, 0, 0};
    vBiosInt15(&unknown, buf);
    EXPECT_EQ(unknown.cf, 1);
    build({"e801=1234:5678:9ABC:DEF0"});
    BIOSREGS e801 = {0xE801, 0, 0, 0, 1};
    vBiosInt15(&e801, nullptr);
    EXPECT_EQ(e801.cf, 0);
    EXPECT_EQ(e801.edx, 0xDEF0u);
    build({"e801=none"});
    vBiosInt15(&e801, nullptr);
    EXPECT_EQ(e801.cf, 1);
}

TEST(SimSmbios, EntryPointAndTableLandWhereAsked)
{
    // The dump holds the entry point in its first 20h bytes and the table from 20h on. The table
    // must arrive byte for byte, while the entry point has to change with the table's address.
    const std::string file = slurp(data("m3584.dumpbin"));
    struct Case {
        std::vector<std::string> settings;
        uint32_t ep, table;
    };
    const Case cases[] = {
        {{}, 0xF5A40, 0xF6000},
        {{"smbios_ep=FFFE0", "smbios_table=E8000"}, 0xFFFE0, 0xE8000},
        {{"smbios_table=7FFF0000"}, 0xF5A40, 0x7FFF0000},
    };
    for (const Case &c : cases) {
        std::vector<std::string> s = c.settings;
        s.push_back("smbios=" + data("m3584.dumpbin"));
        sim::Machine &m = build(s);
        EXPECT_EQ(m.mem.peek(c.ep), '_');
        EXPECT_EQ(m.mem.peek(c.ep + 3), '_');
        // Offset 18h of a 2.x entry point holds the table's address. Moving the table changes
        // bytes covered by both checksums, so each sum shows that its checksum was worked out
        // again.
        EXPECT_EQ(peek32(m.mem, c.ep + 0x18), c.table);
        EXPECT_EQ(sum(m.mem, c.ep, m.mem.peek(c.ep + 5)), 0);  // entry point checksum
        EXPECT_EQ(sum(m.mem, c.ep + 0x10, 15), 0);             // intermediate checksum
        for (size_t i = 0x20; i < file.size(); ++i)
            ASSERT_EQ(m.mem.peek(c.table + static_cast<uint32_t>(i - 0x20)), static_cast<uint8_t>(file[i])) << i;
    }
    // In the F segment the entry point is ROM: the program cannot change it.
    sim::Machine &m = build({"smbios=" + data("m3584.dumpbin")});
    m.mem.write8(0xF5A40, 0);
    EXPECT_EQ(m.mem.read8(0xF5A40), '_');
}

TEST(SimSmbios, Smbios3EntryPointGetsTheNewAddress)
{
    // A 3.0 entry point (24 bytes) with the table at 20h, as --dump-bin writes it.
    std::string dump(0x20, '\0');
    memcpy(&dump[0], "_SM3_", 5);
    dump[6] = 0x18;
    dump[7] = 3;
    dump[0x10] = 0x20;
    // The length is passed because the text contains zero bytes; without it the string would end
    // after 7Fh 04h.
    dump += std::string("\x7F\x04\x00\x00\x00\x00", 6);  // end-of-table structure
    std::string path = ::testing::TempDir() + "sm3.dumpbin";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before build reads it.
    std::ofstream(path, std::ios::binary) << dump;
    sim::Machine &m = build({"smbios=" + path, "smbios_table=E0000"});
    // The table address is 64 bits wide in a 3.0 entry point, so both halves are checked. The
    // checksum byte at offset 5 was 0 in the dump, and the sum of 0 shows it was filled in.
    EXPECT_EQ(peek32(m.mem, 0xF5A40 + 0x10), 0xE0000u);
    EXPECT_EQ(peek32(m.mem, 0xF5A40 + 0x14), 0u);
    EXPECT_EQ(sum(m.mem, 0xF5A40, 0x18), 0);
    EXPECT_EQ(m.mem.peek(0xE0000), 0x7F);
}

TEST(SimSmbios, PnPStructureHasAValidChecksum)
{
    sim::Machine &m = build({"pnp=yes", "pnp_addr=FE000"});
    EXPECT_EQ(peek32(m.mem, 0xFE000), 0x506E5024u);  // "$PnP"
    EXPECT_EQ(m.mem.peek(0xFE005), 0x21);
    // 33 is the 21h found in the length byte at offset 5: the checksum covers the whole structure.
    EXPECT_EQ(sum(m.mem, 0xFE000, 33), 0);
    build({});
    EXPECT_NE(peek32(sim::machine().mem, 0xF5A00), 0x506E5024u);
}

TEST(SimKeyboard, ScriptedKeysAppearAfterTheirPolls)
{
    build({"keys=a,Esc", "keys_after=3:F1,x"});
    EXPECT_TRUE(blKbdHit());
    // The high byte is the scan code and the low byte the character: 1Eh and 61h for "a".
    EXPECT_EQ(wKbdRead(), 0x1E61);
    EXPECT_EQ(wKbdRead(), 0x011B);
    EXPECT_FALSE(blKbdHit());  // polls 2 and 3 see nothing
    EXPECT_FALSE(blKbdHit());
    EXPECT_TRUE(blKbdHit());  // the fourth poll does
    // getch gives an extended key in two calls, first 0 and then the scan code. The second half
    // counts as a waiting key, as kbhit shows in between.
    EXPECT_EQ(getch(), 0);    // F1 is an extended key
    EXPECT_TRUE(kbhit());
    EXPECT_EQ(getch(), 0x3B);
    EXPECT_EQ(getch(), 'x');
    // getch ends the whole process here, so the call is made in a child of the test, whose status
    // and error text are checked.
    EXPECT_EXIT(getch(), ::testing::ExitedWithCode(3), "no key is left");
}

TEST(SimKeyboard, KeyNamesCodesAndText)
{
    struct Case {
        const char *keys;
        std::vector<uint16_t> codes;
    };
    // A word that is not a key name is typed character by character, so "Ab1" is three keys. A
    // code given as 0x is taken as it stands. The comma separates the list and therefore needs a
    // name of its own.
    const Case cases[] = {
        {"Enter,Space,BS,Tab", {0x1C0D, 0x3920, 0x0E08, 0x0F09}},
        {"0x4800,0x0041", {0x4800, 0x0041}},
        {"Ab1", {0x1E41, 0x3062, 0x0231}},
        {"Comma,/", {0x332C, 0x352F}},
    };
    for (const Case &c : cases) {
        build({std::string("keys=") + c.keys});
        for (uint16_t code : c.codes) EXPECT_EQ(wKbdRead(), code) << c.keys;
        EXPECT_FALSE(blKbdHit());
    }
    sim::Config cfg;
    std::string err;
    EXPECT_FALSE(cfg.set("keys=\x01", &err));
}

TEST(SimHeap, FirstFitParagraphsAndFailures)
{
    sim::Machine &m = build({"heap=20000-2FFFF"});
    // 4000 bytes are FA0h, so the second block starts at 20FA0h. The third asks for 10000h, the
    // size of the entire arena, part of which is already taken.
    uint32_t a = farmalloc(4000), b = farmalloc(1), c = farmalloc(0x10000);
    EXPECT_EQ(a, 0x20000u);
    EXPECT_EQ(b, 0x20FA0u);  // 4000 bytes are 250 paragraphs
    EXPECT_EQ(c, 0u);        // more than the arena holds
    farfree(a);
    EXPECT_EQ(farmalloc(16), 0x20000u);  // the freed gap comes first
    // The block of 1 byte and the one placed in the freed gap. The request that failed left no
    // entry.
    EXPECT_EQ(m.heap_blocks.size(), 2u);
    // Only the second request is refused, so the third one succeeds again.
    build({"heap_fail=2"});
    EXPECT_NE(farmalloc(16), 0u);
    EXPECT_EQ(farmalloc(16), 0u);
    EXPECT_NE(farmalloc(16), 0u);
    build({"heap_fail=all"});
    EXPECT_EQ(farmalloc(16), 0u);
}

TEST(SimHeap, MovedataSavesAndRestoresTheScreen)
{
    sim::Machine &m = build({});
    vVideoPutCell(0, 0, 'A', 0x1F);
    vVideoPutCell(79, 24, 'Z', 0x4E);
    uint32_t save = farmalloc(SCREEN_BYTES);
    // farmalloc returns a linear address on a 16-byte boundary. Shifted right by 4 it is the
    // segment, and the offset is 0.
    movedata(0xB800, 0, static_cast<uint16_t>(save >> 4), 0, SCREEN_BYTES);
    vVideoScrollUp(0, 0, 79, 24, 0, 0x07);
    EXPECT_EQ(m.cell_char(0, 0), ' ');
    movedata(static_cast<uint16_t>(save >> 4), 0, 0xB800, 0, SCREEN_BYTES);
    EXPECT_EQ(m.cell_char(0, 0), 'A');
    EXPECT_EQ(m.cell_attr(0, 0), 0x1F);
    EXPECT_EQ(m.cell_char(79, 24), 'Z');
    EXPECT_EQ(m.cell_attr(79, 24), 0x4E);
}

TEST(SimClock, CtimeHasATwoDigitDay)
{
    struct Case {
        const char *clock, *text;
    };
    // The day is padded with a zero, where the C library's ctime uses a space. The last case is
    // 2^31 seconds after 1970, one more than a signed 32-bit time can hold.
    const Case cases[] = {
        {"clock=2026-12-06 10:00:00", "Sun Dec 06 10:00:00 2026\n"},
        {"clock=2026-12-20 10:00:00", "Sun Dec 20 10:00:00 2026\n"},
        {"clock=2000-02-29 23:59:59", "Tue Feb 29 23:59:59 2000\n"},
        {"clock=1980-01-01 00:00:00", "Tue Jan 01 00:00:00 1980\n"},
        {"clock=2038-01-19T03:14:08", "Tue Jan 19 03:14:08 2038\n"},
    };
    for (const Case &c : cases) {
        build({c.clock});
        time_t t = time(nullptr);
        EXPECT_STREQ(ctime(&t), c.text);
    }
    build({"clock_step=1"});
    // Each call to time moves the clock on by clock_step seconds, so the second result is one
    // later.
    time_t t0 = time(nullptr), t1 = time(nullptr);
    EXPECT_EQ(t1, t0 + 1);
    srand(static_cast<unsigned>(t0));
    int r = rand();
    srand(static_cast<unsigned>(t0));
    EXPECT_EQ(rand(), r);
    for (int i = 0; i < 100; ++i) EXPECT_LE(rand(), 32767);
}

TEST(SimConfig, BadDescriptionsAreRejected)
{
    // Most entries break one rule of their key: a range that ends before it starts, bit 8 of a
    // byte, a 13th month, an odd number of hex digits, a cell that is an alias of itself.
    const char *bad[] = {
        "ram=100-50",
        "fault=1000:8:flip",
        "fault=1000:1:melt",
        "e820=0:1000",
        "smbios_ep=F5A41",
        "clock=2026-13-01 00:00:00",
        "heap_fail=x",
        "cursor_at=0,1",
        "nokey=1",
        "preset=1000=ABC",
        "fault=1000:alias:1000",
        "fault=1000:alias",
        "fault=1000:nocell:1",
        "fault=1000:1:couple:2000:8:set",
        "fault=1000:1:couple:2000:1:toggle",
        "fault=1000:1:couple:2000:1:set:up",
        "fault=1000:1:norise:x",
    };
    for (const char *s : bad) {
        sim::Config c;
        std::string err;
        // The refusal comes from set itself, with a text, before a machine is built from the
        // description.
        EXPECT_FALSE(c.set(s, &err)) << s;
        EXPECT_FALSE(err.empty()) << s;
    }
}

// ---- whole runs of the platform's test driver ----

TEST(SimRun, StandardOutputIsDrawnAsDosTeletype)
{
    // The cursor position is column, row, counted from 1. The driver gets a backslash and a letter
    // and turns them into the control character, as the output below shows.
    SimResult r = probe({"cursor_at=1,24"}, {"print", "AB\\nC\\r", "print", "D\\bE\\a"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "AB\nC\rD\bE\a");
    // AB lands on row 24, and the line feed also returns to column 1, so C stands at the start of
    // row 25. After D the backspace steps back for E, and the bell draws nothing, leaving the
    // cursor in column 2.
    EXPECT_EQ(r.row(24).substr(0, 3), "AB ");
    EXPECT_EQ(r.row(25).substr(0, 3), "E  ");  // C overwritten by D, D by E
    EXPECT_EQ(r.cursor_x, 2);
    EXPECT_EQ(r.cursor_y, 25);

    // At the bottom a line feed scrolls the whole screen; column 81 wraps.
    r = probe({"cursor_at=80,25", "preset=B8000=5107"}, {"print", "xy\\n"});
    EXPECT_EQ(r.row(1).substr(0, 1), " ");    // the "Q" of row 1 has scrolled away
    // x is drawn in the last column of row 25. The wrap moves it to row 24 and the line feed to
    // row 23, with y one row behind it.
    EXPECT_EQ(r.row(23).substr(79, 1), "x");  // two scrolls: the wrap and the line feed
    EXPECT_EQ(r.row(24).substr(0, 2), "y ");
    EXPECT_EQ(r.cursor_y, 25);
    EXPECT_EQ(r.cursor_x, 1);
    EXPECT_EQ(r.attr(1, 25), 0x07);
}

TEST(SimRun, RedirectedAndFullStandardOutput)
{
    // Redirected output goes to the file alone, and the screen and cursor stay as they were.
    SimResult r = probe({"redirected=yes"}, {"print", "hello"});
    EXPECT_EQ(r.out, "hello");
    EXPECT_EQ(r.row(1).substr(0, 5), "     ");
    EXPECT_EQ(r.cursor_x, 1);
    // The output takes 3 bytes in all. The rest of the first print and the whole second one are
    // lost, on the screen as well.
    r = probe({"stdout_full=3"}, {"print", "ABCDEF", "print", "GH"});
    EXPECT_EQ(r.out, "ABC");
    EXPECT_EQ(r.row(1).substr(0, 4), "ABC ");
}

TEST(SimRun, ScreenFileIsCp437AsUtf8)
{
    SimResult r = probe({}, {"cprintf", "\\xC1\\xDB\\xB3\\x01 \\xFA"});
    ASSERT_EQ(r.screen.size(), 25u);
    // The row is UTF-8, where these characters take several bytes each, so the length compared is
    // counted in bytes and not in columns.
    EXPECT_EQ(r.row(1).substr(0, strlen("┴█│☺ ·")), "┴█│☺ ·");
    EXPECT_EQ(r.ch(1, 1), 0xC1);
    EXPECT_EQ(r.attr(1, 1), 0x07);
}

TEST(SimRun, NoKeyLeftEndsTheRunWithStatus3)
{
    // The first getch takes the q (71h). The second finds the script empty and ends the run, so
    // the last print is not reached.
    SimResult r = probe({"keys=q"}, {"getch", "print", "still\\n", "getch", "print", "never"});
    EXPECT_FALSE(r.hung);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "key=71\nstill\n");
    EXPECT_NE(r.err.find("no key is left"), std::string::npos) << r.err;
    EXPECT_EQ(r.row(2).substr(0, 5), "still");  // the exit files are still written

    // waitkey polls without end by itself. idle_polls sets how many polls in vain are allowed
    // before the run is stopped with status 3.
    r = probe({"idle_polls=1000"}, {"waitkey"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.stats["kbd_polls"], 1000u);
    r = probe({"keys_after=500:Enter"}, {"waitkey"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "idle=500 key=0D\n");
}

TEST(SimRun, MemoryLogDumpAndPresets)
{
    SimMachine m;
    m.binary = RZK_SIM_PROBE_PATH;
    m.settings = {"preset=1000=DEADBEEF", "dump=1000:6:mem.bin"};
    // Writing ADh to 1001h repeats the preset byte and is not a change. The word at FFFFh covers
    // FFFFh and 10000h, which are listed as one range although they lie on both sides of a 64 KB
    // border.
    SimResult r = run_sim(m, {"poke", "2000", "11", "poke", "1001", "AD", "pokew", "FFFF", "2222", "alloc", "100",
                              "poke", "20000", "1", "cprintf", "screen", "peekd", "1000"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "alloc=20000\nEFBEADDE\n");
    // The far heap block and the screen are the program's own; the rest is listed.
    ASSERT_EQ(r.memlog.size(), 2u);
    EXPECT_EQ(r.memlog[0], std::make_pair(0x2000u, 0x2000u));
    EXPECT_EQ(r.memlog[1], std::make_pair(0xFFFFu, 0x10000u));
    EXPECT_EQ(r.files["mem.bin"], std::string("\xDE\xAD\xBE\xEF\x00\x00", 6));
}

TEST(SimRun, OptionsFromMachineFileSetAndFlags)
{
    SimMachine m;
    m.binary = RZK_SIM_PROBE_PATH;
    // The description may hold a remark, an empty line and spaces around the equals sign. 64 MB
    // end at 3FFFFFFh, so that byte reads 00 and the next one FFh.
    m.machine_file = "# a 64 MB PC\nmemory=64\n\nfault = 1000:0:stuck1\n";
    m.settings = {"preset=2000=42"};
    SimResult r = run_sim(m, {"peek", "3FFFFFF", "peek", "4000000", "peek", "1000", "peek", "2000"});
    EXPECT_EQ(r.out, "00\nFF\n01\n42\n");

    SimMachine bad;
    bad.binary = RZK_SIM_PROBE_PATH;
    bad.machine_file = "bogus=1\n";
    r = run_sim(bad, {"peek", "0"});
    EXPECT_EQ(r.status, 2);
    // The message names the file and the line, here the first, so that a wrong key in a long
    // description can be found.
    EXPECT_NE(r.err.find("machine.txt:1: unknown machine key: bogus"), std::string::npos) << r.err;

    // Without "--" every argument is the program's.
    SimMachine plain;
    plain.binary = RZK_SIM_PROBE_PATH;
    plain.sim_options = false;
    r = run_sim(plain, {"ctime"});
    EXPECT_EQ(r.out, "Sun Dec 20 10:00:00 2026\n");
}

TEST(SimRun, MissingKeyboardControllerDoesNotHang)
{
    // blSet reports 1 even with no way to open A20, so the poke and peek after it are what show
    // the state of the gate.
    SimResult r = probe({"kbc=none", "a20=closed", "port92=none"}, {"blset", "poke", "100000", "5", "peek", "0"});
    EXPECT_FALSE(r.hung);
    EXPECT_EQ(r.out, "blset=1\n05\n");  // A20 stayed closed: 1 MB aliases 0
    EXPECT_EQ(r.stats["a20"], 0u);
    EXPECT_GT(r.stats["kbc_status_reads"], 1000u);
}
