// fuzz_cmdline.cpp - the command line: the option passes and the command pass over any
// list of arguments, on a machine the input also picks (protected mode, no 8042, A20
// closed, far heap failing, standard output redirected or full, a faulty cell, an SMBIOS
// table, an E820 map that never ends).
//
// Input: byte 0 and byte 1 pick the machine, byte 2 and byte 3 the keys, the rest is the
// arguments, one per line. The program waits only for keys: every wait ends, on Esc or
// when the script runs dry. Fills, copies, compares and range dumps do not poll the
// keyboard, so inputs that would make them run for millions of steps are passed over.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <algorithm>

#include "function/function.h"
#include "harness.h"

#ifndef RZK_FUZZ_CORPUS_DIR
#error "RZK_FUZZ_CORPUS_DIR must name tests/fuzz/corpus"
#endif

namespace fuzz {

namespace {

enum : uint32_t {
    MAX_ARGS = 40,
    ITEM_BUDGET = 1u << 16,  // fills and range dumps: one formatted output per item
    BYTE_BUDGET = 1u << 22,  // copies and compares: plain memory accesses
    IDLE_POLLS = 4000,       // ends the search and aging loops once the keys are gone
};

// SMBIOS dumps the machine may carry: seeds of the smbios target, its 4 control bytes
// skipped.
const char *const kSmbiosSeeds[] = {"qemu-m4g", "satellite-l70", "thinkpad-t490", "hyperv"};

const std::vector<uint8_t> &seed_table(unsigned i)
{
    static std::vector<uint8_t> tables[4];
    if (tables[i].empty()) {
        std::string path = std::string(RZK_FUZZ_CORPUS_DIR) + "/smbios/" + kSmbiosSeeds[i];
        FILE *f = fopen(path.c_str(), "rb");
        if (!f) {
            perror(path.c_str());
            abort();
        }
        int ch;
        while ((ch = fgetc(f)) != EOF) tables[i].push_back(static_cast<uint8_t>(ch));
        fclose(f);
        tables[i].erase(tables[i].begin(), tables[i].begin() + std::min<size_t>(4, tables[i].size()));
    }
    return tables[i];
}

bool is(const std::string &a, const char *name) { return strcasecmp(a.c_str(), name) == 0; }

uint32_t hex(const std::vector<std::string> &a, size_t k) { return k < a.size() ? pega.atoh(a[k].c_str()) : 0; }

// The work a command does without polling the keyboard, for every place an argument could
// start one (only the first command runs, so this overestimates, never misses).
bool too_slow(const std::vector<std::string> &a)
{
    for (size_t k = 0; k < a.size(); ++k) {
        const std::string &s = a[k];
        uint64_t items = 0, bytes = 0;
        if (is(s, "/FB") || is(s, "/FW") || is(s, "/FD")) {
            items = hex(a, k + 3);
        } else if (is(s, "/B") || is(s, "/C") || is(s, "/CPB") || is(s, "/CPW") || is(s, "/CPD")) {
            bytes = hex(a, k + 3);
        } else if (is(s, "/DD")) {
            uint32_t lo = hex(a, k + 1), hi = hex(a, k + 2);
            items = hi >= lo ? uint64_t(hi) - lo + 1 : 0;
        }
        if (items > ITEM_BUDGET || bytes > BYTE_BUDGET) return true;
    }
    return false;
}

}  // namespace

int target_cmdline(const uint8_t *p, size_t n)
{
    Reader r{p, n};
    uint8_t bMachine = r.u8(), bMore = r.u8(), bKeys = r.u8(), bKeyKind = r.u8();

    std::vector<std::string> args;
    std::string cur;
    while (r.n) {
        char ch = static_cast<char>(r.u8());
        if (ch == '\n') {
            args.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!cur.empty()) args.push_back(cur);
    if (args.size() > MAX_ARGS || too_slow(args)) return -1;

    new_input();
    // A small dump in the current directory for "/RF F".
    put_file("F", "    1000:  11 22 33 44 55 66 77 88-99 AA BB CC DD EE FF 00  .\"3DUfw...\n"
                  "RCode=0\n");

    sim::Config c;
    set_key(c, "clock=2026-12-20 10:00:00");
    if (bMachine & 0x01) set_key(c, "protected=yes");
    // A PC without an 8042 makes every A20 wait run to its bound (300,000 port reads a
    // write, several writes a run): one input in eight takes that path, not one in two,
    // so the waits do not take most of the fuzzing time.
    if ((bMachine & 0x02) && (bKeyKind & 0x08)) set_key(c, "kbc=none");
    if (bMachine & 0x04) set_key(c, "a20=closed");
    if (bMachine & 0x08) set_key(c, "heap_fail=all");
    if (bMachine & 0x10) set_key(c, "redirected=yes");
    if (bMachine & 0x20) set_key(c, "stdout_full=64");
    if (bMachine & 0x40) set_key(c, "cpu=386");
    if (bMachine & 0x80) {
        const std::vector<uint8_t> &t = seed_table((bMore >> 2) & 3);
        put_file("SMBIOS.BIN", t.data(), t.size());
        set_key(c, "smbios=" + scratch_path("SMBIOS.BIN"));
    }
    static const char *const kMemory[] = {"", "memory=64", "memory=16", "memory=4095"};
    if (bMore & 3) set_key(c, kMemory[bMore & 3]);
    if (bMore & 0x10) set_key(c, "heap_fail=1");
    if (bMore & 0x20) set_key(c, "fault=100000:3:stuck0");
    if (bMore & 0x40) set_key(c, "e820_endless=yes");
    if (bMore & 0x80) set_key(c, "ram_init=random:7");

    // Keys: up to three letters (or an extended key) at once, then Esc after some polls.
    static const char *const kFirst[] = {"", "a", "a,b", "F1,a,b"};
    if (bKeyKind & 3) set_key(c, std::string("keys=") + kFirst[bKeyKind & 3]);
    if (!(bKeyKind & 4)) set_key(c, "keys_after=" + std::to_string(bKeys * 8u) + ":Esc");
    set_key(c, "idle_polls=" + std::to_string(IDLE_POLLS));

    return run_program(c, args) == MACHINE_REFUSED ? -1 : 0;
}

}  // namespace fuzz
