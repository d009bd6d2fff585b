// torva uninstall on boards a sysop may have: installed once, installed
// twice under two letters, edited by hand, never installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "files/system_calls.h"
#include "host/run_child.h"
#include "support/board.h"
#include "support/installer_board.h"
#include "support/process.h"
#include "support/small_disk.h"
#include "support/test_platform.h"

namespace torva {
namespace {

using testing::crlf;
using testing::file_exists;
using testing::read_file;
using testing::TestPlatform;
using testing::write_file;

const std::string kDoor = "TORVA TRV.CFG /D";
const std::string kRem = "REM Please Refer to TORVA.DOC if you come across any problems";
const std::string kEntry = "TORVA Fix Security,SEC=5";
// The menu entry is overwritten with this line instead of being removed, so the entries below it
// keep their line numbers.
const std::string kFiller = "Door,SEC=9999";

using Files = std::map<std::string, std::string>;

// The board's files before, and what uninstall leaves of each (a file not
// named after stays as it was); `links`: other names the sysop gave files
// of the board (a name starting with "=" a hard link, else a symbolic one).
struct Board {
  const char* name;
  Files before;
  Files after;
  int status;
  Files links = {};
};

Files common() {
  return {{"TRV.CFG", crlf({"TRV.ANS", "TRV.ASC", "10", "5", "3", "5", "SKIP.ANS", "SKIP.ASC", "WORK\\", "10", "20",
                            "0", "", "", ""})},
          {"WORK/TRVUSER.DAT", crlf({"--- TORVA v1.10 ---", "----[07-04-1996]----- ", "10,ANN;00007;3"})},
          {"TRV.LOG", crlf({"PASSED;12:00:00;06-15-1996;-=[ 1.5 ]=- ANN"})}};
}

// Lays more over files: a name in both takes the bytes from more, which the purge test uses to
// swap the records and the log. The base comes in by value, so the caller's map is not changed.
Files with(Files files, const Files& more) {
  for (const auto& [name, bytes] : more) files[name] = bytes;
  return files;
}

const std::string kSoundSfBat = crlf({"@ECHO OFF", ":START", "SF", "GOTO START", ":DOOR_A", "GAME.EXE", "GOTO START",
                                      ":DOOR_B", kDoor, kRem, "GOTO START", ":END"});
const std::string kFreedSfBat = crlf({"@ECHO OFF", ":START", "SF", "GOTO START", ":DOOR_A", "GAME.EXE", "GOTO START",
                                      ":DOOR_B", "GOTO START", ":END"});

std::vector<Board> boards() {
  return {
      {"installed once",
       with(common(), {{"SF.BAT", kSoundSfBat},
                       {"SFDOOR.MNU", crlf({"Adventure,SEC=10", kEntry, ""})},
                       {"SFSEC10.BAT", crlf({"@ECHO OFF", "TORVA TRV.CFG"})},
                       {"SFSEC5.BAT", crlf({"TORVA TRV.CFG"})},
                       {"SFINIT.BAT",
                        crlf({"@ECHO OFF", "REM", "IF EXIST TRV.ANS DEL TRV.ANS", "IF EXIST TRV.ASC DEL TRV.ASC"})}}),
       {{"SF.BAT", kFreedSfBat},
        {"SFDOOR.MNU", crlf({"Adventure,SEC=10", kFiller, ""})},
        {"SFSEC10.BAT", crlf({"@ECHO OFF"})},
        {"SFSEC5.BAT", ""},
        {"SFINIT.BAT", crlf({"@ECHO OFF", "REM"})}},
       0},
      {"installed twice, under two letters",
       with(common(),
            {{"SF.BAT", crlf({":DOOR_A", kDoor, kRem, "GOTO START", ":DOOR_B", kDoor, kRem, kRem, "GOTO START"})},
             {"SFDOOR.MNU", crlf({kEntry, kEntry})},
             {"SFSEC20.BAT", crlf({"TORVA TRV.CFG", "TORVA TRV.CFG"})}}),
       {{"SF.BAT", crlf({":DOOR_A", "GOTO START", ":DOOR_B", "GOTO START"})},
        {"SFDOOR.MNU", crlf({kFiller, kFiller})},
        {"SFSEC20.BAT", ""}},
       0},
      {"edited by hand",
       with(common(),
            {{"SF.BAT", "  :door_b\n@torva.exe trv.cfg /d\nCALL OTHER.BAT\nGOTO START\n"},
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
      // The letter's menu line renamed by hand is still the door SF.BAT runs;
      // SFSEC20.BAT is SFSEC10.BAT under a second name, as the manual allows.
      {"a renamed menu line and the board's own links",
       with(common(),
            {{"SF.BAT", kSoundSfBat},
             {"SFDOOR.MNU", crlf({"Adventure,SEC=10", "Ratio Check,SEC=5", "Chat,SEC=10"})},
             {"SFSEC10.BAT", crlf({"@ECHO OFF", "TORVA TRV.CFG"})},
             {"SFINIT.BAT", crlf({"@ECHO OFF", "IF EXIST TRV.ANS DEL TRV.ANS", "IF EXIST TRV.ASC DEL TRV.ASC"})}}),
       {{"SF.BAT", kFreedSfBat},
        {"SFDOOR.MNU", crlf({"Adventure,SEC=10", kFiller, "Chat,SEC=10"})},
        {"SFSEC10.BAT", crlf({"@ECHO OFF"})},
        {"SFINIT.BAT", crlf({"@ECHO OFF"})}},
       0,
       {{"SFSEC20.BAT", "SFSEC10.BAT"}, {"SFSEC30.BAT", "=SFSEC10.BAT"}}},
      {"never installed",
       with(common(), {{"SF.BAT", crlf({":DOOR_A", "GAME.EXE", "GOTO START"})},
                       {"SFDOOR.MNU", crlf({"Adventure,SEC=10", kFiller})},
                       {"SFSEC10.BAT", crlf({"@ECHO OFF", "TORVA OLD.CFG"})}}),
       {},
       1},
  };
}

void put(TestPlatform& tp, const Files& files, const Files& links = {}) {
  std::filesystem::create_directories(tp.dir / "WORK");
  for (const auto& [name, bytes] : files) write_file(tp.dir / name, bytes);
  for (const auto& [name, target] : links) {
    if (target.starts_with("=")) {
      std::filesystem::create_hard_link(tp.dir / target.substr(1), tp.dir / name);
    } else {
      std::filesystem::create_symlink(target, tp.dir / name);
    }
  }
}
void put(TestPlatform& tp, const Board& board) { put(tp, board.before, board.links); }

std::string backup_of(std::string name) {
  std::string backup = name == "SF.BAT" ? "SFBAT.BAK" : name.substr(0, name.rfind('.')) + ".BAK";
  for (char& c : backup) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return backup;
}

// Every file of the board with its bytes and its change time.
std::map<std::string, std::pair<std::string, long>> snapshot(const TestPlatform& tp) {
  std::map<std::string, std::pair<std::string, long>> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(tp.dir.path())) {
    // Folders are passed over, so their own change times do not count. A file added or removed
    // still shows, as a path gained or lost.
    if (!entry.is_regular_file()) continue;
    struct stat info {};
    stat(entry.path().c_str(), &info);
    // The time catches a file rewritten with the same bytes. It is held in whole nanoseconds: 2 s
    // and 5 ns become 2000000005.
    out[entry.path().string()] = {read_file(entry.path().string()),
                                  info.st_mtim.tv_sec * 1000000000L + info.st_mtim.tv_nsec};
  }
  return out;
}

TEST(Uninstall, TakesOutWhatTheInstallerPutInWithABackupOfEachFile) {
  for (const Board& board : boards()) {
    TestPlatform tp;
    put(tp, board);
    EXPECT_EQ(tp.run("uninstall"), board.status) << board.name << "\n" << tp.report;
    for (const auto& [name, before] : board.before) {
      const auto after = board.after.find(name);
      EXPECT_EQ(read_file(tp.dir / name), after == board.after.end() ? before : after->second)
          << board.name << ": " << name;
      if (after == board.after.end()) continue;
      EXPECT_EQ(read_file(tp.dir / backup_of(name)), before) << board.name << ": " << backup_of(name);
    }
    // A link is edited once, through it; a hard link, which a replacement
    // cannot keep, becomes a file of its own with the same lines taken out.
    for (const auto& [name, target] : board.links) {
      const bool hard = target.starts_with("=");
      const std::string first = target.substr(hard ? 1 : 0);
      EXPECT_EQ(read_file(tp.dir / name), board.after.at(first)) << board.name << ": " << name;
      EXPECT_EQ(std::filesystem::is_symlink(tp.dir / name), !hard) << board.name << ": " << name;
      if (hard) {
        EXPECT_EQ(read_file(tp.dir / backup_of(name)), board.before.at(first)) << board.name << ": " << name;
      } else {
        EXPECT_FALSE(file_exists(tp.dir / backup_of(name))) << board.name << ": " << name;
      }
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
      put(tp, board);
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
  EXPECT_EQ(tp.face.transcript(), "SF.BAT: would take out \"" + kDoor +
                                      "\"\n"
                                      "SF.BAT: would take out \"" +
                                      kRem +
                                      "\"\n"
                                      "SFDOOR.MNU: line 2 \"" +
                                      kEntry +
                                      "\" would become \"Door,SEC=9999\", a free door\n"
                                      "SFSEC10.BAT: would take out \"TORVA TRV.CFG\"\n"
                                      "SFSEC5.BAT: would take out \"TORVA TRV.CFG\"\n"
                                      "SFINIT.BAT: would take out \"IF EXIST TRV.ANS DEL TRV.ANS\"\n"
                                      "SFINIT.BAT: would take out \"IF EXIST TRV.ASC DEL TRV.ASC\"\n"
                                      "torva uninstall --dry-run: nothing was changed\n");
}

// Where there is no SFBAT.ORG, the SFBAT.BAK an older TORVA left becomes it,
// unless it holds TORVA's lines: then none is made, nor said to stay.
TEST(Uninstall, TheLastBackupBecomesTheFirstOnlyWithoutTorvasLines) {
  for (bool torvas : {false, true}) {
    TestPlatform tp;
    const std::string last = crlf({":DOOR_B", torvas ? "TORVA TRV.CFG /D" : "GAME.EXE", "GOTO START"});
    put(tp, with(boards()[0].before, {{"SFBAT.BAK", last}}));
    EXPECT_EQ(tp.run("uninstall --purge"), 0) << tp.report;
    EXPECT_EQ(file_exists(tp.dir / "SFBAT.ORG"), !torvas) << torvas;
    if (!torvas) {
      EXPECT_EQ(read_file(tp.dir / "SFBAT.ORG"), last);
    }
    EXPECT_EQ(tp.face.transcript().find("SFBAT.ORG: stays") == std::string::npos, torvas) << tp.face.transcript();
  }
}

// What TORVA made for itself goes; what the sysop may still need stays,
// each file named with why.
TEST(Uninstall, PurgeDeletesWhatTorvaMadeAndNamesEachFileItLeaves) {
  TestPlatform tp;
  put(tp, with(boards()[0].before, {{"INSTALL.DIR", "SF.BAT\r\n"},
                                    {"WORK/install.inf", "TRVUSER.DAT\r\n"},
                                    {"TRV.ANS", "panel"},
                                    {"TRV.ASC", "panel"},
                                    {"SKIP.ANS", "the sysop's own"},
                                    {"SFBAT.ORG", "the board before TORVA"}}));
  EXPECT_EQ(tp.run("uninstall --purge"), 0) << tp.report;
  for (const char* gone : {"WORK/TRVUSER.DAT", "TRV.LOG", "INSTALL.DIR", "WORK/install.inf", "TRV.ANS", "TRV.ASC"}) {
    EXPECT_FALSE(file_exists(tp.dir / gone)) << gone;
  }
  EXPECT_EQ(read_file(tp.dir / "SFBAT.ORG"), "the board before TORVA");
  EXPECT_TRUE(file_exists(tp.dir / "SKIP.ANS"));
  const std::string& shown = tp.face.transcript();
  for (const std::string line :
       {"WORK\\trvuser.dat: deleted\n", "TRV.ANS: deleted\n", "WORK\\install.inf: deleted\n",
        "TRV.CFG: stays, the configuration, which torva install offers again; delete it when you no longer need it\n",
        "SFBAT.ORG: stays, SF.BAT as it was before TORVA's first change to it\n",
        "SFBAT.BAK: stays, SF.BAT as it was before this uninstall\n",
        "SFSEC5.BAK: stays, SFSEC5.BAT as it was before this uninstall\n"}) {
    EXPECT_NE(shown.find(line), std::string::npos) << line << shown;
  }
  // A display file that is also another file of the board is no panel of
  // the door's; one that is a file deleted already is deleted once.
  const std::pair<std::string, std::string> displays[] = {{"SKIP.ANS", "trv.log"}, {"sf.bat", "SFDOOR.BAK"}};
  for (const auto& [ansi, ascii] : displays) {
    TestPlatform same;
    Files board = with(boards()[0].before, {{"SKIP.ANS", "the sysop's own"}, {"SFDOOR.BAK", "an old menu"}});
    board["TRV.CFG"] = crlf({ansi, ascii, "10", "5", "3", "5", "SKIP.ANS", "SKIP.ASC", "WORK\\", "10", "20", "0", "",
                             "", ""});
    put(same, board);
    EXPECT_EQ(same.run("uninstall --purge"), 0) << ansi << same.report;
    const std::string& said = same.face.transcript();
    for (const auto& [name, what] : board) {
      if (name == "TRV.LOG" || name == "WORK/TRVUSER.DAT") continue;
      EXPECT_TRUE(file_exists(same.dir / name)) << ansi << ": " << name << "\n" << said;
    }
    if (ansi == "SKIP.ANS") {
      EXPECT_NE(said.find("SKIP.ANS: stays, as it is also SKIP.ANS\n"), std::string::npos) << said;
      EXPECT_EQ(said.find("trv.log"), std::string::npos) << said;
    } else {
      EXPECT_NE(said.find("sf.bat: stays, as it is also SF.BAT\n"), std::string::npos) << said;
    }
  }
}

// TORVA knows its last check of a caller, not the level the host holds now
// (the sysop may have given another since): each line says what the check
// did, and what to give back if the host still has the level it set.
TEST(Uninstall, ALoweredCallerIsNamedWithTheLastCheckNotALevelTheHostMayNoLongerHave) {
  TestPlatform tp;
  put(tp, with(boards()[0].before,
               {{"WORK/TRVUSER.DAT", crlf({"--- TORVA v1.10 ---", "----[07-04-1996]----- ", "10,ANN;00007;3",
                                           "20,SAM SPADE;00009;4", "10,SAM SPADE;00002;4"})},
                {"TRV.LOG", crlf({"PASSED;12:00:00;06-15-1996;-=[ 1.5 ]=- ANN",
                                  "FAILED;12:00:00;01-08-2027;-=[ 9.5 ]=- SAM SPADE"})}}));
  EXPECT_EQ(tp.run("uninstall --dry-run"), 0) << tp.report;
  const std::string& shown = tp.face.transcript();
  EXPECT_NE(shown.find("1 caller was lowered by the last check in TRV.LOG"), std::string::npos) << shown;
  EXPECT_NE(shown.find("not the level the host holds now"), std::string::npos) << shown;
  EXPECT_NE(shown.find("  SAM SPADE: last check FAILED on 01-08-2027, lowered to 5; if the host still has 5, give "
                       "back 20  (sfhost level '" +
                       tp.dir.path() + "' 'SAM SPADE' 20)\n"),
            std::string::npos)
      << shown;
  EXPECT_EQ(shown.find("still at the violator level"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("ANN:"), std::string::npos) << shown;
  // SAM SPADE's lower record is not the door's: its level is not given back.
  EXPECT_EQ(shown.find("give back 10"), std::string::npos) << shown;
  // JOHN DOE's lower record is not the door's: its level is not given back.
  EXPECT_EQ(shown.find("level 10"), std::string::npos) << shown;
}

// The levels to give back are in the user file; out of reach, it is named
// with why, and TRV.LOG still names the callers its last check lowered.
TEST(Uninstall, AUserFileOutOfReachIsNamedWithWhyAndTheLogStillNamesTheLowered) {
  struct Case {
    const char* name;
    std::string work;  // line 9
    bool users_there;
    std::string why, purge;
  };
  const Case cases[] = {
      {"deleted", "WORK\\", false, "WORK\\trvuser.dat, which holds the levels to give back: file not found (error 53)",
       "WORK\\trvuser.dat: not there, so there is nothing to delete\n"},
      {"on a drive not set up", "Q:\\WORK\\", true, "Q:\\WORK\\trvuser.dat, which holds the levels to give back: ",
       "Q:\\WORK\\trvuser.dat: stays, as it cannot be reached: "},
      {"no TRV.CFG", "", true, "TRV.CFG is not here, so the user file and the violator level are not known",
       "the user file: stays, as TRV.CFG, which names its work directory, is not here\n"},
  };
  for (const Case& c : cases) {
    TestPlatform tp;
    Files board = with(boards()[0].before, {{"TRV.LOG", crlf({"FAILED;12:00:00;01-08-2027;-=[ 9.5 ]=- SAM SPADE",
                                                              "PASSED;12:00:00;01-08-2027;-=[ 1.5 ]=- ANN",
                                                              "FAILED;12:00:00;01-09-2027;-=[ 4.0 ]=- JOHN DOE",
                                                              "FAILED;12:00:00;01-09-2027;-=[ 4.0 ]=- JANE ROE",
                                                              "PASSED;12:00:00;01-10-2027;-=[ 1.0 ]=- JANE ROE"})}});
    if (c.work.empty()) {
      board.erase("TRV.CFG");
    } else {
      board["TRV.CFG"] = crlf({"TRV.ANS", "TRV.ASC", "10", "5", "3", "5", "SKIP.ANS", "SKIP.ASC", c.work, "10", "20",
                               "0", "", "", ""});
    }
    if (!c.users_there) board.erase("WORK/TRVUSER.DAT");
    put(tp, board);
    EXPECT_EQ(tp.run("uninstall --purge"), 0) << c.name << tp.report;
    const std::string& shown = tp.face.transcript();
    EXPECT_NE(shown.find("The callers still lowered could not be listed: " + c.why), std::string::npos)
        << c.name << "\n"
        << shown;
    EXPECT_NE(shown.find("TRV.LOG's last check of 2 callers FAILED"), std::string::npos) << c.name << "\n" << shown;
    const std::string lowered = c.work.empty() ? "" : ", lowered to 5";
    EXPECT_NE(shown.find("  SAM SPADE: last check FAILED on 01-08-2027" + lowered +
                         "\n  JOHN DOE: last check FAILED "
                         "on 01-09-2027" +
                         lowered + "\n"),
              std::string::npos)
        << c.name << "\n"
        << shown;
    EXPECT_EQ(shown.find("JANE ROE"), std::string::npos) << c.name << "\n" << shown;
    EXPECT_NE(shown.find(c.purge), std::string::npos) << c.name << "\n" << shown;
    EXPECT_EQ(file_exists(tp.dir / "WORK/TRVUSER.DAT"), c.users_there) << c.name;
  }
}

TEST(Uninstall, AFileItMayNotWriteStopsItBeforeAnyIsChanged) {
  // The dry run says so too, rather than promise a run that would stop.
  for (const char* command : {"uninstall", "uninstall --dry-run"}) {
    TestPlatform tp;
    put(tp, boards()[0].before);
    // SFINIT.BAT is the last file in the order the dry run lists. If each file were tested just
    // before it was written, the earlier ones would already be changed and the snapshot would show
    // it.
    std::filesystem::permissions(tp.dir / "SFINIT.BAT", std::filesystem::perms::owner_read);
    const auto before = snapshot(tp);
    EXPECT_EQ(tp.run(command), 2) << command;
    EXPECT_NE(tp.report.find("SFINIT.BAT may not be written"), std::string::npos) << command << tp.report;
    EXPECT_NE(tp.report.find("nothing was changed"), std::string::npos) << command << tp.report;
    EXPECT_EQ(snapshot(tp), before) << command;
  }
}

// A file another program writes while uninstall replaces it is left as
// that program left it, and named as changed, not as a permission refused.
TEST(Uninstall, AFileChangedMeanwhileIsNamedAsSuchAndLeftAsItIs) {
  TestPlatform tp;
  put(tp, boards()[0].before);
  const std::string theirs = crlf({"@ECHO OFF", "REM the sysop's editor", "IF EXIST TRV.ANS DEL TRV.ANS"});
  sys::FaultScope faults;
  sys::arm(sys::Fault(sys::Call::write).on(".SFINIT.BAT.torva-new").running([&] {
    write_file(tp.dir / "SFINIT.BAT", theirs);
  }));
  EXPECT_EQ(tp.run("uninstall"), 2);
  EXPECT_NE(tp.report.find("SFINIT.BAT changed after torva uninstall read it (another program wrote it), so it was "
                           "left as it is"),
            std::string::npos)
      << tp.report;
  EXPECT_NE(tp.report.find("done before it: SF.BAT (old one as SFBAT.BAK)"), std::string::npos) << tp.report;
  EXPECT_EQ(tp.report.find("permission"), std::string::npos) << tp.report;
  EXPECT_EQ(read_file(tp.dir / "SFINIT.BAT"), theirs);
}

// Run as root, the board becomes nobody's, so that the run as nobody meets
// the folders' permission bits as the board's own user would.
void give_to_nobody(const TestPlatform& tp) {
  if (geteuid() != 0) return;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(tp.dir.path())) {
    ASSERT_EQ(lchown(entry.path().c_str(), testing::kNobody, testing::kNogroup), 0);
  }
  ASSERT_EQ(chown(tp.dir.path().c_str(), testing::kNobody, testing::kNogroup), 0);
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
  give_to_nobody(tp);
  chmod((tp.dir / "WORK").c_str(), 0555);
  const auto before = snapshot(tp);
  const int status = testing::as_nobody([&] { return tp.run("uninstall --purge"); });
  chmod((tp.dir / "WORK").c_str(), 0755);
  ASSERT_NE(status, 77) << "cannot drop root privileges";
  EXPECT_EQ(status, 2);
  EXPECT_EQ(snapshot(tp), before);
}

// A file written through a link is made anew beside the link's target: a
// target in a folder that may not be written stops the dry run and the run
// alike, before anything is changed.
TEST(Uninstall, ALinkIntoAFolderItMayNotWriteStopsBothRunsBeforeAnyChange) {
  for (const char* command : {"uninstall --dry-run", "uninstall"}) {
    TestPlatform tp;
    Files board = boards()[0].before;
    board["SHARED/SFINIT.BAT"] = board["SFINIT.BAT"];
    board.erase("SFINIT.BAT");
    std::filesystem::create_directories(tp.dir / "SHARED");
    put(tp, board, {{"SFINIT.BAT", "SHARED/SFINIT.BAT"}});
    give_to_nobody(tp);
    chmod((tp.dir / "SHARED").c_str(), 0555);
    const auto before = snapshot(tp);
    const int status = testing::as_nobody([&] {
      const int ran = tp.run(command);
      return ran == 2 && tp.report.find(
                                   "the folder of SFINIT.BAT may not be written; give the board's user write access to "
                                   "it and run torva uninstall again; nothing was changed") !=
                             std::string::npos
                 ? 0
                 : 1;
    });
    chmod((tp.dir / "SHARED").c_str(), 0755);
    ASSERT_NE(status, 77) << "cannot drop root privileges";
    EXPECT_EQ(status, 0) << command;
    EXPECT_EQ(snapshot(tp), before) << command;
  }
}

TEST(Uninstall, AFullDiskLeavesEveryFileOldOrNewAndNamesWhatWasDone) {
  TestPlatform tp;
  testing::SmallDisk disk(tp.dir.path());
  if (!disk.refusal().empty()) GTEST_SKIP() << disk.refusal();
  // The files go on after the small disk is set up and before it is filled, so the shortage meets
  // the uninstall and not the setup.
  put(tp, boards()[0].before);
  disk.fill();
  EXPECT_EQ(tp.run("uninstall"), 2);
  EXPECT_NE(tp.report.find("could not be replaced"), std::string::npos) << tp.report;
  std::filesystem::remove(tp.dir / "FILLER");
  // A copy, because boards() returns a temporary vector and a reference to its element would
  // dangle after this statement.
  const Board board = boards()[0];
  for (const auto& [name, before] : board.before) {
    const std::string now = read_file(tp.dir / name);
    const auto after = board.after.find(name);
    // How far the run gets before space runs out is left open; what is ruled out is a file that is
    // neither wholly old nor wholly new.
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
  // The display files' names are read from TRV.CFG, so without it these lines cannot be recognised
  // and must stay. The other TORVA lines need nothing from it.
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
  EXPECT_NE(tp.report.find("unknown option \"--dryrun\"; torva uninstall --help lists them"), std::string::npos)
      << tp.report;
  EXPECT_EQ(read_file(tp.dir / "SF.BAT"), kSoundSfBat);
}

// The line torva check takes for TORVA's door is the line uninstall frees:
// renamed by hand, it still offers the door SF.BAT runs.
TEST(Uninstall, AMenuLineTheCheckTakesForTorvasDoorIsFreedToo) {
  TestPlatform tp;
  put(tp, with(boards()[0].before, {{"SFDOOR.MNU", crlf({"Adventure,SEC=10", "Ratio Check,SEC=5"})}}));
  tp.run("check");
  const std::string checked = tp.face.transcript() + tp.report;
  EXPECT_EQ(checked.find("SFDOOR.MNU"), std::string::npos) << checked;
  EXPECT_EQ(tp.run("uninstall"), 0) << tp.report;
  EXPECT_EQ(read_file(tp.dir / "SFDOOR.MNU"), crlf({"Adventure,SEC=10", kFiller}));
  EXPECT_NE(tp.face.transcript().find("SFDOOR.MNU: line 2 \"Ratio Check,SEC=5\", door B's entry renamed, became "
                                      "\"Door,SEC=9999\", a free door\n"),
            std::string::npos)
      << tp.face.transcript();
}

// As processes, on the board whose SFSEC20.BAT is a link to SFSEC10.BAT:
// the dry run promises what the run then does, each file once, to the end.
TEST(Uninstall, TheDryRunAndTheRunAgreeOnABoardWithItsOwnLinks) {
  const std::vector<Board> all = boards();
  const Board& board = *std::find_if(all.begin(), all.end(), [](const Board& b) { return !b.links.empty(); });
  TestPlatform tp;
  put(tp, board);
  const testing::Ran dry = testing::run_child({TORVA_BINARY, "uninstall", "--dry-run"}, tp.dir.path());
  ASSERT_EQ(dry.status, 0) << dry.err;
  const testing::Ran ran = testing::run_child({TORVA_BINARY, "uninstall"}, tp.dir.path());
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.err, "");
  auto done_form = [](std::string lines) {
    for (const auto& [would, done] : std::vector<std::pair<std::string, std::string>>{{"would take out", "took out"},
                                                                                      {"would become", "became"},
                                                                                      {"would be", "was"}}) {
      for (size_t at = lines.find(would); at != std::string::npos; at = lines.find(would, at)) {
        lines.replace(at, would.size(), done);
      }
    }
    return lines.substr(0, lines.find("torva uninstall"));
  };
  EXPECT_EQ(done_form(dry.out), ran.out.substr(0, ran.out.find("torva uninstall"))) << dry.out << ran.out;
  size_t logon_lines = 0;
  for (size_t at = ran.out.find("took out \"TORVA TRV.CFG\""); at != std::string::npos;
       at = ran.out.find("took out \"TORVA TRV.CFG\"", at + 1)) {
    ++logon_lines;
  }
  EXPECT_EQ(logon_lines, 1u) << ran.out;
  EXPECT_NE(ran.out.find("SFSEC20.BAT: a link to SFSEC10.BAT, was changed with it, once\n"), std::string::npos)
      << ran.out;
  for (const auto& [name, after] : board.after) EXPECT_EQ(read_file(tp.dir / name), after) << name;
  EXPECT_EQ(read_file(tp.dir / "SFSEC20.BAT"), board.after.at("SFSEC10.BAT"));
}

// Starts torva uninstall --purge while the user file's lock is held, and
// sees it wait with the file still there.
pid_t start_held_purge(const TestPlatform& tp, const std::string& users, const std::string& out) {
  const pid_t purge = testing::start_torva(tp.dir.path(), {"uninstall", "--purge"}, out);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int status = 0;
  EXPECT_EQ(waitpid(purge, &status, WNOHANG), 0) << "the purge did not wait for the lock";
  EXPECT_TRUE(file_exists(users));
  return purge;
}

// --purge deletes the user file as every change of it is made, under its
// lock: while a door run holds it, the purge waits, and a new file the
// door put in place meanwhile is the one it deletes, so no caller's record
// comes back.
TEST(Uninstall, PurgeWaitsForTheUserFilesLockAndNeverDeletesUnderIt) {
  TestPlatform tp;
  put(tp, boards()[0].before);
  const std::string users = tp.dir / "WORK/TRVUSER.DAT";
  int held = open(users.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const std::string out = tp.dir / "purge.out";
  const pid_t purge = start_held_purge(tp, users, out);
  // The door's counted call: a new file in place of the old, under the lock.
  write_file(users + ".new", crlf({"--- TORVA v1.10 ---", "----[07-04-1996]----- ", "10,ANN;00008;3"}));
  ASSERT_EQ(rename((users + ".new").c_str(), users.c_str()), 0);
  flock(held, LOCK_UN);
  close(held);
  EXPECT_EQ(testing::exit_status_within_five_seconds(purge), 0) << read_file(out);
  EXPECT_FALSE(file_exists(users)) << "the door's file came back";
  EXPECT_NE(read_file(out).find("WORK\\trvuser.dat: deleted\n"), std::string::npos) << read_file(out);
}

// The same with a real door run, stopped while it holds the lock: the
// purge waits for it, and the call it then counts goes nowhere.
TEST(Uninstall, PurgeWaitsForADoorRunStoppedWhileItHoldsTheLock) {
  TestPlatform tp;
  put(tp, boards()[0].before);
  // Long enough for the locked rewrite to be caught in the act.
  std::string users = crlf({"--- TORVA v1.10 ---", "----[07-04-1996]----- "});
  for (int i = 0; i < 200000; ++i) users += "10,CALLER " + std::to_string(i) + ";00001;0\r\n";
  users += "10,ANN;00001;3\r\n";
  const std::string path = tp.dir / "WORK/TRVUSER.DAT";
  write_file(path, users);
  write_file(tp.dir / "DOOR.SYS", testing::door_sys("10", "3"));
  write_file(tp.dir / "SFDOORS.DAT", testing::sfdoors("ANN", "10"));
  auto lock_free = [&] {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool free = fd < 0 || flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) close(fd);
    return free;
  };
  pid_t door = 0;
  bool stopped = false;
  for (int run = 0; run < 50 && !stopped; ++run) {
    door = testing::start_torva(tp.dir.path(), {"TRV.CFG"});
    int status = 0;
    while (!stopped && waitpid(door, &status, WNOHANG) == 0) {
      if (lock_free()) continue;
      kill(door, SIGSTOP);
      // Stopped with the lock held: the door's, not a moment's.
      if (waitpid(door, &status, WUNTRACED) == door && WIFSTOPPED(status) && !lock_free()) {
        stopped = true;
      } else {
        kill(door, SIGCONT);
      }
    }
  }
  ASSERT_TRUE(stopped) << "no door run was caught holding the lock";
  const std::string out = tp.dir / "purge.out";
  const pid_t purge = start_held_purge(tp, path, out);
  kill(door, SIGCONT);
  testing::exit_status_within_five_seconds(door);
  EXPECT_EQ(testing::exit_status_within_five_seconds(purge), 0) << read_file(out);
  EXPECT_FALSE(file_exists(path)) << "the door's file came back";
}

// The stand-in host's command, pasted into a POSIX shell, gives sfhost the
// caller's name as it is, whatever bytes it holds: never code, never a
// control byte on the terminal.
TEST(Uninstall, TheHostCommandItPrintsKeepsAnyNameTextInAShell) {
  TestPlatform tp;
  const std::string name = "O'Neil $(touch PWNED) `touch PWNED` \"x\" \x1b[2J\x01\xe9!";
  put(tp,
      with(boards()[0].before,
           {{"WORK/TRVUSER.DAT", crlf({"--- TORVA v1.10 ---", "----[07-04-1996]----- ", "20," + name + ";00009;4"})},
            {"TRV.LOG", crlf({"FAILED;12:00:00;01-08-2027;-=[ 9.5 ]=- " + name})}}));
  const testing::Ran ran = testing::run_child({TORVA_BINARY, "uninstall", "--dry-run"}, tp.dir.path());
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out.find('\x1b'), std::string::npos) << "a control byte reached the terminal";
  const size_t start = ran.out.find("(sfhost level ");
  ASSERT_NE(start, std::string::npos) << ran.out;
  const size_t end = ran.out.find(")\n", start);
  // What follows "sfhost": the shell's words, each shown on a line of its own.
  const std::string words = ran.out.substr(start + 14, end - start - 14);
  testing::TempDir shell;
  const testing::Ran pasted = testing::run_child({"/bin/sh", "-c", "printf '%s\\n' " + words}, shell.path());
  EXPECT_EQ(pasted.status, 0) << pasted.err;
  EXPECT_EQ(pasted.out, tp.dir.path() + "\n" + name + "\n20\n") << words;
  EXPECT_FALSE(file_exists(shell / "PWNED"));
}

// However often TORVA is installed and taken out again, the board as it
// was before TORVA can be had back byte for byte; and a board an older
// TORVA installed, which kept only the last backups, keeps the one there.
TEST(Uninstall, TheBoardBeforeTorvaSurvivesAnyNumberOfInstallsAndUninstalls) {
  TestPlatform tp;
  testing::set_up_board(tp);
  for (int round = 1; round <= 2; ++round) {
    // The second time the form shows the first answers, and Enter keeps each.
    const std::string answers = round == 1 ? testing::kFormAnswers : std::string(15, '\n');
    tp.face.type("kkyk" + answers + "y\nY\nkDk");
    ASSERT_EQ(tp.run("install"), 0) << round << tp.report << tp.face.transcript();
    tp.platform.disk.change_directory(tp.dir.path());  // the installer ends in the work directory
    ASSERT_EQ(tp.run("uninstall"), 0) << round << tp.report;
  }
  EXPECT_EQ(read_file(tp.dir / "SFBAT.ORG"), testing::fixture_file("SF.BAT"));
  EXPECT_EQ(read_file(tp.dir / "SFDOOR.ORG"), testing::fixture_file("SFDOOR.MNU"));
  EXPECT_NE(read_file(tp.dir / "SFBAT.BAK"), testing::fixture_file("SF.BAT"));  // the last change's

  TestPlatform older;
  put(older, with(boards()[0].before, {{"SFBAT.BAK", "SF.BAT before TORVA"}}));
  ASSERT_EQ(older.run("uninstall"), 0) << older.report;
  EXPECT_EQ(read_file(older.dir / "SFBAT.ORG"), "SF.BAT before TORVA");
  EXPECT_EQ(read_file(older.dir / "SFBAT.BAK"), kSoundSfBat);
  // With no backup at all, the installed file is no board before TORVA.
  EXPECT_FALSE(file_exists(older.dir / "SFDOOR.ORG"));
}

}  // namespace
}  // namespace torva
