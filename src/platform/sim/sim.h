// sim.h - the simulated PC behind rz-k-sim: the machine description (Config), the
// machine itself (memory, BIOS, screen, keyboard, keyboard controller, far heap, clock,
// standard output) and the hooks the tests use. Failures to build a machine are reported
// as a message through the error string; the program's own accesses never fail.
#ifndef RZK_PLATFORM_SIM_SIM_H
#define RZK_PLATFORM_SIM_SIM_H

#include <stdint.h>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc.h"

namespace sim {

using ::SMAP;  // the E820h signature, named as the program names it

enum : uint32_t {
    SCREEN_BASE = 0xB8000,  // colour text screen, 80 x 25 cells of char + attr
    SCREEN_LAST = 0xB8F9F,
    PAGE_SHIFT = 12,  // memory is allocated lazily in 4 KB pages
    PAGE_SIZE = 1u << PAGE_SHIFT,
    PAGE_COUNT = 1u << (32 - PAGE_SHIFT),
};

struct Range {
    uint32_t base, last;
};  // inclusive, so FFFFFFFFh fits

// A faulty cell (a bit of the byte at addr) or a faulty path to it. Stuck and flipped
// bits show on every read; a transition fault keeps a bit from rising or from falling
// when it is written; ALIAS makes addr reach the cell of `other` (its own cell is not
// reached any more); NOCELL makes addr reach no cell (reads FFh, writes lost); a
// coupling fault acts on bit otherBit of the byte at `other` whenever a write changes
// the aggressor's bit in the trigger's direction.
struct Fault {
    enum Kind : uint8_t {
        STUCK0,
        STUCK1,
        FLIP,
        NORISE,
        NOFALL,
        ALIAS,
        NOCELL,
        COUPLE_INVERT,
        COUPLE_SET,
        COUPLE_CLEAR
    };
    enum Trigger : uint8_t { ANY, RISE, FALL };
    uint32_t addr;
    uint8_t bit;
    Kind kind;
    uint32_t other = 0;
    uint8_t otherBit = 0;
    Trigger trigger = ANY;
};

struct E820Entry {
    uint64_t base, length;
    uint32_t type;
    uint32_t ecx;  // ECX the BIOS returns with this entry (20 normally)
};

struct Blob {
    uint32_t addr;
    std::vector<uint8_t> bytes;
};
struct FileAt {
    uint32_t addr;
    std::string file;
};
struct DumpRequest {
    uint32_t addr, len;
    std::string file;
};
struct ScriptKey {
    uint64_t after_polls;
    uint16_t code;
};  // code = scan << 8 | ASCII

// The machine description. Every field but capture_stdout is set by a key (the table in
// machine.cpp; README.md describes each): Config::set applies one "key=value", the machine
// file is a list of them. Paths are relative to the current directory of the run.
struct Config {
    // Memory map, painted in this order: RAM, ROM, the text screen, holes. Whatever is
    // not painted is a hole (reads FFh, writes dropped).
    std::vector<Range> ram{{0x0, 0x9FFFF}, {ONE_MB, 0x7FFFFFFF}};
    std::vector<Range> rom{{0xC0000, 0xFFFFF}};
    std::vector<Range> holes;
    bool ram_set = false, rom_set = false;  // first "ram="/"rom_area=" replaces the default
    bool ram_random = false;                // initial RAM contents: zeros, or a pattern of ram_seed
    uint32_t ram_seed = 0;
    std::vector<FileAt> rom_files;   // rom=ADDR:FILE, read-only from ADDR on
    std::vector<FileAt> load_files;  // load=ADDR:FILE, initial contents, area kept
    std::vector<Blob> presets;       // preset=ADDR=HEXBYTES
    std::vector<Fault> faults;

    // Processor.
    bool protected_mode = false;  // a memory manager runs us in virtual-8086 mode
    bool cpu386 = false;          // no WBINVD/INVD: the cache members fail
    uint32_t cr0_caches = 0;      // CR0.CD and NW as the BIOS left them (Bochs's: both set)
    bool fpu = true;              // fpu=none: a 386 or 486SX without a coprocessor

    // Keyboard controller (8042) and the A20 gate.
    bool kbc_present = true;  // kbc=none: port 64h reads FFh forever
    uint32_t kbc_busy = 0;    // status reads with input-buffer-full after each write
    bool a20_open = true;     // gate state at start (SeaBIOS leaves it open)
    bool port92 = true;       // port92=none: no fast A20 gate

