// clock.cpp - the C library pieces whose results must be those of the DOS program: time()
// from the machine's clock, localtime() of it without a time zone, ctime() with the day
// as two digits ("Sun Dec 06 10:00:00 2026\n"), and rand()/srand() giving 0 to 32767 as
// the DOS C library does. Defined in the executable, they take precedence over the host
// C library's.
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "platform/sim/sim.h"

namespace {

// Civil date of a day count since 1970-01-01 (Howard Hinnant's algorithm).
void civil_from_days(int64_t z, int64_t *py, unsigned *pm, unsigned *pd)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *pd = doy - (153 * mp + 2) / 5 + 1;
    *pm = mp < 10 ? mp + 3 : mp - 9;
    *py = static_cast<int64_t>(yoe) + era * 400 + (*pm <= 2);
}

uint32_t gdwRandNext = 1;  // 32 bits, as an unsigned long is on DOS

}  // namespace

extern "C" time_t time(time_t *pt) noexcept
{
    sim::Machine &m = sim::machine();
    time_t now = static_cast<time_t>(m.clock);
    if (m.config().clock_step) ++m.clock;
    if (pt) *pt = now;
    return now;
}

// The machine's clock is its local time, as the DOS clock is: no time zone applies.
extern "C" struct tm *localtime(const time_t *pt) noexcept
{
    static struct tm stTm;
    int64_t t = *pt, days = t >= 0 ? t / 86400 : (t - 86399) / 86400, secs = t - days * 86400;
    int64_t y;
    unsigned mo, d;
    civil_from_days(days, &y, &mo, &d);
    stTm = {};
    stTm.tm_year = int(y - 1900);
    stTm.tm_mon = int(mo - 1);
    stTm.tm_mday = int(d);
    stTm.tm_hour = int(secs / 3600);
    stTm.tm_min = int(secs / 60 % 60);
    stTm.tm_sec = int(secs % 60);
    stTm.tm_wday = int(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
    return &stTm;
}

extern "C" char *ctime(const time_t *pt) noexcept
{
    static const char WEEKDAY[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char MONTH[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static char text[32];
    const struct tm *p = localtime(pt);
    snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %04lld\n", WEEKDAY[p->tm_wday], MONTH[p->tm_mon], p->tm_mday,
             p->tm_hour, p->tm_min, p->tm_sec, (long long)p->tm_year + 1900);
    return text;
}

// The generator of the C standard's example, as DOS C libraries have it: 15-bit results.
extern "C" int rand(void) noexcept
{
    gdwRandNext = gdwRandNext * 1103515245u + 12345u;
    return static_cast<int>((gdwRandNext / 65536u) % 32768u);
}

extern "C" void srand(unsigned int seed) noexcept { gdwRandNext = seed; }

// Called once at start: it puts this file into every executable, also when a shared
// library linked before the platform (the sanitizers' runtime) already offers time,
// localtime and ctime and the linker would otherwise not look here.
void sim::link_clock() {}
