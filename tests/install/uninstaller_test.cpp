// torva uninstall on boards a sysop may have: installed once, installed
// twice under two letters, edited by hand, never installed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>

#include "frame/system_calls.h"
#include "support/small_disk.h"
#include "support/test_platform.h"

namespace torva {
namespace {

using testing::TestPlatform;
using testing::crlf;
using testing::file_exists;
using testing::read_file;
using testing::write_file;

const std::string kDoor = "TORVA TRV.CFG /D";
const std::string kRem = "REM Please Refer to TORVA.DOC if you come across any problems";
const std::string kEntry = "TORVA Fix Security,SEC=5";
const std::string kFiller = "Door,SEC=9999";

using Files = std::map<std::string, std::string>;

// The board's files before, and what uninstall leaves of each (a file not
// named after stays as it was).
struct Board {
  const char* name;
  Files before;
  Files after;
  int status;
};

Files common() {
  return {{"TRV.CFG", crlf({"TRV.ANS", "TRV.ASC", "10", "5", "3", "5", "SKIP.ANS", "SKIP.ASC", "WORK\\", "10", "20",
                            "0", "", "", ""})},
          {"WORK/TRVUSER.DAT", crlf({"--- TORVA v1.10 ---", "----[07-04-1996]----- ", "10,ANN;00007;3"})},
          {"TRV.LOG", crlf({"PASSED;12:00:00;06-15-1996;-=[ 1.5 ]=- ANN"})}};
}

Files with(Files files, const Files& more) {
  for (const auto& [name, bytes] : more) files[name] = bytes;
  return files;
}

const std::string kSoundSfBat = crlf({"@ECHO OFF", ":START", "SF", "GOTO START", ":DOOR_A", "GAME.EXE", "GOTO START",
                                      ":DOOR_B", kDoor, kRem, "GOTO START", ":END"});
const std::string kFreedSfBat =
    crlf({"@ECHO OFF", ":START", "SF", "GOTO START", ":DOOR_A", "GAME.EXE", "GOTO START", ":DOOR_B", "GOTO START", ":END"});

std::vector<Board> boards() {
  return {
      {"installed once",
       with(common(), {{"SF.BAT", kSoundSfBat},
                       {"SFDOOR.MNU", crlf({"Adventure,SEC=10", kEntry, ""})},
                       {"SFSEC10.BAT", crlf({"@ECHO OFF", "TORVA TRV.CFG"})},
                       {"SFSEC5.BAT", crlf({"TORVA TRV.CFG"})},
                       {"SFINIT.BAT", crlf({"@ECHO OFF", "REM", "IF EXIST TRV.ANS DEL TRV.ANS",
                                            "IF EXIST TRV.ASC DEL TRV.ASC"})}}),
       {{"SF.BAT", kFreedSfBat},
        {"SFDOOR.MNU", crlf({"Adventure,SEC=10", kFiller, ""})},
        {"SFSEC10.BAT", crlf({"@ECHO OFF"})},
        {"SFSEC5.BAT", ""},
        {"SFINIT.BAT", crlf({"@ECHO OFF", "REM"})}},
       0},
      {"installed twice, under two letters",
       with(common(), {{"SF.BAT", crlf({":DOOR_A", kDoor, kRem, "GOTO START", ":DOOR_B", kDoor, kRem, kRem,
                                        "GOTO START"})},
                       {"SFDOOR.MNU", crlf({kEntry, kEntry})},
                       {"SFSEC20.BAT", crlf({"TORVA TRV.CFG", "TORVA TRV.CFG"})}}),
       {{"SF.BAT", crlf({":DOOR_A", "GOTO START", ":DOOR_B", "GOTO START"})},
        {"SFDOOR.MNU", crlf({kFiller, kFiller})},
        {"SFSEC20.BAT", ""}},
       0},
      {"edited by hand",
       with(common(), {{"SF.BAT", "  :door_b\n@torva.exe trv.cfg /d\nCALL OTHER.BAT\nGOTO START\n"},
                       {"SFDOOR.MNU", "Chat,SEC=10\nTORVA Fix Security,SEC=7\x1A"},
                       {"sfsec10.bat", "@ECHO OFF\n@torva trv.cfg\nTORVA OLD.CFG\nREM TORVA TRV.CFG\n\x1A\x1ATORVA TRV.CFG\n"},
                       {"SFSEC20.BAT", crlf({"C:\\SF\\TORVA.EXE trv.cfg"})},
                       {"SFINIT.BAT", crlf({"if exist trv.ans del  trv.ans", "IF EXIST OTHER.ANS DEL OTHER.ANS"})},
                       // Not a log-on batch: the sysop's own use of the door.
                       {"OTHER.BAT", crlf({"TORVA TRV.CFG"})}}),
       {{"SF.BAT", "  :door_b\nCALL OTHER.BAT\nGOTO START\n"},
        {"SFDOOR.MNU", "Chat,SEC=10\n" + kFiller + "\x1A"},
        {"sfsec10.bat", "@ECHO OFF\nTORVA OLD.CFG\nREM TORVA TRV.CFG\n\x1A\x1ATORVA TRV.CFG\n"},
        {"SFSEC20.BAT", ""},
        {"SFINIT.BAT", crlf({"IF EXIST OTHER.ANS DEL OTHER.ANS"})}},
       0},
      {"never installed",
       with(common(), {{"SF.BAT", crlf({":DOOR_A", "GAME.EXE", "GOTO START"})},
                       {"SFDOOR.MNU", crlf({"Adventure,SEC=10", kFiller})},
                       {"SFSEC10.BAT", crlf({"@ECHO OFF", "TORVA OLD.CFG"})}}),
       {},
       1},
  };
}

void put(TestPlatform& tp, const Files& files) {
  std::filesystem::create_directories(tp.dir / "WORK");
  for (const auto& [name, bytes] : files) write_file(tp.dir / name, bytes);
}

// Every file of the board with its bytes and its change time.
std::map<std::string, std::pair<std::string, long>> snapshot(const TestPlatform& tp) {
  std::map<std::string, std::pair<std::string, long>> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(tp.dir.path())) {
    if (!entry.is_regular_file()) continue;
    struct stat info {};
    stat(entry.path().c_str(), &info);
    out[entry.path().string()] = {read_file(entry.path().string()),
                                  info.st_mtim.tv_sec * 1000000000L + info.st_mtim.tv_nsec};
  }
  return out;
}

TEST(Uninstall, TakesOutWhatTheInstallerPutInWithABackupOfEachFile) {
  for (const Board& board : boards()) {
    TestPlatform tp;
    put(tp, board.before);
    EXPECT_EQ(tp.run("uninstall"), board.status) << board.name << "\n" << tp.report;
    for (const auto& [name, before] : board.before) {
      const auto after = board.after.find(name);
      EXPECT_EQ(read_file(tp.dir / name), after == board.after.end() ? before : after->second)
          << board.name << ": " << name;
      if (after == board.after.end()) continue;
      std::string backup = name == "SF.BAT" ? "SFBAT.BAK" : name.substr(0, name.rfind('.')) + ".BAK";
      for (char& c : backup) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      EXPECT_EQ(read_file(tp.dir / backup), before) << board.name << ": " << backup;
    }
    // The callers' records and the log stay without --purge.
    EXPECT_TRUE(file_exists(tp.dir / "WORK/TRVUSER.DAT")) << board.name;
    EXPECT_TRUE(file_exists(tp.dir / "TRV.LOG")) << board.name;
  }
}

TEST(Uninstall, DryRunShowsEveryLineAndChangesNoByteOrTime) {
  for (const Board& board : boards()) {
    for (const char* command : {"uninstall --dry-run", "uninstall --purge --dry-run"}) {
      TestPlatform tp;
      put(tp, board.before);
      const auto before = snapshot(tp);
      const int status = tp.run(command);
      // The records and the log are TORVA's too.
      EXPECT_EQ(status, std::string(command).find("purge") != std::string::npos ? 0 : board.status)
          << board.name << ": " << command;
      EXPECT_EQ(snapshot(tp), before) << board.name << ": " << command;
      if (status != 0) continue;
      EXPECT_NE(tp.face.transcript().find("torva uninstall --dry-run: nothing was changed"), std::string::npos);
    }
  }
  TestPlatform tp;
  put(tp, boards()[0].before);
  tp.run("uninstall --dry-run");
  EXPECT_EQ(tp.face.transcript(),
            "SF.BAT: would take out \"" + kDoor + "\"\n"
            "SF.BAT: would take out \"" + kRem + "\"\n"
            "SFDOOR.MNU: line 2 \"" + kEntry + "\" would become \"Door,SEC=9999\", a free door\n"
            "SFSEC10.BAT: would take out \"TORVA TRV.CFG\"\n"
            "SFSEC5.BAT: would take out \"TORVA TRV.CFG\"\n"
            "SFINIT.BAT: would take out \"IF EXIST TRV.ANS DEL TRV.ANS\"\n"
            "SFINIT.BAT: would take out \"IF EXIST TRV.ASC DEL TRV.ASC\"\n"
            "torva uninstall --dry-run: nothing was changed\n");
}

TEST(Uninstall, PurgeDeletesTheRecordsAndTheLogAfterNamingTheLoweredCallers) {
  TestPlatform tp;
  put(tp, with(boards()[0].before,
               {{"WORK/TRVUSER.DAT", crlf({"--- TORVA v1.10 ---", "----[07-04-1996]----- ", "10,ANN;00007;3",
                                           "20,JOHN DOE;00009;4", "10,JOHN DOE;00002;4"})},
                {"TRV.LOG", crlf({"PASSED;12:00:00;06-15-1996;-=[ 1.5 ]=- ANN",
                                  "FAILED;12:00:00;06-15-1996;-=[ 9.5 ]=- JOHN DOE"})}}));
  EXPECT_EQ(tp.run("uninstall --purge"), 0) << tp.report;
  EXPECT_FALSE(file_exists(tp.dir / "WORK/TRVUSER.DAT"));
  EXPECT_FALSE(file_exists(tp.dir / "TRV.LOG"));
  EXPECT_TRUE(file_exists(tp.dir / "TRV.CFG"));
  const std::string& shown = tp.face.transcript();
  EXPECT_NE(shown.find("1 caller is still at the violator level in the host"), std::string::npos) << shown;
  EXPECT_NE(shown.find("  JOHN DOE: level 20  (sfhost level " + tp.dir.path() + " \"JOHN DOE\" 20)\n"),
            std::string::npos)
      << shown;
  EXPECT_EQ(shown.find("ANN:"), std::string::npos) << shown;
  // JOHN DOE's lower record is not the door's: its level is not given back.
  EXPECT_EQ(shown.find("level 10"), std::string::npos) << shown;
}

TEST(Uninstall, AFileItMayNotWriteStopsItBeforeAnyIsChanged) {
  // The dry run says so too, rather than promise a run that would stop.
  for (const char* command : {"uninstall", "uninstall --dry-run"}) {
    TestPlatform tp;
    put(tp, boards()[0].before);
    std::filesystem::permissions(tp.dir / "SFINIT.BAT", std::filesystem::perms::owner_read);
    const auto before = snapshot(tp);
    EXPECT_EQ(tp.run(command), 2) << command;
    EXPECT_NE(tp.report.find("SFINIT.BAT may not be written"), std::string::npos) << command << tp.report;
    EXPECT_NE(tp.report.find("nothing was changed"), std::string::npos) << command << tp.report;
    EXPECT_EQ(snapshot(tp), before) << command;
  }
}

// Without its backup the sysop could not take back what uninstall did: a
// folder in the backup's place is refused up front, the dry run says so
// too, and a backup that fails on the disk stops the run all the same.
TEST(Uninstall, ABackupItCannotMakeStopsItBeforeAnyIsChanged) {
  for (const char* command : {"uninstall", "uninstall --dry-run"}) {
    TestPlatform tp;
    put(tp, boards()[0].before);
    std::filesystem::create_directory(tp.dir / "SFBAT.BAK");
    const auto before = snapshot(tp);
    EXPECT_EQ(tp.run(command), 2) << command;
    EXPECT_NE(tp.report.find("SFBAT.BAK is a folder"), std::string::npos) << command << tp.report;
    EXPECT_NE(tp.report.find("nothing was changed"), std::string::npos) << command << tp.report;
    EXPECT_EQ(snapshot(tp), before) << command;
  }
  TestPlatform tp;
  put(tp, boards()[0].before);
  const auto before = snapshot(tp);
  sys::FaultScope faults;
  sys::arm(sys::Fault(sys::Call::link, EIO).on("SFBAT.BAK").stays());
  sys::arm(sys::Fault(sys::Call::open, EIO).on("SFBAT.BAK").stays());
  EXPECT_EQ(tp.run("uninstall"), 2);
  EXPECT_NE(tp.report.find("SF.BAT could not be replaced"), std::string::npos) << tp.report;
  EXPECT_NE(tp.report.find("nothing was changed"), std::string::npos) << tp.report;
  EXPECT_EQ(snapshot(tp), before);
}

TEST(Uninstall, APurgeWhoseRecordsFolderMayNotBeWrittenStopsBeforeAnyChange) {
  TestPlatform tp;
  put(tp, boards()[0].before);
  if (geteuid() == 0) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tp.dir.path())) {
      ASSERT_EQ(lchown(entry.path().c_str(), testing::kNobody, testing::kNogroup), 0);
    }
    ASSERT_EQ(chown(tp.dir.path().c_str(), testing::kNobody, testing::kNogroup), 0);
  }
  chmod((tp.dir / "WORK").c_str(), 0555);
  const auto before = snapshot(tp);
  const int status = testing::as_nobody([&] { return tp.run("uninstall --purge"); });
  chmod((tp.dir / "WORK").c_str(), 0755);
  ASSERT_NE(status, 77) << "cannot drop root privileges";
  EXPECT_EQ(status, 2);
  EXPECT_EQ(snapshot(tp), before);
}

