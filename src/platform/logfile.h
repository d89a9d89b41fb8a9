// logfile.h - a text appended to a file whole or not at all. The file is created when it
// is missing; a write that stops short (a full disk, a write-protected one, a critical
// error answered Fail) is taken back: the file is cut to its old length, or removed when
// this call created it, so it holds exactly what it held before. DOS: INT 21h handles (a
// write of 0 bytes at the old end cuts the file). Simulated PC: the host file, with the
// machine's disk room and write protection.
#ifndef RZK_PLATFORM_LOGFILE_H
#define RZK_PLATFORM_LOGFILE_H

enum { LOG_APPENDED = 0, LOG_NO_OPEN = 1, LOG_NO_WRITE = 2 };

int nLogAppend(const char *szFile, const char *pText, unsigned nLength);

#endif
