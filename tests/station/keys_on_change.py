#!/usr/bin/env python3
"""keys_on_change.py SOCKET ADDRESS READY FROM KEY SECONDS - presses KEY on a QEMU guest
once the double word at the physical address READY (hex) holds FROM (hex) and then the
one at ADDRESS no longer does, and again every 2 s after, until QEMU ends or SECONDS have
gone by. It talks to QEMU's machine protocol on the unix SOCKET (-qmp
unix:SOCKET,server,nowait). A batch marks the start of the run it wants the key in by
writing FROM at ADDRESS (which that run overwrites) and then at READY (which nothing
overwrites, so the mark cannot be missed between two looks), so the key waits for that
run however long the lines before it take."""
import json
import socket
import sys
import time


def main():
    path, address, ready, start, key = sys.argv[1], int(sys.argv[2], 16), int(sys.argv[3], 16), int(sys.argv[4],
                                                                                                      16), sys.argv[5]
    seconds = float(sys.argv[6])
    deadline = time.monotonic() + seconds
    s = None
    while s is None and time.monotonic() < deadline:
        try:
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.connect(path)
        except OSError:
            s = None
            time.sleep(0.05)
    if s is None:
        return 1
    f = s.makefile("rw")

    def command(obj):
        f.write(json.dumps(obj) + "\n")
        f.flush()
        while True:
            line = f.readline()
            if not line:
                raise EOFError
            answer = json.loads(line)
            if "return" in answer or "error" in answer:
                return answer

    def human(text):
        return command({"execute": "human-monitor-command", "arguments": {"command-line": text}}).get("return", "")

    try:
        f.readline()  # the greeting
        command({"execute": "qmp_capabilities"})
        def peek(at):
            out = human("xp /1wx 0x%x" % at)
            return int(out.split(": 0x")[1].split()[0], 16) if ": 0x" in out else None

        while time.monotonic() < deadline and peek(ready) != start:
            time.sleep(0.1)
        while time.monotonic() < deadline and peek(address) == start:
            time.sleep(0.1)
        while time.monotonic() < deadline:
            time.sleep(2)
            human("sendkey " + key)
    except (EOFError, OSError, ValueError):
        pass  # QEMU has ended
    return 0


if __name__ == "__main__":
    sys.exit(main())
