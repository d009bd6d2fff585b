// Whole installations in memory on the fixture board, key by key, and a
// door run afterwards with what the installation left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "files/system_calls.h"
#include "support/board.h"
#include "support/installer_board.h"
#include "support/small_disk.h"

namespace torva {
namespace {

using testing::crlf;
using testing::file_exists;
using testing::read_file;
using testing::TestPlatform;
using testing::write_file;

// Title, second screen, "y", the first spinner, the form, yes to both
// batch questions, the second spinner, door D, the daily-limit wait.
std::string whole_installation_keys() { return std::string("kkyk") + testing::kFormAnswers + "y\nY\nkDk"; }

TEST(InstallRun, EditsEveryHostFileAndCreatesTheUserFile) {
  TestPlatform tp;
  testing::set_up_board(tp);
  write_file(tp.dir / "install$.tmp", "scratch left from an earlier run\r\n");
  tp.face.type(whole_installation_keys());
  ASSERT_EQ(tp.run("install"), 0) << tp.report;

  EXPECT_EQ(tp.programs.started, std::vector<std::string>{"self config trv.cfg"});
  EXPECT_EQ(read_file(tp.dir / "TRV.CFG"), crlf({"TRV.ANS", "TRV.ASC", "10", "20", "3", "5", "SKIP.ANS", "SKIP.ASC",
                                                 "WORK\\", "10", "0", "", "", "", ""}));
  EXPECT_EQ(read_file(tp.dir / "SFSEC20.BAT"), crlf({"TORVA TRV.CFG"}));
  EXPECT_EQ(read_file(tp.dir / "SFSEC10.BAT"), crlf({"REM Log-on batch for level 10", "TORVA TRV.CFG"}));
  EXPECT_EQ(read_file(tp.dir / "SF.BAT"),
            crlf({"@ECHO OFF", "REM Spitfire start-up and door sections", ":START", "SF", "IF ERRORLEVEL 1 GOTO END",
                  "GOTO START", ":DOOR_A", "CD DOORS", "GAME.EXE", "CD ..", "GOTO START", ":DOOR_B", "GOTO START",
                  ":DOOR_D", "TORVA TRV.CFG /D", "REM Please Refer to TORVA.DOC if you come across any problems",
                  "GOTO START", ":END"}));
  EXPECT_EQ(read_file(tp.dir / "SFBAT.BAK"), testing::fixture_file("SF.BAT"));
  EXPECT_EQ(read_file(tp.dir / "SFDOOR.MNU"),
            crlf({"Adventure Game,SEC=10", "Door,SEC=9999", "Door,SEC=9999", "TORVA Fix Security,SEC=20"}));
  EXPECT_EQ(read_file(tp.dir / "SFDOOR.BAK"), testing::fixture_file("SFDOOR.MNU"));
  EXPECT_FALSE(file_exists(tp.dir / "install$.tmp"));
  EXPECT_EQ(read_file(tp.dir / "SFINIT.BAT"),
            crlf({"@ECHO OFF", "DEL *.TMP", "REM", "IF EXIST TRV.ANS DEL TRV.ANS", "IF EXIST TRV.ASC DEL TRV.ASC"}));
  EXPECT_EQ(read_file(tp.dir / "WORK/TRVUSER.DAT"), crlf({"--- TORVA v1.10 ---", "----[07-04-1996]----- "}));
  EXPECT_EQ(read_file(tp.dir / "WORK/install.inf"), crlf({"INSTALL.INF"}));
  EXPECT_FALSE(file_exists(tp.dir / "TRVUSER.DAT"));

  const Screen& s = tp.platform.console.screen();
  const std::string& shown = tp.face.transcript();
  EXPECT_NE(shown.find("created in case you do not like what TORVA does to it\n"
                       "SFDOOR.MNU has now been updated correctly\n\nYou will now"),
            std::string::npos);
  EXPECT_EQ(shown.find("ERROR"), std::string::npos);
  // The user file is there before the first log-on line that needs it.
  EXPECT_NE(shown.find("Now updating Work Directory...\nCreated TRVUSER.DAT in work directory\n"
                       "Do you want us to automatically add TORVA to SFSEC20.BAT ?"),
            std::string::npos)
      << shown;
  // The advice, then the same check as torva check, its problems and its
  // summary, in white: the fixture board lacks the two skip files the form named.
  const size_t advice_end = shown.find("more messages.\n");
  ASSERT_NE(advice_end, std::string::npos) << shown;
  const std::string after = shown.substr(advice_end + 15);
  EXPECT_EQ(after.find("TRV.CFG line 7: "), 0u) << after;
  EXPECT_NE(after.find("\nTRV.CFG line 8: "), std::string::npos) << after;
  // Long lines break between words; the missing skip files leave the door
  // working, so the installation ends with 0.
  EXPECT_NE(after.find("\nnot checked yet is shown no panel at all; fix: make the file (what a new caller\n"),
            std::string::npos)
      << after;
  EXPECT_TRUE(after.ends_with("\ntorva check: 2 problems with TRV.CFG and the board; each line above names its\nfix\n"))
      << after;
  int summary_row = 1;
  while (summary_row < 24 && s.row_text(summary_row).rfind("torva check:", 0) != 0) ++summary_row;
  int advice_row = summary_row;
  while (advice_row > 1 && s.row_text(advice_row) != "more messages.") --advice_row;
  EXPECT_EQ(s.cell(advice_row, 1).fg, 7);
  EXPECT_EQ(s.cell(advice_row + 1, 1).fg, 15);  // the first problem
  EXPECT_EQ(s.cell(summary_row, 1).fg, 15);
}

// A host file the installer writes is on the disk before it takes the
// file's name, with a backup or without one (a new menu, a new or an
// existing log-on batch, SFINIT.BAT): after a power cut the host finds the
// old file or the whole new one, never an empty one.
TEST(InstallRun, EveryHostFileIsFlushedBeforeItTakesItsName) {
  TestPlatform tp;
  testing::set_up_board(tp);
  std::filesystem::remove(tp.dir / "SFDOOR.MNU");
  tp.face.type(whole_installation_keys());
  sys::FaultScope watching;
  ASSERT_EQ(tp.run("install"), 0) << tp.report;
  auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  for (const std::string name : {"SF.BAT", "SFDOOR.MNU", "SFSEC10.BAT", "SFSEC20.BAT", "SFINIT.BAT"}) {
    const std::string written = lower("/." + name + ".torva-new-");
    bool flushed = false, renamed = false;
    for (const sys::CallMade& made : sys::calls_seen()) {
      const std::string path = lower(made.path);
      if (made.call == sys::Call::flush && path.find(written) != std::string::npos) flushed = true;
      if (made.call == sys::Call::rename && path.ends_with(lower("/" + name))) {
        renamed = true;
        EXPECT_TRUE(flushed) << name << " renamed before it was flushed";
        break;
      }
    }
    EXPECT_TRUE(renamed) << name;
  }
}

TEST(InstallRun, ASecondInstallationAddsNoSecondDoorLineAndKeepsTheUsers) {
  TestPlatform tp;
  testing::set_up_board(tp);
  // The second time the form shows the first answers, and Enter keeps each.
  tp.face.type(whole_installation_keys() + "kkyk" + std::string(15, '\n') + "y\nY\nkDk");
  ASSERT_EQ(tp.run("install"), 0) << tp.report;
  const std::string config = read_file(tp.dir / "TRV.CFG");
  tp.platform.disk.change_directory(tp.dir.path());
  write_file(tp.dir / "WORK/TRVUSER.DAT", testing::user_file({"10,JOHN DOE;00002;3"}));
  ASSERT_EQ(tp.run("install"), 0) << tp.report;
  EXPECT_EQ(read_file(tp.dir / "TRV.CFG"), config);

  EXPECT_EQ(read_file(tp.dir / "SFSEC20.BAT"), crlf({"TORVA TRV.CFG"}));
  EXPECT_EQ(read_file(tp.dir / "SFSEC10.BAT"), crlf({"REM Log-on batch for level 10", "TORVA TRV.CFG"}));
  std::string sf_bat = read_file(tp.dir / "SF.BAT");
  EXPECT_NE(
      sf_bat.find(":DOOR_D\r\nTORVA TRV.CFG /D\r\nREM Please Refer to TORVA.DOC if you come across any problems\r\n"
                  "REM Please Refer to TORVA.DOC if you come across any problems\r\nGOTO START\r\n"),
      std::string::npos)
      << sf_bat;
  EXPECT_EQ(read_file(tp.dir / "SFDOOR.MNU"),
            crlf({"Adventure Game,SEC=10", "Door,SEC=9999", "Door,SEC=9999", "TORVA Fix Security,SEC=20"}));
  EXPECT_EQ(read_file(tp.dir / "SFINIT.BAT"), crlf({"@ECHO OFF", "DEL *.TMP", "REM", "IF EXIST TRV.ANS DEL TRV.ANS",
                                                    "IF EXIST TRV.ASC DEL TRV.ASC", "REM"}));
  EXPECT_EQ(read_file(tp.dir / "WORK/TRVUSER.DAT"), testing::user_file({"10,JOHN DOE;00002;3"}));
}

// "Is this your first time?" answered n where TORVA is in already (its
// TRV.CFG, or only SF.BAT's door line left by an earlier board) is a
// re-installation, and keeps every record.
TEST(InstallRun, NoToTheFirstUseQuestionOnABoardWithTorvaGoesOnAsAReinstallation) {
  for (bool with_config : {true, false}) {
    TestPlatform tp;
    testing::set_up_board(tp);
    tp.face.type(whole_installation_keys());
    ASSERT_EQ(tp.run("install"), 0) << tp.report;
    tp.platform.disk.change_directory(tp.dir.path());
    const std::string users = testing::user_file({"10,JOHN DOE;00002;3"});
    write_file(tp.dir / "WORK/TRVUSER.DAT", users);
    std::string form = std::string(15, '\n');
    if (!with_config) {
      std::filesystem::remove(tp.dir / "TRV.CFG");
      form = testing::kFormAnswers;
    }
    tp.face.type("kknk" + form + "y\nY\nkDk");
    EXPECT_EQ(tp.run("install"), 0) << tp.report;
    EXPECT_NE(tp.face.transcript().find("TORVA is installed on this board already: this goes on as a re-installation,\n"
                                        "which keeps every caller's record.\n"),
              std::string::npos);
    EXPECT_EQ(read_file(tp.dir / "WORK/TRVUSER.DAT"), users);
  }
}

TEST(InstallRun, RunsTheDailyLimitEditorWhenThereIsOneAndGoesOnWhenItCannotRun) {
  for (bool runnable : {true, false}) {
    TestPlatform tp;
    testing::set_up_board(tp);
    write_file(tp.dir / "DAILYLMT.COM", "MZ");
    tp.programs.files_runnable = runnable;
    tp.face.type(whole_installation_keys());
    ASSERT_EQ(tp.run("install"), 0) << tp.report;
    // The form comes first and the editor second, so the editor is index 1 in both rounds: the
    // attempt is recorded even when it fails.
    ASSERT_EQ(tp.programs.started.size(), 2u);
    EXPECT_EQ(tp.programs.started[1], tp.dir / "DAILYLMT.COM");
    std::string shown = tp.face.transcript();
    EXPECT_EQ(shown.find("Cannot run DAILYLMT.COM") != std::string::npos, !runnable) << shown;
    EXPECT_TRUE(file_exists(tp.dir / "WORK/TRVUSER.DAT"));
  }
}

TEST(InstallRun, ADoorRunWorksWithWhatTheInstallationLeft) {
  TestPlatform tp;
  testing::set_up_board(tp);
  tp.face.type(whole_installation_keys());
  ASSERT_EQ(tp.run("install"), 0) << tp.report;

  // The host logs a level-10 caller on and runs SFSEC10.BAT's door line.
  write_file(tp.dir / "DOOR.SYS", testing::door_sys("10", "3"));
  write_file(tp.dir / "SFDOORS.DAT", testing::sfdoors("JOHN DOE", "10"));
  TestPlatform door;
  // A second platform with its own face, clock and programs over the same directory: only what is
  // on the disk passes from the installation to the door run.
  Platform board(door.face, door.clock, door.programs, Disk(tp.dir.path()));
  std::string report;
  EXPECT_EQ(run_program(board, "TRV.CFG", report), 0) << report;
  EXPECT_EQ(read_file(tp.dir / "WORK/TRVUSER.DAT"),
            crlf({"--- TORVA v1.10 ---", "----[07-04-1996]----- ", "10,JOHN DOE;00000;3"}));
  EXPECT_FALSE(file_exists(tp.dir / "TRV.LOG"));  // no error entry
}

// A disk that fills up as SFBAT.ORG is made: SF.BAT is not changed without
// it, and the installation stops there, naming it. Once room is made, the
// installation again keeps the board as it was before TORVA in the .ORG
// files, as copying them back promises.
TEST(InstallRun, AFullDiskForSfBatsFirstBackupLeavesSfBatAsItWasAndTheBoardBeforeTorvaIsKept) {
  TestPlatform tp;
  testing::SmallDisk disk(tp.dir.path());
  if (!disk.refusal().empty()) GTEST_SKIP() << disk.refusal();
  testing::set_up_board(tp);
  std::string keys = whole_installation_keys();
  keys.pop_back();  // the daily-limit wait, which it does not reach
  tp.face.type(keys);
  {
    sys::FaultScope faults;
    sys::arm(sys::Fault(sys::Call::open).on("SFBAT.ORG").running([&] { disk.fill(); }));
    EXPECT_EQ(tp.run("install"), 2) << tp.report;
  }
  EXPECT_EQ(tp.report.find("torva: SF.BAT was left as it was, as its backup SFBAT.ORG could not be made (disk full); "
                           "make room on the disk and run the command again. Changed so far: TRV.CFG, "
                           "WORK\\TRVUSER.DAT, SFSEC20.BAT, SFSEC10.BAT. Not changed: SF.BAT, SFDOOR.MNU, SFINIT.BAT."),
            0u)
      << tp.report;
  for (const char* name : {"SF.BAT", "SFDOOR.MNU", "SFINIT.BAT"}) {
    EXPECT_EQ(read_file(tp.dir / name), testing::fixture_file(name)) << name;
  }
  for (const char* name : {"SFBAT.ORG", "SFBAT.BAK"}) EXPECT_FALSE(file_exists(tp.dir / name)) << name;

  std::filesystem::remove(tp.dir / "FILLER");
  tp.platform.disk.change_directory(tp.dir.path());
  tp.face.type("kkyk" + std::string(15, '\n') + "y\nY\nkDk");
  ASSERT_EQ(tp.run("install"), 0) << tp.report;
  EXPECT_EQ(read_file(tp.dir / "SFBAT.ORG"), testing::fixture_file("SF.BAT"));
  EXPECT_EQ(read_file(tp.dir / "SFDOOR.ORG"), testing::fixture_file("SFDOOR.MNU"));
}

// A board whose files hold TORVA's lines but no .ORG (left so by an older
// installer): no .ORG is made of them, and the closing lines say so.
TEST(InstallRun, NoFirstBackupIsMadeOfFilesThatHoldTorvasLines) {
  TestPlatform tp;
  testing::set_up_board(tp);
  tp.face.type(whole_installation_keys());
  ASSERT_EQ(tp.run("install"), 0) << tp.report;
  tp.platform.disk.change_directory(tp.dir.path());
  for (const char* name : {"SFBAT.ORG", "SFBAT.BAK", "SFDOOR.ORG", "SFDOOR.BAK"}) {
    std::filesystem::remove(tp.dir / name);
  }
  tp.face.type("kkyk" + std::string(15, '\n') + "y\nY\nkDk");
  ASSERT_EQ(tp.run("install"), 0) << tp.report;
  EXPECT_FALSE(file_exists(tp.dir / "SFBAT.ORG"));
  EXPECT_FALSE(file_exists(tp.dir / "SFDOOR.ORG"));
  EXPECT_TRUE(file_exists(tp.dir / "SFBAT.BAK"));
  std::string shown = tp.face.transcript();
  std::replace(shown.begin(), shown.end(), '\n', ' ');
  for (const char* line :
       {"SFBAT.ORG was not made: SF.BAT held TORVA's lines already, so a copy of it would not be the board as it was "
        "before TORVA; torva uninstall takes TORVA's lines out",
        "SFDOOR.ORG was not made: SFDOOR.MNU held TORVA's lines already"}) {
    EXPECT_NE(shown.find(line), std::string::npos) << shown;
  }
}

}  // namespace
}  // namespace torva
