// calendar.cpp - dates as seconds since 1970-01-01 00:00:00 and back, and the ctime text.
// DOS keeps local time only, so the seconds count local time with no zone applied; the
// arithmetic is unsigned 32-bit and holds until 2106.
#include "format.h"

namespace {

// Day offsets for a common year; both conversions add the leap day themselves from March on.
const uint16_t awDaysBeforeMonth[12] = { 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334 };
const char szWeekdays[] = "SunMonTueWedThuFriSat";
const char szMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
enum { SECONDS_PER_DAY = 86400, EPOCH_WEEKDAY = 4 /* 1970-01-01 was a Thursday */ };

bool blLeap(int nYear)
{
    return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0;
}

int nDaysInYear(int nYear)
{
    return blLeap(nYear) ? 366 : 365;
}

// Writes exactly two digits, zero-padded and without a terminator, and returns the position after
// them so calls can be chained.
char *pPutTwo(char *p, int n)
{
    *p++ = (char)('0' + n / 10 % 10);
    *p++ = (char)('0' + n % 10);
    return p;
}

}  // namespace

uint32_t dwSecondsSince1970(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond)
{
    uint32_t dwDays = 0;
    for (int y = 1970; y < nYear; y++)
        dwDays += (uint32_t)nDaysInYear(y);
    // An out-of-range month counts as January, which keeps the table index valid.
    if (nMonth < 1 || nMonth > 12)
        nMonth = 1;
    dwDays += awDaysBeforeMonth[nMonth - 1] + (uint32_t)(nDay - 1);
    // 2000-03-01: 10957 days of whole years + 59 + 0 + this leap day = 11017.
    if (nMonth > 2 && blLeap(nYear))
        dwDays++;
    return dwDays * SECONDS_PER_DAY + (uint32_t)(nHour * 3600 + nMinute * 60 + nSecond);
}

void vSplitSeconds(uint32_t dwSeconds, RZK_DATETIME *pstTime)
{
    uint32_t dwDays = dwSeconds / SECONDS_PER_DAY;
    uint32_t dwRest = dwSeconds % SECONDS_PER_DAY;
    pstTime->nHour = (int)(dwRest / 3600);
    pstTime->nMinute = (int)(dwRest / 60 % 60);
    pstTime->nSecond = (int)(dwRest % 60);
    // Must come before the year loop, which uses up dwDays; day 0 gives 4, Thursday, with Sunday
    // as 0.
    pstTime->nWeekday = (int)((dwDays + EPOCH_WEEKDAY) % 7);
    int nYear = 1970;
    while (dwDays >= (uint32_t)nDaysInYear(nYear))
        dwDays -= (uint32_t)nDaysInYear(nYear++);
    pstTime->nYear = nYear;
    pstTime->nYearday = (int)dwDays;
    int nMonth = 11;
    // Walks back from December to the last month starting on or before this zero-based day of the
    // year. Day 59 is 1 March in a common year, but in a leap year March starts at 60, so it is 29
    // February.
    while (nMonth > 0 && dwDays < awDaysBeforeMonth[nMonth] + (nMonth >= 2 && blLeap(nYear) ? 1u : 0u))
        nMonth--;
    dwDays -= awDaysBeforeMonth[nMonth] + (nMonth >= 2 && blLeap(nYear) ? 1u : 0u);
    pstTime->nMonth = nMonth + 1;
    pstTime->nDay = (int)dwDays + 1;
}

// szOut needs 26 bytes: 24 characters, the newline and the terminator.
void vFormatCtime(const RZK_DATETIME *pstTime, char *szOut)
{
    char *p = szOut;
    for (int i = 0; i < 3; i++)
        *p++ = szWeekdays[(pstTime->nWeekday % 7) * 3 + i];
    *p++ = ' ';
    // Adding 11 modulo 12 maps months 1..12 to 0..11 and keeps other non-negative values inside
    // the name table.
    for (int i = 0; i < 3; i++)
        *p++ = szMonths[((pstTime->nMonth + 11) % 12) * 3 + i];
    *p++ = ' ';
    p = pPutTwo(p, pstTime->nDay);
    *p++ = ' ';
    p = pPutTwo(p, pstTime->nHour);
    *p++ = ':';
    p = pPutTwo(p, pstTime->nMinute);
    *p++ = ':';
    p = pPutTwo(p, pstTime->nSecond);
    *p++ = ' ';
    p = pPutTwo(p, pstTime->nYear / 100);
    p = pPutTwo(p, pstTime->nYear % 100);
    *p++ = '\n';
    *p = '\0';
}
