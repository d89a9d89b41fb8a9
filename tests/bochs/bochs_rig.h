// Bochs rig: boots the same disk image as the QEMU rig (tools/testdos, laid out by
// qemu_rig::BuildImage) under Bochs with its own BIOS, a second PC independent of
// QEMU and SeaBIOS: its BIOS has its own E820 map (with an ACPI range), E801 answer
// and SMBIOS tables (a 21-byte type 17 record without a Speed field), and its
// processor model checks real-mode segment limits, which QEMU's software emulation
// does not. The report comes back over COM1 as on QEMU and is decoded by the same
// parser, so a case reads a qemu_rig::QemuResult.
//
// Bochs has no isa-debug-exit: the rig watches the report file and stops Bochs (by
// its process id) as soon as the stand-in's end record ('Z', or 'X' for a panic) has
// arrived; a run that never gets there is killed at the job's time limit. Bochs's
// display is its text-mode "term" library on a pseudo-terminal of the rig's own,
// read and thrown away.
#pragma once

#include <string>
#include <vector>

#include "qemu_rig.h"

namespace bochs_rig {

// Bochs's BIOS maps usable RAM only up to 3 GB (the PCI hole starts there).
constexpr unsigned MAX_MEMORY_MB = 3072;

// bochs-bin: $RZK_BOCHS when set, else searched on PATH; "" when none.
std::string szFindBochs();
// True when Bochs, its BIOS, the VGA BIOS and the term display are all installed;
// otherwise false with what is missing in *pszWhy.
bool blBochsReady(std::string *pszWhy);

// Boots the job once under Bochs. Of the job, the runs, files, clock, arena and time
// limit apply as on QEMU; nMemoryMB must be 1..3072; szMachine, blKvm and extraArgs
// are QEMU's and must keep their defaults. extraConfig: more bochsrc lines, after the
// rig's own. nQemuStatus stays -1 (Bochs is stopped, it never exits by itself), and
// blOK means every run reported and the end record arrived. RZK_BOCHS_KEEP=1 keeps the
// work folder (bochsrc, disk image, raw report, bochs.log).
qemu_rig::QemuResult RunJob(const qemu_rig::QemuJob &job, const std::vector<std::string> &extraConfig = {});

}  // namespace bochs_rig
