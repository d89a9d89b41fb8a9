// fuzz_stdio.cpp - the DOS runtime's FILE streams (src/platform/dos/stdio.cpp) on the host,
// over a fake of the DOS file calls they make (INT 21h 3Ch-44h on files kept in memory),
// held against glibc's stdio on the same operations: a binary stream of each open mode
// against a glibc stream of the same mode on a scratch file, every result, every byte
// read and the file's bytes after each close compared; then the text mode's translations both
// ways ("\n" written as CR LF; CR LF read as "\n", a CR before anything else kept, ^Z the
// end), and standard output on handle 1 as a device (flushed at the end of every call)
// or a file. stdio.cpp's C names are renamed dos_* in its object (dos_stdio_rename.h), so
// both libraries live in one process.
//
// Input: byte 0 bit 0 makes handle 1 a file instead of a device; then operations, one
// byte each (its low 4 bits pick it) with the bytes it takes after it. The sequence only
// does what C defines: a read and a write are parted by a seek, one character is given
// back at a time and never at the start of the file, no stream is read that was not
// opened for reading nor written that was not opened for writing.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "dos_host.h"
#include "harness.h"

struct RZK_FILE;
extern "C" {
extern RZK_FILE *const dos_stdin;
extern RZK_FILE *const dos_stdout;
RZK_FILE *dos_fopen(const char *szName, const char *szMode);
int dos_fclose(RZK_FILE *f);
int dos_fflush(RZK_FILE *f);
int dos_fgetc(RZK_FILE *f);
int dos_ungetc(int c, RZK_FILE *f);
char *dos_fgets(char *p, int n, RZK_FILE *f);
int dos_fputc(int c, RZK_FILE *f);
int dos_fputs(const char *s, RZK_FILE *f);
size_t dos_fread(void *p, size_t nSize, size_t nCount, RZK_FILE *f);
size_t dos_fwrite(const void *p, size_t nSize, size_t nCount, RZK_FILE *f);
int dos_fseek(RZK_FILE *f, long lOffset, int nWhence);
long dos_ftell(RZK_FILE *f);
void dos_rewind(RZK_FILE *f);
int dos_feof(RZK_FILE *f);
int dos_ferror(RZK_FILE *f);
void dos_clearerr(RZK_FILE *f);
int dos_fprintf(RZK_FILE *f, const char *szFormat, ...);
int dos_printf(const char *szFormat, ...);
int dos_remove(const char *szName);
// The direct writers of standard output (C++ names in stdio.cpp, renamed in its object).
void dos_vStdoutWrite(const char *pText, unsigned nLength);
void dos_vStdoutHex(const uint32_t *pdwValues, unsigned nCount, unsigned nDigits, char cAfter);
unsigned dos_nStdoutBeforeWrite();
}

namespace {

// stdio.cpp's stream, as it lays it out: the fake finds a call's buffer through the
// stream of its handle, and the streams' start state is put back before every input.
struct Stream {
    int16_t nHandle;
    uint16_t wFlags, wPos, wLen;
    int16_t nUnget;
    uint16_t wBufferSize;
    char *pBuffer;
};
enum { STREAMS = 5, FIRST_FILE_HANDLE = 5, MAX_HANDLES = 20 };

const bool gbTrace = getenv("RZK_FUZZ_TRACE") != nullptr;  // each operation on standard error

[[noreturn]] void fail(const char *what)
{
    fprintf(stderr, "rzk-fuzz: stdio: %s\n", what);
    abort();
}

// ---- the fake DOS ----
std::map<std::string, std::vector<uint8_t>> gDisk;
struct Handle {
    std::string name;
    uint32_t pos;
    bool read, write;
};
std::map<int, Handle> gHandles;
bool gbStdoutDevice = true;
std::string gStdout;           // what reached handle 1
const char *gpName = nullptr;  // the name of the call being made

Stream *streams() { return reinterpret_cast<Stream *>(dos_stdin); }

uint8_t *buffer_of(uint16_t wHandle, uint16_t wOffset, uint16_t wCount)
{
    for (int i = 0; i < STREAMS; ++i) {
        Stream &s = streams()[i];
        if (s.nHandle != (int16_t)wHandle) continue;
        if (wOffsetOf(s.pBuffer) != wOffset || wCount > s.wBufferSize) fail("a transfer outside its stream's buffer");
        return reinterpret_cast<uint8_t *>(s.pBuffer);
    }
    fail("a transfer on a handle no stream holds");
}

bool error(DOSREGS *r, uint16_t wCode)
{
    r->eflags |= EFLAGS_CF;
    r->eax = wCode;
    return false;
}

}  // namespace

