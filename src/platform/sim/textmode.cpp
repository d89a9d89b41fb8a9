// textmode.cpp - DOS text mode for the files the program reads on the simulated PC. The
// DOS runtime (src/platform/dos/stdio.cpp, nTextGet) reads a text stream byte by byte:
// CR followed by LF gives LF, a CR followed by anything else stays (and the byte after it
// is read again on its own), and a Ctrl-Z ends the data for good. A stream opened with
// "r" here is the same: a host stream over the file that hands the C library's reader the
// translated bytes, so fgets, fgetc, feof and ferror see what they see on DOS. A read
// error of the file is the stream's read error. In a rehearsed batch every name the
// program opens or removes is looked up inside the batch's folder (batch.cpp).
#define _GNU_SOURCE 1
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/types.h>

#include <string>

#include "platform/sim/sim.h"
#include "platform/sim/textmode.h"

#undef fopen
#undef remove

namespace {

enum { CTRL_Z = 0x1A };

struct TextFile {
    FILE *pRaw;
    int nAgain = -1;     // a byte read after a lone CR, to be read again; -1 none
    bool blEnd = false;  // the end of the file or a Ctrl-Z was met
};

int nRawGet(TextFile *t)
{
    if (t->nAgain >= 0) {
        int c = t->nAgain;
        t->nAgain = -1;
        return c;
    }
    if (t->blEnd) return EOF;
    int c = fgetc(t->pRaw);
    if (c == EOF) t->blEnd = true;
    return c;
}

int nTextGet(TextFile *t)
{
    int c = nRawGet(t);
    if (c == CTRL_Z) {
        t->blEnd = true;
        return EOF;
    }
    if (c == '\r') {
        int cNext = nRawGet(t);
        if (cNext == '\n') return '\n';
        if (cNext != EOF) t->nAgain = cNext;
    }
    return c;
}

ssize_t text_read(void *pCookie, char *pBuffer, size_t nSize)
{
    TextFile *t = static_cast<TextFile *>(pCookie);
    size_t n = 0;
    while (n < nSize) {
        int c = nTextGet(t);
        if (c == EOF) break;
        pBuffer[n++] = static_cast<char>(c);
    }
    if (n == 0 && ferror(t->pRaw)) return -1;
    return static_cast<ssize_t>(n);
}

int text_close(void *pCookie)
{
    TextFile *t = static_cast<TextFile *>(pCookie);
    int nResult = fclose(t->pRaw);
    delete t;
    return nResult;
}

}  // namespace

FILE *rzk_sim_fopen(const char *szDosName, const char *szMode)
{
    // In a rehearsed batch the name is the batch's, inside its folder.
    std::string name = sim::batch_file_name(szDosName);
    const char *szName = name.c_str();
    if (strcmp(szMode, "r") != 0) return fopen(szName, szMode);
    FILE *pRaw = fopen(szName, "rb");
    if (!pRaw) return nullptr;
    static const cookie_io_functions_t io = {text_read, nullptr, nullptr, text_close};
    TextFile *t = new TextFile{pRaw};
    FILE *f = fopencookie(t, "r", io);
    if (!f) {
        int nError = errno;
        fclose(pRaw);
        delete t;
        errno = nError;
    }
    return f;
}

int rzk_sim_remove(const char *szDosName) { return remove(sim::batch_file_name(szDosName).c_str()); }
