// logfile.cpp - the log's line on the simulated PC: appended to the host file, whole or
// not at all. disk_free=N gives the disk room for N bytes of such lines (a write past it
// writes what fits and fails, as DOS does on a full disk); write_protect=yes refuses
// every write (the critical error answered Fail) and the creation of a file. In a
// rehearsed batch the name is looked up inside the batch's folder, as fopen's are.
#include "platform/logfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/sim/sim.h"

int nLogAppend(const char *szDosName, const char *pText, unsigned nLength)
{
    const std::string name = sim::batch_file_name(szDosName);
    const char *szFile = name.c_str();
    sim::Machine &m = sim::machine();
    const sim::Config &c = m.config();
    struct stat st;
    bool blNew = stat(szFile, &st) != 0;
    if (blNew && c.write_protect) return LOG_NO_OPEN;
    int fd = open(szFile, O_WRONLY | O_CREAT | O_APPEND, 0666);
    if (fd < 0) return LOG_NO_OPEN;
    off_t old = lseek(fd, 0, SEEK_END);
    size_t room = nLength;
    if (c.write_protect)
        room = 0;
    else if (c.disk_free >= 0 && m.disk_written + room > uint64_t(c.disk_free))
        room = m.disk_written >= uint64_t(c.disk_free) ? 0 : size_t(uint64_t(c.disk_free) - m.disk_written);
    ssize_t n = room ? write(fd, pText, room) : 0;
    if (n > 0) m.disk_written += uint64_t(n);
    bool whole = old >= 0 && n == ssize_t(nLength);
    if (!whole && old >= 0 && ftruncate(fd, old) == 0) m.disk_written -= n > 0 ? uint64_t(n) : 0;
    if (close(fd) != 0) whole = false;
    if (!whole && blNew) unlink(szFile);
    return whole ? LOG_APPENDED : LOG_NO_WRITE;
}
