// The sysop's commands, run as processes, on a board whose log, user file or
// configuration is a FIFO: read, it would hold the command until another program wrote
// to it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "check/fixture_board.h"
#include "support/process.h"

namespace torva::testing {
namespace {

TEST(FifoInPlace, TheCommandsNameItAndNeverWait) {
  struct Case {
    const char* file;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"TRV.LOG", {"report"}},
      {"TRV.LOG", {"report", "--log", "TRV.LOG"}},
      {"TRV.LOG", {"user", "JOHN DOE", "--remove"}},
      {"TRV.LOG", {"uninstall", "--dry-run"}},
      {"WORK/TRVUSER.DAT", {"report"}},
      {"WORK/TRVUSER.DAT", {"user", "JOHN DOE"}},
      {"WORK/TRVUSER.DAT", {"user", "JOHN", "DOE"}},  // the look for an unquoted name
      {"TRV.CFG", {"config", "TRV.CFG"}},             // refused before the form is drawn
      {"TRV.CFG", {"install", "--dry-run"}},
      {"TRV.CFG", {"report"}},
      {"TRV.CFG", {"user", "JOHN DOE"}},
  };
  for (const Case& c : cases) {
    CheckBoard board;
    const std::filesystem::path place = std::string(board.tp.dir / c.file);
    std::filesystem::remove(place);
    ASSERT_EQ(mkfifo(place.c_str(), 0644), 0);
    const int status = exit_status_within_five_seconds(start_torva(board.tp.dir.path(), c.words));
    EXPECT_EQ(status, 2) << c.file << " " << c.words[0] << " (-1: it waited)";
    struct stat info {};
    EXPECT_EQ(stat(place.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << c.file << " " << c.words[0];
  }
  // The uninstaller goes on without the configuration's names, as when it
  // cannot be read.
  CheckBoard board;
  const std::filesystem::path config = std::string(board.tp.dir / "TRV.CFG");
  std::filesystem::remove(config);
  ASSERT_EQ(mkfifo(config.c_str(), 0644), 0);
  EXPECT_EQ(exit_status_within_five_seconds(start_torva(board.tp.dir.path(), {"uninstall", "--dry-run"})), 0)
      << "(-1: it waited)";
}

}  // namespace
}  // namespace torva::testing
