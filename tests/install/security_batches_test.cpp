/*
 * Asks the questions about the SFSEC batch files in a temporary board folder, then compares the
 * printed text and the bytes left on the disk. ask() fills a session with the levels, queues the
 * typed answers and returns the transcript, which question() and told() spell out as expected. The
 * answers must be queued before the installer step runs, since it reads them as it goes. The tests
 * cover which levels are asked about, which answers count, where the line goes in an existing
 * file, and a file that cannot be read.
 */
#include "install/security_batches.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/error.h"
#include "support/test_platform.h"

namespace torva {
namespace {

using testing::crlf;
using testing::file_exists;
using testing::read_file;
using testing::TestPlatform;
using testing::write_file;

// The levels stay strings, as the session's configuration text has them, so that an empty one, "0"
// and " 0" can be told apart.
struct Levels {
  std::string violator;
  std::array<std::string, 6> checked;
};

// Runs the questions with the given levels and typed answers; returns what
// was printed.
std::string ask(TestPlatform& tp, const Levels& levels, std::string_view answers) {
  InstallSession session(tp.platform);
  session.config_text.violator_level = levels.violator;
  session.config_text.checked_levels = levels.checked;
  tp.face.type(answers);
  add_to_security_batches(session);
  return tp.face.transcript();
}

std::string question(std::string_view level, std::string_view answer) {
  return "Do you want us to automatically add TORVA to SFSEC" + std::string(level) + ".BAT ?" + std::string(answer) +
         "\n";
}

std::string told(std::string_view level, std::string_view outcome) {
  return "SFSEC" + std::string(level) + ".BAT: " + std::string(outcome) + "\n";
}

TEST(SecurityBatches, EmptyFurtherLevelsBecomeZeroAndAreNotAskedAbout) {
  TestPlatform tp;
  write_file(tp.dir / "SFSEC10.BAT", crlf({"TORVA TRV.CFG"}));
  // Two answers are typed for seven levels: the five empty ones must not use one up.
  std::string shown = ask(tp, {"20", {"10", "", "", "", "", ""}}, "y\nY\n");
  EXPECT_EQ(shown, question("20", "y") + told("20", "TORVA added") + question("10", "Y") +
                       told("10", "TORVA is there already; left as it was"));
  // Level 20 had no file, so one is made with the single line; the file of level 10 holds the line
  // already and keeps its bytes.
  EXPECT_EQ(read_file(tp.dir / "SFSEC20.BAT"), crlf({"TORVA TRV.CFG"}));
  EXPECT_EQ(read_file(tp.dir / "SFSEC10.BAT"), crlf({"TORVA TRV.CFG"}));
}

TEST(SecurityBatches, AsksAboutEveryLevelThatIsNeitherEmptyNorZero) {
  TestPlatform tp;
  // The violator level 5 is asked about first, then the checked levels in their order. The level "
  // 0" keeps its blank, so its question names "SFSEC 0.BAT".
  std::string shown = ask(tp, {"5", {"", "0", "30", " 0", "0", "40"}}, "n\nn\nn\nn\n");
  // An empty first level is none, as 0 is; only an exact "0" is zero.
  const std::string left = "left as it was";
  EXPECT_EQ(shown, question("5", "n") + told("5", left) + question("30", "n") + told("30", left) + question(" 0", "n") +
                       told(" 0", left) + question("40", "n") + told("40", left));
}

TEST(SecurityBatches, YesAndNoInAnyCaseAnythingElseAsksAgain) {
  struct Case {
    std::string answer;
    bool yes;
  };
  for (const Case& c : {Case{"y", true},
                        {"Y", true},
                        {"yes", true},
                        {"YeS", true},
                        {"n", false},
                        {"N", false},
                        {"no", false},
                        {"nO", false}}) {
    TestPlatform tp;
    // With all six checked levels at "0" only level 20 is asked about, so whether its file exists
    // afterwards shows how the answer was read.
    std::string shown = ask(tp, {"20", {"0", "0", "0", "0", "0", "0"}}, c.answer + "\n");
    EXPECT_EQ(file_exists(tp.dir / "SFSEC20.BAT"), c.yes) << "answer '" << c.answer << "'";
    EXPECT_EQ(shown, question("20", c.answer) + told("20", c.yes ? "TORVA added" : "left as it was")) << shown;
  }
  // Blanks are not trimmed and a word is not judged by its first letter, so " y" and "yess" are
  // both refused. The n typed after each one ends the asking.
  for (const std::string& answer :
       {std::string(" y"), std::string("y "), std::string(""), std::string("ja"), std::string("yess")}) {
    TestPlatform tp;
    std::string shown = ask(tp, {"20", {"0", "0", "0", "0", "0", "0"}}, answer + "\nn\n");
    EXPECT_FALSE(file_exists(tp.dir / "SFSEC20.BAT")) << "answer '" << answer << "'";
    EXPECT_EQ(shown,
              question("20", answer) + "Please answer y or n.\n" + question("20", "n") + told("20", "left as it was"))
        << shown;
  }
}

TEST(SecurityBatches, AddsTheLineBeforeTheFirstCtrlZUnlessTheFileRunsTheDoorAtLogOn) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  // A line counts as running the door at log-on in any letter case, with or without "@", a path or
  // .EXE; one with /D or behind REM does not count. For "SF" and four Ctrl-Z bytes, SF first gets
  // its missing line end, then the new line follows, then the same four bytes.
  const Case cases[] = {
      {"holds the line", crlf({"@ECHO OFF", "TORVA TRV.CFG", "SF"}), crlf({"@ECHO OFF", "TORVA TRV.CFG", "SF"})},
      {"lower case", crlf({"torva trv.cfg"}), crlf({"torva trv.cfg"})},
      {"with .EXE and @", crlf({"@TORVA.EXE TRV.CFG"}), crlf({"@TORVA.EXE TRV.CFG"})},
      {"with a path", crlf({"  C:\\TORVA\\torva.exe  TRV.CFG "}), crlf({"  C:\\TORVA\\torva.exe  TRV.CFG "})},
      {"door line only", crlf({"TORVA TRV.CFG /D"}), crlf({"TORVA TRV.CFG /D", "TORVA TRV.CFG"})},
      {"a remark only", crlf({"REM TORVA TRV.CFG"}), crlf({"REM TORVA TRV.CFG", "TORVA TRV.CFG"})},
      {"empty file", "", crlf({"TORVA TRV.CFG"})},
      {"last line unended", "@ECHO OFF\r\nSF", crlf({"@ECHO OFF", "SF", "TORVA TRV.CFG"})},
      {"ends in Ctrl-Z", crlf({"SF"}) + "\x1A", crlf({"SF", "TORVA TRV.CFG"}) + "\x1A"},
      {"padded with Ctrl-Z", "SF\x1A\x1A\x1A\x1A", crlf({"SF", "TORVA TRV.CFG"}) + "\x1A\x1A\x1A\x1A"},
      {"a log-on line after the Ctrl-Z is never run", crlf({"SF"}) + "\x1ATORVA TRV.CFG\r\n",
       crlf({"SF", "TORVA TRV.CFG"}) + "\x1ATORVA TRV.CFG\r\n"},
      {"LF line ends", "SF\nDOOR\n", "SF\nDOOR\nTORVA TRV.CFG\n"},
      {"LF line ends, the last unended", "SF\nDOOR", "SF\nDOOR\nTORVA TRV.CFG\n"},
  };
  for (const Case& c : cases) {
    TestPlatform tp;
    write_file(tp.dir / "sfsec10.bat", c.before);
    ask(tp, {"10", {"0", "0", "0", "0", "0", "0"}}, "y\nn\n");
    EXPECT_EQ(read_file(tp.dir / "sfsec10.bat"), c.after) << c.name;
    EXPECT_FALSE(file_exists(tp.dir / "SFSEC10.BAT")) << c.name;  // the existing file was edited
    // A file that holds the line with this same configuration must not bring up the message meant
    // for another one.
    EXPECT_EQ(tp.face.transcript().find("already runs"), std::string::npos) << c.name;
  }
}

TEST(SecurityBatches, AFileRunningTheDoorWithAnotherConfigurationGetsNoSecondLineAndIsNamed) {
  TestPlatform tp;
  const std::string before = crlf({"TORVA OLD.CFG"});
  write_file(tp.dir / "SFSEC10.BAT", before);
  ask(tp, {"10", {"0", "0", "0", "0", "0", "0"}}, "y\nn\n");
  EXPECT_EQ(read_file(tp.dir / "SFSEC10.BAT"), before);
  EXPECT_NE(tp.face.transcript().find("SFSEC10.BAT already runs the door with OLD.CFG, so no second line was added"),
            std::string::npos)
      << tp.face.transcript();
}

TEST(SecurityBatches, ALevelAskedTwiceGetsTheLineOnce) {
  TestPlatform tp;
  // The listing taken at the start knows nothing of the file.
  write_file(tp.dir / "INSTALL.DIR", crlf({"SF.BAT"}));
  // Level 20 stands three times, as the violator level and as the first and sixth checked ones,
  // with a y for each. The later ones must find the line on the disk rather than go by the
  // listing.
  ask(tp, {"20", {"20", "", "", "", "", "20"}}, "y\ny\ny\n");
  EXPECT_EQ(read_file(tp.dir / "SFSEC20.BAT"), crlf({"TORVA TRV.CFG"}));
}

TEST(SecurityBatches, ListingSayingAFileIsThereDoesNotStopItsCreation) {
  TestPlatform tp;
  // Here the listing names a file that the disk lacks; going by the listing alone would leave the
  // line with nowhere to go.
  write_file(tp.dir / "INSTALL.DIR", crlf({"SFSEC10.BAT"}));
  ask(tp, {"10", {"0", "0", "0", "0", "0", "0"}}, "y\nn\n");
  EXPECT_EQ(read_file(tp.dir / "SFSEC10.BAT"), crlf({"TORVA TRV.CFG"}));
}

TEST(SecurityBatches, ABatchFileThatCannotBeReadEndsTheInstallerNamingIt) {
  TestPlatform tp;
  // A folder under the batch file's name cannot be read as a file even by root, whom a mode
  // without read permission would not stop.
  std::filesystem::create_directory(tp.dir / "SFSEC10.BAT");
  try {
    ask(tp, {"10", {"0", "0", "0", "0", "0", "0"}}, "y\nn\n");
    FAIL() << "the installer went on";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, ExitStatus::error_report);
    EXPECT_NE(exit.message.find("SFSEC10.BAT"), std::string::npos) << exit.message;
  }
}

}  // namespace
}  // namespace torva
