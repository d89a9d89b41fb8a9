// time.cpp - time() from the DOS clock (INT 21h 2Ah date, 2Ch time), as seconds since
// 1970-01-01 00:00:00 local time, and the ctime family over the portable calendar.
#include <stdint.h>
#include <time.h>

#include "dos.h"
#include "format.h"

namespace {

struct tm stTm;
char szCtime[26];

void vReadDate(DOSREGS *pR)
{
    vInitRegs(pR);
    pR->eax = 0x2A00;  // CX year, DH month, DL day
    vInt21(pR);
}

void vToTm(uint32_t dwSeconds, struct tm *pstTm)
{
    RZK_DATETIME stT;
    vSplitSeconds(dwSeconds, &stT);
    pstTm->tm_year = stT.nYear - 1900;
    pstTm->tm_mon = stT.nMonth - 1;
    pstTm->tm_mday = stT.nDay;
    pstTm->tm_hour = stT.nHour;
    pstTm->tm_min = stT.nMinute;
    pstTm->tm_sec = stT.nSecond;
    pstTm->tm_wday = stT.nWeekday;
    pstTm->tm_yday = stT.nYearday;
    pstTm->tm_isdst = 0;
}

}  // namespace

time_t time(time_t *pTime)
{
    // Date, time, date again: a read that straddles midnight takes the new day's date
    // with a time read after it.
    enum { CLOCK_READS_MAX = 3 };  // the date changes at most once in the middle
    DOSREGS stDate, stTime, stDate2;
    for (int nTry = 0; nTry < CLOCK_READS_MAX; nTry++) {
        vReadDate(&stDate);
        vInitRegs(&stTime);
        stTime.eax = 0x2C00;  // CH hour, CL minute, DH second
        vInt21(&stTime);
        vReadDate(&stDate2);
        if (stDate.edx == stDate2.edx && stDate.ecx == stDate2.ecx)
            break;
    }
    time_t t = (time_t)dwSecondsSince1970((int)(stDate.ecx & 0xFFFF), (int)((stDate.edx >> 8) & 0xFF),
                                          (int)(stDate.edx & 0xFF), (int)((stTime.ecx >> 8) & 0xFF),
                                          (int)(stTime.ecx & 0xFF), (int)((stTime.edx >> 8) & 0xFF));
    if (pTime)
        *pTime = t;
    return t;
}

struct tm *localtime(const time_t *pTime)
{
    vToTm((uint32_t)*pTime, &stTm);
    return &stTm;
}

struct tm *gmtime(const time_t *pTime)
{
    return localtime(pTime);
}

char *asctime(const struct tm *pstTm)
{
    RZK_DATETIME stT = { pstTm->tm_year + 1900, pstTm->tm_mon + 1, pstTm->tm_mday, pstTm->tm_hour,
                         pstTm->tm_min,         pstTm->tm_sec,     pstTm->tm_wday, pstTm->tm_yday };
    vFormatCtime(&stT, szCtime);
    return szCtime;
}

char *ctime(const time_t *pTime)
{
    return asctime(localtime(pTime));
}

time_t mktime(struct tm *pstTm)
{
    uint32_t dwSeconds = dwSecondsSince1970(pstTm->tm_year + 1900, pstTm->tm_mon + 1, pstTm->tm_mday, pstTm->tm_hour,
                                            pstTm->tm_min, pstTm->tm_sec);
    vToTm(dwSeconds, pstTm);
    return (time_t)dwSeconds;
}

double difftime(time_t t1, time_t t0)
{
    return (double)(t1 - t0);
}
