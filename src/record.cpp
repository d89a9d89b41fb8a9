// record.cpp - the result record of "-log <file>". The run's figures are collected in one
// bounded line buffer while the command works. The unit's identity and the DIMM inventory
// are the line's tail: kept together, moved behind any figure written after them, so the
// command's figures always come first; when a figure or an entry does not fit, whole
// inventory entries are dropped from the end and the line ends in "truncated=yes". End
// puts the head in front and appends the whole line to the log, or nothing at all.
#include "record.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "platform/conio.h"
#include "platform/logfile.h"

RZK_RECORD_GLOBALS(RZK_DEFINE_GLOBAL)

namespace {

// Text at the end of the line; what does not fit is taken back out and ends the piece.
void vPutV(const char *szFormat, va_list args)
{
    if (gblRecordOver)
        return;
    unsigned nRoom = gnRecordLimit - gnRecordLen;
    int n = vsnprintf(gacRecordLine + gnRecordLen, nRoom, szFormat, args);
    if (n < 0 || (unsigned)n >= nRoom) {
        gnRecordLen = gnRecordMark;
        gblRecordOver = TRUE;
    } else {
        gnRecordLen += (unsigned)n;
    }
}

void vPut(const char *szFormat, ...)
{
    va_list args;
    va_start(args, szFormat);
    gnRecordMark = gnRecordLen;
    vPutV(szFormat, args);
    va_end(args);
}

// The bytes of s with '"' and '\' escaped by '\' and every other byte below 20h or from
// 7Fh up written \xHH; each byte's text fits whole or not at all.
void vPutEscaped(const char *s)
{
    for (; *s != 0; s++) {
        uint8_t c = (uint8_t)*s;
        if (c == '"' || c == '\\')
            vPut("\\%c", c);
        else if (c < ' ' || c >= 0x7F)
            vPut("\\x%02X", c);
        else
            vPut("%c", c);
    }
}

// A value: as it is when it is not empty and holds only printable ASCII other than
// blank, '"', '\\', ':' and '='; else in double quotes, escaped.
void vPutValue(const char *s)
{
    Boolean blPlain = blOf(*s != 0);
    for (const char *p = s; *p != 0; p++)
        if ((uint8_t)*p <= ' ' || (uint8_t)*p >= 0x7F || strchr("\"\\:=", *p) != 0)
            blPlain = FALSE;
    if (blPlain) {
        vPut("%s", s);
        return;
    }
    vPut("\"");
    vPutEscaped(s);
    vPut("\"");
}

// No string, or one of blanks only: the firmware's way of giving none.
Boolean blBlank(const char *s)
{
    if (s != 0)
        for (; *s != 0; s++)
            if (*s != ' ')
                return FALSE;
    return TRUE;
}

// A DIMM entry's part after the size: nothing for none, else the value.
void vPutPart(const char *s)
{
    if (!blBlank(s))
        vPutValue(s);
}

void vReverse(unsigned nFrom, unsigned nTo)
{
    while (nFrom + 1 < nTo) {
        char c = gacRecordLine[nFrom];
        gacRecordLine[nFrom++] = gacRecordLine[--nTo];
        gacRecordLine[nTo] = c;
    }
}

// [nFrom, nMiddle) and [nMiddle, nTo) change places.
void vRotate(unsigned nFrom, unsigned nMiddle, unsigned nTo)
{
    vReverse(nFrom, nMiddle);
    vReverse(nMiddle, nTo);
    vReverse(nFrom, nTo);
}

// The tail behind every figure: at the end of the line.
void vTailToEnd()
{
    if (gnRecordTailLen == 0)
        gnRecordTail = gnRecordLen;
    else if (gnRecordTail + gnRecordTailLen != gnRecordLen)
        vRotate(gnRecordTail, gnRecordTail + gnRecordTailLen, gnRecordLen);
    gnRecordTail = gnRecordLen - gnRecordTailLen;
}

// The last inventory entry out of the line, to make room; FALSE when there is none.
Boolean blDropDimm()
{
    if (gnRecordDimms == 0)
        return FALSE;
    vTailToEnd();
    gnRecordLen = gnRecordTail + gawRecordDimm[--gnRecordDimms];
    gnRecordTailLen = gnRecordLen - gnRecordTail;
    gblRecordDimmsCut = gblRecordTruncated = TRUE;
    return TRUE;
}

void vBegin()
{
    gnRecordPiece = gnRecordMark = gnRecordLen;
    gblRecordOver = FALSE;
}

// The end of a figure or entry: TRUE when it fit; else it is taken out whole.
Boolean blFits()
{
    if (!gblRecordOver)
        return TRUE;
    gnRecordLen = gnRecordPiece;
    gblRecordOver = FALSE;
    gblRecordTruncated = TRUE;
    return FALSE;
}

// A piece of the tail starts at the line's end, the tail moved there first.
void vTailBegin()
{
    vTailToEnd();
    vBegin();
}

}  // namespace

