// The ways the world stops the program, handled: the terminal is left as
// it was found and no half-written replacement stays behind.
#pragma once

namespace torva {

// SIGINT, SIGTERM and SIGHUP: restore the terminal, remove replacements in
// progress, and end with the matching ExitStatus. SIGBUS (a mapped file cut
// short) ends with ExitStatus::file_cut_short; SIGTSTP gives the terminal
// back until the program goes on.
void install_signal_handlers();

}  // namespace torva