TEST(Uninstall, AFullDiskLeavesEveryFileOldOrNewAndNamesWhatWasDone) {
  TestPlatform tp;
  testing::SmallDisk disk(tp.dir.path());
  if (!disk.refusal().empty()) GTEST_SKIP() << disk.refusal();
  put(tp, boards()[0].before);
  disk.fill();
  EXPECT_EQ(tp.run("uninstall"), 2);
  EXPECT_NE(tp.report.find("could not be replaced"), std::string::npos) << tp.report;
  std::filesystem::remove(tp.dir / "FILLER");
  const Board board = boards()[0];
  for (const auto& [name, before] : board.before) {
    const std::string now = read_file(tp.dir / name);
    const auto after = board.after.find(name);
    EXPECT_TRUE(now == before || (after != board.after.end() && now == after->second)) << name;
    // A file named as done is the new one.
    if (now != before) {
      EXPECT_NE(tp.report.find(name + " (old one as"), std::string::npos) << tp.report;
    }
  }
}

TEST(Uninstall, WithoutTrvCfgItTakesOutAllButTheLinesNamedAfterTheDisplayFiles) {
  TestPlatform tp;
  Files board = boards()[0].before;
  board.erase("TRV.CFG");
  put(tp, board);
  EXPECT_EQ(tp.run("uninstall"), 0) << tp.report;
  EXPECT_EQ(read_file(tp.dir / "SF.BAT"), kFreedSfBat);
  EXPECT_EQ(read_file(tp.dir / "SFSEC10.BAT"), crlf({"@ECHO OFF"}));
  EXPECT_EQ(read_file(tp.dir / "SFINIT.BAT"), board["SFINIT.BAT"]);
  EXPECT_NE(tp.face.transcript().find("TRV.CFG is not here, so the lines of SFINIT.BAT that delete the display files"),
            std::string::npos)
      << tp.face.transcript();
}

TEST(Uninstall, OutsideABoardOrWithAWordItDoesNotTakeItCannotRun) {
  TestPlatform tp;
  EXPECT_EQ(tp.run("uninstall"), 2);
  EXPECT_NE(tp.report.find("SF.BAT is not in this directory"), std::string::npos) << tp.report;
  put(tp, boards()[0].before);
  EXPECT_EQ(tp.run("uninstall --dryrun"), 2);
  EXPECT_NE(tp.report.find("unknown option \"--dryrun\"; torva uninstall --help lists them"), std::string::npos) << tp.report;
  EXPECT_EQ(read_file(tp.dir / "SF.BAT"), kSoundSfBat);
}

}  // namespace
}  // namespace torva