void vRecordCommand(int argc, char *argv[])
{
    // The arguments one blank apart; one that is empty or holds a blank in (escaped)
    // double quotes, so the text gives the same arguments back. A command line longer
    // than CMD's share of the line (only a host's can be) keeps what fits and ends in
    // "...": the figures after it stay.
    vBegin();
    gnRecordLimit = RECORD_HEAD + RECORD_CMD_MAX - 4;  // room for the closing ..."
    vPut("CMD=\"");
    for (int k = 1; k < argc && !gblRecordOver; k++) {
        const char *szQuote =
            (argv[k][0] == 0 || strchr(argv[k], ' ') != 0 || strchr(argv[k], '\t') != 0) ? "\\\"" : "";
        vPut(k > 1 ? " %s" : "%s", szQuote);
        vPutEscaped(argv[k]);
        vPut("%s", szQuote);
    }
    Boolean blCut = gblRecordOver;
    gblRecordOver = FALSE;
    gnRecordLimit = RECORD_LIMIT;
    vPut(blCut ? "...\"" : "\"");
}

void vRecordLog(const char *szFile)
{
    gszRecordLogFile = szFile;
}

void vRecordDone()
{
    gblRecordDone = TRUE;
}

void vRecordError(const char *szCause)
{
    if (gszRecordError != 0)
        return;
    gszRecordError = szCause;
    vRecordFigures("error=%s", szCause);
}

// A figure goes before the tail; inventory entries make room for it, from the last. One
// that still does not fit is dropped with every later one.
void vRecordFigures(const char *szFormat, ...)
{
    va_list args;

    while (!gblRecordFiguresCut) {
        vBegin();
        vPut(" ");
        va_start(args, szFormat);
        vPutV(szFormat, args);
        va_end(args);
        if (!gblRecordOver)
            return;
        gnRecordLen = gnRecordPiece;
        gblRecordOver = FALSE;
        if (!blDropDimm())
            gblRecordFiguresCut = gblRecordTruncated = TRUE;
    }
}

void vRecordUnit(const char *szKey, const char *szValue)
{
    vTailBegin();
    vPut(" %s=", szKey);
    vPutValue(blBlank(szValue) ? "" : szValue);
    if (blFits())
        gnRecordTailLen = gnRecordLen - gnRecordTail;
}

void vRecordDIMM(uint16_t wPosition, const char *szLocator, uint32_t dwSize_MB, const char *szType, uint16_t wSpeed_MB,
                 const char *szManufacturer, const char *szPart, const char *szSerial)
{
    if (gblRecordDimmsCut || gnRecordDimms == RECORD_DIMM_MAX) {
        gblRecordDimmsCut = gblRecordTruncated = TRUE;
        return;
    }
    vTailBegin();
    vPut(" dimm%u=", (unsigned)wPosition);
    vPutValue(szLocator);
    vPut(dwSize_MB == RECORD_UNKNOWN ? ":unknown:" : ":%lu:", (unsigned long)dwSize_MB);
    vPutPart(szType);
    vPut(":%u:", (unsigned)wSpeed_MB);
    vPutPart(szManufacturer);
    vPut(":");
    vPutPart(szPart);
    vPut(":");
    vPutPart(szSerial);
    if (!blFits()) {
        gblRecordDimmsCut = TRUE;
        return;
    }
    gawRecordDimm[gnRecordDimms++] = (uint16_t)(gnRecordPiece - gnRecordTail);
    gnRecordTailLen = gnRecordLen - gnRecordTail;
}
void vRecordSlot(uint32_t dwSize_MB, uint16_t wSpeed_MB)
{
    gdwRecordSlotSize_MB = dwSize_MB;
    gwRecordSlotSpeed_MB = wSpeed_MB;
}

