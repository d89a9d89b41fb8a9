#!/usr/bin/env python3
"""records.py - times tools/rzk-records on a made-up fleet: import of N records into a
fresh SQLite file (one process, so one core), a second import of the same files (every
record already stored), and the report. Prints the figures; fails only when the tool does.

    bench/records.py [--records N] [--stations S] [--keep DIR]
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOOL = os.path.join(ROOT, "tools", "rzk-records")

PARTS = ["M378A1K43CB2-CTD", "HMA82GS6CJR8N-XN", "KHX2666C16/8G", "CT16G4SFRA32A.C16FP"]


def line(rng, n):
    day = "2026-12-%02d" % (1 + n % 28)
    tm = "%02d:%02d:%02d" % (n // 3600 % 24, n // 60 % 60, n % 60)
    serial = "SN%06d" % rng.randrange(20000)
    ident = ('sys_manufacturer=LENOVO sys_product=20N2CTO1WW sys_serial=%s '
             'sys_uuid=4C4C4544-0037-3010-8052-%012X board_product=20N2CTO1WW board_serial=L1HF%05d' %
             (serial, rng.randrange(1 << 40), n % 99991))
    part = PARTS[n % len(PARTS)]
    inv = ('dimm1=ChannelA-DIMM0:8192:DDR4:2667:Samsung:%s:%08X '
           'dimm2="ChannelB DIMM0":32768:DDR4:2667:Kingston:%s:%08X' % (part, n, PARTS[(n + 1) % 4], n ^ 0x5A5A))
    r = rng.random()
    if r < 0.90:
        return ('RZK 1.04 %s %s RESULT=PASS CODE=0 CMD="/CM 1 8192 -log RESULTS.TXT" slot=1 size_mb=8192 '
                'want_mb=8192 %s %s' % (day, tm, ident, inv))
    if r < 0.96:
        return ('RZK 1.04 %s %s RESULT=FAIL CODE=255 CMD="/CM 2 16384 -log RESULTS.TXT" slot=2 size_mb=32768 '
                'want_mb=16384 %s %s' % (day, tm, ident, inv))
    return 'RZK 1.04 %s %s RESULT=ERROR CODE=255 CMD="/S -log RESULTS.TXT" error=protected_mode %s' % (day, tm, ident)


def run(args, what):
    t0 = time.perf_counter()
    p = subprocess.run([sys.executable, TOOL] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    t = time.perf_counter() - t0
    if p.returncode != 0:
        sys.exit("records.py: %s failed (%d): %s" % (what, p.returncode, p.stderr[-2000:]))
    return t, p.stdout


def main():
    ap = argparse.ArgumentParser(description="times tools/rzk-records")
    ap.add_argument("--records", type=int, default=1000000)
    ap.add_argument("--stations", type=int, default=50)
    ap.add_argument("--keep", metavar="DIR", help="make the fleet in DIR and keep it")
    a = ap.parse_args()
    work = a.keep or tempfile.mkdtemp(prefix="rzk-records-bench-")
    try:
        rng = random.Random(1)
        files = [open(os.path.join(work, "st%03d" % s, "RESULTS.TXT"), "w", newline="")
                 for s in range(a.stations) if os.makedirs(os.path.join(work, "st%03d" % s), exist_ok=True) or 1]
        size = 0
        for n in range(a.records):
            text = line(rng, n) + "\r\n"
            size += len(text)
            files[n % a.stations].write(text)
        for f in files:
            f.close()
        db = os.path.join(work, "bench.db")
        if os.path.exists(db):
            os.remove(db)
        t_import, out = run(["--db", db, "import", work], "import")
        t_again, _ = run(["--db", db, "import", work], "the second import")
        t_report, _ = run(["--db", db, "report"], "report")
        t_units, _ = run(["--db", db, "units"], "units")
        print("rzk-records: %d records (%.0f bytes a line), %d stations, SQLite" %
              (a.records, size / max(a.records, 1), a.stations))
        print("  import               %7.2f s  %9.0f records/s   (%s)" %
              (t_import, a.records / t_import, out.strip()))
        print("  import again         %7.2f s  %9.0f records/s   (all already stored)" %
              (t_again, a.records / t_again))
        print("  report               %7.2f s" % t_report)
        print("  units                %7.2f s" % t_units)
    finally:
        if not a.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
