// Where torva report --bulletin writes: never over a file of the board (a
// name that is one, through a link or a second name too, or a pair that is
// one file, is refused before anything is written), and the pair as a
// whole or not at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "files/system_calls.h"
#include "host/run_child.h"
#include "program/modes.h"
#include "support/board.h"
#include "support/small_disk.h"

namespace torva::testing {
namespace {

// A board with what the host and the door rely on in place: the
// configuration, the user file, TRV.LOG and a node's log, the host's
// batches and drop files, the skip files and a display file from the last
// call.
struct BulletinBoard : Board {
  BulletinBoard() {
    users(user_file({"10,ANN;00009;10", "20,BOB;00020;7"}));
    put("TRV.LOG", "FAILED;12:00:00;06-15-1996;-=[ 4.5 ]=- BOB\r\n");
    mkdir(path("NODE1").c_str(), 0755);
    put("NODE1/TRV.LOG", "PASSED;11:00:00;06-15-1996;-=[ .9 ]=- ANN\r\n");
    put("SF.BAT", "@ECHO OFF\r\n:DOOR_C\r\nTORVA TRV.CFG /D\r\nGOTO END\r\n:END\r\n");
    put("SFSEC10.BAT", "@ECHO OFF\r\nTORVA TRV.CFG\r\n");
    put("DOOR.SYS", door_sys("10", "9"));
    put("TRVRES.ANS", "the last caller's panel\r\n");
  }
  Ran report(std::vector<std::string> words) {
    words.insert(words.begin(), {TORVA_BINARY, "report"});
    return run_child(words, tp.dir.path());
  }
  // In-process, for the faults the system-call table arms.
  int report_here(std::vector<std::string> words) {
    tp.report.clear();
    words.insert(words.begin(), "report");
    return run_program(tp.platform, words, tp.report);
  }
};

std::string refusal(const std::string& rest) { return "torva report: --bulletin " + rest + "\n"; }
std::string own_file(const std::string& name, const std::string& what) {
  return refusal(name + " is " + what + "; name a file of its own for the bulletin");
}

TEST(BulletinFiles, ANameThatIsAFileOfTheBoardIsRefusedAndNothingIsWritten) {
  struct Case {
    std::vector<std::string> words;
    std::function<void(BulletinBoard&)> make;  // links and copies, before the look
    std::string line;
  };
  const Case cases[] = {
      {{"--bulletin", "BEHIND.ANS", "WORK/TRVUSER.DAT"}, nullptr, own_file("WORK/TRVUSER.DAT", "the user file")},
      {{"--bulletin", "TRV.CFG", "X.ASC"}, nullptr, own_file("TRV.CFG", "the configuration")},
      // The batch lines run the door with TRV.CFG, whichever one the report reads.
      {{"OTHER.CFG", "--bulletin", "X.ANS", "trv.cfg"},
       [](BulletinBoard& b) { b.put("OTHER.CFG", b.file("TRV.CFG")); },
       own_file("trv.cfg", "the configuration the host's batch lines run the door with")},
      {{"--bulletin", "trv.log", "SF.BAT"}, nullptr, own_file("trv.log", "the door's log")},
      {{"--log", "NODE1/TRV.LOG", "--bulletin", "X.ANS", "node1\\trv.log"},
       nullptr,
       own_file("node1\\trv.log", "a log named after --log")},
      {{"--bulletin", "X.ANS", "SF.BAT"}, nullptr, own_file("SF.BAT", "a file of the host")},
      {{"--bulletin", "DOOR.SYS", "X.ASC"}, nullptr, own_file("DOOR.SYS", "a drop file the host writes for the door")},
      // Not there yet, but the host would run it at the next log-on of level 30.
      {{"--bulletin", "X.ANS", "sfsec30.bat"}, nullptr, own_file("sfsec30.bat", "a log-on batch of the host")},
      {{"--bulletin", "SKIP.ANS", "SKIP.ASC"},
       nullptr,
       own_file("SKIP.ANS", "the ANSI skip file of line 7 of TRV.CFG")},
      {{"--bulletin", "TRVRES.ANS", "X.ASC"},
       nullptr,
       own_file("TRVRES.ANS", "the ANSI display file of line 1 of TRV.CFG")},
      // The display file of a call yet to come, not there now.
      {{"--bulletin", "X.ANS", "trvres.asc"},
       nullptr,
       own_file("trvres.asc", "the plain display file of line 2 of TRV.CFG")},
      {{"--bulletin", "USERS.ANS", "X.ASC"},
       [](BulletinBoard& b) { ASSERT_EQ(symlink("WORK/TRVUSER.DAT", b.path("USERS.ANS").c_str()), 0); },
       own_file("USERS.ANS", "the user file (WORK\\trvuser.dat)")},
      {{"--bulletin", "X.ANS", "CFG.ASC"},
       [](BulletinBoard& b) { ASSERT_EQ(link(b.path("TRV.CFG").c_str(), b.path("CFG.ASC").c_str()), 0); },
       own_file("CFG.ASC", "the configuration (TRV.CFG)")},
      // A link to a log not made yet would have the door append to the bulletin.
      {{"--bulletin", "X.ANS", "LOG.ASC"},
       [](BulletinBoard& b) {
         std::remove(b.path("TRV.LOG").c_str());
         ASSERT_EQ(symlink("TRV.LOG", b.path("LOG.ASC").c_str()), 0);
       },
       own_file("LOG.ASC", "the door's log (TRV.LOG)")},
      {{"--bulletin", "SAME", "SAME"},
       nullptr,
       refusal("SAME and SAME are one file; name two files, the ANSI one and the plain one")},
      {{"--bulletin", "BEHIND.ANS", "behind.ans"},
       nullptr,
       refusal("BEHIND.ANS and behind.ans are one file; name two files, the ANSI one and the plain one")},
  };
  for (const Case& c : cases) {
    BulletinBoard b;
    if (c.make) c.make(b);
    const auto before = files_under(b.tp.dir.path());
    const Ran ran = b.report(c.words);
    EXPECT_EQ(ran.status, 2) << c.line;
    EXPECT_EQ(ran.err, c.line);
    EXPECT_EQ(ran.out, "") << c.line;
    EXPECT_TRUE(files_under(b.tp.dir.path()) == before) << c.line << " changed a file";
  }
}

// Rewriting the last bulletin is what the option is for.
TEST(BulletinFiles, AnEarlierBulletinIsWrittenAnew) {
  BulletinBoard b;
  b.put("BEHIND.ANS", "old ansi\r\n");
  b.put("BEHIND.ASC", "old ascii\r\n");
  const Ran ran = b.report({"--bulletin", "BEHIND.ANS", "BEHIND.ASC"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out, "torva report: BEHIND.ANS and BEHIND.ASC list 1 caller whose last check FAILED\n");
  EXPECT_NE(b.file("BEHIND.ASC").find("  BOB                      : 1:4.5  checked 06-15-1996\r\n"), std::string::npos);
  EXPECT_NE(b.file("BEHIND.ANS").find("BOB"), std::string::npos);
}

// The second file's folder is not there: the first, new or old, stays as it was.
TEST(BulletinFiles, APlainFileThatCannotBeMadeLeavesTheAnsiOneAsItWas) {
  for (const bool ansi_there : {false, true}) {
    BulletinBoard b;
    if (ansi_there) b.put("NEW.ANS", "old ansi\r\n");
    const auto before = files_under(b.tp.dir.path());
    const Ran ran = b.report({"--bulletin", "NEW.ANS", "NODIR/NEW.ASC"});
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.err,
              "torva report: NODIR/NEW.ASC: path not found (error 76); make the folder, or name a file in a folder "
              "that exists\n");
    EXPECT_TRUE(files_under(b.tp.dir.path()) == before) << "with NEW.ANS there: " << ansi_there;
  }
}

TEST(BulletinFiles, ADiskThatFillsOnThePlainFileLeavesBothAsTheyWere) {
  BulletinBoard b;
  const std::string small = b.path("SMALL");
  SmallDisk disk(small);
  if (!disk.refusal().empty()) GTEST_SKIP() << disk.refusal();
  b.put("SMALL/B.ASC", "old ascii\r\n");
  // Room for the ANSI file's page, none for the plain one's.
  disk.fill(4096);
  const auto before = files_under(small);
  const Ran ran = b.report({"--bulletin", "SMALL/B.ANS", "SMALL/B.ASC"});
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.err,
            "torva report: SMALL/B.ASC: disk full (error 61); make room on the disk and run the command again; "
            "nothing was changed\n");
  EXPECT_TRUE(files_under(small) == before) << "a file of the pair changed, or a new one was left";
}

// The same faults met in the program itself, by any user: a write that
// fails leaves both files as they were; a rename that fails once the
// first is in place is told as such.
TEST(BulletinFiles, APairHalfWrittenIsNeverToldAsNothingChanged) {
  using sys::Call, sys::Fault;
  struct Case {
    Fault fault;
    bool ansi_new;
    std::string line;
  };
  const Case cases[] = {
      {Fault(Call::write, ENOSPC).on("BEHIND.ASC").stays(), false,
       "torva report: BEHIND.ASC: disk full (error 61); make room on the disk and run the command again; nothing "
       "was changed"},
      {Fault(Call::flush, EIO).on("BEHIND.ASC"), false,
       "torva report: BEHIND.ASC: device I/O error (error 57); see the exit statuses in TORVA.DOC"},
      {Fault(Call::rename, EIO).on("BEHIND.ASC"), true,
       "torva report: BEHIND.ASC: device I/O error (error 57); BEHIND.ANS was written but BEHIND.ASC was not, so "
       "the two differ: run the command again"},
  };
  for (const Case& c : cases) {
    BulletinBoard b;
    b.put("BEHIND.ANS", "old ansi\r\n");
    b.put("BEHIND.ASC", "old ascii\r\n");
    sys::FaultScope faults;
    sys::arm(c.fault);
    EXPECT_EQ(b.report_here({"--bulletin", "BEHIND.ANS", "BEHIND.ASC"}), 2) << c.line;
    EXPECT_GT(sys::faults_hit(), 0) << c.line;
    sys::disarm_all();
    EXPECT_EQ(b.tp.report, c.line);
    EXPECT_EQ(b.file("BEHIND.ANS") != "old ansi\r\n", c.ansi_new) << c.line;
    EXPECT_EQ(b.file("BEHIND.ASC"), "old ascii\r\n") << c.line;
    for (const auto& [path, bytes] : files_under(b.tp.dir.path()))
      EXPECT_EQ(path.find("torva-new"), std::string::npos) << path << " was left: " << c.line;
  }
}

}  // namespace
}  // namespace torva::testing
