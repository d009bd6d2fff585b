// Whole boards driven through the real binaries: sfhost lays the board out,
// torva install hooks the door in from scripted keys, and callers log on,
// enter messages and pick doors.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "host/run_child.h"
#include "hostfiles/batch_lines.h"

namespace torva::testing {
namespace {

struct Call {
  std::string command, name, argument;
};

class HostBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sfhost({"new", "board"}, root.path()).status, 0);
    write_file(board / "SKIP.ASC", "Your calls are being counted.\r\n");
    write_file(board / "SKIP.ANS", "\x1b[1;36mYour calls are being counted.\x1b[0m\r\n");
  }

  void install() {
    Ran ran = run_child({TORVA_BINARY, "install"}, board.path(), kHostInstallKeys);
    ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
  }

  // sfhost with the board directory after the command word.
  Ran host(std::vector<std::string> arguments) {
    auto command = arguments.begin() + (arguments.front() == "-q" ? 1 : 0);
    arguments.insert(command + 1, board.path());
    return sfhost(arguments, root.path());
  }

  // The callers as the host's user base holds them: name -> level.
  std::string level_of(const std::string& name) {
    for (const std::string& line : lines_of(read_file(board / "SFHOST.USR"))) {
      if (line.ends_with(";" + name)) return line.substr(0, line.find(';'));
    }
    return "(none)";
  }

  std::vector<std::string> log_lines() {
    return file_exists(board / "TRV.LOG") ? lines_of(read_file(board / "TRV.LOG")) : std::vector<std::string>{};
  }

  // The board's directory, inside the root.
  struct BoardDir {
    std::string where;
    const std::string& path() const { return where; }
    std::string operator/(std::string_view name) const { return where + "/" + std::string(name); }
  };

  TempDir root;
  BoardDir board{root / "board"};
};

TEST_F(HostBoard, NewLaysOutTheBoardAndRefusesToOverwriteIt) {
  std::vector<std::string> sf_bat = lines_of(read_file(board / "SF.BAT"));
  for (char letter = 'A'; letter <= 'F'; ++letter) {
    auto label = std::find(sf_bat.begin(), sf_bat.end(), std::string(":DOOR_") + letter);
    ASSERT_NE(label, sf_bat.end()) << letter;
    auto jump = std::find_if(label + 1, sf_bat.end(), [](const std::string& l) { return l.starts_with("GOTO"); });
    ASSERT_NE(jump, sf_bat.end());
    EXPECT_TRUE(std::none_of(label + 1, jump, [](const std::string& l) { return l.starts_with(":"); })) << letter;
  }
  EXPECT_EQ(sf_bat.back(), ":END");
  for (const char* name : {"SFDOOR.MNU", "SFINIT.BAT", "SFSEC10.BAT", "SFSEC20.BAT", "SFHOST.USR"}) {
    EXPECT_TRUE(file_exists(board / name)) << name;
  }
  EXPECT_TRUE(std::filesystem::is_directory(board / "WORK"));

  Ran again = sfhost({"new", "board"}, root.path());
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("already holds a board"), std::string::npos) << again.err;
}

