// torva check run as the sysop runs it: the binary in the board's
// directory, its lines on standard output, its exit status, and not one
// byte or time of any file changed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "check/fixture_board.h"
#include "ratio/locations.h"
#include "support/board.h"
#include "support/process.h"
#include "support/spawn.h"
#include "support/tmux.h"

namespace torva::testing {
namespace {

// Every file below the board with its bytes and modification time.
std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    struct stat info {};
    ::stat(entry.path().c_str(), &info);
    std::string look = std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
    if (entry.is_regular_file()) look += ":" + read_file(entry.path());
    out[entry.path().string()] = look;
  }
  return out;
}

struct Ran {
  int status = -1;  // 77: privileges could not be dropped
  std::string output, error;
};

// Runs torva with `arguments` in `directory`, its standard output and error
// kept, as the user nobody when `nobody` (the test then runs as root).
Ran run_torva_as(const std::string& directory, const std::vector<std::string>& arguments, bool nobody = false) {
  // The build may sit in a folder nobody cannot enter: nobody runs a copy
  // of the program from a folder of its own, and writes there.
  TempDir room;
  chmod(room.path().c_str(), 0777);
  std::string program = TORVA_BINARY;
  if (nobody) {
    program = room / "torva";
    std::filesystem::copy_file(TORVA_BINARY, program);
    chmod(program.c_str(), 0755);
  }
  Child child;
  child.argv = {program};
  child.argv.insert(child.argv.end(), arguments.begin(), arguments.end());
  child.directory = directory;
  child.output = room / "out";
  child.error = room / "err";
  Ran ran;
  // A child that cannot start the program must not go on as the test.
  auto run = [&] {
    try {
      return run_and_wait(child);
    } catch (const std::exception&) {
      return 127;
    }
  };
  ran.status = nobody ? as_nobody(run) : run();
  if (ran.status != 77 && ran.status != 127) ran.output = read_file(room / "out"), ran.error = read_file(room / "err");
  return ran;
}

// A board the door can run on: JANE ROE calls at level 20 with her 11th
// call, a tested log-on that passes, so that the door writes every file it
// writes.
void log_on_jane(CheckBoard& board) {
  board.put("DOOR.SYS", door_sys("20", "45"));
  board.put("SFDOORS.DAT", sfdoors("JANE ROE", "20"));
}

TEST(CheckCommand, PrintsOneLinePerProblemThenTheSummaryAndChangesNothing) {
  CheckBoard board;
  const std::string dir = board.tp.dir.path();
  Captured sound = run_captured({TORVA_BINARY, "check"}, dir);
  EXPECT_EQ(sound.status, 0) << sound.output;
  EXPECT_EQ(sound.output, "torva check: TRV.CFG and the board are sound (2 records, door D)\n");

  board.config_line(5, "three");
  std::filesystem::remove(board.tp.dir / "SFSEC20.BAT");
  const auto before = snapshot(dir);
  Captured spoilt = run_captured({TORVA_BINARY, "check"}, dir);
  EXPECT_EQ(spoilt.status, 1);
  EXPECT_EQ(spoilt.output.substr(0, 44), "TRV.CFG line 5: the post/call ratio \"three\" ") << spoilt.output;
  EXPECT_NE(spoilt.output.find("\nSFSEC20.BAT: is missing; "), std::string::npos) << spoilt.output;
  EXPECT_NE(spoilt.output.find("\ntorva check: 2 problems with TRV.CFG and the board; each line above names its fix\n"),
            std::string::npos)
      << spoilt.output;
  EXPECT_EQ(snapshot(dir), before);
}

TEST(CheckCommand, TheWordCheckFirstSelectsItWithAnyConfiguration) {
  CheckBoard board;
  const std::string dir = board.tp.dir.path();
  std::filesystem::rename(board.tp.dir / "TRV.CFG", board.tp.dir / "other.cfg");
  // Read as the door reads the name, shown as it was typed.
  for (std::vector<std::string> argv : {std::vector<std::string>{TORVA_BINARY, "CHECK", "OTHER.CFG"},
                                        std::vector<std::string>{TORVA_BINARY, "check", "other.cfg"}}) {
    Captured run = run_captured(argv, dir);
    EXPECT_EQ(run.status, 1) << run.output;  // the batch files run TORVA TRV.CFG, not this one
    EXPECT_NE(run.output.find("SFSEC10.BAT line 2: runs \"TORVA TRV.CFG\", not TORVA " + argv[2]), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("torva check: 3 problems with " + argv[2] + " and the board"), std::string::npos)
        << run.output;
  }
  // No configuration here: nothing to check, and nothing on standard output.
  Captured none = run_captured({TORVA_BINARY, "check"}, dir);
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.output, "");
  EXPECT_FALSE(file_exists(board.tp.dir / "TRV.LOG"));
}

