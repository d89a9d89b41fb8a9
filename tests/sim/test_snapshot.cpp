// A reset to the description of the last build restores the snapshot taken after it: the
// machine must then be exactly what a fresh build of that description gives, whatever the
// run before did to it, and any other description (or a changed file) builds anew.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "objfrm.h"
#include "platform/farmem.h"
#include "platform/port.h"
#include "platform/video.h"
#include "platform/sim/sim.h"

namespace {

// A rejected setting is a non-fatal failure that prints its text, and the loop goes on, so the
// returned description may lack it. ASSERT_TRUE would not compile here because the function
// returns a value.
sim::Config describe(const std::vector<std::string> &settings)
{
    sim::Config c;
    std::string err;
    for (const std::string &s : settings) EXPECT_TRUE(c.set(s, &err)) << err;
    return c;
}

// ASSERT_TRUE leaves only this helper: after a failed reset the calling test is marked failed but
// runs on with the machine as it stands.
void reset(const sim::Config &c)
{
    std::string err;
    ASSERT_TRUE(sim::machine().reset(c, &err)) << err;
}

// Everything of the machine a run can see or the exit files report, as text.
std::string state(sim::Machine &m)
{
    std::ostringstream s;
    for (const sim::Range &r : m.mem.changed({})) s << "changed " << std::hex << r.base << "-" << r.last << "\n";
    // These are spots the runs below write to, and screen edges: 0xB8F9F is the last byte of 80 x
    // 25 cells of two bytes (4000 = 0xFA0). 0x100200 is 0x200 with address bit 20 set, so the pair
    // shows A20 aliasing. std::hex stays in force for every number after this loop, which does no
    // harm as both texts are made alike.
    for (uint32_t a : {0x0u, 0x200u, 0x1000u, 0x100200u, 0xB8000u, 0xB8F9Fu, 0xF5A40u, 0xFFFF0u, 0x7FFFF000u})
        s << std::hex << a << "=" << int(m.mem.peek(a)) << " ";
    s << "\na20=" << m.mem.a20 << " uncached=" << m.mem.uncached << " cr0=" << m.cr0;
    for (int i = 0; i < 3; ++i) s << " r" << m.mem.reads[i] << " w" << m.mem.writes[i];
    s << "\nkbc " << m.kbc.present << m.kbc.port92 << " " << int(m.kbc.pending_cmd) << " " << int(m.kbc.output_port)
      << " " << int(m.kbc.data) << " " << m.kbc.busy_left;
    s << "\ncursor " << int(m.cursor_col) << "," << int(m.cursor_row) << " " << int(m.cursor_start) << ","
      << int(m.cursor_end);
    s << "\nkeys " << m.keys.size() << " next " << m.next_key << " idle " << m.idle_polls_seen;
    s << "\nheap " << m.heap_blocks.size() << " used " << m.heap_used.size() << " allocs " << m.heap_allocs;
    s << "\nclock " << m.clock << " stdout " << m.stdout_written << " '" << m.stdout_text << "' " << int(m.stdout_last);
    const sim::Stats &t = m.stats;
    s << "\nstats " << t.kbc_status_reads << " " << t.kbc_writes << " " << t.io_delays << " " << t.kbd_polls << " "
      << t.keys_read << " " << t.int15_calls << " " << t.blset_calls << " " << t.farmalloc_calls << " "
      << t.stdout_bytes << " " << t.cache_disables << " " << t.wbinvd << " " << t.cr0_blset;
    // The top two rows and the last of 25.
    for (int row : {0, 1, 24}) s << "\n" << m.screen_line(row);
    return s.str();
}

struct RunBefore {
    const char *what;
    std::vector<std::string> machine;
    std::function<void(sim::Machine &)> act;  // what the run before did
};

}  // namespace