// The whole life of two callers on an installed board. Required ratio 2,
// one call counted before checking starts, violators at level 5; SFSEC10.BAT
// runs the check, SFSEC5.BAT does not exist, door C is the "/D" run.
TEST_F(HostBoard, CallersAreCountedCheckedLoweredAndGivenTheirLevelBack) {
  install();
  EXPECT_EQ(lines_of(read_file(board / "SFDOOR.MNU"))[2], "TORVA Fix Security,SEC=5");
  EXPECT_FALSE(file_exists(board / "SFSEC5.BAT"));
  ASSERT_EQ(host({"start"}).status, 0);

  struct Step {
    std::vector<std::string> call;
    std::string level;  // the caller's level afterwards
    std::string shown;  // a line of what the caller is shown ("" for no display file)
    size_t log_lines;   // TRV.LOG lines so far
  };
  const Step steps[] = {
      {{"logon", "JANE ROE"}, "10", "", 0},                               // her record is made
      {{"logon", "JANE ROE"}, "10", "Your calls are being counted.", 0},  // 0 calls: counted only
      {{"logon", "JANE ROE"}, "10", "Your calls are being counted.", 0},  // 1 call: counted only
      {{"logon", "JANE ROE"}, "5", "            STATUS: FAILED", 1},      // 2 calls, no message
      {{"logon", "JANE ROE"}, "5", "", 1},                                // no SFSEC5.BAT: no check
      {{"door", "JANE ROE", "C"}, "5", "", 2},                            // 3 calls, no message
      {{"post", "JANE ROE", "2"}, "5", "", 2},
      {{"door", "JANE ROE", "C"}, "10", "", 3},  // 3 calls for 2: 1.5
      {{"logon", "JOHN DOE"}, "10", "", 3},
      {{"post", "JOHN DOE", "1"}, "10", "", 3},
      {{"logon", "JOHN DOE"}, "10", "Your calls are being counted.", 3},
      {{"logon", "JOHN DOE"}, "10", "Your calls are being counted.", 3},
      {{"logon", "JOHN DOE"}, "10", "            STATUS: PASSED", 4},  // 2 calls for 1: 2
      {{"logon", "JANE ROE"}, "10", "            STATUS: PASSED", 5},  // 3 calls for 2 again
  };
  int number = 0;
  for (const Step& step : steps) {
    ++number;
    Ran ran = host(step.call);
    ASSERT_EQ(ran.status, 0) << number << ran.out << ran.err;
    const std::string& name = step.call[1];
    EXPECT_EQ(level_of(name), step.level) << number << ran.out;
    EXPECT_EQ(log_lines().size(), step.log_lines) << number;
    if (step.call[0] != "logon") continue;
    EXPECT_NE(ran.out.find("security level "), std::string::npos) << number;
    if (step.shown.empty()) {
      EXPECT_NE(ran.out.find(name + " is shown no display file"), std::string::npos) << number << ran.out;
    } else {
      EXPECT_NE(ran.out.find(name + " is shown TRVRES.ASC:\n"), std::string::npos) << number << ran.out;
      EXPECT_NE(ran.out.find("\n" + step.shown + "\n"), std::string::npos) << number << ran.out;
    }
  }

  std::vector<std::string> log = log_lines();
  const char* const outcomes[] = {"FAILED", "FAILED", "PASSED", "PASSED", "PASSED"};
  const char* const callers[] = {"JANE ROE", "JANE ROE", "JANE ROE", "JOHN DOE", "JANE ROE"};
  const char* const ratios[] = {"[  ]", "[  ]", "[ 1.5 ]", "[ 2 ]", "[ 1.5 ]"};
  for (size_t i = 0; i < log.size(); ++i) {
    EXPECT_TRUE(log[i].starts_with(outcomes[i])) << log[i];
    EXPECT_TRUE(log[i].ends_with(std::string(" ]=- ") + callers[i])) << log[i];
    EXPECT_NE(log[i].find(ratios[i]), std::string::npos) << log[i];
  }

  // The drop files of the last call, as the door read them.
  std::vector<std::string> door_sys = lines_of(read_file(board / "DOOR.SYS"));
  ASSERT_EQ(door_sys.size(), 52u);
  EXPECT_EQ(door_sys[9], "JANE ROE");
  EXPECT_EQ(door_sys[14], "10");
  EXPECT_EQ(door_sys[51], "2");
  std::vector<std::string> sfdoors = lines_of(read_file(board / "SFDOORS.DAT"));
  ASSERT_EQ(sfdoors.size(), 34u);
  EXPECT_EQ(sfdoors[1], "JANE ROE");
  EXPECT_EQ(sfdoors[10], "10");
}

TEST_F(HostBoard, EachCallerIsShownTheirOwnPanel) {
  install();
  for (const char* name : {"ANN", "BEN"}) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(host({"logon", name}).status, 0);
  }
  ASSERT_EQ(host({"post", "BEN", "7"}).status, 0);
  // ANN's panel is in the display file now; BEN logs on and must see his.
  ASSERT_EQ(host({"logon", "ANN"}).status, 0);
  Ran ben = host({"logon", "BEN"});
  EXPECT_NE(ben.out.find("  MESSAGES ENTERED: 7\n"), std::string::npos) << ben.out;
  EXPECT_EQ(ben.out.find("FAILED"), std::string::npos) << ben.out;
  // CARL's first call writes no panel; BEN's is not shown to him.
  Ran carl = host({"logon", "CARL"});
  EXPECT_NE(carl.out.find("CARL is shown no display file"), std::string::npos) << carl.out;
  EXPECT_EQ(carl.out.find("MESSAGES ENTERED"), std::string::npos) << carl.out;
}

