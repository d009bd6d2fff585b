// The edits of the host's batch files: lines added at the end of a batch
// file's text, and the lines the installer puts in found again and taken
// out (when the door moves to another letter, and when TORVA is
// uninstalled). Every edit works on the text up to the first Ctrl-Z, where
// the host's interpreter stops reading, and keeps every other byte of the
// file as it stands, those from that Ctrl-Z on too.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "hostfiles/host_text.h"

namespace torva {

// The batch file with `lines` added at the end of its text: its last line
// ended first, each new line ended by the file's own line end (see
// line_end_of), the bytes from the first Ctrl-Z on after them.
std::string with_lines_added(std::string_view batch, const std::vector<std::string_view>& lines);

// The letters, in menu order, whose door section in SF.BAT holds a line
// `runs` takes.
std::string letters_whose_section(std::string_view sf_bat, const std::function<bool(std::string_view)>& runs);
// The letters whose door section in SF.BAT runs TORVA as a door ("/D")
// with the installer's configuration, in menu order.
std::vector<char> torva_door_letters(std::string_view sf_bat);
// The letters whose door section runs TORVA as a door with any configuration.
std::string letters_running_torva(std::string_view sf_bat);
// SF.BAT without TORVA's lines in the sections of `letters`, the file
// split once: the lines that run TORVA with the installer's configuration
// and the installer's remark. The labels and the rest stay. The lines
// taken out are listed section by section, in the order of `letters`.
LinesOut sf_bat_without_doors(std::string_view sf_bat, const std::vector<char>& letters);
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
