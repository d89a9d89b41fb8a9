#!/usr/bin/env python3
"""Makes the sysfs trees of this folder again.

    make-trees.py FWUPD_DMI_DIR     (the folder holding fwupd's tables/ and tables64/)

The E820 maps come from tests/sim/data/corpus/*.e820raw (SeaBIOS captures: +0 u16 count,
+200h entries 32 bytes apart: u64 base, u64 length, u32 type).
"""
import os
import shutil
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "..", "..", "sim", "data", "corpus")
KERNEL_NAMES = {1: "System RAM", 2: "Reserved", 3: "ACPI Tables", 4: "ACPI Non-volatile Storage"}


def e820raw(name):
    with open(os.path.join(CORPUS, name), "rb") as f:
        b = f.read()
    count = struct.unpack_from("<H", b, 0)[0]
    return [struct.unpack_from("<QQI", b, 0x200 + 32 * i) for i in range(count)]


def memmap(tree, entries):
    for i, (base, length, kind) in enumerate(entries):
        d = os.path.join(HERE, tree, "sys/firmware/memmap", str(i))
        os.makedirs(d, exist_ok=True)
        for name, text in (("start", "0x%x" % base), ("end", "0x%x" % (base + length - 1)),
                           ("type", KERNEL_NAMES[kind])):
            with open(os.path.join(d, name), "w") as f:
                f.write(text + "\n")


def tables(tree, source):
    d = os.path.join(HERE, tree, "sys/firmware/dmi/tables")
    os.makedirs(d, exist_ok=True)
    for name in ("smbios_entry_point", "DMI"):
        shutil.copy(os.path.join(source, name), d)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    fwupd = sys.argv[1]
    for tree in ("t440s", "xps9365-no-memmap", "m3584-no-dmi"):
        shutil.rmtree(os.path.join(HERE, tree), ignore_errors=True)
    tables("t440s", os.path.join(fwupd, "tables"))
    memmap("t440s", e820raw("m4g.e820raw"))
    tables("xps9365-no-memmap", os.path.join(fwupd, "tables64"))
    memmap("m3584-no-dmi", e820raw("m3584.e820raw"))


if __name__ == "__main__":
    main()
