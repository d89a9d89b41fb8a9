// doc_pcs.h - the test PCs the user's guide and the example batch files are run on:
// simulated PCs by name (the guide's examples name them) and the SMBIOS memory records
// of the two-module board, as a dmidecode --dump-bin file for the simulated PC and as
// raw structures for QEMU's -smbios file=.
#ifndef RZK_TESTS_DOC_DOC_PCS_H
#define RZK_TESTS_DOC_DOC_PCS_H

#include <stdint.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "dmi_builder.h"
#include "simrun.h"

namespace doc_pcs {

// One memory slot of the board: its locator, the module's size in MB (0 empty), its
// rated speed (Speed, 15h) and its configured speed (20h), in MHz.
struct Slot {
    const char *locator;
    uint16_t size_mb, rated_mhz, configured_mhz;
};

// A DDR4 type 17 structure of SMBIOS 2.8's length (28h), with the Configured Memory
// Speed; an empty slot has size 0 and memory type Unknown.
inline std::string device17(uint16_t handle, uint16_t array, const Slot &s)
{
    std::string f = le(array, 2) + le(0xFFFE, 2) + le(64, 2) + le(64, 2) + le(s.size_mb, 2);
    f += std::string("\x09\x00\x01\x02", 4) + char(s.size_mb ? 0x1A : 0x02) + le(s.size_mb ? 0x0080 : 0x0004, 2);
    f += le(s.rated_mhz, 2) + std::string(5, '\0') + le(0, 4) + le(s.configured_mhz, 2);
    f += le(1200, 2) + le(1200, 2) + le(1200, 2);
    return structure(SMB_TYPE_MEMORY_DEVICE, handle, f, {s.locator, "BANK"});
}

// Type 16 and one type 17 per slot: the records a board's BIOS gives for its modules.
inline std::string memory_records(const std::vector<Slot> &slots)
{
    std::string t = array16(0x3000, uint16_t(slots.size()));
    for (size_t i = 0; i < slots.size(); i++) t += device17(uint16_t(0x3100 + i), 0x3000, slots[i]);
    return t;
}

// One type 19 range from 0 to the total of the modules.
inline std::string range19(const std::vector<Slot> &slots)
{
    uint32_t total_kb = 0;
    for (const Slot &s : slots) total_kb += uint32_t(s.size_mb) * 1024;
    return ::range19(0x3300, 0, total_kb - 1, 0x3000);
}

// The board of DIMM.BAT and of the guide's DIMM examples: four slots, two 8192 MB DDR4
// modules rated 3200 MHz and configured to 2666 MHz in the 1st and 3rd.
inline std::vector<Slot> board_slots()
{
    return {{"DIMM_A1", 8192, 3200, 2666}, {"DIMM_A2", 0, 0, 0}, {"DIMM_B1", 8192, 3200, 2666}, {"DIMM_B2", 0, 0, 0}};
}

inline std::string board_dumpbin(const std::vector<Slot> &slots)
{
    return dumpbin(memory_records(slots) + range19(slots) + end_of_table());
}

// The simulated PCs by the names the guide gives them.
//   PC-A  the default simulated PC: 2048 MB, a SeaBIOS-like E820h map and E801h, no SMBIOS
//   PC-B  PC-A with the SMBIOS records of the two-module board (board_slots)
//   PC-E  PC-A with the Esc key waiting (the page dump examples)
//   PC-F  PC-A where bit 3 of the byte at 200000h reads inverted (a faulty cell)
//   PC-K  PC-A where a key is pressed after 2000 keyboard polls (the aging batch)
inline bool machine(const std::string &name, SimMachine *m)
{
    *m = SimMachine();
    if (name == "PC-A") return true;
    if (name == "PC-B") {
        m->files["board.bin"] = board_dumpbin(board_slots());
        m->settings = {"smbios=board.bin"};
        return true;
    }
    if (name == "PC-E") {
        m->settings = {"keys=Esc"};
        return true;
    }
    if (name == "PC-F") {
        m->settings = {"fault=200000:3:flip"};
        return true;
    }
    if (name == "PC-K") {
        m->settings = {"keys_after=2000:Space"};
        return true;
    }
    return false;
}

}  // namespace doc_pcs

#endif