void vInitRegs(DOSREGS *pRegs)
{
    memset(pRegs, 0, sizeof *pRegs);
    pRegs->eflags = EFLAGS_IF;
}

extern "C" void vInt21(DOSREGS *r)
{
    r->eflags &= ~EFLAGS_CF;
    const uint8_t ah = uint8_t(r->eax >> 8), al = uint8_t(r->eax);
    const uint16_t bx = uint16_t(r->ebx), cx = uint16_t(r->ecx), dx = uint16_t(r->edx);
    auto name = [&]() -> std::string {
        if (!gpName || wOffsetOf(gpName) != dx) fail("a file name not where the call put it");
        return gpName;
    };
    auto open_handle = [&](const std::string &n, bool bRead, bool bWrite) {
        int h = FIRST_FILE_HANDLE;
        while (gHandles.count(h)) ++h;
        if (h >= MAX_HANDLES) return error(r, 4);
        gHandles[h] = {n, 0, bRead, bWrite};
        r->eax = uint32_t(h);
        return true;
    };
    auto handle = [&]() -> Handle * {
        auto it = gHandles.find(bx);
        return it == gHandles.end() ? nullptr : &it->second;
    };
    switch (ah) {
    case 0x3C:
        gDisk[name()].clear();
        open_handle(name(), true, true);
        return;
    case 0x3D:
        if (!gDisk.count(name())) return (void)error(r, 2);
        if (al > 2) return (void)error(r, 12);
        open_handle(name(), al != 1, al != 0);
        return;
    case 0x3E:
        if (!gHandles.erase(bx)) error(r, 6);
        return;
    case 0x3F: {
        if (bx == 0) return (void)(r->eax = 0);  // the console: nothing typed
        Handle *h = handle();
        if (!h || !h->read) return (void)error(r, h ? 5 : 6);
        uint8_t *p = buffer_of(bx, dx, cx);
        const std::vector<uint8_t> &f = gDisk[h->name];
        uint32_t n = h->pos >= f.size() ? 0 : std::min<uint32_t>(cx, uint32_t(f.size() - h->pos));
        if (n) memcpy(p, f.data() + h->pos, n);
        h->pos += n;
        r->eax = n;
        return;
    }
    case 0x40: {
        uint8_t *p = buffer_of(bx, dx, cx);
        if (bx == 1 || bx == 2) {
            if (bx == 1) gStdout.append(reinterpret_cast<char *>(p), cx);
            r->eax = cx;
            return;
        }
        Handle *h = handle();
        if (!h || !h->write) return (void)error(r, h ? 5 : 6);
        std::vector<uint8_t> &f = gDisk[h->name];
        if (f.size() < h->pos + cx) f.resize(h->pos + cx, 0);
        if (cx) memcpy(f.data() + h->pos, p, cx);
        h->pos += cx;
        r->eax = cx;
        return;
    }
    case 0x41:
        if (!gDisk.erase(name())) error(r, 2);
        return;
    case 0x42: {
        Handle *h = handle();
        if (!h) return (void)error(r, 6);
        const int64_t off = int32_t(uint32_t(cx) << 16 | dx);
        const int64_t base = al == 0 ? 0 : al == 1 ? h->pos : int64_t(gDisk[h->name].size());
        if (al > 2) return (void)error(r, 1);
        if (base + off < 0) return (void)error(r, 0x19);
        h->pos = uint32_t(base + off);
        r->eax = h->pos & 0xFFFF;
        r->edx = h->pos >> 16;
        return;
    }
    case 0x44:
        if (al != 0) return (void)error(r, 1);
        if (bx <= 2) return (void)(r->edx = (bx != 1 || gbStdoutDevice) ? 0x80 : 0);
        if (!handle()) return (void)error(r, 6);
        r->edx = 0;
        return;
    default: error(r, 1);
    }
}

