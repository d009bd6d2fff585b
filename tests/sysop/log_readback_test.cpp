// What torva report and torva check read back from TRV.LOG, run as the
// sysop runs them, on a board whose log the door itself wrote where it
// can: a caller whose name holds a NUL, the holes a power cut leaves, the
// door's failed runs, and checks made under another required ratio.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "check/fixture_board.h"
#include "host/run_child.h"
#include "support/board.h"

namespace torva::testing {
namespace {

// The sound board of the check's tests (ratio 1:3, checked after 5
// calls, violator level 5, levels 10 and 20), run through the binary.
struct LogBoard : CheckBoard {
  std::string dir() const { return tp.dir.path(); }
  Ran torva(std::vector<std::string> words) {
    words.insert(words.begin(), TORVA_BINARY);
    return run_child(words, dir());
  }
  // A log-on as the host makes it: the drop files, then the door.
  Ran log_on(std::string_view name, std::string_view level, std::string_view messages) {
    put("DOOR.SYS", door_sys(level, messages));
    put("SFDOORS.DAT", sfdoors(name, level));
    return torva({"TRV.CFG"});
  }
  std::string log() const { return read_file(tp.dir / "TRV.LOG"); }
};

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

const std::string kSam = std::string("SAM") + '\0' + "X";

// The door writes a name as the host gave it, NUL and all: its lines for
// that caller are checks like any other, not a power cut's damage.
TEST(LogReadback, ACallerWhoseNameHoldsANulIsStillListedAsFailed) {
  LogBoard b;
  b.put("WORK/TRVUSER.DAT", crlf({"--- TORVA v1.10 ---", "----[07-04-1996]----- ", "20," + kSam + ";00010;0"}));
  ASSERT_EQ(b.log_on(kSam, "20", "0").status, 0);
  ASSERT_EQ(b.log_on(kSam, "20", "0").status, 0);
  ASSERT_EQ(count_of(b.log(), "FAILED;"), 2u) << b.log();
  ASSERT_NE(b.log().find(" ]=- " + kSam + "\r\n"), std::string::npos);

  Ran report = b.torva({"report"});
  EXPECT_EQ(report.status, 0) << report.err;
  EXPECT_EQ(report.err, "");
  // The NUL shows as a blank on the terminal.
  EXPECT_NE(report.out.find("\nSAM X                            20    12     0  "), std::string::npos) << report.out;
  EXPECT_NE(report.out.find(" FAILED none\n"), std::string::npos) << report.out;
  // What TORVA knows is its check, not the host's level now.
  EXPECT_NE(report.out.find("\n1 caller, 1 FAILED their last check, 0 not yet tested; required ratio 1:3\n"
                            "A FAILED lowered the caller to 5; TORVA knows its checks, not the host's level:\n"
                            "if the host still has 5, give back the GIVE BACK level (a PASSED does it too).\n"),
            std::string::npos)
      << report.out;

  Ran bulletin = b.torva({"report", "--bulletin", "BEHIND.ANS", "BEHIND.ASC"});
  EXPECT_EQ(bulletin.status, 0) << bulletin.err;
  EXPECT_EQ(bulletin.out, "torva report: BEHIND.ANS and BEHIND.ASC list 1 caller whose last check FAILED\n");
  const std::string ascii = read_file(b.tp.dir / "BEHIND.ASC");
  EXPECT_NE(ascii.find("\r\n-------------  LAST CHECK FAILED  --------\r\n"), std::string::npos) << ascii;
  EXPECT_NE(ascii.find("\r\n  SAM?X                    : no messages  checked "), std::string::npos) << ascii;

  Ran check = b.torva({"check"});
  EXPECT_EQ(check.out.find("TRV.LOG"), std::string::npos) << check.out;
}

// Holes show where the door never writes a NUL; each damaged line is
// named once, by the report and by the check alike, and the caller's own
// NUL beside them is no damage.
TEST(LogReadback, EachHoleIsNamedOnceAndANameWithANulIsNone) {
  LogBoard b;
  const std::string jane = "FAILED;10:00:00;06-14-1996;-=[ 4.5 ]=- JANE ROE\r\n";
  b.put("TRV.LOG", jane +                                                           // 1
                       "PASSED;11:00:00;06-14-1996;-=[ 2.5 ]=- " + kSam + "\r\n" +  // 2: the caller's
                       "PASS" + std::string(3, '\0') + ";12:00:00;06-14-1996;-=[ 2 ]=- JANE ROE\r\n" +    // 3
                       "PASSED;12:00:00;06-1" + std::string(6, '\0') + ";-=[ 2 ]=- JANE ROE\r\n" +        // 4
                       "PASSED;12:00:00;06-14-1996;-=[ 2" + std::string(2, '\0') + " ]=- JANE ROE\r\n" +  // 5
                       std::string(4096, '\0') + "\x1a\r\n" +                                             // 6
                       "PASSED;13:00:00;06-14-1996;-=[ 1 ]=- JOHN DOE\r\n");                              // 7
  const std::string nul = " holds NUL bytes (blocks the disk never wrote before a power cut)";

  Ran report = b.torva({"report"});
  EXPECT_EQ(report.status, 1);
  std::string expected;
  for (int line : {3, 4, 5, 6})
    expected += "torva report: TRV.LOG line " + std::to_string(line) + nul +
                "; no check is read from it: delete the line (the door adds its next line on a line of its own)\n";
  EXPECT_EQ(report.err, expected);
  EXPECT_NE(report.out.find("\nJANE ROE                         20    10    40  06-14-1996 FAILED 1:4.5\n"),
            std::string::npos)
      << report.out;
  EXPECT_NE(report.out.find("\nJOHN DOE                         10     3    12  06-14-1996 PASSED 1:1\n"),
            std::string::npos)
      << report.out;

  Ran check = b.torva({"check"});
  EXPECT_EQ(check.status, 1);
  for (int line : {3, 4, 5, 6})
    EXPECT_EQ(count_of(check.out, "TRV.LOG line " + std::to_string(line) + ":" + nul + ";"), 1u) << line << "\n"
                                                                                                 << check.out;
  EXPECT_EQ(count_of(check.out, "TRV.LOG line"), 4u) << check.out;
  EXPECT_NE(check.out.find("torva check: 4 problems"), std::string::npos) << check.out;
}

// The door's own error entries, from failed runs, summed up: how many,
// and the last with its error, location and date.
TEST(LogReadback, TheDoorsFailuresAreToldByCheckAndReport) {
  LogBoard b;
  const Ran sound = b.torva({"check"});
  ASSERT_EQ(sound.status, 0) << sound.out;
  ASSERT_EQ(b.log_on("JOHN DOE", "10", "2").status, 0);  // a sound run: counted only
  std::filesystem::rename(b.tp.dir / "WORK/TRVUSER.DAT", b.tp.dir / "WORK/AWAY.DAT");
  EXPECT_EQ(b.log_on("JOHN DOE", "10", "2").status, 1);  // error 53 at 1500
  std::filesystem::rename(b.tp.dir / "WORK/AWAY.DAT", b.tp.dir / "WORK/TRVUSER.DAT");
  std::filesystem::remove(b.tp.dir / "DOOR.SYS");
  EXPECT_EQ(b.torva({"TRV.CFG"}).status, 1);  // error 53 at 1300
  const std::string log = b.log();
  ASSERT_EQ(count_of(log, "====[  53  1500]===="), 1u) << log;
  ASSERT_EQ(count_of(log, "====[  53  1300]===="), 1u) << log;
  // The date of the last entry, as its stamp line holds it.
  const size_t stamp = log.rfind("ERROR OCCURRED AT: ");
  const std::string date = log.substr(stamp + 28, 10);
  // Entries no door wrote, with numbers past the widths it writes (an
  // error read modulo 2^32 was told as "error 53"): not counted.
  for (const char* numbers : {"4294967349  1400", "2147483648  1400", "53  4294968696", "99999999999  1400"}) {
    std::ofstream(b.tp.dir / "TRV.LOG", std::ios::app | std::ios::binary)
        << crlf({std::string(41, '='), "ERROR OCCURRED AT: 15:51:46 01-04-2099", std::string(41, '='),
                 std::string("====[ ") + numbers + "]===="});
  }

  Ran check = b.torva({"check"});
  EXPECT_EQ(check.status, 0) << check.out;  // history, not a fault of the board now
  EXPECT_EQ(check.out, "TRV.LOG: the door failed 2 times; last: error 53 at 1300 on " + date +
                           ", file not found; TORVA.DOC, section 9, tells what the error and the location mean\n"
                           "torva check: TRV.CFG and the board are sound (2 records, door D)\n");

  Ran report = b.torva({"report"});
  EXPECT_EQ(report.status, 0) << report.err;
  EXPECT_NE(report.out.find("\nTRV.LOG: the door failed 2 times; the last:\n  error 53 at 1300 on " + date +
                            ", file not found\n"),
            std::string::npos)
      << report.out;
  // A table for a spreadsheet has no room for it.
  EXPECT_EQ(b.torva({"report", "--csv"}).out.find("door failed"), std::string::npos);
}

// A log linked to /dev/null, a board's way to do without one: the door
// writes into it, and the sysop's commands read it as a log of no checks
// (they refused it as "a device" and left the sysop no way to reset a
// caller).
TEST(LogReadback, ALogLinkedToDevNullHoldsNoChecks) {
  LogBoard b;
  std::filesystem::create_symlink("/dev/null", b.tp.dir / "TRV.LOG");
  ASSERT_EQ(b.log_on("JOHN DOE", "10", "12").status, 0);
  const Ran check = b.torva({"check"});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("TRV.LOG: is a device, such as /dev/null: the door's checks are not kept"),
            std::string::npos)
      << check.out;
  const Ran report = b.torva({"report"});
  EXPECT_EQ(report.status, 0) << report.err;
  EXPECT_NE(report.out.find("2 callers, 0 FAILED their last check"), std::string::npos) << report.out;
  EXPECT_EQ(b.torva({"report", "--csv"}).status, 0);
  EXPECT_EQ(b.torva({"user", "JOHN DOE"}).status, 0);
  const Ran reset = b.torva({"user", "JANE ROE", "--reset"});
  EXPECT_EQ(reset.status, 0) << reset.err;
  EXPECT_NE(read_file(b.tp.dir / "WORK/TRVUSER.DAT").find("20,JANE ROE;00000;40"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_symlink(b.tp.dir / "TRV.LOG"));
}

// The ratio went from 1:3 to 1:2 between the checks: each caller stands
// by the ratio of their own last check, and the two bins a change opens
// say what was required then.
TEST(LogReadback, TheChartPlacesEachCallerByTheRatioOfTheirOwnCheck) {
  LogBoard b;
  b.config_line(5, "2");
  b.put("WORK/TRVUSER.DAT", crlf({"--- TORVA v1.10 ---", "----[07-04-1996]----- ", "10,ANN;00029;0", "10,BOB;00028;0",
                                  "10,CAL;00015;0", "10,DOT;00010;0", "10,EVE;00030;0"}));
  b.put("TRV.LOG", crlf({"PASSED;10:00:00;06-14-1996;-=[ 2.9 ]=- ANN", "PASSED;10:00:00;06-14-1996;-=[ 2.8 ]=- BOB",
                         "FAILED;10:00:00;06-14-1996;-=[ 1.5 ]=- CAL", "PASSED;10:00:00;06-20-1996;-=[ 1 ]=- DOT",
                         "FAILED;10:00:00;06-20-1996;-=[ 3 ]=- EVE"}));
  Ran report = b.torva({"report"});
  ASSERT_EQ(report.status, 0) << report.err;
  const std::string bar(40, '#'), half(20, '#'), none(41, ' ');
  EXPECT_NE(report.out.find("Last checks, by the caller's ratio then (calls per message entered):\n"
                            "  up to 1:1     passed " +
                            half + std::string(21, ' ') +
                            "1\n"
                            "  up to 1:2     passed " +
                            none +
                            "0\n"
                            "  above 1:2     passed " +
                            bar +
                            " 2\n"
                            "                (checked when 1:3 or more was required)\n"
                            "  below 1:2     failed " +
                            half + std::string(21, ' ') +
                            "1\n"
                            "                (checked when less than 1:2 was required)\n"
                            "  up to 1:3     failed " +
                            half + std::string(21, ' ') +
                            "1\n"
                            "  up to 1:4     failed " +
                            none +
                            "0\n"
                            "  above 1:4     failed " +
                            none +
                            "0\n"
                            "  no messages   failed " +
                            none + "0\n"),
            std::string::npos)
      << report.out;
  for (const std::string& line : lines_of(report.out)) EXPECT_LE(line.size(), 80u) << line;
}

}  // namespace
}  // namespace torva::testing