// A door section line of 80,000 IFs: named as too long for the host, once
// for each batch file that has one, and the rest of the board still checked.
TEST(CheckCommand, ABatchLineTooLongForTheHostIsNamedWithItsFileAndLine) {
  CheckBoard board;
  std::string ifs;
  for (int i = 0; i < 80000; ++i) ifs += "IF EXIST SF.BAT ";
  board.put("SF.BAT", crlf({"@ECHO OFF", ":DOOR_A", ifs + "GAME.EXE", ifs + "GAME.EXE", "GOTO END", ":DOOR_D",
                            "TORVA TRV.CFG /D", "GOTO END", ":END"}));
  board.put("SFINIT.BAT", crlf({"@ECHO OFF", "IF EXIST TRVRES.ANS DEL TRVRES.ANS", "IF EXIST TRVRES.ASC DEL TRVRES.ASC",
                                ifs + "DEL OLD.TXT"}));
  Captured run = run_captured({TORVA_BINARY, "check"}, board.tp.dir.path());
  EXPECT_EQ(run.status, 1) << run.output;
  const std::string length = std::to_string(ifs.size() + 8);
  EXPECT_EQ(run.output, "SF.BAT line 3: is " + length +
                            " characters long, more than the 1024 a batch line may have; the host does not run it; "
                            "fix: shorten the line, or make it several lines\n"
                            "SFINIT.BAT line 4: is " +
                            std::to_string(ifs.size() + 11) +
                            " characters long, more than the 1024 a batch line may have; the host does not run it; "
                            "fix: shorten the line, or make it several lines\n"
                            "torva check: 2 problems with TRV.CFG and the board; each line above names its fix\n");
}

TEST(CheckCommand, AFifoDeviceOrFolderInAFilesPlaceIsNamedAndNeverWaitedOn) {
  // `shown` is the name the check gives, "" when it cannot check at all
  // (its line is then on standard error).
  struct Case {
    const char* file;
    const char* kind;
    const char* shown;
    int status;
  };
  const Case cases[] = {{"SFSEC10.BAT", "a FIFO", "SFSEC10.BAT", 1},
                        {"SF.BAT", "a FIFO", "SF.BAT", 1},
                        {"SFDOOR.MNU", "a FIFO", "SFDOOR.MNU", 1},
                        {"SFINIT.BAT", "a FIFO", "SFINIT.BAT", 1},
                        {"SFINIT.BAT", "a device", "SFINIT.BAT", 1},
                        {"SFSEC20.BAT", "a folder", "SFSEC20.BAT", 1},
                        {"WORK/TRVUSER.DAT", "a FIFO", "WORK\\TRVUSER.DAT", 1},
                        {"TRV.LOG", "a FIFO", "TRV.LOG", 1},
                        {"TRV.CFG", "a FIFO", "", 2}};
  for (const Case& c : cases) {
    CheckBoard board;
    const std::filesystem::path place = std::string(board.tp.dir / c.file);
    std::filesystem::remove(place);
    if (std::string(c.kind) == "a FIFO") {
      ASSERT_EQ(mkfifo(place.c_str(), 0644), 0);
    } else if (std::string(c.kind) == "a device") {
      std::filesystem::create_symlink("/dev/zero", place);
    } else {
      std::filesystem::create_directory(place);
    }
    const std::string out = board.tp.dir / "out";
    const int status = exit_status_within_five_seconds(start_torva(board.tp.dir.path(), {"check"}, out));
    const std::string output = read_file(out);
    EXPECT_EQ(status, c.status) << c.file << " " << c.kind << " (-1: it waited)\n" << output;
    if (*c.shown == 0) continue;
    EXPECT_NE(output.find(std::string(c.shown) + ": is " + c.kind + ", not a plain file; "), std::string::npos)
        << c.file << "\n"
        << output;
  }
}