namespace fuzz {

namespace {

// ---- the model: glibc's stdio on a file of the host's ----
// The file is removed and made again for every input, in a directory of this process's
// own: workers sharing one directory wait on its lock at every unlink.
const std::string &model_path()
{
    static std::string dir, path;
    if (path.empty()) {
        const char *tmp = getenv("TMPDIR");
        std::string t = std::string(tmp && *tmp ? tmp : "/tmp") + "/rzk-fuzz-stdio-XXXXXX";
        std::vector<char> name(t.begin(), t.end());
        name.push_back(0);
        if (!mkdtemp(name.data())) fail("mkdtemp");
        dir = name.data();
        path = dir + "/MODEL.DAT";
        atexit([] {
            remove(path.c_str());
            rmdir(dir.c_str());
        });
    }
    return path;
}

std::vector<uint8_t> model_bytes()
{
    std::vector<uint8_t> b;
    FILE *f = fopen(model_path().c_str(), "rb");
    if (!f) return b;
    for (int c; (c = fgetc(f)) != EOF;) b.push_back(uint8_t(c));
    fclose(f);
    return b;
}

const char *const kModes[6] = {"rb", "wb", "ab", "r+b", "w+b", "a+b"};
const char kName[] = "FILE.DAT";

struct Pair {
    RZK_FILE *d = nullptr;
    FILE *m = nullptr;
    bool bRead = false, bWrite = false;
    int nLast = 0;  // the last transfer: 0 none, 1 read, 2 write
    bool bUnget = false;
};

void check(bool ok, const char *what)
{
    if (!ok) fail(what);
}

std::string text(Reader &r, size_t nMax)
{
    std::string s;
    for (size_t n = r.u8() % (nMax + 1); n && r.n; --n) {
        char c = char(r.u8());
        s += c ? c : 'z';  // a C string: no NUL inside
    }
    return s;
}

void reset_state()
{
    static std::vector<uint8_t> start;
    uint8_t *p = reinterpret_cast<uint8_t *>(streams());
    if (start.empty()) start.assign(p, p + STREAMS * sizeof(Stream));
    memcpy(p, start.data(), start.size());
    gDisk.clear();
    gHandles.clear();
    gStdout.clear();
    remove(model_path().c_str());
}

bool do_open(Pair &s, unsigned nMode)
{
    const char *mode = kModes[nMode % 6];
    gpName = kName;
    s.d = dos_fopen(kName, mode);
    s.m = fopen(model_path().c_str(), mode);
    check((s.d != nullptr) == (s.m != nullptr), "fopen succeeds where C's does not, or fails");
    if (!s.d) return false;
    // Where an append stream starts is the implementation's choice (glibc: the end for
    // "a", the start for "a+"; the DOS runtime: the start): both go to the start.
    if (mode[0] == 'a') check(dos_fseek(s.d, 0, SEEK_SET) == 0 && fseek(s.m, 0, SEEK_SET) == 0, "fseek");
    s.bRead = mode[0] == 'r' || mode[1] == '+';
    s.bWrite = mode[0] != 'r' || mode[1] == '+';
    s.nLast = 0;
    s.bUnget = false;
    return true;
}

void do_close(Pair &s)
{
    check(dos_fclose(s.d) == 0 && fclose(s.m) == 0, "fclose failed");
    s.d = nullptr;
    s.m = nullptr;
    check(gDisk[kName] == model_bytes(), "the file's bytes differ from C's after fclose");
}

// Two places where glibc's fseek is not what C says, after a character given back and
// read again: from SEEK_CUR it can land past where ftell says the stream is (the file's
// offset after the read-ahead), so the model seeks from the start to ftell's answer,
// which C defines to be the same; and a seek to where the stream already is can leave
// the end-of-file flag set, which a successful fseek clears (no error flag is ever set
// on the model's side: the sequence makes no call that fails).
int model_seek(FILE *m, long off, int whence)
{
    int n = whence == SEEK_CUR ? fseek(m, ftell(m) + off, SEEK_SET) : fseek(m, off, whence);
    if (n == 0 && !ferror(m)) clearerr(m);
    return n;
}

// A transfer in the other direction than the last one: C wants a seek between them.
void turn(Pair &s, int nDir)
{
    if (s.nLast && s.nLast != nDir) {
        check(dos_fseek(s.d, 0, SEEK_CUR) == 0 && model_seek(s.m, 0, SEEK_CUR) == 0, "fseek before a turn failed");
        s.bUnget = false;
    }
    s.nLast = nDir;
}

void binary_op(Pair &s, uint8_t op, Reader &r)
{
    char a[64], b[64];
    if (gbTrace) fprintf(stderr, "rzk-fuzz: stdio: op %d at %ld (DOS %ld)\n", op & 15, ftell(s.m), dos_ftell(s.d));
    switch (op & 15) {
    case 0:
    case 1: {  // fputc
        if (!s.bWrite) return;
        turn(s, 2);
        int c = r.u8();
        check(dos_fputc(c, s.d) == fputc(c, s.m), "fputc");
        return;
    }
    case 2: {  // fputs
        if (!s.bWrite) return;
        turn(s, 2);
        std::string t = text(r, 40);
        check((dos_fputs(t.c_str(), s.d) >= 0) == (fputs(t.c_str(), s.m) >= 0), "fputs");
        return;
    }
    case 3: {  // fwrite
        if (!s.bWrite) return;
        turn(s, 2);
        size_t size = 1 + r.u8() % 3, count = r.u8() % 24;
        std::string t(size * count, 0);
        for (char &c : t) c = char(r.u8());
        check(dos_fwrite(t.data(), size, count, s.d) == fwrite(t.data(), size, count, s.m), "fwrite");
        return;
    }
    case 4: {  // fprintf
        if (!s.bWrite) return;
        turn(s, 2);
        std::string t = text(r, 12);
        int n = int(int16_t(r.u16()));
        unsigned x = r.u32();
        check(dos_fprintf(s.d, "%s|%d|%08lX|%5u.", t.c_str(), n, (unsigned long)x, x & 0xFFFF) ==
                  fprintf(s.m, "%s|%d|%08lX|%5u.", t.c_str(), n, (unsigned long)x, x & 0xFFFF),
              "fprintf");
        return;
    }
    case 5:
    case 6: {  // fgetc
        if (!s.bRead) return;
        turn(s, 1);
        check(dos_fgetc(s.d) == fgetc(s.m), "fgetc");
        s.bUnget = false;
        return;
    }
    case 7: {  // fgets
        if (!s.bRead) return;
        turn(s, 1);
        int n = 1 + r.u8() % 40;
        memset(a, 0x55, sizeof a);
        memset(b, 0x55, sizeof b);
        char *pd = dos_fgets(a, n, s.d), *pm = fgets(b, n, s.m);
        check((pd != nullptr) == (pm != nullptr) && (!pd || strcmp(a, b) == 0), "fgets");
        if (pd && *pd) s.bUnget = false;  // a size of 1 reads nothing: still given back
        return;
    }
    case 8: {  // fread
        if (!s.bRead) return;
        turn(s, 1);
        size_t size = 1 + r.u8() % 3, count = r.u8() % 20;
        memset(a, 0, sizeof a);
        memset(b, 0, sizeof b);
        size_t nd = dos_fread(a, size, count, s.d), nm = fread(b, size, count, s.m);
        check(nd == nm && memcmp(a, b, nd * size) == 0, "fread");
        if (count) s.bUnget = false;  // (a part of an element read counts too)
        return;
    }
    case 9: {  // ungetc (input): one at a time, not at the start
        uint8_t c = r.u8();
        if (!s.bRead || s.bUnget || s.nLast == 2 || ftell(s.m) <= 0) return;
        check(dos_ungetc(c, s.d) == ungetc(c, s.m), "ungetc");
        s.bUnget = true;
        s.nLast = 1;
        return;
    }
    case 10: {  // fseek, within the file and a little past its end
        // Never before the start (where a failed fseek leaves the flags is not C's to say):
        // from the start or from here to at most the file's size as far as it is known
        // (the disk's, or the position when data is pending) and a little past it; from the
        // end only onwards, since the file may be shorter than that.
        int whence = r.u8() % 3;
        long pos = ftell(s.m), size = std::max(long(gDisk[kName].size()), pos);
        long k = r.u8();
        long off = whence == SEEK_END ? k % 6 : k % (size + 6) - (whence == SEEK_CUR ? pos : 0);
        check(dos_fseek(s.d, off, whence) == model_seek(s.m, off, whence), "fseek");
        s.nLast = 0;
        s.bUnget = false;
        return;
    }
    case 11:  // ftell
        check(dos_ftell(s.d) == ftell(s.m), "ftell");
        return;
    case 12:  // rewind
        dos_rewind(s.d);
        rewind(s.m);
        s.nLast = 0;
        s.bUnget = false;
        return;
    case 13:  // the flags, and clearerr
        if (gbTrace)
            fprintf(stderr, "rzk-fuzz: stdio: eof %d %d, error %d %d\n", dos_feof(s.d), feof(s.m), dos_ferror(s.d),
                    ferror(s.m));
        check(!dos_feof(s.d) == !feof(s.m) && !dos_ferror(s.d) == !ferror(s.m), "feof or ferror");
        if (r.u8() & 1) {
            dos_clearerr(s.d);
            clearerr(s.m);
        }
        return;
    case 14:  // fflush after a write (after a read C leaves it open)
        if (s.nLast == 1) return;
        check(dos_fflush(s.d) == fflush(s.m), "fflush");
        check(s.nLast != 2 || gDisk[kName] == model_bytes(), "the file's bytes differ from C's after fflush");
        return;
    default: {  // fclose, then fopen again (or remove it first)
        uint8_t how = r.u8();
        do_close(s);
        if (how & 0x80) {
            gpName = kName;
            check(dos_remove(kName) == 0 && remove(model_path().c_str()) == 0, "remove");
            check(!gDisk.count(kName), "remove left the file");
        }
        do_open(s, how);
        return;
    }
    }
}

// Text mode: "\n" goes out as CR LF; CR LF comes in as "\n", a CR before anything else
// stays, ^Z ends the data.
std::string as_written(const std::string &t)
{
    std::string out;
    for (char c : t) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

std::string as_read(const std::vector<uint8_t> &raw)
{
    std::string out;
    for (size_t i = 0; i < raw.size() && raw[i] != 0x1A; ++i) {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        out += char(raw[i]);
    }
    return out;
}

void text_mode(Reader &r)
{
    std::string written, expected;
    gpName = kName;
    RZK_FILE *f = dos_fopen(kName, "w");
    check(f != nullptr, "fopen \"w\"");
    for (int k = 0; k < 4; ++k) {
        std::string t = text(r, 30);
        if (r.u8() & 1) {
            check(dos_fputs(t.c_str(), f) == 0, "fputs, text");
            written += t;
        } else {
            check(dos_fprintf(f, "%s\n", t.c_str()) == int(t.size()) + 1, "fprintf, text");
            written += t + "\n";
        }
    }
    check(dos_fclose(f) == 0, "fclose, text");
    const std::string raw_written = as_written(written);
    check(gDisk[kName] == std::vector<uint8_t>(raw_written.begin(), raw_written.end()),
          "text written otherwise than with CR LF for each \"\\n\"");

    // Any bytes at all, read back in text mode with fgetc and fgets.
    std::string raw = text(r, 60);
    gDisk[kName].assign(raw.begin(), raw.end());
    gpName = kName;
    f = dos_fopen(kName, "r");
    check(f != nullptr, "fopen \"r\"");
    std::string got;
    for (;;) {
        if (r.u8() & 1) {
            int c = dos_fgetc(f);
            if (c == EOF) break;
            got += char(c);
        } else {
            char line[64];
            if (!dos_fgets(line, 2 + r.u8() % 20, f)) break;  // size 1: the binary part
            got += line;
        }
    }
    check(dos_feof(f) != 0, "text read ends without the end-of-file flag");
    check(got == as_read(gDisk[kName]), "text read otherwise than CR LF as \"\\n\" up to ^Z");
    check(dos_fclose(f) == 0, "fclose, text read");
}

}  // namespace

int target_stdio(const uint8_t *p, size_t n)
{
    Reader r{p, n};
    reset_state();
    gbStdoutDevice = !(r.u8() & 1);

    Pair s;
    do_open(s, 1 + r.u8() % 5);  // never "rb" first: there is no file yet
    std::string expected;
    while (r.n > 8) {
        uint8_t op = r.u8();
        if ((op & 0xF0) == 0xF0) {  // standard output: printf, or the direct writers
            if ((op & 3) == 2) {
                // vStdoutWrite: the bytes as fwrite writes them ("\n" as CR LF); on a
                // file the buffer is written out exactly when they reach the count
                // nStdoutBeforeWrite gave (a device gives 0: every call goes out).
                const unsigned nBefore = dos_nStdoutBeforeWrite();
                // now and then the text that fills the buffer to its last byte less one,
                // then that byte: the write must come with the last
                std::string t = (op & 4) && nBefore > 1 ? std::string(nBefore - 1, 'x') : text(r, 40);
                const size_t nOut = gStdout.size(), nBytes = as_written(t).size();
                dos_vStdoutWrite(t.data(), unsigned(t.size()));
                expected += as_written(t);
                if (gbStdoutDevice)
                    check(nBefore == 0, "a device gives bytes before the write");
                else if (nBefore != 0)
                    check((gStdout.size() != nOut) == (nBytes >= nBefore),
                          "the buffer written out elsewhere than where nStdoutBeforeWrite said");
                if ((op & 4) && !gbStdoutDevice && nBefore > 1) {
                    check(dos_nStdoutBeforeWrite() == 1, "one byte less than the count left more than one");
                    const size_t nHeld = gStdout.size();
                    dos_vStdoutWrite("y", 1);
                    expected += "y";
                    check(gStdout.size() != nHeld, "the byte that fills the buffer did not write it out");
                }
            } else if ((op & 3) == 3) {
                // vStdoutHex: what printf("%0*lX%c") writes for each value of 2, 4 or 8 digits; runs long enough
                // to cross the stream's buffer.
                unsigned nDigits = 2u << (r.u8() % 3), nCount = r.u8() % 64;  // a byte, word or dword
                char cAfter = char(r.u8());
                if (cAfter == '\n') cAfter = ' ';
                uint32_t adwValues[64];
                for (unsigned i = 0; i < nCount; ++i) {
                    uint32_t v = uint32_t(r.u8()) << 24 | uint32_t(r.u8()) << 16 | uint32_t(r.u8()) << 8 | r.u8();
                    adwValues[i] = nDigits == 8 ? v : v & ((1u << (4 * nDigits)) - 1);
                    char item[16];
                    snprintf(item, sizeof item, "%0*lX%c", int(nDigits), (unsigned long)adwValues[i], cAfter);
                    expected.append(item, nDigits + 1);
                }
                dos_vStdoutHex(adwValues, nCount, nDigits, cAfter);
            } else {
                std::string t = text(r, 20);
                check(dos_printf("%s\n", t.c_str()) == int(t.size()) + 1, "printf");
                expected += as_written(t + "\n");
            }
            check(!gbStdoutDevice || gStdout == expected, "a device keeps output behind");
            check(gStdout == expected.substr(0, gStdout.size()), "standard output otherwise than written");
            continue;
        }
        if (op == 0xE0) break;  // on to the text mode
        if (s.d)
            binary_op(s, op, r);
        else
            do_open(s, op);
    }
    if (s.d) do_close(s);
    text_mode(r);
    check(dos_fflush(dos_stdout) == 0, "fflush of standard output");
    check(gStdout == expected, "standard output otherwise than written");
    return 0;
}

}  // namespace fuzz
