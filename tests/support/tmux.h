// Runs the real program the way a sysop does: in a detached tmux session of
// 80 by 25 on a private tmux server, typing into it and reading its screen
// back, plain or with colours. Also runs a program with its output in a pipe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torva::testing {

struct Captured {
  int status = -1;     // exit status, or 128 + signal
  std::string output;  // standard output
};

// Runs `argv` (the program found on PATH unless it holds a '/') in
// `directory` with `input` on standard input and standard output in a pipe;
// standard error is left alone.
Captured run_captured(const std::vector<std::string>& argv, const std::string& directory, std::string_view input = {});

// The look of one cell in a capture with colours: foreground and background
// as palette numbers (0 to 7, 8 to 15 for the bright ones), -1 for the
// terminal's default.
struct CellStyle {
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool blink = false;
};

// The style in force at the first character of the first `text` in a
// capture-pane -e screen; `found` tells whether the text was there.
CellStyle style_of(const std::string& styled_screen, std::string_view text, bool* found = nullptr);

class TmuxSession {
 public:
  // Starts `command` (no shell in between) in `directory`, with `env` entries
  // ("NAME=value") added to its environment. The pane stays after the
  // command has ended, so that its last screen can still be read.
  TmuxSession(const std::string& directory, const std::vector<std::string>& command,
              const std::vector<std::string>& env = {}, int columns = 80, int rows = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Types the text as it stands (tmux send-keys -l).
  void send_text(std::string_view text);
  // Presses keys by tmux name: "Enter", "Up", "F1", "C-c", "M-b" (Alt+B:
  // ESC and the letter).
  void send_key(std::string_view name);
  // Makes the window this size, as a sysop who drags it smaller would.
  void resize(int columns, int rows);
  // The screen as capture-pane -p gives it; after the command has ended,
  // the screen it left (tmux's own notice below it cut off).
  std::string screen();
  std::string styled_screen();  // capture-pane -p -e
  // One row of the screen, counted from 1, without trailing blanks.
  std::string row(int number);
  // Waits up to `timeout_ms` for `text` to be on the screen.
  bool wait_for(std::string_view text, int timeout_ms = 30000);
  // A tmux format of the pane, such as "#{cursor_flag}" (which reads 0 once
  // the command has ended, whatever it left).
  std::string format(std::string_view format);
  // Waits up to `timeout_ms` for the command to end; its exit status then,
  // -1 on time-out.
  int wait_for_exit(int timeout_ms = 30000);
  void kill();

 private:
  std::string tmux(const std::vector<std::string>& arguments);
  bool ended();
  std::vector<std::string> capture_arguments();

  std::string dir_;  // holds the server's socket and configuration
  std::string socket_;
  int rows_;
  bool alive_ = false;
};

// torva with `tail`, started from a shell that stays after it (a Ctrl-C
// meant for torva included), so that the screen it left can be read and its
// exit status is printed below it as "torva-status=N".
std::vector<std::string> torva_in_shell(const std::string& tail);
// The status torva_in_shell printed; -1 when it did not within 10 seconds.
int shell_exit_status(TmuxSession& tmux);
// `command` in a pane that a shell holds open after it, writing nothing
// more to it, so that every byte the command wrote reaches the screen (tmux
// may drop the last output of a command that has ended); its exit status
// goes to `status_file`.
std::vector<std::string> held_open(const std::vector<std::string>& command, const std::string& status_file);
// The status of a held-open command once its screen has settled; -1 when
// it did not end within `timeout_ms`.
int held_open_status(TmuxSession& tmux, const std::string& status_file, int timeout_ms = 60000);
// Types a line and Enter.
void type_line(TmuxSession& tmux, std::string_view text);

}  // namespace torva::testing
