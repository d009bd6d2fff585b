// The real program on a real terminal (tmux, 80 by 25, and a bare
// pseudo-terminal) and with its output in a pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "support/board.h"
#include "support/spawn.h"
#include "support/test_platform.h"
#include "support/tmux.h"

namespace torva::testing {
namespace {

const std::string kTorva = TORVA_BINARY;
const std::string kNotice1 = "ERROR OCCURRED!!! CHECK CONFIGURATION FILE!";
const std::string kNotice2 = "Type 'TORVA CONFIG configname' to make a configuration file";
const std::string kNotice3 = "If you have a configuration file, you must specify it on the command line";
// DOS light red and white in the terminal's palette: bright red, bright white.
constexpr int kLightRed = 9, kWhite = 15;

// A plain shell in tmux, its terminal mode noted before and after each
// command so that a test can see the terminal given back as it was.
struct ShellSession {
  explicit ShellSession(const std::string& directory) : tmux(directory, {"sh"}, {"ENV=" + shell_profile(notes)}) {
    EXPECT_TRUE(tmux.wait_for("sh>")) << tmux.screen();
  }
  // The same prompt for every user (the shell's own is "# " for root).
  static std::string shell_profile(const TempDir& notes) {
    write_file(notes / "profile", "PS1='sh> '\n");
    return notes / "profile";
  }
  // Runs `command` between two `stty -g`; "status=N" follows on the screen
  // (typed so that the command line itself does not show it).
  void run(const std::string& command) {
    tmux.send_text("stty -g > " + notes / "before" + "; " + command + "; echo stat''us=$?; stty -g > " +
                   notes / "after");
    tmux.send_key("Enter");
  }
  bool mode_given_back() {
    for (int i = 0; i < 250 && !file_exists(notes / "after"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // written whole
    std::string before = read_file(notes / "before");
    return !before.empty() && before == read_file(notes / "after");
  }
  // The shell still echoes and runs what is typed.
  bool usable() {
    tmux.send_text("echo $((6*7))");
    tmux.send_key("Enter");
    return tmux.wait_for("\n42\n");
  }
  TempDir notes;
  TmuxSession tmux;
};

TEST(Terminal, DoorRunInAnEmptyFolderShowsTheNoticeAndGivesTheTerminalBack) {
  TempDir door;
  ShellSession shell(door.path());
  shell.run("'" + kTorva + "' TRV.CFG");
  ASSERT_TRUE(shell.tmux.wait_for("status=")) << shell.tmux.screen();

  // The notice stays on the screen after the run, the prompt below it.
  EXPECT_EQ(shell.tmux.row(1), kNotice1);
  EXPECT_EQ(shell.tmux.row(2), kNotice2);
  EXPECT_EQ(shell.tmux.row(3), kNotice3);
  // Then the standard report on standard error, over two rows.
  EXPECT_EQ(shell.tmux.row(4) + shell.tmux.row(5),
            "torva: error 53: file not found (SFDOORS.DAT) at 1100, reading the host's drop file");
  EXPECT_EQ(shell.tmux.row(6), "status=1");

  std::string styled = shell.tmux.styled_screen();
  bool found = false;
  CellStyle first = style_of(styled, kNotice1, &found);
  ASSERT_TRUE(found) << styled;
  EXPECT_EQ(first.fg, kLightRed);
  EXPECT_TRUE(first.blink);
  for (const std::string& line : {kNotice2, kNotice3}) {
    CellStyle style = style_of(styled, line);
    EXPECT_EQ(style.fg, kWhite) << line;
    EXPECT_FALSE(style.blink) << line;
  }
  // The prompt is back in the terminal's own colours.
  CellStyle after = style_of(styled, "status=1");
  EXPECT_EQ(after.fg, -1);
  EXPECT_EQ(after.bg, -1);

  EXPECT_TRUE(shell.mode_given_back());
  EXPECT_EQ(shell.tmux.format("#{wrap_flag}"), "1");
  EXPECT_EQ(shell.tmux.format("#{cursor_flag}"), "1");
  EXPECT_TRUE(shell.usable()) << shell.tmux.screen();
}

// A door run traces every line of the user file; on a terminal only what
// is left on the screen at the end need be drawn, and that must be the end
// of the trace, as a pipe gets it, cut into rows of 80.
TEST(Terminal, ADoorRunLeavesTheLastRowsOfItsTrace) {
  Board board;
  board.caller("JANE ROE", "10", "1000");
  std::string users = user_file({});
  for (int i = 0; i < 3000; ++i) {
    if (i == 1500) users += "10,JANE ROE;00500;600\r\n";
    // Some names wrap: a long trace line takes two rows.
    users += "10,CALLER " + std::string(i % 7 == 0 ? 90 : 3, 'N') + std::to_string(i) + ";00012;345\r\n";
  }
  users += "10," + std::string(200, 'Z') + ";00001;1\r\n";  // three rows near the end
  board.users(users);
  const std::string sfdoors = board.file("SFDOORS.DAT");

  Captured piped = run_captured({kTorva, "TRV.CFG"}, board.tp.dir.path());
  ASSERT_EQ(piped.status, 0) << piped.output;
  std::vector<std::string> rows;
  std::stringstream trace(piped.output);
  for (std::string line; std::getline(trace, line);) {
    do {
      rows.push_back(line.substr(0, std::min<size_t>(line.size(), 80)));
      line.erase(0, std::min<size_t>(line.size(), 80));
    } while (!line.empty());
  }
  ASSERT_GT(rows.size(), 23u);

  board.users(users);
  board.put("SFDOORS.DAT", sfdoors);
  TempDir status;
  TmuxSession tmux(board.tp.dir.path(), held_open({kTorva, "TRV.CFG"}, status / "status"));
  ASSERT_EQ(held_open_status(tmux, status / "status"), 0) << tmux.screen();
  for (int row = 1; row <= 23; ++row) {
    std::string expected = rows[rows.size() - 23 + static_cast<size_t>(row) - 1];
    while (!expected.empty() && expected.back() == ' ') expected.pop_back();
    EXPECT_EQ(tmux.row(row), expected) << "row " << row;
  }
  EXPECT_EQ(tmux.row(24), "");
  EXPECT_EQ(board.users_text().size(), users.size());  // the run was a whole one
}

TEST(Terminal, CtrlCInTheFormGivesTheTerminalBack) {
  TempDir folder;
  ShellSession shell(folder.path());
  shell.run("'" + kTorva + "' CONFIG NEW.CFG");
  ASSERT_TRUE(shell.tmux.wait_for("CONFIGURATION MENU")) << shell.tmux.screen();
  EXPECT_NE(shell.tmux.screen().find("┌────"), std::string::npos);  // the box in CP437 glyphs
  shell.tmux.send_text("C:\\TORVA.ANS");
  ASSERT_TRUE(shell.tmux.wait_for("C:\\TORVA.ANS")) << shell.tmux.screen();
  shell.tmux.send_key("BSpace");
  ASSERT_TRUE(shell.tmux.wait_for("C:\\TORVA.AN ")) << shell.tmux.screen();
  shell.tmux.send_key("C-c");
  ASSERT_TRUE(shell.tmux.wait_for("status=130")) << shell.tmux.screen();
  EXPECT_FALSE(file_exists(folder / "NEW.CFG"));
  EXPECT_TRUE(shell.mode_given_back());
  EXPECT_EQ(shell.tmux.format("#{wrap_flag}"), "1");
  EXPECT_EQ(shell.tmux.format("#{cursor_flag}"), "1");
  EXPECT_TRUE(shell.usable()) << shell.tmux.screen();
}

TEST(Terminal, OutputToAPipeIsAPlainTranscript) {
  TempDir door;
  Captured run = run_captured({kTorva, "TRV.CFG"}, door.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, kNotice1 + "\n" + kNotice2 + "\n" + kNotice3 + "\n");
}

TEST(Terminal, PipedKeysReachTheFormAndTheEndOfInputEndsIt) {
  TempDir folder;
  Captured run = run_captured({kTorva, "CONFIG", "NEW.CFG"}, folder.path(), "C:\\A.ANS\r\nC:\\A.ASC\n");
  EXPECT_EQ(run.status, 3);  // input ended while a line was awaited
  EXPECT_NE(run.output.find("CONFIGURATION MENU\n"), std::string::npos);
  EXPECT_NE(run.output.find("┌"), std::string::npos);
  // Echoed, one line each, each after the example its line gives.
  EXPECT_NE(run.output.find("C:\\A.ANS\nExample: TRVRES.ASC (the same panel in plain text)\nC:\\A.ASC\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
  EXPECT_FALSE(file_exists(folder / "NEW.CFG"));
}

// The program on a bare pseudo-terminal, to be stopped by a signal.
class PtyRun {
 public:
  PtyRun(const std::vector<std::string>& argv, const std::string& directory) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_EQ(::grantpt(master_), 0);
    EXPECT_EQ(::unlockpt(master_), 0);
    terminal_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    struct winsize size {};
    size.ws_row = 25;
    size.ws_col = 80;
    ::ioctl(terminal_, TIOCSWINSZ, &size);
    ::tcgetattr(terminal_, &before_);

    Child child;
    child.argv = argv;
    child.directory = directory;
    child.input_fd = child.output_fd = child.error_fd = terminal_;
    child.close_fds = {master_};
    child.inherit_environment = false;
    pid_ = spawn(child);
  }
  ~PtyRun() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(terminal_);
    ::close(master_);
  }
  bool wait_for(std::string_view text, int timeout_ms = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (output.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      read_some(20);
    }
    return true;
  }
  // Waits for the program's end, reading what it writes; its exit status.
  int wait_for_exit() {
    int status = 0;
    for (int i = 0; i < 250; ++i) {
      read_some(20);
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        read_some(20);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
    }
    return -1;
  }
  bool mode_given_back() const {
    termios now{};
    ::tcgetattr(terminal_, &now);
    return now.c_iflag == before_.c_iflag && now.c_oflag == before_.c_oflag && now.c_cflag == before_.c_cflag &&
           now.c_lflag == before_.c_lflag;
  }
  pid_t pid() const { return pid_; }
  std::string output;

 private:
  void read_some(int timeout_ms) {
    struct pollfd p {
      master_, POLLIN, 0
    };
    if (::poll(&p, 1, timeout_ms) <= 0) return;
    char buffer[4096];
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0) output.append(buffer, static_cast<size_t>(n));
  }
  int master_ = -1, terminal_ = -1;
  pid_t pid_ = -1;
  termios before_{};
};

TEST(Terminal, SignalsGiveTheTerminalBackAndEndWithTheirStatus) {
  struct Case {
    int signal;
    int status;
  } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
  for (const auto& c : cases) {
    TempDir folder;
    PtyRun run({kTorva, "CONFIG", "NEW.CFG"}, folder.path());
    ASSERT_TRUE(run.wait_for("CONFIGURATION MENU")) << c.signal;
    ASSERT_TRUE(run.wait_for("Sixth Security Level"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // waiting for keys now
    ::kill(run.pid(), c.signal);
    EXPECT_EQ(run.wait_for_exit(), c.status) << c.signal;
    EXPECT_TRUE(run.mode_given_back()) << c.signal;
    // Below the form, in the terminal's colours, wrapping again, cursor shown.
    const std::string farewell = "\x1b[0m\x1b[22;1H\x1b[?7h\x1b[?25h";
    ASSERT_GE(run.output.size(), farewell.size());
    EXPECT_EQ(run.output.substr(run.output.size() - farewell.size()), farewell) << c.signal;
  }
}

}  // namespace
}  // namespace torva::testing
