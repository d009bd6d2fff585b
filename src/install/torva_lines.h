// The lines the installer puts into the host's files, found again and
// taken out: when the door moves to another letter, and when TORVA is
// uninstalled. Each edit keeps every other byte of the file as it stands.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/text.h"

namespace torva {

// A file's bytes with some of its lines taken out, and those lines.
struct LinesOut {
  std::string bytes;
  std::vector<Text> removed;
};

// The letters whose door section in SF.BAT runs TORVA as a door ("/D")
// with the installer's configuration, in menu order.
std::vector<char> torva_door_letters(std::string_view sf_bat);
// The letters whose door section runs TORVA as a door with any configuration.
std::string letters_running_torva(std::string_view sf_bat);
// SF.BAT without TORVA's lines in the section of `letter`: the lines that
// run TORVA and the installer's remark. The label and the rest stay.
LinesOut sf_bat_without_door(std::string_view sf_bat, char letter);
// The door menu with the letter's line given back as a free door when it is
// TORVA's entry; nothing when it is not. `runs_torva`: the letter's section
// of SF.BAT runs TORVA, so that any line offering a door there is TORVA's
// entry, renamed by hand (see offers_door).
std::optional<LinesOut> menu_without_entry(std::string_view menu, char letter, bool runs_torva = false);
// A log-on batch file without its lines that run TORVA at log-on.
LinesOut batch_without_logon(std::string_view batch);
// SFINIT.BAT without the lines that delete the two display files.
LinesOut sfinit_without_cleanup(std::string_view sfinit, std::string_view ansi_display_file,
                                std::string_view ascii_display_file);
// A batch file's bytes without the lines of its text that `drop` holds,
// from byte `from` up to byte `to` (each line's own line end goes with it);
// the bytes from its first Ctrl-Z on stay as they are.
LinesOut without_lines(std::string_view bytes, const std::function<bool(std::string_view)>& drop, size_t from = 0,
                       size_t to = std::string_view::npos);

}  // namespace torva
