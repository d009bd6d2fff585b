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
#include "support/process.h"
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

}  // namespace
}  // namespace torva::testing
