// The installer run by root on a board folder that the board's own user
// owns and may fill with links: a link of that user's to a file of root's
// is never written through, while the board's links to its own files are.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/installer_board.h"
#include "support/spawn.h"
#include "support/test_platform.h"

namespace torva::testing {
namespace {

constexpr uid_t kBoardUser = kNobody;  // as the board's user
constexpr gid_t kBoardGroup = kNogroup;

void give_to_board_user(const std::filesystem::path& root) {
  ASSERT_EQ(lchown(root.c_str(), kBoardUser, kBoardGroup), 0);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    ASSERT_EQ(lchown(entry.path().c_str(), kBoardUser, kBoardGroup), 0) << entry.path();
  }
}

struct Installed {
  int status;
  std::string screen, report;
};

// A whole installation as a process, its keys from `keys`.
Installed install(const std::string& board, const std::string& keys, const std::string& scratch) {
  Child child;
  child.argv = {TORVA_BINARY, "install"};
  child.directory = board;
  child.input = keys;
  child.output = scratch + "/screen";
  child.error = scratch + "/report";
  child.own_group = true;
  const pid_t pid = spawn(child);
  const int status = wait_for(pid);
  kill(-pid, SIGKILL);  // a form that outlived the installer
  return {status, read_file(scratch + "/screen"), read_file(scratch + "/report")};
}

TEST(InstallLinks, RootNeverWritesThroughALinkTheBoardsUserMadeToAFileNotTheirs) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the installer as root on another user's board";
  TempDir outside, place;
  const std::string board = place / "board";
  std::filesystem::create_directory(board);
  copy_fixture_board(board);
  write_file(outside / "precious", "root's\r\n");
  write_file(outside / "profile", "export PATH\r\n");
  // The board's own link: its menu kept in a folder of its own.
  std::filesystem::create_directory(board + "/menus");
  std::filesystem::rename(board + "/SFDOOR.MNU", board + "/menus/SFDOOR.MNU");
  std::filesystem::create_symlink("menus/SFDOOR.MNU", board + "/SFDOOR.MNU");
  // The board's user points the backup and the start-up batch at root's files.
  std::filesystem::create_symlink(outside / "precious", board + "/SFBAT.BAK");
  std::filesystem::remove(board + "/SFINIT.BAT");
  std::filesystem::create_symlink(outside / "profile", board + "/SFINIT.BAT");
  give_to_board_user(board);
  const std::string keys = outside / "keys";
  write_file(keys, std::string("kkyk") + kFormAnswers + "y\nY\nkDk");

  // The start-up batch pointed at root's profile is found before anything
  // is written.
  const Installed refused = install(board, keys, outside.path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.report,
            "torva: SFINIT.BAT: it is a link another user made, in a folder that all may write to or to a file not "
            "theirs, which is not written through; remove the link, or keep the file in a folder of the board's own; "
            "nothing was changed\n")
      << refused.report;
  EXPECT_EQ(read_file(board + "/SF.BAT"), fixture_file("SF.BAT"));
  EXPECT_EQ(read_file(outside / "profile"), "export PATH\r\n");
  EXPECT_FALSE(std::filesystem::exists(board + "/INSTALL.DIR"));

  std::filesystem::remove(board + "/SFINIT.BAT");
  write_file(board + "/SFINIT.BAT", fixture_file("SFINIT.BAT"));
  give_to_board_user(board);
  const Installed first = install(board, keys, outside.path());
  EXPECT_EQ(first.status, 0) << first.report;
  EXPECT_EQ(read_file(outside / "precious"), "root's\r\n");
  // The backup is a file of its own in the link's place.
  EXPECT_FALSE(std::filesystem::is_symlink(board + "/SFBAT.BAK"));
  EXPECT_EQ(read_file(board + "/SFBAT.BAK"), fixture_file("SF.BAT"));
  // The board's own link is written through and stays a link.
  EXPECT_TRUE(std::filesystem::is_symlink(board + "/SFDOOR.MNU"));
  EXPECT_NE(read_file(board + "/menus/SFDOOR.MNU").find("TORVA Fix Security,SEC=20"), std::string::npos);

  // A log-on batch pointed at root's profile stops the installation before
  // any host file, naming the link.
  std::filesystem::remove(board + "/SFSEC20.BAT");
  std::filesystem::create_symlink(outside / "profile", board + "/SFSEC20.BAT");
  ASSERT_EQ(lchown((board + "/SFSEC20.BAT").c_str(), kBoardUser, kBoardGroup), 0);
  const std::string sf_bat = read_file(board + "/SF.BAT");
  // The form shows the first answers now, and Enter keeps each.
  write_file(keys, "kkyk" + std::string(15, '\n') + "y\nY\nkDk");
  const Installed second = install(board, keys, outside.path());
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.report.find("torva: SFSEC20.BAT: it is a link another user made"), std::string::npos)
      << second.report;
  EXPECT_NE(second.report.find("no host file was changed"), std::string::npos) << second.report;
  EXPECT_EQ(read_file(outside / "profile"), "export PATH\r\n");
  EXPECT_EQ(read_file(board + "/SF.BAT"), sf_bat);
}

}  // namespace
}  // namespace torva::testing
