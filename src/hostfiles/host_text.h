// The host's text files as the installer and the check read them: read
// whole, split as the host splits them, and (by the installer) changed in
// memory and replaced whole, so that the board never runs a half-written
// batch file even if the installer is stopped in between.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/line_split.h"
#include "files/file_bytes.h"
#include "frame/platform.h"

namespace torva {

// A file's bytes with some of its lines taken out, and those lines.
struct LinesOut {
  std::string bytes;
  std::vector<std::string> removed;
};

// One line of a host file: its text and the line end it had ("" for a last
// line without one), both within the bytes it was split from.
struct HostLine {
  std::string_view text;
  std::string_view end;
};

// The file's bytes exactly, or nothing when there is no such file. Other
// failures raise their error number; a folder, FIFO or device in the
// file's place raises NotPlainFile (75) at once, never waiting for a writer.
std::optional<FileBytes> read_host_file(Platform& platform, std::string_view name);
// Puts `bytes` in place of the file (or creates it) in one step.
void replace_host_file(Platform& platform, std::string_view name, std::string_view bytes);

// A file's new bytes as runs that follow one another: pieces of the old
// file's bytes and the lines put between them. A long file edited in one
// place is written from them and never copied whole in memory.
using HostPieces = std::vector<std::string_view>;
std::string joined(const HostPieces& pieces);
// Whether the pieces' last line lacks its line end (see last_line_open).
bool last_line_open(const HostPieces& pieces);

// Puts the pieces in place of the file in one step, as above.
void replace_host_file(Platform& platform, std::string_view name, const HostPieces& pieces);

// Host files are split into lines as the host's reader splits them: CR LF,
// a lone CR or a lone LF ends a line; a last line without a line end is a
// line too. A Ctrl-Z that ends the file (DOS editors leave one) is not part
// of its text. The lines are walked one by one and view the bytes, never
// gathered: a host file may hold a hundred thousand of them.

// A batch file's text: its bytes up to the first Ctrl-Z, where the host's
// interpreter stops reading (old editors pad files with several). An edit
// adds its lines before that Ctrl-Z and keeps the bytes from it on.
std::string_view batch_text(std::string_view bytes);
// (without_end_mark, in base/line_split.h: the bytes without the Ctrl-Z
// that may end them.)
// Takes the first line off `bytes` (which has no end mark left).
HostLine take_host_line(std::string_view& bytes);
// Whether one of the lines of the batch file's text (see batch_text) is
// `text`: a line after the first Ctrl-Z the host never runs.
bool has_line(std::string_view batch, std::string_view text);
// The line end the file's own lines use (that of its first line ended),
// CR LF for a file without one, so that lines added to it match it.
std::string_view line_end_of(std::string_view bytes);
// Removes the file when it is there; a failure is not looked at, as a
// DEL command's would not be.
void remove_if_present(Platform& platform, std::string_view name);

}  // namespace torva