    // INT 15h.
    bool e820_set = false, e820_supported = true;
    std::vector<E820Entry> e820;     // empty and not set: derived from the memory map
    uint32_t e820_fail_call = 0;     // 1-based call that returns with carry set, 0 none
    uint32_t e820_signature = SMAP;  // EAX returned
    bool e820_endless = false;       // continuation never 0: the map repeats forever
    bool e801_set = false, e801_cf = false;
    uint16_t e801[4] = {0, 0, 0, 0};  // AX, BX, CX, DX
    std::string e820raw_file;         // SeaBIOS capture: E820 map and E801 registers

    // SMBIOS and PnP in the ROM.
    std::string smbios_file;       // dmidecode --dump-bin layout
    uint32_t smbios_ep = 0xF5A40;  // entry point, on a 16-byte boundary
    uint32_t smbios_table = 0;     // 0: F6000h, E0000h or below the top of RAM
    bool pnp = false;
    uint32_t pnp_addr = 0xF5A00;

    // Screen and keyboard.
    uint8_t cursor_col = 0, cursor_row = 0;  // 0-based BIOS cursor at start
    uint8_t cursor_start = 6, cursor_end = 7;
    bool kbd_drop_ext = false;  // the basic read drops keys above scan code 84h
    std::vector<ScriptKey> keys;
    uint64_t idle_polls = 0;  // >0: end the run after this many idle polls

    // Host side of the program: clock, standard output, far heap.
    int64_t clock = 0;             // seconds since 1970-01-01 00:00:00, local time
    bool clock_step = false;       // each time() call advances the clock one second
    bool redirected = false;       // standard output goes to a file, not the screen
    int64_t stdout_full = -1;      // >=0: writes fail after this many bytes
    int64_t disk_free = -1;        // >=0: bytes the disk takes for the log's line
    bool write_protect = false;    // the disk refuses every write
    bool capture_stdout = false;   // keep the program's standard output in memory
    Range heap{0x20000, 0x9FFFF};  // far heap arena in conventional memory
    uint32_t heap_fail_nth = 0;    // 1-based allocation that fails, 0 none
    bool heap_fail_all = false;
    std::vector<Range> xms;  // an XMS driver is loaded and these blocks are free; none: no driver

    // Written when the program exits.
    std::string screen_file, attrs_file, cursor_file, memlog_file, stats_file;
    std::vector<DumpRequest> dumps;

    // The key=value lines set() applied, in order, each value trimmed and an input file's
    // name as found: what same_description compares.
    std::string lines;

    Config();
    // The same machine and the same files at exit: a reset to it may restore the snapshot.
    bool same_description(const Config &o) const;
    bool set(const std::string &key, const std::string &value, std::string *pErr);
    bool set(const std::string &keyValue, std::string *pErr);  // "key=value"
    bool load_file(const std::string &path, std::string *pErr);
    static bool is_key(const std::string &key);
    static std::vector<std::string> key_names();  // in the order --help lists them
};

// Sparse physical memory of 4 GB.
class Memory {
public:
    enum Kind : uint8_t { HOLE, RAM, ROM, MIXED };

    void build(const Config &c);  // empty memory of that map, A20 as configured
    // The program's accesses: A20 aliasing, holes, ROM and faulty cells apply.
    uint8_t read8(uint32_t a);
    void write8(uint32_t a, uint8_t v);
    uint16_t read16(uint32_t a);  // little-endian, bytewise: wraps past FFFFFFFFh
    uint32_t read32(uint32_t a);
    void write16(uint32_t a, uint16_t v);
    void write32(uint32_t a, uint32_t v);
    // The machine's own view: no aliasing, no faults; load() writes ROM too.
    uint8_t peek(uint32_t a) const;
    void load(uint32_t a, const uint8_t *p, uint32_t n);
    Kind kind(uint32_t a) const;
    void make_rom(uint32_t base, uint32_t last);
    // The text screen's 4000 bytes as one buffer when all of them are RAM (the machine's
    // view, as load() and peek()), else null.
    uint8_t *screen();
    void baseline();  // the current contents become the initial ones
    // Back to the state baseline() saw: the initial contents, A20 as built, no accesses.
    void restore();
    // Ranges whose contents differ from the initial ones, outside the excluded ranges.
    std::vector<Range> changed(const std::vector<Range> &exclude) const;
    // Every page with contents, appended as its number and its bytes; put_pages writes
    // such a list back (a rehearsed batch line hands its memory to the next one).
    void get_pages(std::string *pOut) const;
    bool put_pages(const std::string &in, size_t *pAt);

