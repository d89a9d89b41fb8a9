// time.h - local time from the DOS clock, counted from 1970 with no time zone.
#ifndef RZK_DOS_TIME_H
#define RZK_DOS_TIME_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef long time_t;

struct tm {
    int tm_sec, tm_min, tm_hour, tm_mday, tm_mon, tm_year, tm_wday, tm_yday, tm_isdst;
};

time_t time(time_t *pTime);
char *ctime(const time_t *pTime);           // "Www Mmm dd hh:mm:ss yyyy\n", static buffer
char *asctime(const struct tm *pstTm);
struct tm *localtime(const time_t *pTime);
struct tm *gmtime(const time_t *pTime);     // the same: DOS knows no zone
time_t mktime(struct tm *pstTm);
double difftime(time_t t1, time_t t0);

#ifdef __cplusplus
}
#endif

#endif
