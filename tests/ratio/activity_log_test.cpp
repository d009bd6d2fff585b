// TRV.LOG: the check line each tested call leaves, as sysops' tools read it.
#include "ratio/activity_log.h"

#include <gtest/gtest.h>

#include "support/test_platform.h"

namespace torva::testing {
namespace {

struct LogCase {
  const char* name;
  const char* before;  // TRV.LOG before, or null for none
  Verdict verdict;
  const char* ratio_text;
  const char* caller;
  std::string after;
};

TEST(ActivityLog, OneWholeLineAppendedPerCheck) {
  const LogCase cases[] = {
      {"a new log", nullptr, Verdict::passed, "3", "JANE ROE", "PASSED;21:05:09;07-04-1996;-=[ 3 ]=- JANE ROE\r\n"},
      {"after the lines there", "FAILED;old\r\n", Verdict::failed, "3.2", "JOHN DOE",
       "FAILED;old\r\nFAILED;21:05:09;07-04-1996;-=[ 3.2 ]=- JOHN DOE\r\n"},
      // No ratio (no message since the base) leaves the brackets empty.
      {"no ratio", nullptr, Verdict::failed, "", "JANE ROE", "FAILED;21:05:09;07-04-1996;-=[  ]=- JANE ROE\r\n"},
      // A line left without its end (cut short, or edited by hand) is ended
      // first, with the mark of a cut line, so that this line stands on its
      // own and the cut one is read as cut.
      {"after a cut line", "PASSED;21:0", Verdict::passed, ".33", "ANN",
       "PASSED;21:0\x1a\r\nPASSED;21:05:09;07-04-1996;-=[ .33 ]=- ANN\r\n"},
      {"after a lone CR", "PASSED;old\r", Verdict::passed, "1", "ANN",
       "PASSED;old\rPASSED;21:05:09;07-04-1996;-=[ 1 ]=- ANN\r\n"},
      // The name as the host wrote it, whatever bytes it holds.
      {"an odd name", nullptr, Verdict::passed, "-3", "\x8e;\x01 x",
       "PASSED;21:05:09;07-04-1996;-=[ -3 ]=- \x8e;\x01 x\r\n"},
  };
  for (const LogCase& c : cases) {
    TestPlatform t;
    if (c.before) write_file(t.dir / "TRV.LOG", c.before);
    DoorRun run(t.platform);
    append_log_line(run, c.caller, c.verdict, c.ratio_text);
    EXPECT_EQ(read_file(t.dir / "TRV.LOG"), c.after) << c.name;
    EXPECT_EQ(t.face.transcript(), "") << c.name;
  }
}

}  // namespace
}  // namespace torva::testing