    bool a20 = true;
    uint64_t reads[3] = {0, 0, 0}, writes[3] = {0, 0, 0};  // by width: byte, word, dword
    // CR0.CD set: every access goes to the memory, and is counted here as well.
    bool uncached = false;
    uint64_t uncached_accesses = 0;

private:
    struct Page {
        std::unique_ptr<uint8_t[]> data, initial;  // initial null: the generated contents
        std::unique_ptr<uint8_t[]> kinds;          // a MIXED page: the kind of each byte
    };
    uint8_t rd(uint32_t a);
    void wr(uint32_t a, uint8_t v);
    uint8_t generated(uint32_t a) const;
    Page &page_for_write(uint32_t a);
    Kind kind_slow(uint32_t a) const;
    void paint(uint32_t first, uint32_t last, uint8_t k);
    void mix_page(uint32_t p);
    uint8_t apply_faults(uint32_t a, uint8_t v) const;
    bool decode(uint32_t *pa) const;  // the cell an address reaches; false: none
    void write_faulty(uint32_t a, uint8_t v);

    std::vector<std::pair<Range, Kind>> m_areas;  // painted areas, later ones win
    std::vector<uint8_t> m_pageKind;
    std::vector<uint8_t> m_pageFaulty;
    std::vector<Page> m_pages;
    std::vector<uint32_t> m_touched;                       // pages with contents, so a reset is cheap
    std::vector<std::pair<uint32_t, uint32_t>> m_painted;  // page ranges not HOLE, the same
    std::vector<uint32_t> m_mixed;                         // pages with kinds
    std::vector<std::unique_ptr<uint8_t[]>> m_spare;       // page buffers of a reset, for reuse
    std::vector<Fault> m_faults;
    size_t m_baseTouched = 0;  // m_touched[0..this) have initial contents
    bool m_a20Built = true;
    bool m_random = false;
    uint32_t m_seed = 0;
    bool m_screenRam = false;
};

struct Stats {
    uint64_t kbc_status_reads = 0, kbc_writes = 0, io_delays = 0;
    uint64_t kbd_polls = 0, keys_read = 0;
    uint64_t int15_calls = 0, e820_calls = 0, e801_calls = 0;
    uint64_t blset_calls = 0, farmalloc_calls = 0, farfree_calls = 0, bad_frees = 0;
    uint64_t stdout_bytes = 0;
    // The cache members: calls, WBINVD and INVD executed, CR0 at the last blSet (the
    // command pass's, right before the command runs; FFFFFFFFh when there was none).
    uint64_t cache_disables = 0, cache_enables = 0, wbinvd = 0, invd = 0;
    uint32_t cr0_blset = 0xFFFFFFFFu;
    uint64_t xms_calls = 0, xms_allocs = 0, xms_frees = 0;
};

class Machine {
public:
    // Builds the machine of the description; on failure returns false with the reason
    // and the machine is the default one. A reset to the description of the last build,
    // with every file it read unchanged, restores the snapshot taken after that build
    // instead: the memory back to its initial contents, the run's state as at start.
    bool reset(const Config &c, std::string *pErr);
    uint64_t builds = 0, restores = 0;  // how each reset went (not reset by either)
    const Config &config() const { return m_config; }

    Memory mem;
    Stats stats;

    // Processor.
    uint32_t cr0 = 0x00000010;  // ET set, caches on, PE clear

    // Keyboard controller and the fast A20 gate (kbc.cpp): what the description says of
    // them, copied at the start of a run, and their state.
    struct Kbc {
        bool present = true, port92 = true;
        uint32_t busy_after_write = 0;  // kbc_busy=N
        uint8_t pending_cmd = 0, output_port = KBC_A20_OFF, data = 0;
        uint32_t busy_left = 0;
    } kbc;

    // INT 15h: the map the BIOS answers from.
    std::vector<E820Entry> e820;
    uint16_t e801[4] = {0, 0, 0, 0};
    bool e801_cf = false;

    // Screen: the cells are memory at B8000h; cursor and shape are BIOS data.
    uint8_t cursor_col = 0, cursor_row = 0, cursor_start = 6, cursor_end = 7;
    uint8_t cell_char(int col, int row) const;
    uint8_t cell_attr(int col, int row) const;
    std::string screen_line(int row) const;  // 80 characters as UTF-8
    void teletype(uint8_t c);                // INT 10h 0Eh, as DOS writes the console