TEST(SimSnapshot, ARestoredMachineIsAFreshOne)
{
    const RunBefore runs[] = {
        {"memory written: RAM, a page never touched, the screen, above 1 MB",
         {"memory=2048"},
         [](sim::Machine &m) {
             // 0x7FFFF000 is the last 4 KB page of 2048 MB.
             for (uint32_t a : {0x1000u, 0x200u, 0xB8000u, 0x100200u, 0x7FFFF000u}) m.mem.write8(a, 0x5A);
             // state() does not peek at 0x12345, so the changed ranges have to report this one.
             m.mem.write32(0x12345, 0xDEADBEEF);
         }},
        {"preset and ROM bytes rewritten through the machine's own view",
         {"preset=1000=DEADBEEF", "ram_init=random:3"},
         [](sim::Machine &m) {
             const uint8_t b[4] = {1, 2, 3, 4};
             m.mem.load(0x1000, b, 4);
             m.mem.load(0xFFFF0, b, 4);
         }},
        {"A20 closed through the 8042, a command left pending",
         {"a20=open"},
         [](sim::Machine &) {
             // Command D1h takes the next byte at port 60h as the output port. 0xDD has bit 1
             // clear, which closes A20; the second D1h gets no data byte and so stays pending.
             outportb(0x64, 0xD1);
             outportb(0x60, 0xDD);
             outportb(0x64, 0xD1);
         }},
        {"A20 opened through port 92h, the busy controller mid-wait",
         {"a20=closed", "kbc_busy=5"},
         [](sim::Machine &) {
             // Bit 1 opens A20; bit 0 stays clear because setting it would reset a PC.
             outportb(0x92, 0x02);
             outportb(0x64, 0xD0);
             inportb(0x64);
         }},
        {"caches, blSet, counters",
         {"caches=off"},
         [](sim::Machine &) {
             obj_FRM f;
             f.blSet();
             f.blInternalCacheDisable();
             f.DisableA20();
         }},
        {"keys read, polls made, the cursor moved and the screen scrolled",
         {"keys=a,b", "keys_after=3:Esc", "cursor_at=10,5"},
         [](sim::Machine &m) {
             while (blKbdHit()) wKbdRead();
             // The loop ended on a poll that found no key; this adds another with no read after
             // it.
             blKbdHit();
             vVideoSetCursor(70, 24);
             vVideoSetCursorShape(0, 15);
             // The cursor starts on the last row, so each line feed scrolls, and 30 of them push
             // out all 25 rows.
             for (int i = 0; i < 30; ++i) m.teletype('x'), m.teletype('\n');
         }},
        {"far heap used, the clock stepped, standard output written",
         {"clock_step=yes", "heap_fail=2"},
         [](sim::Machine &) {
             farmalloc(4096);
             farmalloc(4096);
             farmalloc(100);
             time(nullptr);
             printf("(the simulated PC's standard output)\n");
             // Without the flush the text could sit in the C library's buffer and come out only
             // after the reset.
             fflush(stdout);
         }},
    };
    for (const RunBefore &r : runs) {
        SCOPED_TRACE(r.what);
        const sim::Config c = describe(r.machine);
        sim::Machine &m = sim::machine();
        reset(describe({"memory=16"}));  // something else first: the next reset builds
        // The counters run on across resets, so they are compared with a value read just before.
        const uint64_t builds = m.builds;
        reset(c);
        EXPECT_EQ(m.builds, builds + 1);
        const std::string fresh = state(m);
        r.act(m);
        // Without this check a run with no visible effect would let the last comparison pass even
        // if the restore did nothing.
        EXPECT_NE(state(m), fresh) << "the run changes nothing the test looks at";
        const uint64_t restores = m.restores;
        reset(c);
        // Still one build since the count was read: the second reset made none.
        EXPECT_EQ(m.builds, builds + 1);
        EXPECT_EQ(m.restores, restores + 1);
        EXPECT_EQ(state(m), fresh);
    }
}

TEST(SimSnapshot, AnotherDescriptionOrAChangedFileBuildsAnew)
{
    const std::string file = ::testing::TempDir() + "rzk-snapshot-rom.bin";
    auto put = [&](uint8_t v) {
        FILE *f = fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fputc(v, f);
        fclose(f);
    };
    put(0x11);
    sim::Machine &m = sim::machine();
    const sim::Config c = describe({"rom=E0000:" + file});
    reset(c);
    EXPECT_EQ(m.mem.peek(0xE0000), 0x11);
    uint64_t builds = m.builds;
    reset(c);
    EXPECT_EQ(m.builds, builds) << "same description, same file: restored";
    // Same name and same length of one byte, so neither can reveal the change.
    put(0x22);
    reset(c);
    EXPECT_EQ(m.builds, builds + 1);
    EXPECT_EQ(m.mem.peek(0xE0000), 0x22);
    for (const char *other :
         {"fault=1000:3:stuck0", "kbc=none", "keys_after=5:Esc", "keys=a", "clock=2027-01-01 00:00:00"}) {
        // Each variant starts again from c, so it differs from c by one setting and from the
        // variant built before it as well.
        sim::Config d = c;
        std::string err;
        ASSERT_TRUE(d.set(other, &err)) << err;
        builds = m.builds;
        reset(d);
        EXPECT_EQ(m.builds, builds + 1) << other;
    }
    remove(file.c_str());
}

// Two machine files in two folders, the same line "rom=E0000:ROM.BIN" in each: each names
// the image beside it, so the second is a machine of its own.
TEST(SimSnapshot, TheSameRelativeNameInAnotherMachineFilesFolderBuildsAnew)
{
    sim::Machine &m = sim::machine();
    std::vector<std::string> dirs;
    for (uint8_t v : {0x33, 0x44}) {
        // The value goes in as decimal: 0x33 gives the folder "rzk-snapshot-51", 0x44 gives
        // "rzk-snapshot-68".
        std::string dir = ::testing::TempDir() + "rzk-snapshot-" + std::to_string(v);
        // The result is not checked: a folder left by an earlier run is reused, and any other
        // failure shows when the fopen below fails.
        mkdir(dir.c_str(), 0755);
        FILE *f = fopen((dir + "/ROM.BIN").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fputc(v, f);
        fclose(f);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // it is loaded.
        std::ofstream(dir + "/pc.machine") << "rom=E0000:ROM.BIN\n";
        dirs.push_back(dir);
    }
    // The return to 0x33 must build as well: the snapshot of the first machine is no longer used
    // once another has been built.
    for (uint8_t v : {0x33, 0x44, 0x33}) {
        sim::Config c;
        std::string err;
        // The comparison serves as the index: 0 for 0x33, 1 for 0x44.
        ASSERT_TRUE(c.load_file(dirs[v == 0x44] + "/pc.machine", &err)) << err;
        const uint64_t builds = m.builds;
        reset(c);
        EXPECT_EQ(m.builds, builds + 1);
        EXPECT_EQ(m.mem.peek(0xE0000), v);
    }
    for (const std::string &dir : dirs) {
        // rmdir removes only an empty folder, so both files go first.
        remove((dir + "/ROM.BIN").c_str());
        remove((dir + "/pc.machine").c_str());
        rmdir(dir.c_str());
    }
}
