// RZ-K.COM under a real DOS kernel (FreeDOS, BREAK ON), one boot per set-up: what DOS
// itself does to a program (Ctrl-C, Ctrl-Break, critical errors, a V86 memory manager)
// and the commands the stand-in also runs. See freedos_rig.h.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "freedos_rig.h"

using freedos_rig::FdJob;
using freedos_rig::FdLine;
using freedos_rig::FdLineResult;
using freedos_rig::FdResult;
using freedos_rig::Setup;

namespace {

constexpr uint32_t AGING_ADD = 0x300000;
constexpr uint32_t SAVED = 0x11223344;

FdLine Line(const std::string &szArgs) {
  FdLine l;
  l.szArgs = szArgs;
  return l;
}
FdLine Redirected(const std::string &szArgs) {
  FdLine l = Line(szArgs);
  l.blRedirect = true;
  return l;
}
// A line that gets szKey once it runs; with dwWatch, once the aging test has begun there.
FdLine Keyed(const std::string &szArgs, const std::string &szKey, uint32_t dwWatch = 0,
             unsigned nDelayMs = 300) {
  FdLine l = Line(szArgs);
  l.szKey = szKey;
  l.dwWatch = dwWatch;
  l.dwWatchFrom = SAVED;
  l.nDelayMs = nDelayMs;
  return l;
}

std::string szScreen(const FdLineResult &r) {
  std::string s;
  for (const std::string &row : r.screen) s += row + "\n";
  return s;
}

bool blOnScreen(const FdLineResult &r, const std::string &szText) {
  return szScreen(r).find(szText) != std::string::npos;
}

class RzkFreedos : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string szWhy;
    if (freedos_rig::szFreedosDir(&szWhy).empty()) GTEST_SKIP() << szWhy;
    ASSERT_TRUE(std::filesystem::is_regular_file(RZK_COM_PATH))
        << "RZ-K.COM is missing at " << RZK_COM_PATH << ": build the target rzk_com";
  }

  // Boots the batch once; the rig must reach the batch's end (a prompt or a hang would
  // keep it from there) and every line must have recorded its errorlevel.
  static FdResult Boot(const FdJob &job) {
    FdResult result = freedos_rig::RunBatch(job, RZK_COM_PATH, RZK_FREEDOS_RIG_COM);
    std::printf("[ FreeDOS  ] %s: %zu lines in %.1f s\n", freedos_rig::szSetupName(job.eSetup),
                job.lines.size(), result.dSeconds);
    EXPECT_TRUE(result.blOK) << result.szError;
    for (size_t i = 0; i < result.lines.size(); ++i) {
      const FdLineResult &r = result.lines[i];
      EXPECT_TRUE(r.blRan) << "line " << i << " (" << job.lines[i].szArgs << ") recorded no errorlevel";
      EXPECT_EQ(r.szKeyError, "") << "line " << i << " (" << job.lines[i].szArgs << ")";
      if (std::getenv("RZK_FREEDOS_SHOW"))
        std::printf("---- %zu: %s -> %s keys=%s\nVB %s\nVA %s\n%s\nOUT:\n%s\nLOG:\n%s\n", i,
                    job.lines[i].szArgs.c_str(), r.szErrorLevel.c_str(), r.szKeysLeft.c_str(),
                    r.szVectorsBefore.c_str(), r.szVectorsAfter.c_str(), szScreen(r).c_str(),
                    r.szOut.c_str(), r.szLog.c_str());
    }
    return result;
  }
};

// The batch of the plain and the XMS set-ups.
std::vector<FdLine> RealModeBatch() {
  std::vector<FdLine> l;
  l.push_back(Line("/?"));
  l.push_back(Line("/WD 200000 11223344"));
  l.push_back(Line("/RD 200000 -cd 11223344"));
  l.push_back(Redirected("/DD 200000 20003F"));
  l.push_back(Line("/WD 200000 0"));
  l.push_back(Line("/RF L03.OUT"));
  l.push_back(Line("/RD 200000 -cd 11223344"));
  for (int t = 1; t <= 6; ++t) l.push_back(Redirected("-4UI -t " + std::to_string(t) + " /S 2048 0"));
  l.push_back(Line("/CM 1 2048"));
  l.push_back(Line("/WD 200010 4D4B5A52"));
  l.push_back(Line("/T 200000 200100 RZKM"));
  // The aging test stopped by a key, by Ctrl-C and by Ctrl-Break, each from the same
  // saved value, which the check after it reads back.
  for (const char *szKey : {"x", "ctrl-c", "ctrl-pause"}) {
    l.push_back(Line("/WD 300000 11223344"));
    FdLine a = Keyed("/A 300000", szKey, AGING_ADD);
    a.blKeepLog = true;
    l.push_back(a);
    l.push_back(Line("/RD 300000 -cd 11223344"));
  }
  for (const char *szKey : {"ctrl-c", "ctrl-pause"}) {
    l.push_back(Keyed("/T 200000 FFFFFFF0 4D4B5A52 -h", szKey, 0, 1000));
    l.push_back(Keyed("/D 200000", szKey));
    FdLine d = Keyed("/D 200000", szKey);
    d.blRedirect = true;
    l.push_back(d);
  }
  // The probe with a Ctrl-C waiting: the aging test before it is stopped by the Ctrl-C
  // and leaves it unread, so DOS finds it while the probe has its counters out.
  l.push_back(Line("/WD 40FFFFC 11223344"));
  l.push_back(Line("/WW 40FFFFA 5566"));
  l.push_back(Line("/WD 7FFFFFC 99AABBCC"));
  l.push_back(Line("/WD 300000 11223344"));
  l.push_back(Keyed("/A 300000 -4UI -t 3 /S 2048 0", "ctrl-c", AGING_ADD));
  l.push_back(Line("/RD 40FFFFC -cd 11223344"));
  l.push_back(Line("/RW 40FFFFA -cd 5566"));
  l.push_back(Line("/RD 7FFFFFC -cd 99AABBCC"));
  // The write-protected drive B: as the current drive.
  FdLine wp = Line("/DD 200000 20000F -bin X.BIN");
  wp.blWriteProtected = true;
  l.push_back(wp);
  wp = Line("/A 90000000");
  wp.blWriteProtected = wp.blKeepLog = true;
  l.push_back(wp);
  l.push_back(Line("/WD 300000 11223344"));
  wp = Keyed("/A 300000", "ctrl-c", AGING_ADD);
  wp.blWriteProtected = wp.blKeepLog = true;
  l.push_back(wp);
  l.push_back(Line("/RD 300000 -cd 11223344"));
  return l;
}

TEST_F(RzkFreedos, Plain) {
  FdJob job;
  job.eSetup = Setup::Plain;
  job.lines = RealModeBatch();
  if (const char *p = std::getenv("RZK_FREEDOS_FIRST")) job.lines.erase(job.lines.begin(), job.lines.begin() + atoi(p));
  job.nTimeoutSeconds = 60;
  FdResult r = Boot(job);
}

}  // namespace