    // Keyboard script.
    std::vector<ScriptKey> keys;
    size_t next_key = 0;
    uint64_t idle_polls_seen = 0;

    // Far heap: blocks in paragraphs, sorted by start.
    struct HeapBlock {
        uint32_t base, size;
    };
    std::vector<HeapBlock> heap_blocks;
    std::vector<Range> heap_used;  // every range ever handed out
    uint32_t heap_allocs = 0;

    // XMS driver (xms.cpp): its free ranges and the blocks it handed out.
    struct XmsBlock {
        uint32_t base, kb;
        uint16_t handle;
        bool locked;
    };
    std::vector<Range> xms_free;
    std::vector<XmsBlock> xms_used;
    uint16_t xms_next_handle = 0;

    // Clock and standard output.
    int64_t clock = 0;
    uint64_t stdout_written = 0;
    uint64_t disk_written = 0;  // bytes the log's appends have put on the disk
    char stdout_last = '\n';    // the last byte written to standard output
    std::string stdout_text;    // when capture_stdout is set

    void write_exit_files() const;  // the screen, attrs, cursor, memlog, stats, dumps

    // A rehearsed batch (batch.cpp): the line's standard output goes to a file, so it is
    // not drawn on the screen; the state a line leaves for the next one, and back.
    bool stdout_to_file = false;
    void get_state(std::string *pOut) const;
    bool put_state(const std::string &in);

private:
    bool build(const Config &c, std::string *pErr);
    void start_run();  // the state every run starts with, from m_config
    bool read_input(const std::string &path, std::vector<uint8_t> *pb, std::string *pErr);
    bool inputs_unchanged() const;
    void place_smbios(const std::vector<uint8_t> &file);
    bool load_e820raw(const std::string &path, std::string *pErr);
    void derive_bios_maps(bool bE820, bool bE801);
    Config m_config;
    Config m_built;           // the description of the last build, as given
    bool m_snapshot = false;  // the last build succeeded: a reset may go back to it
    std::vector<std::pair<std::string, std::vector<uint8_t>>> m_inputs;  // files it read
};

// The machine: built on first use, never destroyed (exit handlers use it). Inline and a
// plain pointer: the program's port and memory calls ask for it millions of times a run.
extern Machine *g_pMachine;
Machine &new_machine();
inline Machine &machine() { return g_pMachine ? *g_pMachine : new_machine(); }

// CP437 character as UTF-8 (0 shows as a blank, as on the screen).
const char *cp437_utf8(uint8_t c);

// Checksum byte that makes the sum of the n bytes at p zero, given byte p[at] is part of it.
void fix_checksum(uint8_t *p, size_t n, size_t at);

// The program's arguments when running as rz-k-sim (after "--"); argv[0] is "RZ-K.COM".
int program_argc();
char **program_argv();

void link_clock();  // clock.cpp: time, ctime, rand and srand of the machine

// Ends the run from inside the machine (a key read with no key left): message on
// standard error, the exit files written, exit status EXIT_NO_INPUT.
enum { EXIT_NO_INPUT = 3, EXIT_BAD_MACHINE = 2 };
[[noreturn]] void end_run(const char *why);

// A poll of the keyboard: true when a key waits. bCounted: a poll of a loop that waits
// for nothing but a key; with none left in the script such a loop never ends, so the run
// ends after IDLE_POLLS_DEFAULT of them in a row (idle_polls=N: after N polls of any
// kind). A memory walk that polls at every address and ends by itself is not counted,
// and clears the count.
enum : uint64_t { IDLE_POLLS_DEFAULT = 1000000 };
bool poll_key(bool bCounted);

// Rehearsing a batch file (rz-k-sim --batch FILE.BAT [args], batch.cpp).
bool batch_asked();  // --batch was given
int run_batch(int (*pMain)(int, char **));
// Inside a rehearsed batch line: the host file a DOS file name of the batch stands for,
// inside the batch's folder; outside a batch the name itself. A name that leaves the
// folder ends the line (the rehearsal stops with its line number).
std::string batch_file_name(const char *szDosName);
bool in_batch_line();
// Ends a rehearsed batch line so that the rehearsal stops with this reason and status.
[[noreturn]] void batch_line_ends(const char *why, int status);

}  // namespace sim

#endif