// Each file the door writes, write-protected (no write bit, which stops
// root too), a loop of links or a folder: the check names it where the door, run on
// the same board, stops.
TEST(CheckCommand, AFileTheDoorWritesButCannotIsNamedWhereTheDoorStops) {
  enum Spoil { read_only, loop, folder };
  struct Case {
    const char* file;
    Spoil spoil;
    const char* line;  // the problem line
    int location;
  };
  const Case cases[] = {
      {"WORK/TRVUSER.DAT", read_only,
       "WORK\\TRVUSER.DAT: is read-only; the door stops with error 75 at every counted call (location 1900), and adds "
       "no new caller; fix: chmod u+w 'WORK/TRVUSER.DAT'",
       kLocRewrite},
      {"SFDOORS.DAT", read_only,
       "SFDOORS.DAT: is read-only; the door stops with error 75 at every tested log-on (location 1720), and sets no "
       "caller's level; fix: chmod u+w 'SFDOORS.DAT'",
       kLocDropWrite},
      {"TRV.LOG", read_only,
       "TRV.LOG: is read-only; the door stops with error 75 at every tested log-on (location 1800), after it set the "
       "caller's level: the call is not counted, and no error entry can be written; fix: chmod u+w 'TRV.LOG'",
       kLocLogLine},
      {"TRVRES.ANS", read_only,
       "TRVRES.ANS: is read-only; the door stops with error 75 at every tested log-on (location 1950); fix: chmod u+w "
       "'TRVRES.ANS'",
       kLocPanels},
      {"TRVRES.ASC", loop,
       "TRVRES.ASC: is a loop of symbolic links; the door stops with error 75 at every tested log-on (location 1950); "
       "fix: put the plain file in its place",
       kLocPanels},
      {"TRVRES.ANS", folder,
       "TRVRES.ANS: is a folder, not a plain file; the door stops with error 75 at every tested log-on (location "
       "1950); fix: put the plain file in its place",
       kLocPanels},
      // Read at every log-on, before any write.
      {"SFDOORS.DAT", loop,
       "SFDOORS.DAT: cannot be read: path/file access error; the door stops with error 75 at every log-on (location "
       "1100); fix: it is a loop of symbolic links; put the plain file in its place",
       kLocCallerName},
  };
  for (const Case& c : cases) {
    CheckBoard board;
    log_on_jane(board);
    const std::string place = board.tp.dir / c.file;
    if (c.spoil == folder) {
      std::filesystem::create_directory(place);
    } else if (c.spoil == loop) {
      std::filesystem::remove(place);
      std::filesystem::create_symlink(std::filesystem::path(c.file).filename(), place);
    } else {
      if (!file_exists(place)) board.put(c.file, "kept\r\n");
      chmod(place.c_str(), 0444);
    }
    const Ran check = run_torva_as(board.tp.dir.path(), {"check"});
    EXPECT_EQ(check.status, 1) << c.file << "\n" << check.output;
    EXPECT_EQ(check.output, std::string(c.line) +
                                "\ntorva check: 1 problem with TRV.CFG and the board; each line above names its fix\n")
        << c.file;
    const Ran door = run_torva_as(board.tp.dir.path(), {"TRV.CFG"});
    EXPECT_NE(door.status, 0) << c.file;
    EXPECT_NE(door.error.find("error 75: "), std::string::npos) << c.file << "\n" << door.error;
    EXPECT_NE(door.error.find(" at " + std::to_string(c.location) + ", "), std::string::npos) << c.file << "\n"
                                                                                              << door.error;
  }
}

// The board's own user, who runs the door, meets what root does not: a
// user file root made, and a display file's link that a third user planted
// in a folder all may write to. Each is named with its own fix; root's check
// judges for root.
TEST(CheckCommand, AsTheBoardsUserAFileOfRootsAndAPlantedLinkAreNamed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand the board to nobody and plant another user's link";
  CheckBoard board;
  log_on_jane(board);
  board.config_line(2, "SHARED\\TRVRES.ASC");
  board.put("SFINIT.BAT",
            crlf({"IF EXIST TRVRES.ANS DEL TRVRES.ANS", "IF EXIST SHARED\\TRVRES.ASC DEL SHARED\\TRVRES.ASC"}));
  const std::filesystem::path dir = board.tp.dir.path();
  std::filesystem::create_directory(dir / "SHARED");
  chmod((dir / "SHARED").c_str(), 01777);
  std::filesystem::create_symlink(dir / "SHARED" / "ELSEWHERE", dir / "SHARED" / "TRVRES.ASC");
  ASSERT_EQ(lchown((dir / "SHARED" / "TRVRES.ASC").c_str(), 4242, 4242), 0);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (entry.path().parent_path().filename() == "SHARED") continue;
    ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNogroup), 0) << entry.path();
  }
  ASSERT_EQ(chown(dir.c_str(), kNobody, kNogroup), 0);
  ASSERT_EQ(chown((dir / "WORK" / "TRVUSER.DAT").c_str(), 0, 0), 0);  // 0644: root's alone to write

  const Ran check = run_torva_as(dir, {"check"}, true);
  if (check.status == 77) GTEST_SKIP() << "cannot drop root privileges to nobody";
  EXPECT_EQ(check.status, 1) << check.output << check.error;
  EXPECT_EQ(check.output,
            "WORK\\TRVUSER.DAT: cannot be written by this user; the door stops with error 75 at every counted call "
            "(location 1900), and adds no new caller; fix: give it to the board's user, with write permission: chown "
            "USER 'WORK/TRVUSER.DAT' and chmod u+w 'WORK/TRVUSER.DAT'\n"
            "SHARED\\TRVRES.ASC: is a link another user made, in a folder that all may write to or to a file not "
            "theirs, which is not written through; the door stops with error 75 at every tested log-on (location "
            "1950); fix: remove the link, or keep the file in a folder of the board's own\n"
            "torva check: 2 problems with TRV.CFG and the board; each line above names its fix\n");
  const Ran door = run_torva_as(dir, {"TRV.CFG"}, true);
  EXPECT_NE(door.error.find("error 75: path/file access error (WORK\\trvuser.dat) at 1900, "), std::string::npos)
      << door.error;

  const Ran as_root = run_torva_as(dir, {"check"});
  EXPECT_EQ(as_root.output.find("TRVUSER.DAT"), std::string::npos) << as_root.output;
  EXPECT_NE(as_root.output.find("SHARED\\TRVRES.ASC: is a link another user made"), std::string::npos)
      << as_root.output;

  // The board's directory root's: SFDOORS.DAT cannot be replaced in it, nor
  // TRV.LOG made.
  std::filesystem::remove(dir / "TRV.LOG");  // the door's failure above
  ASSERT_EQ(chown(dir.c_str(), 0, 0), 0);
  chmod(dir.c_str(), 0755);
  const Ran folder = run_torva_as(dir, {"check"}, true);
  EXPECT_NE(folder.output.find("\nSFDOORS.DAT: the board's directory cannot be written by this user; the door cannot "
                               "replace SFDOORS.DAT and stops with error 75 at every tested log-on (location 1720), "
                               "and cannot make TRV.LOG for its checks and error entries; fix: give the board's user "
                               "write permission on the folder\n"),
            std::string::npos)
      << folder.output;
}

