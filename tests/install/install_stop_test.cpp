// An installation stopped between any two of its steps, by Ctrl-C, a
// hang-up or a kill, on a board made by sfhost: the screen says what was
// changed and what not, and the next log-on at each watched level works.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/test_platform.h"
#include "support/tmux.h"

namespace torva::testing {
namespace {

const std::string kSfhost = SFHOST_BINARY;

// Where the installer waits, in its order, and what moves it on from there.
struct Wait {
  const char* shown;
  std::vector<std::string> lines;  // typed, each with Enter
  const char* keys = "";           // pressed without Enter
};

const std::vector<Wait>& waits() {
  static const std::vector<Wait> all = {
      {"TORVA v1.10 INSTALLATION", {}, "k"},
      {"Press Any Key To Continue...", {}, "k"},
      {"[y/n]", {}, "y"},
      {"Press Any Key to Continue Installation", {}, "k"},
      {"Sixth Security Level To Check:",
       {"TRVRES.ANS", "TRVRES.ASC", "10", "5", "3", "5", "SKIP.ANS", "SKIP.ASC", "WORK\\", "10", "20", "0", "0", "0",
        "0"}},
      {"SFSEC5.BAT ?", {"n"}},
      {"SFSEC10.BAT ?", {"y"}},
      {"SFSEC20.BAT ?", {"y"}},
      {"Press Any Key To Continue Installation", {}, "k"},
      {"What Door do you wish", {}, "c"},
      {"DAILYLMT.COM, if it exists.", {}, "k"},
  };
  return all;
}

struct StopPoint {
  const char* name;
  size_t wait;          // the wait of waits() it is stopped at
  int signal;           // sent to the installer; SIGINT is Ctrl-C on its terminal
  const char* changed;  // as the summary names what was changed so far
};

// A new caller at `level` logs on through the host: no error entry, no
// failing door.
void expect_log_on_works(const std::string& board, const char* name, int level, const char* stop) {
  Captured logon = run_captured({kSfhost, "logon", board, name, "--level", std::to_string(level)}, board);
  EXPECT_EQ(logon.status, 0) << stop << "\n" << logon.output;
  EXPECT_EQ(logon.output.find("torva ended with status"), std::string::npos) << stop << "\n" << logon.output;
  const std::string log = file_exists(board + "/TRV.LOG") ? read_file(board + "/TRV.LOG") : "";
  EXPECT_EQ(log.find("ERROR OCCURRED"), std::string::npos) << stop << "\n" << log;
}

TEST(InstallStop, AStopBetweenAnyTwoStepsTellsWhereItStandsAndTheNextLogOnWorks) {
  const StopPoint points[] = {
      {"at the first-use question", 2, SIGINT, "Changed so far: nothing."},
      {"in the form", 4, SIGINT, "Changed so far: nothing."},
      {"at the first log-on question", 5, SIGINT, "Changed so far: TRV.CFG, WORK\\TRVUSER.DAT."},
      {"between two log-on questions", 7, SIGHUP, "Changed so far: TRV.CFG, WORK\\TRVUSER.DAT, SFSEC10.BAT."},
      {"at the key wait after them", 8, SIGTERM,
       "Changed so far: TRV.CFG, WORK\\TRVUSER.DAT, SFSEC10.BAT, SFSEC20.BAT. Not changed: SFSEC5.BAT, SF.BAT,"},
      {"at the door letter", 9, SIGINT, "SFSEC20.BAT. Not changed: SFSEC5.BAT, SF.BAT, SFDOOR.MNU, SFINIT.BAT."},
      {"at the daily-limit wait", 10, SIGINT, "SFSEC20.BAT, SF.BAT, SFDOOR.MNU. Not changed: SFSEC5.BAT, SFINIT.BAT."},
  };
  for (const StopPoint& point : points) {
    TempDir dir;
    const std::string board = dir / "board";
    ASSERT_EQ(run_captured({kSfhost, "-q", "new", board}, dir.path()).status, 0);
    TmuxSession tmux(board, torva_in_shell("INSTALL"));
    for (size_t i = 0; i < point.wait; ++i) {
      const Wait& wait = waits()[i];
      ASSERT_TRUE(tmux.wait_for(wait.shown)) << point.name << ": " << wait.shown << "\n" << tmux.screen();
      for (const std::string& line : wait.lines) type_line(tmux, line);
      if (*wait.keys) tmux.send_text(wait.keys);
    }
    ASSERT_TRUE(tmux.wait_for(waits()[point.wait].shown)) << point.name << "\n" << tmux.screen();
    if (point.signal == SIGINT) {
      tmux.send_key("C-c");
    } else {
      const pid_t shell = std::atoi(tmux.format("#{pane_pid}").c_str());
      const std::vector<pid_t> installer = children_of(shell);
      ASSERT_EQ(installer.size(), 1u) << point.name;
      kill(installer.front(), point.signal);
    }
    EXPECT_EQ(shell_exit_status(tmux), 128 + point.signal) << point.name << "\n" << tmux.screen();
    // The summary, as the screen shows it, its lines joined again.
    std::string shown;
    for (int row = 1; row <= 25; ++row) shown += tmux.row(row) + " ";
    EXPECT_NE(shown.find("torva install was stopped. "), std::string::npos) << point.name << "\n" << tmux.screen();
    EXPECT_NE(shown.find(point.changed), std::string::npos) << point.name << "\n" << tmux.screen();
    EXPECT_NE(shown.find("Run torva install again, or torva uninstall."), std::string::npos) << point.name << "\n"
                                                                                             << tmux.screen();
    expect_log_on_works(board, "NEW CALLER", 10, point.name);
    expect_log_on_works(board, "OLD HAND", 20, point.name);
  }
}

}  // namespace
}  // namespace torva::testing
