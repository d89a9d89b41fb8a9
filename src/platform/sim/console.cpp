// console.cpp - standard output of the simulated PC behaves like DOS's console device:
// every byte goes to the host's standard output (or, captured, to a buffer only) and,
// unless the description says it is redirected to a file, is drawn on the screen as BIOS teletype, "\n" as CR LF the way a
// DOS C library writes it. stdout_full=N makes writes fail past N bytes (a full disk).
#define _GNU_SOURCE 1
#include <errno.h>
#include <stdio.h>
#include <unistd.h>

#include "platform/sim/sim.h"
#include "platform/stdout.h"

namespace sim {

namespace {

ssize_t tee_write(void *, const char *buf, size_t size)
{
    Machine &m = machine();
    const Config &c = m.config();
    size_t n = size;
    if (c.stdout_full >= 0 && m.stdout_written + n > uint64_t(c.stdout_full))
        n = m.stdout_written >= uint64_t(c.stdout_full) ? 0 : size_t(c.stdout_full - int64_t(m.stdout_written));
    // Captured output stays in memory (the fuzz harness, in-process tests): no system
    // call per printf.
    for (size_t done = c.capture_stdout ? n : 0; done < n;) {
        ssize_t w = write(1, buf + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;  // the harness went away: the screen still gets it
        done += size_t(w);
    }
    for (size_t i = 0; i < n; ++i) {
        unsigned char ch = static_cast<unsigned char>(buf[i]);
        if (!c.redirected && !m.stdout_to_file) {
            if (ch == '\n') m.teletype('\r');
            m.teletype(ch);
        }
    }
    if (n) m.stdout_last = buf[n - 1];
    if (c.capture_stdout) m.stdout_text.append(buf, n);
    m.stdout_written += n;
    m.stats.stdout_bytes += n;
    if (n < size) {
        errno = ENOSPC;
        return n ? ssize_t(n) : -1;
    }
    return ssize_t(n);
}

}  // namespace

void install_stdout_tee()
{
    static cookie_io_functions_t io = {nullptr, tee_write, nullptr, nullptr};
    FILE *f = fopencookie(nullptr, "w", io);
    if (!f) return;
    // Unbuffered, so standard output and the console output written straight to the
    // screen appear in the order the program wrote them.
    setvbuf(f, nullptr, _IONBF, 0);
    stdout = f;
}

}  // namespace sim

void vStdoutWrite(const char *pText, unsigned nLength) { fwrite(pText, 1, nLength, stdout); }

char *pcStdoutRoom(unsigned) { return nullptr; }

void vStdoutTaken(char *) {}

unsigned nStdoutBeforeWrite() { return 0; }

void vDumpColumns(char *pHex, char *pText, const uint8_t *pbBytes, const char *acGlyphs)
{
    for (unsigned nCol = 0; nCol < 16; nCol++) {
        char *p = pHex + 3 * nCol + (nCol >= 8);
        p[0] = gHexPairs.ac[2 * pbBytes[nCol]];
        p[1] = gHexPairs.ac[2 * pbBytes[nCol] + 1];
        p[2] = ' ';
        pText[nCol] = acGlyphs[pbBytes[16 + nCol]];
    }
}

void vStdoutHex(const uint32_t *pdwValues, unsigned nCount, unsigned nDigits, char cAfter)
{
    for (unsigned i = 0; i < nCount; ++i) printf("%0*lX%c", int(nDigits), (unsigned long)pdwValues[i], cAfter);
}