void vRecordSlotCheck(Boolean blSpeed, uint16_t wSlot, uint32_t dwWant)
{
    vRecordFigures(blSpeed ? "slot=%u speed_mhz=%lu want_mhz=%lu" : "slot=%u size_mb=%lu want_mb=%lu", (unsigned)wSlot,
                   (unsigned long)(blSpeed ? gwRecordSlotSpeed_MB : gdwRecordSlotSize_MB), (unsigned long)dwWant);
}

void vRecordRead(int nWidth, uint32_t dwAdd, uint32_t dwData, Boolean blMask, uint32_t dwMask, Boolean blCheck,
                 uint32_t dwCheck)
{
    vRecordFigures("addr=%lX data=%0*lX", (unsigned long)dwAdd, 2 * nWidth, (unsigned long)dwData);
    if (blMask)
        vRecordFigures("mask=%0*lX", 2 * nWidth, (unsigned long)dwMask);
    if (blCheck)
        vRecordFigures("check=%0*lX", 2 * nWidth, (unsigned long)dwCheck);
    else
        gblRecordDone = TRUE;
}

void vRecordAging(uint64_t qwPasses, Boolean blMismatch, uint32_t dwAdd, uint32_t dwWrote, uint32_t dwRead)
{
    // One key once in a line: the first test's keys as they are, the later ones' a<N>_.
    char szPrefix[16] = "";
    if (++gnRecordAging > 1)
        snprintf(szPrefix, sizeof(szPrefix), "a%u_", gnRecordAging);
    vRecordFigures("%spasses=%llu", szPrefix, (unsigned long long)qwPasses);
    if (!blMismatch)
        return;
    gblRecordFailed = TRUE;
    vRecordFigures("%saddr=%lX %swrote=%08lX %sread=%08lX", szPrefix, (unsigned long)dwAdd, szPrefix,
                   (unsigned long)dwWrote, szPrefix, (unsigned long)dwRead);
}

Boolean blRecordWrite(int nReturnCode, const char *szRevision)
{
    if (gszRecordLogFile == 0)
        return TRUE;
    int nErrorlevel = nReturnCode & 0xFF;
    // A mismatch found is a failed check, also where another cause left nothing else to
    // check; ERROR is a run that checked nothing.
    const char *szResult = gblRecordFailed       ? "FAIL"
                           : gszRecordError != 0 ? "ERROR"
                           : nErrorlevel == 0    ? "PASS"
                           : gblRecordDone       ? "DONE"
                                                 : "FAIL";
    vTailToEnd();
    strcpy(gacRecordLine + gnRecordLen, gblRecordTruncated ? " truncated=yes\r\n" : "\r\n");

    time_t t = time(0);
    const struct tm *pstTm = localtime(&t);
    char acHead[RECORD_HEAD + 1];
    int nHead = snprintf(acHead, sizeof(acHead), "RZK %s %04d-%02d-%02d %02d:%02d:%02d RESULT=%s CODE=%d ", szRevision,
                         pstTm->tm_year + 1900, pstTm->tm_mon + 1, pstTm->tm_mday, pstTm->tm_hour, pstTm->tm_min,
                         pstTm->tm_sec, szResult, nErrorlevel);
    if (nHead <= 0 || nHead > RECORD_HEAD)
        return FALSE;
    char *pLine = gacRecordLine + RECORD_HEAD - nHead;
    memcpy(pLine, acHead, (unsigned)nHead);

    int nResult = nLogAppend(gszRecordLogFile, pLine, (unsigned)strlen(pLine));
    if (nResult == LOG_APPENDED)
        return TRUE;
    cprintf(nResult == LOG_NO_OPEN ? "ERROR!! Cannot Open Log File %s\n\r" : "ERROR!! Cannot Write Log File %s\n\r",
            gszRecordLogFile);
    return FALSE;
}
