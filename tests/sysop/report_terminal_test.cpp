// torva report on a real terminal (tmux at 80 by 25): a plain stream that
// scrolls like any command's output, its chart in CP437 block glyphs.
#include <gtest/gtest.h>

#include "support/board.h"
#include "support/tmux.h"

namespace torva::testing {
namespace {

TEST(ReportTerminal, ScrollsLikeAnyCommandWithBlocksInTheChart) {
  Board b;
  std::vector<std::string> log;
  std::string users = user_file({});
  for (int i = 1; i <= 40; ++i) {
    const std::string name = "CALLER " + std::to_string(i);
    users += "10," + name + ";00009;1\r\n";
    log.push_back("PASSED;09:00:00;06-15-1996;-=[ 1.5 ]=- " + name);
  }
  b.users(users);
  std::string log_bytes;
  for (const std::string& line : log) log_bytes += line + "\r\n";
  b.put("TRV.LOG", log_bytes);
  TmuxSession tmux(b.tp.dir.path(), torva_in_shell("report"));
  ASSERT_EQ(shell_exit_status(tmux), 0) << tmux.screen();
  const std::string screen = tmux.screen();
  EXPECT_NE(screen.find("40 callers, 0 FAILED their last check, 0 not yet tested; required ratio 1:3"),
            std::string::npos)
      << screen;
  std::string bar;
  for (int i = 0; i < 40; ++i) bar += "\u2588";
  EXPECT_NE(screen.find("  up to 1:1.5   passed " + bar + " 40"), std::string::npos) << screen;
  // The rows above went up into the scroll-back, as a shell's output does;
  // the prompt's status line follows the report.
  EXPECT_EQ(screen.find("CALLER                    GIVE BACK"), std::string::npos) << screen;
  EXPECT_LT(screen.find("required ratio 1:3"), screen.find("torva-status=0"));
}

// A record's bytes quoted in a problem line reach the terminal through
// standard error: shown as glyphs, as standard output shows them, they
// cannot retitle the window or act on the screen.
TEST(ReportTerminal, AProblemLineCannotActOnTheTerminal) {
  Board b;
  b.users(user_file({"10,X;\x1b]2;PWNED\x07;00000;5", "10,ANN;00001;2"}));
  TmuxSession tmux(b.tp.dir.path(), torva_in_shell("report"));
  ASSERT_EQ(shell_exit_status(tmux), 1) << tmux.screen();
  const std::string screen = tmux.screen();
  EXPECT_NE(screen.find("the count \"\u2190]2\" is"), std::string::npos) << screen;
  EXPECT_EQ(tmux.format("#{pane_title}").find("PWNED"), std::string::npos) << tmux.format("#{pane_title}");
}

}  // namespace
}  // namespace torva::testing
