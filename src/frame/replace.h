// Whole-file replacement: a new file is written beside the old one, flushed
// to the disk, renamed over it, and the folder flushed, so that a reader
// (the host, the next caller) sees the old file or the new one, never a
// half-written one, even if the program is killed or the power fails in
// between. A link is replaced through: the new file is made beside the
// link's final target and renamed over that, so the link stays. The new
// file keeps the old one's mode, owner and group. A write-protected file is
// not replaced (see write_access.h).
#pragma once

#include <string>
#include <string_view>

namespace torva {

enum class Flush {
  durable,  // flushed before the rename, the folder after it
  none,     // for files made anew at every call, whose loss costs nothing
};

struct Replacement {
  int fd = -1;
  std::string target;     // the file replaced: the named one, or a link's final target
  std::string temp_path;  // the new file, beside the target
  Flush flush = Flush::durable;
};

// Creates the file written in place of `path`. Returns 0 or an errno value
// (EACCES for a write-protected file, EISDIR for a folder).
int open_replacement(const std::string& path, Flush flush, Replacement& replacement);
// Renames the new file over the target and closes it. Returns 0 or an
// errno value; on failure before the rename the new file is removed and the
// target is as it was.
int commit_replacement(Replacement& replacement);
// Drops a replacement that will not be committed; closes it.
void discard_replacement(Replacement& replacement) noexcept;
// Replaces `path` with `content` in one step. Returns 0 or an errno value.
int replace_whole_file(const std::string& path, std::string_view content, Flush flush = Flush::durable);

// Removes the replacements that killed programs left in the folder of
// `path` (SIGKILL leaves no chance to remove them). A replacement another
// live program is still writing is locked by it and left alone. Each folder
// is swept once per run; every replacement made sweeps its folder first.
void sweep_leftover_replacements(const std::string& path) noexcept;

// Names of replacements in progress, removed by the signal handlers so that
// a killed run leaves no stray file behind.
void remove_pending_replacements() noexcept;

}  // namespace torva
