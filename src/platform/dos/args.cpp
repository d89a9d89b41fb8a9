// args.cpp - the DOS command tail (PSP offset 81h) split into C arguments. Portable, so
// the host tests can try the quoting rules; nothing can fail, extra arguments are dropped.
#include "format.h"

namespace {

char szProgramName[] = "RZ-K";

bool blArgSpace(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

int nSplitCommandTail(const char *pTail, int nLength, char *pText, char **apArgv, int nMaxArgs)
{
    int argc = 0;
    int i = 0;
    apArgv[argc++] = szProgramName;
    for (;;) {
        while (i < nLength && blArgSpace(pTail[i]))
            i++;
        if (i >= nLength || argc > nMaxArgs)
            break;
        apArgv[argc++] = pText;
        bool blQuoted = false;
        for (; i < nLength && (blQuoted || !blArgSpace(pTail[i])); i++) {
            if (pTail[i] == '"')
                blQuoted = !blQuoted;
            else
                *pText++ = pTail[i];
        }
        *pText++ = '\0';
    }
    apArgv[argc] = nullptr;
    return argc;
}
