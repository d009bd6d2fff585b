// The terminal's own mode, kept where a signal handler can put it back: the
// program reads keys in raw mode and must never leave a caller's or the
// sysop's terminal that way, however it ends.
#pragma once

#include <string_view>

namespace torva {

// Puts the terminal on `fd` into raw mode (no echo, no line editing, reads
// that never wait) but keeps ISIG, so that Ctrl-C stays SIGINT and Ctrl-Z
// stops the program for job control (the stop gives the terminal back and
// the program takes it again at fg); Ctrl-\ becomes a plain key, since a
// dumped program could not give the terminal back. The first call saves
// the mode the terminal had.
// False when `fd` is no terminal.
bool enter_raw_mode(int fd);
// Puts the saved mode back; nothing when raw mode is not in force.
// Async-signal-safe.
void leave_raw_mode() noexcept;
// Puts the saved mode back even when raw mode is not in force here: a child
// that had the terminal may have been killed before it could. Nothing when
// no mode was saved. Async-signal-safe.
void restore_saved_mode() noexcept;
// Leaves raw mode and forgets the saved mode, for a key source that is done
// with its terminal (the next one saves its own).
void release_terminal() noexcept;

// Job control (SIGTSTP, SIGCONT): before the program stops, the screen is
// tidied (the farewell) and the saved mode put back, so that the shell gets
// its terminal as it was; once it goes on, raw mode is put back and the
// screen is drawn anew (take_terminal_resumed, and as after a resize). Both
// do nothing while raw mode is not in force here (a child has the
// terminal). Async-signal-safe.
void suspend_raw_mode() noexcept;
void resume_raw_mode() noexcept;
// True once after resume_raw_mode put raw mode back.
bool take_terminal_resumed() noexcept;

// The bytes that leave the screen tidy (cursor below the last used row,
// colours reset, cursor shown), written to standard output by a signal
// handler. Empty when nothing was drawn, or the face has finished itself.
void set_signal_farewell(std::string_view bytes) noexcept;
// Async-signal-safe.
void write_signal_farewell() noexcept;

// The terminal window changed size (SIGWINCH): what it shows may be lost.
// note_terminal_resized is async-signal-safe; take_terminal_resized tells
// once per change.
void note_terminal_resized() noexcept;
bool take_terminal_resized() noexcept;

}  // namespace torva