TEST_F(HostBoard, RefusesWhatTheBoardOrTheCallerDoesNotAllow) {
  install();
  ASSERT_EQ(host({"logon", "JANE ROE"}).status, 0);
  struct Case {
    std::vector<std::string> call;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {{"post", "NOBODY", "1"}, 1, "NOBODY has never logged on"},
      {{"door", "NOBODY", "A"}, 1, "NOBODY has never logged on"},
      {{"door", "JANE ROE", "B"}, 1, "may not open door B"},  // Star Trader needs level 20
      {{"door", "JANE ROE", "E"}, 1, "door E is not on the door menu"},
      {{"door", "JANE ROE", "G"}, 1, "A to Z but G and Q"},
      {{"post", "JANE ROE", "-3"}, 1, "whole number"},
      {{"logon", "JANE\nEVE"}, 1, "may hold no control character (code 10)"},
      {{"logon", "JANE\x1b[2JROE"}, 1, "may hold no control character (code 27)"},
      {{"logon"}, 2, "usage"},
      {{"visit", "JANE ROE"}, 2, "usage"},
  };
  for (const Case& c : cases) {
    Ran ran = host(c.call);
    EXPECT_EQ(ran.status, c.status) << c.says << ran.err;
    EXPECT_NE(ran.err.find(c.says), std::string::npos) << ran.err;
  }
  Ran nowhere = sfhost({"logon", "no-such-board", "JANE ROE"}, root.path());
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_EQ(level_of("JANE ROE"), "10");
}

