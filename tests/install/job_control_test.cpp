// The form and the installer stopped for job control in a shell that does
// it (bash or dash, interactive, in tmux) and brought back with fg: the
// shell gets its terminal back, and the program its own mode and screen.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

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

// Processes that keep every processor busy while they live, so that the
// program is slow to run its stop handler; killed at the end whatever
// happens, and with the test process if it dies first.
class BusyProcesses {
 public:
  explicit BusyProcesses(int count) {
    for (int i = 0; i < count; ++i) {
      pid_t pid = fork();
      if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        for (std::atomic<unsigned long> turns{0};; turns.fetch_add(1, std::memory_order_relaxed)) {
        }
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~BusyProcesses() {
    for (pid_t pid : pids_) kill(pid, SIGKILL);
    for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }
  BusyProcesses(const BusyProcesses&) = delete;
  BusyProcesses& operator=(const BusyProcesses&) = delete;

 private:
  std::vector<pid_t> pids_;
};

bool stopped(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t end = stat.rfind(')');
  return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'T';
}

// Run from a wrapper (a script, a make target), the wrapper stops at once
// at Ctrl-Z, the shell reports the job stopped and fg may send its continue
// before the program has finished giving the terminal back; a loaded
// machine makes that likely. The program must go on all the same, every
// time: its screen drawn again and a key answered.
TEST(JobControl, FgFromAShellWhoseWrapperStoppedFirstAlwaysGivesTheProgramBackUnderLoad) {
  TempDir board;
  copy_fixture_board(board.path());
  TmuxSession tmux(board.path(), {"bash", "--norc", "--noprofile", "-i"}, {"PS1=$ "});
  ASSERT_TRUE(tmux.wait_for("$")) << tmux.screen();
  const pid_t shell = std::stoi(tmux.format("#{pane_pid}"));
  BusyProcesses load(16);
  for (int attempt = 1; attempt <= 15; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    // The screen cleared by the shell itself, so that its first child is the wrapper.
    type_line(tmux, std::string("printf '\\033[H\\033[2J'; bash -c \"'") + TORVA_BINARY +
                        "' config trv.cfg; echo wrapper-done\"");
    const pid_t wrapper = wait_for_child_of(shell);
    ASSERT_GT(wrapper, 0);
    const pid_t torva = wait_for_child_of(wrapper);
    ASSERT_GT(torva, 0);
    ASSERT_TRUE(tmux.wait_for("Sixth Security Level To Check:")) << tmux.screen();
    tmux.send_key("C-z");
    ASSERT_TRUE(tmux.wait_for("Stopped")) << tmux.screen();
    type_line(tmux, "fg");
    const bool drawn_again = gone(tmux, "Stopped");
    if (drawn_again) {
      tmux.send_text("x");
      tmux.send_key("Enter");
    }
    // The first answer taken and the cursor on the second field's row.
    bool answered = false;
    for (int tries = 0; drawn_again && !answered && tries < 100; ++tries) {
      answered = tmux.row(5).find("Display File: x ") != std::string::npos &&
                 tmux.format("#{cursor_y},#{cursor_x}") == "5,50";
      if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const bool left_stopped = stopped(torva);
    kill(torva, SIGKILL);
    ASSERT_TRUE(drawn_again && answered) << (left_stopped ? "left stopped\n" : "") << tmux.screen();
    ASSERT_TRUE(tmux.wait_for("wrapper-done")) << tmux.screen();
    // The wrapper gone too, before the next one is looked for.
    for (int tries = 0; !children_of(shell).empty() && tries < 100; ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

TEST(JobControl, AStopGivesTheShellItsTerminalAndFgGivesTheProgramItsModeAndScreen) {
  // Stopped by a kill, by the sysop's own Ctrl-Z, and by a SIGSTOP the
  // program never sees (it cannot give the terminal back then, but takes it
  // again all the same); in bash, which puts its own mode back whatever the
  // program left, and in dash, which does not.
  enum How { tstp, key, stop };
  struct Case {
    const char* tail;
    const char* shown;
    How how;
    const char* shell;
  };
  const std::string form = "Sixth Security Level To Check:", installer = "TORVA v1.10 INSTALLATION";
  bool have_dash = run_captured({"dash", "-c", "exit 0"}, ".").status == 0;
  for (const Case& c : {Case{"config trv.cfg", form.c_str(), tstp, "bash"},
                        {"install", installer.c_str(), tstp, "bash"},
                        {"install", installer.c_str(), key, "bash"},
                        {"config trv.cfg", form.c_str(), stop, "bash"},
                        {"config trv.cfg", form.c_str(), key, "dash"}}) {
    if (std::string(c.shell) == "dash" && !have_dash) continue;
    SCOPED_TRACE(std::string(c.tail) + " in " + c.shell +
                 (c.how == stop  ? ", SIGSTOP"
                  : c.how == key ? ", Ctrl-Z"
                                 : ""));
    TempDir board;
    copy_fixture_board(board.path());
    const std::vector<std::string> shell = std::string(c.shell) == "bash"
                                               ? std::vector<std::string>{"bash", "--norc", "--noprofile", "-i"}
                                               : std::vector<std::string>{"dash", "-i"};
    TmuxSession tmux(board.path(), shell, {"PS1=$ "});
    ASSERT_TRUE(tmux.wait_for("$")) << tmux.screen();
    const std::string shell_mode = mode_of(tmux, "-g");
    type_line(tmux, std::string("'") + TORVA_BINARY + "' " + c.tail);
    ASSERT_TRUE(tmux.wait_for(c.shown)) << tmux.screen();
    const std::string program_mode = mode_of(tmux, "-g");
    ASSERT_NE(program_mode, shell_mode);
    ASSERT_EQ(tmux.format("#{wrap_flag}"), "0");

    const pid_t torva = wait_for_child_of(std::stoi(tmux.format("#{pane_pid}")));
    ASSERT_GT(torva, 0);
    if (c.how == key) {
      tmux.send_key("C-z");
    } else {
      ASSERT_EQ(kill(torva, c.how == stop ? SIGSTOP : SIGTSTP), 0);
    }
    ASSERT_TRUE(tmux.wait_for("Stopped")) << tmux.screen();
    if (c.how != stop) {
      // The terminal as the shell had it: its mode, wrapping at the edge,
      // and the colours the shell writes in.
      EXPECT_EQ(mode_of(tmux, "-g"), shell_mode);
      EXPECT_EQ(tmux.format("#{wrap_flag}"), "1");
    }
    type_line(tmux, "echo shell-$((20+1))");
    ASSERT_TRUE(tmux.wait_for("shell-21")) << tmux.screen();
    if (c.how != stop) {
      const CellStyle style = style_of(tmux.styled_screen(), "shell-21");
      EXPECT_EQ(style.fg, -1);
      EXPECT_EQ(style.bg, -1);
    }

    type_line(tmux, "fg");
    // The whole screen is drawn again over the shell's lines, in raw mode
    // and without wrapping.
    EXPECT_TRUE(gone(tmux, "shell-21")) << tmux.screen();
    EXPECT_NE(tmux.screen().find(c.shown), std::string::npos) << tmux.screen();
    EXPECT_EQ(mode_of(tmux, "-g"), program_mode);
    EXPECT_NE(mode_of(tmux, "-a").find("-icanon"), std::string::npos);
    EXPECT_EQ(tmux.format("#{wrap_flag}"), "0");
    kill(torva, SIGTERM);
  }
  if (!have_dash)
    GTEST_SKIP() << "dash is not installed: a shell that leaves the terminal's mode as it finds it is not tried";
}

}  // namespace
}  // namespace torva::testing
