// A few lines a mode leaves for the signal handlers to write on standard
// error when Ctrl-C, a hang-up or a kill stops it: what a long procedure
// (the installer) has changed so far and what not, so that a sysop who
// stops it knows where the board stands.
#pragma once

#include <string_view>

namespace torva {

// Replaces the note (UTF-8, each line ended by "\n"; longer than 2 KB it is
// cut). Empty: nothing is written.
void set_stop_note(std::string_view text) noexcept;
// Async-signal-safe.
void write_stop_note() noexcept;

}  // namespace torva