// A start-up line of 20,000 IFs is refused by name and line, not run and
// not a crash; the lines after it still run. One just inside the limit runs.
TEST_F(HostBoard, ABatchLineTooLongForTheHostIsNamedAndPassedOver) {
  std::string ifs;
  for (int i = 0; i < 20000; ++i) ifs += "IF EXIST SF.BAT ";
  std::string fits = "ECHO fits";
  while (fits.size() + 16 <= kLongestBatchLine) fits = "IF EXIST SF.BAT " + fits;
  // A lone CR ends the command the interpreter takes from a line.
  write_file(board / "SFINIT.BAT",
             crlf({"@ECHO OFF", ifs + "ECHO never", fits, "ECHO after\r" + std::string(2000, 'x')}));
  Ran ran = host({"start"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_NE(ran.out.find("SFINIT.BAT line 2 is " + std::to_string(ifs.size() + 10) +
                         " characters long, more than the 1024 a batch line may have; it is not run"),
            std::string::npos)
      << ran.out;
  EXPECT_EQ(ran.out.find("never"), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find("fits\n  | after"), std::string::npos) << ran.out;
}

// A work directory on a drive no TORVA_DRIVE_ maps: the door's one line on
// standard error names the drive and how to map it, not a missing folder.
TEST_F(HostBoard, ADoorOnAnUnmappedDriveSaysHowToMapIt) {
  ASSERT_EQ(host({"-q", "logon", "JANE ROE"}).status, 0);  // the drop files
  write_file(board / "TRV.CFG", crlf({"TRVRES.ANS", "TRVRES.ASC", "10", "5", "3", "5", "SKIP.ANS", "SKIP.ASC",
                                      "C:\\SF\\WORK\\", "10", "0", "0", "0", "0", "0"}));
  const std::string report =
      "torva: error 71: disk not ready (C:\\SF\\WORK\\trvuser.dat) at 1500, looking the caller up in TRVUSER.DAT; "
      "drive C: is not mapped: ";
  const std::string fix = "set TORVA_DRIVE_C=/path/to/folder, the absolute path of the folder drive C: stands for\n";
  Ran unset = run_child({TORVA_BINARY, "TRV.CFG"}, board.path());
  EXPECT_EQ(unset.status, 1);
  EXPECT_EQ(unset.err, report + fix);
  Ran relative = run_child({TORVA_BINARY, "TRV.CFG"}, board.path(), "", {"TORVA_DRIVE_C=bbs"});
  EXPECT_EQ(relative.err, report + "TORVA_DRIVE_C holds \"bbs\", which is no absolute path: " + fix);
  // Mapped, the drive leads to the folder.
  std::filesystem::create_directories(root / "c/SF");
  std::filesystem::rename(board / "WORK", root / "c/SF/WORK");
  Ran mapped = run_child({TORVA_BINARY, "TRV.CFG"}, board.path(), "", {"TORVA_DRIVE_C=" + (root / "c")});
  EXPECT_EQ(mapped.status, 1);
  EXPECT_NE(mapped.err.find("error 53: file not found (C:\\SF\\WORK\\trvuser.dat)"), std::string::npos) << mapped.err;
}

// A menu line the host cannot read a level from is not a missing door: the
// sysop is told which line to mend.
TEST_F(HostBoard, ADoorMenuLineWithoutALevelIsNamedAsSuch) {
  ASSERT_EQ(host({"logon", "JANE ROE"}).status, 0);
  write_file(board / "SFDOOR.MNU", "Word Hunt \xc3\xa9\x1b]2;X\x07\r\nStar Trader,SEC=twenty\r\nDoor,SEC=9999\r\n");
  for (const char* letter : {"A", "B"}) {
    Ran ran = host({"door", "JANE ROE", letter});
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.err.find("of SFDOOR.MNU"), std::string::npos) << ran.err;
    EXPECT_NE(ran.err.find("gives no level"), std::string::npos) << ran.err;
  }
  // The line's bytes are quoted, their control bytes as glyphs, the rest as they stand.
  EXPECT_NE(host({"door", "JANE ROE", "A"}).err.find("\"Word Hunt \xc3\xa9\u2190]2;X\u2022\""), std::string::npos);
  Ran missing = host({"door", "JANE ROE", "D"});
  EXPECT_EQ(missing.err, "sfhost: door D is not on the door menu SFDOOR.MNU (3 lines)\n");
}

TEST(Sfhost, HelpAndVersionGoToStandardOutput) {
  TempDir here;
  Ran help = sfhost({"--help"}, here.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_TRUE(help.out.starts_with("usage: sfhost [-q] new DIR\n")) << help.out;
  Ran version = sfhost({"--version"}, here.path());
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "sfhost 1.10\n");
  // A mistaken command still gets the usage on standard error.
  Ran wrong = sfhost({"--hlep"}, here.path());
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(wrong.err, help.out);
}

TEST_F(HostBoard, FindsItsUserBaseInAnyLetterCase) {
  std::filesystem::rename(board / "SFHOST.USR", board / "sfhost.usr");
  ASSERT_EQ(host({"-q", "logon", "ANN"}).status, 0);
  EXPECT_EQ(read_file(board / "sfhost.usr"), "10;0;1;ANN\r\n");
  EXPECT_FALSE(file_exists(board / "SFHOST.USR"));
}

TEST_F(HostBoard, ANewCallerAtAGivenLevelAndALevelChangedByTheSysop) {
  write_file(board / "SFSEC20.BAT", "ECHO the level-20 log-on batch\r\n");
  Ran ann = host({"logon", "ANN", "--level", "20"});
  ASSERT_EQ(ann.status, 0) << ann.err;
  EXPECT_NE(ann.out.find("  | the level-20 log-on batch\n"), std::string::npos) << ann.out;
  EXPECT_EQ(level_of("ANN"), "20");

  Ran lowered = host({"level", "ANN", "5"});
  ASSERT_EQ(lowered.status, 0) << lowered.err;
  EXPECT_NE(lowered.out.find("ANN: security level 20 before, 5 after\n"), std::string::npos) << lowered.out;
  EXPECT_EQ(level_of("ANN"), "5");

  struct Case {
    std::vector<std::string> call;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {{"logon", "ANN", "--level", "20"}, 1, "ANN has called before, at level 5"},
      {{"logon", "BEN", "--level", "x"}, 1, "a security level is a whole number"},
      {{"logon", "BEN", "--level", "2147483648"}, 1, "a security level is a whole number"},
      {{"level", "NOBODY", "5"}, 1, "NOBODY has never logged on"},
      {{"level", "ANN", "-5"}, 1, "a security level is a whole number"},
      {{"level", "ANN"}, 2, "usage"},
  };
  for (const Case& c : cases) {
    Ran ran = host(c.call);
    EXPECT_EQ(ran.status, c.status) << c.says << ran.err;
    EXPECT_NE(ran.err.find(c.says), std::string::npos) << ran.err;
  }
  EXPECT_EQ(level_of("ANN"), "5");
  EXPECT_EQ(level_of("BEN"), "(none)");
}

// The display files are those of the configuration that the batch's TORVA
// line names. Here the batch writes the panel itself after the door.
TEST_F(HostBoard, TheDisplayFilesAreNamedByTheConfigurationTheBatchRuns) {
  write_file(board / "TRV.CFG", "TRVRES.ANS\r\nTRVRES.ASC\r\n");
  write_file(board / "OTHER.CFG", "OTHER.ANS\r\nOTHER.ASC\r\n");
  write_file(board / "PANEL.TXT", "the other board's panel\r\n");
  write_file(board / "TRVRES.ASC", "not this one\r\n");
  write_file(board / "SFSEC10.BAT", "TORVA other.cfg\r\nCOPY PANEL.TXT OTHER.ASC\r\n");
  Ran ran = host({"-q", "logon", "ANN"});
  EXPECT_NE(ran.out.find("ANN is shown OTHER.ASC:\nthe other board's panel\n"), std::string::npos) << ran.out;

  write_file(board / "SFSEC10.BAT", "REM no door at this level\r\n");
  ran = host({"-q", "logon", "ANN"});
  EXPECT_NE(ran.out.find("(ANN is shown no display file: SFSEC10.BAT runs no TORVA"), std::string::npos) << ran.out;
}

TEST_F(HostBoard, ADoorPickShowsWhatTheDoorLeft) {
  write_file(board / "OTHER.CFG", "OTHER.ANS\r\nOTHER.ASC\r\n");
  write_file(board / "PANEL.TXT", "written by door A\r\n");
  write_file(board / "SF.BAT",
             "@ECHO OFF\r\n:DOOR_A\r\nTORVA OTHER.CFG /D\r\nCOPY PANEL.TXT OTHER.ASC\r\nGOTO END\r\n"
             ":DOOR_B\r\nTORVA OTHER.CFG /D\r\nGOTO END\r\n:END\r\n");
  write_file(board / "SFDOOR.MNU", "Door A,SEC=10\r\nDoor B,SEC=10\r\n");
  ASSERT_EQ(host({"-q", "logon", "ANN"}).status, 0);
  Ran a = host({"-q", "door", "ANN", "A"});
  EXPECT_NE(a.out.find("ANN is shown OTHER.ASC:\nwritten by door A\nANN: security level 10 before, 10 after\n"),
            std::string::npos)
      << a.out;
  Ran b = host({"-q", "door", "ANN", "B"});  // the file stays as door A left it
  EXPECT_EQ(b.out.find("is shown"), std::string::npos) << b.out;
  EXPECT_NE(b.out.find("ANN: security level 10 before, 10 after\n"), std::string::npos) << b.out;
}

// SFHOST.USR must always be readable again: a total that would not fit in
// 32 bits is refused, and the largest one that fits reads back.
TEST_F(HostBoard, AMessageTotalPastThirtyTwoBitsIsRefused) {
  ASSERT_EQ(host({"-q", "logon", "ANN"}).status, 0);
  ASSERT_EQ(host({"post", "ANN", "2147483640"}).status, 0);
  Ran over = host({"post", "ANN", "8"});
  EXPECT_EQ(over.status, 1);
  EXPECT_NE(over.err.find("ANN has entered 2147483640 messages; 8 more would pass 2147483647"), std::string::npos)
      << over.err;
  Ran fits = host({"post", "ANN", "7"});
  EXPECT_EQ(fits.status, 0) << fits.err;
  Ran again = host({"-q", "logon", "ANN"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("2147483647 messages entered"), std::string::npos) << again.out;
  EXPECT_EQ(host({"post", "ANN", "1"}).status, 1);
}

TEST_F(HostBoard, ADoorThatFailsIsReportedAndTheLevelStays) {
  // The log-on batch runs the door, but the board has no configuration.
  write_file(board / "SFSEC10.BAT", "@ECHO OFF\r\nTORVA TRV.CFG\r\n");
  Ran ran = host({"logon", "JANE ROE"});
  EXPECT_EQ(ran.status, 0);
  EXPECT_NE(ran.out.find("  | ERROR OCCURRED!!! CHECK CONFIGURATION FILE!\n"), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find("(torva ended with status 1; see TRV.LOG and TORVA.DOC)"), std::string::npos) << ran.out;
  EXPECT_NE(read_file(board / "TRV.LOG").find("====[  53  1400]===="), std::string::npos);
  EXPECT_EQ(level_of("JANE ROE"), "10");

  Ran quiet = host({"-q", "logon", "JANE ROE"});
  EXPECT_EQ(quiet.out.find("  | "), std::string::npos) << quiet.out;
  EXPECT_NE(quiet.out.find("(torva ended with status 1"), std::string::npos) << quiet.out;
}

}  // namespace
}  // namespace torva::testing
