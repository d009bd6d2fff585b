// The form and the installer stopped for job control in a shell that does
// it (bash, interactive, in tmux) and brought back with fg: the shell gets
// its terminal mode back, and the program its own mode and screen.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "support/installer_board.h"
#include "support/process.h"
#include "support/test_platform.h"
#include "support/tmux.h"

namespace torva::testing {
namespace {

// The mode of the pane's terminal as stty prints it.
std::string mode_of(TmuxSession& tmux, const char* how) {
  return run_captured({"stty", "-F", tmux.format("#{pane_tty}"), how}, ".").output;
}

// Waits up to five seconds for the screen to lose `text`.
bool gone(TmuxSession& tmux, std::string_view text) {
  for (int tries = 0; tries < 100; ++tries) {
    if (tmux.screen().find(text) == std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(JobControl, AStopGivesTheShellItsTerminalAndFgGivesTheProgramItsModeAndScreen) {
  // Stopped by a kill, and by the sysop's own Ctrl-Z.
  struct Case { const char* tail; const char* shown; bool by_key; };
  for (const Case& c : {Case{"config trv.cfg", "Sixth Security Level To Check:", false},
                        Case{"install", "TORVA v1.10 INSTALLATION", false},
                        Case{"install", "TORVA v1.10 INSTALLATION", true}}) {
    TempDir board;
    copy_fixture_board(board.path());
    TmuxSession tmux(board.path(), {"bash", "--norc", "--noprofile", "-i"}, {"PS1=$ "});
    ASSERT_TRUE(tmux.wait_for("$")) << tmux.screen();
    const std::string shell_mode = mode_of(tmux, "-g");
    type_line(tmux, std::string("'") + TORVA_BINARY + "' " + c.tail);
    ASSERT_TRUE(tmux.wait_for(c.shown)) << c.tail << "\n" << tmux.screen();
    const std::string program_mode = mode_of(tmux, "-g");
    ASSERT_NE(program_mode, shell_mode);

    const pid_t torva = wait_for_child_of(std::stoi(tmux.format("#{pane_pid}")));
    ASSERT_GT(torva, 0);
    if (c.by_key) {
      tmux.send_key("C-z");
    } else {
      ASSERT_EQ(kill(torva, SIGTSTP), 0);
    }
    ASSERT_TRUE(tmux.wait_for("Stopped")) << c.tail << "\n" << tmux.screen();
    EXPECT_EQ(mode_of(tmux, "-g"), shell_mode) << c.tail;
    type_line(tmux, "echo shell-$((20+1))");
    ASSERT_TRUE(tmux.wait_for("shell-21")) << tmux.screen();

    type_line(tmux, "fg");
    // The whole screen is drawn again over the shell's lines.
    EXPECT_TRUE(gone(tmux, "shell-21")) << c.tail << "\n" << tmux.screen();
    EXPECT_NE(tmux.screen().find(c.shown), std::string::npos) << c.tail << "\n" << tmux.screen();
    EXPECT_EQ(mode_of(tmux, "-g"), program_mode) << c.tail;
    EXPECT_NE(mode_of(tmux, "-a").find("-icanon"), std::string::npos) << c.tail;
    kill(torva, SIGTERM);
  }
}

}  // namespace
}  // namespace torva::testing