// What stands in the configuration's place gets its own fix, the one torva
// report gives for the same file; an unreadable one is met as the board's
// user (as nobody under root).
TEST(CheckCommand, AConfigurationThatCannotBeReadGetsTheFixReportGives) {
  struct Case {
    const char* kind;
    const char* what;  // after the name
    const char* fix;
  };
  const Case cases[] = {
      {"folder", " is a folder, not a plain file", "put the plain file in its place"},
      {"FIFO", " is a FIFO, not a plain file", "put the plain file in its place"},
      {"loop", ": path/file access error", "it is a loop of symbolic links; put the plain file in its place"},
      {"unreadable", ": path/file access error", "give the user who runs torva the right to read it"},
  };
  for (const Case& c : cases) {
    CheckBoard board;
    const std::string config = board.tp.dir / "TRV.CFG";
    const std::string kind = c.kind;
    if (kind != "unreadable") std::filesystem::remove(config);
    if (kind == "folder") std::filesystem::create_directory(config);
    if (kind == "FIFO") {
      ASSERT_EQ(mkfifo(config.c_str(), 0644), 0);
    }
    if (kind == "loop") std::filesystem::create_symlink("TRV.CFG", config);
    // Write only: the owner may not read it, nor nobody a file of root's.
    if (kind == "unreadable") chmod(config.c_str(), 0200);
    const bool nobody = kind == "unreadable" && geteuid() == 0;
    if (nobody) chmod(board.tp.dir.path().c_str(), 0755);
    const Ran check = run_torva_as(board.tp.dir.path(), {"check"}, nobody);
    if (check.status == 77) GTEST_SKIP() << "cannot drop root privileges to nobody";
    EXPECT_EQ(check.status, 2) << c.kind;
    EXPECT_EQ(check.error, "torva check: cannot check: TRV.CFG" + std::string(c.what) + "; " + c.fix + "\n");
    const Ran report = run_torva_as(board.tp.dir.path(), {"report"}, nobody);
    EXPECT_EQ(report.status, 2) << c.kind;
    EXPECT_TRUE(report.error.ends_with(std::string("; ") + c.fix + "\n")) << report.error;
  }
}

// One word names the configuration, as for report and user: a word more is
// refused, not read as part of the name; a name with a blank is quoted.
TEST(CheckCommand, AWordAfterTheConfigurationIsRefusedAndAQuotedNameIsWhole) {
  CheckBoard board;
  const Ran extra = run_torva_as(board.tp.dir.path(), {"check", "TRV.CFG", "extra"});
  EXPECT_EQ(extra.status, 2);
  EXPECT_EQ(extra.output, "");
  EXPECT_EQ(extra.error, "torva check: unknown word \"extra\"; torva check --help lists what it takes\n");
  std::filesystem::rename(board.tp.dir / "TRV.CFG", board.tp.dir / "MY BOARD.CFG");
  const Ran blank = run_torva_as(board.tp.dir.path(), {"check", "MY BOARD.CFG"});
  EXPECT_EQ(blank.status, 1) << blank.error;  // the batch files run TORVA TRV.CFG
  EXPECT_NE(blank.output.find("torva check: 3 problems with MY BOARD.CFG and the board"), std::string::npos)
      << blank.output;
}

}  // namespace
}  // namespace torva::testing
