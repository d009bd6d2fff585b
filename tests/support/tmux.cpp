/*
 * Drives a program in a private tmux server and reads its screen back as text. Each tmux request
 * is a separate client process started through run_captured, which feeds a child's standard input,
 * collects its output and reaps it. The session's constructor must write the configuration before
 * the first request, since that request starts the server. Afterwards the waiting methods poll
 * fresh captures until a text, an exit status or a deadline turns up. Captures with colours go
 * through style_of, which replays the escape sequences to find the look of a text. The free
 * functions at the end wrap commands in a shell that keeps the pane open and hands over the exit
 * status.
 */
#include "support/tmux.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/spawn.h"

namespace torva::testing {

namespace {

void set_sgr(CellStyle& style, const std::string& params) {
  std::vector<int> values;
  std::stringstream in(params);
  std::string item;
  while (std::getline(in, item, ';')) values.push_back(item.empty() ? 0 : std::atoi(item.c_str()));
  // A bare ESC[m has no parameters and means reset, the same as 0.
  if (values.empty()) values.push_back(0);
  for (size_t i = 0; i < values.size(); ++i) {
    int v = values[i];
    if (v == 0) {
      style = CellStyle{};
    } else if (v == 1) {
      style.bold = true;
    } else if (v == 22) {
      style.bold = false;
    } else if (v == 5) {
      style.blink = true;
    } else if (v == 25) {
      style.blink = false;
    } else if (v >= 30 && v <= 37) {
      style.fg = v - 30;
    } else if (v >= 90 && v <= 97) {
      style.fg = v - 90 + 8;
    } else if (v == 39) {
      style.fg = -1;
    } else if (v >= 40 && v <= 47) {
      style.bg = v - 40;
    } else if (v >= 100 && v <= 107) {
      style.bg = v - 100 + 8;
    } else if (v == 49) {
      style.bg = -1;
    } else if ((v == 38 || v == 48) && i + 1 < values.size()) {
      // Extended colours take several values: "1;38;5;12" sets bold, then foreground 12, and the
      // skip keeps 5 and 12 from being read as codes of their own (5 would turn on blink).
      int& target = v == 38 ? style.fg : style.bg;
      if (values[i + 1] == 5 && i + 2 < values.size()) {
        target = values[i + 2];
        i += 2;
      } else if (values[i + 1] == 2) {
        target = -2;  // direct colour: no palette number
        i += 4;
      }
    }
  }
}

}  // namespace

// A non-zero exit status comes back in the result; only a failed pipe or a failed start throws.
Captured run_captured(const std::vector<std::string>& argv, const std::string& directory, std::string_view input) {
  int in_pipe[2], out_pipe[2];
  if (::pipe(in_pipe) != 0 || ::pipe(out_pipe) != 0) throw std::runtime_error("pipe failed");
  Child child;
  child.argv = argv;
  child.directory = directory;
  child.input_fd = in_pipe[0];
  child.output_fd = out_pipe[1];
  // A copy of in_pipe[1] left open in the child would keep its standard input from ever reaching
  // end of file.
  child.close_fds = {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1]};
  pid_t pid = 0;
  bool failed = false;
  try {
    pid = spawn(child);
  } catch (const std::runtime_error&) {
    // Only noted here, so that the two closes below run either way. With out_pipe[1] still open in
    // this process, the read loop would never see end of file.
    failed = true;
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  if (failed) {
    ::close(in_pipe[1]);
    ::close(out_pipe[0]);
    throw std::runtime_error("cannot start " + argv[0]);
  }

  Captured result;
  int writer = in_pipe[1];
  if (input.empty()) {
    ::close(writer);
    // From here on -1 means that the input is finished, and poll is given the output pipe alone.
    writer = -1;
  }
  for (;;) {
    struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {writer, POLLOUT, 0}};
    if (::poll(fds, writer >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (writer >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = ::write(writer, input.data(), input.size());
      // A write may take only part of the input; the rest waits for the next turn.
      if (n > 0) input.remove_prefix(static_cast<size_t>(n));
      if (n < 0 || input.empty()) {
        ::close(writer);
        writer = -1;
      }
    }
    // A hang-up can come without POLLIN. It still leads to the read, which drains what is left and
    // then gives 0 to end the loop.
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[4096];
      ssize_t n = ::read(out_pipe[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      result.output.append(buffer, static_cast<size_t>(n));
    }
  }
  // Still open when the child closed its output before taking all the input. Closed before the
  // wait, since the child may be reading until end of file.
  if (writer >= 0) ::close(writer);
  ::close(out_pipe[0]);
  result.status = wait_for(pid);
  return result;
}

// Keeps one style per byte of the plain text, so that an offset found in `plain` is also the index
// into `styles`. Line ends stay in, so a text broken over two rows is not found. A missing text
// gives the default style, which only `found` tells from a real one.
CellStyle style_of(const std::string& styled, std::string_view text, bool* found) {
  std::string plain;
  std::vector<CellStyle> styles;
  CellStyle style;
  for (size_t i = 0; i < styled.size();) {
    char c = styled[i];
    if (c == '\x1b' && i + 1 < styled.size() && styled[i + 1] == '[') {
      size_t end = i + 2;
      while (end < styled.size() && !(styled[end] >= 0x40 && styled[end] <= 0x7E)) ++end;
      // For ESC[1;31m at i = 0, end is 6 and the parameters are the 4 characters "1;31". Sequences
      // with another final byte are dropped without touching the style.
      if (end < styled.size() && styled[end] == 'm') set_sgr(style, styled.substr(i + 2, end - i - 2));
      i = end + 1;
    } else if (c == '\x1b' && i + 1 < styled.size() && styled[i + 1] == ']') {
      size_t end = styled.find('\x07', i);
      size_t st = styled.find("\x1b\\", i + 2);
      // An OSC string ends at BEL or at ESC and a backslash, whichever comes first; with neither,
      // the rest of the capture is dropped.
      if (st != std::string::npos && (end == std::string::npos || st < end)) end = st + 1;
      i = end == std::string::npos ? styled.size() : end + 1;
    } else {
      plain += c;
      styles.push_back(style);
      ++i;
    }
  }
  size_t at = plain.find(text);
  if (found) *found = at != std::string::npos;
  return at == std::string::npos ? CellStyle{} : styles[at];
}

TmuxSession::TmuxSession(const std::string& directory, const std::vector<std::string>& command,
                         const std::vector<std::string>& env, int columns, int rows)
    : rows_(rows) {
  std::string pattern = (std::filesystem::temp_directory_path() / "torva-tmux-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  socket_ = dir_ + "/socket";
  {
    // No status line: the pane is the whole 80 by 25.
    std::ofstream conf(dir_ + "/tmux.conf");
    // remain-on-exit keeps the dead pane for ended() and the last capture; the history holds the
    // row that tmux's notice scrolls off.
    conf << "set -g status off\nset -g remain-on-exit on\nset -g history-limit 1000\n";
  }
  std::vector<std::string> arguments = {"new-session",        "-d", "-x",     std::to_string(columns), "-y",
                                        std::to_string(rows), "-c", directory};
  for (const auto& e : env) {
    arguments.push_back("-e");
    arguments.push_back(e);
  }
  arguments.push_back("--");
  arguments.insert(arguments.end(), command.begin(), command.end());
  tmux(arguments);
  alive_ = true;
}

TmuxSession::~TmuxSession() {
  kill();
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

// Throws on a non-zero status, and names the first argument in the message, so `arguments` must
// not be empty.
std::string TmuxSession::tmux(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"tmux", "-S", socket_, "-f", dir_ + "/tmux.conf"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  Captured run = run_captured(argv, dir_);
  if (run.status != 0) throw std::runtime_error("tmux " + arguments.front() + " failed");
  return run.output;
}

// With -l the text "Enter" is typed as five letters, and "--" lets a text begin with a dash.
void TmuxSession::send_text(std::string_view text) { tmux({"send-keys", "-l", "--", std::string(text)}); }

void TmuxSession::send_key(std::string_view name) { tmux({"send-keys", std::string(name)}); }

void TmuxSession::resize(int columns, int rows) {
  tmux({"resize-window", "-x", std::to_string(columns), "-y", std::to_string(rows)});
  rows_ = rows;
}

// tmux closes a pane whose output has ended at once, but gives its exit
// status, and scrolls the pane up one row for its notice, only once the
// command has been reaped: a pane is dead for us when both have happened.
bool TmuxSession::ended() { return format("#{pane_dead}:#{pane_dead_status}").size() > 2; }

// Once the command has ended the screen as the command left it starts one
// row higher.
std::vector<std::string> TmuxSession::capture_arguments() {
  std::vector<std::string> arguments = {"capture-pane", "-p"};
  if (ended()) {
    arguments.insert(arguments.end(), {"-S", "-1", "-E", std::to_string(rows_ - 2)});
  }
  return arguments;
}

std::string TmuxSession::screen() { return tmux(capture_arguments()); }

std::string TmuxSession::styled_screen() {
  std::vector<std::string> arguments = capture_arguments();
  arguments.push_back("-e");
  return tmux(arguments);
}

// A number outside the screen gives an empty string, just as a blank row does.
std::string TmuxSession::row(int number) {
  std::stringstream lines(screen());
  std::string line;
  for (int i = 1; std::getline(lines, line); ++i) {
    if (i == number) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      return line;
    }
  }
  return {};
}

bool TmuxSession::wait_for(std::string_view text, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (screen().find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The line end must go because ended() counts characters: "1:" is closed but not reaped, "1:0" has
// ended, and a newline kept on the first would make it pass for the second.
std::string TmuxSession::format(std::string_view format) {
  std::string value = tmux({"display-message", "-p", std::string(format)});
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  return value;
}

int TmuxSession::wait_for_exit(int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (ended()) return std::atoi(format("#{pane_dead_status}").c_str());
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void TmuxSession::kill() {
  if (!alive_) return;
  // Cleared first, so that the destructor does nothing after an explicit kill. The command
  // bypasses tmux(), which would throw if the server had already gone.
  alive_ = false;
  std::vector<std::string> argv = {"tmux", "-S", socket_, "kill-server"};
  run_captured(argv, dir_);
}

std::vector<std::string> torva_in_shell(const std::string& tail) {
  // The trap catches the signal rather than ignoring it: an ignored signal would be ignored in
  // torva too, while a caught one goes back to its default there. `tail` is pasted in unquoted, so
  // the shell splits it into words.
  return {"sh", "-c",
          "trap : INT; '" + std::string(TORVA_BINARY) + "' " + tail + "; echo torva-status=$?; exec sleep 600"};
}

std::vector<std::string> held_open(const std::vector<std::string>& command, const std::string& status_file) {
  // The word after the script becomes $0, here the status file, and the command becomes "$@", so
  // its words need no quoting. A relative status file is resolved in the pane's directory here,
  // but in the test's own by held_open_status.
  std::vector<std::string> argv = {"sh", "-c", "\"$@\"; echo $? >\"$0\"; exec sleep 600", status_file};
  argv.insert(argv.end(), command.begin(), command.end());
  return argv;
}

int held_open_status(TmuxSession& tmux, const std::string& status_file, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string status;
  // echo ends the status with a newline, so a file without one is not yet complete.
  while (status.empty() || status.back() != '\n') {
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(status_file);
    status.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The pane stays open, so tmux reads all the command wrote; it may not
  // have drawn it yet.
  for (std::string before = tmux.screen();;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::string now = tmux.screen();
    // Two equal captures 100 ms apart count as settled. Running out of time here still returns the
    // status, unlike in the loop above.
    if (now == before || std::chrono::steady_clock::now() >= deadline) break;
    before = now;
  }
  return std::atoi(status.c_str());
}

int shell_exit_status(TmuxSession& tmux) {
  if (!tmux.wait_for("torva-status=", 30000)) return -1;
  std::string screen = tmux.screen();
  // 13 is the length of "torva-status="; atoi stops at the first character after the digits.
  return std::atoi(screen.c_str() + screen.find("torva-status=") + 13);
}

void type_line(TmuxSession& tmux, std::string_view text) {
  if (!text.empty()) tmux.send_text(text);
  tmux.send_key("Enter");
}

}  // namespace torva::testing
