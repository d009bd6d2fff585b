// Whole-file replacement: a new file is written beside the old one and
// renamed over it, so that a reader (the host, the next caller) sees the old
// file or the new one, never a half-written one, even if the program is
// killed in between.
#pragma once

#include <string>
#include <string_view>

namespace torva {

// Creates the file written in place of `path`; sets `temp_path`. Returns the
// descriptor, or -1 with errno set.
int open_replacement(const std::string& path, std::string& temp_path);
// Renames the new file over `path`, with the old file's permissions. Closes
// `fd`. Returns 0 or an errno value; on failure the new file is removed.
int commit_replacement(int fd, const std::string& temp_path, const std::string& path);
// Drops a replacement that will not be committed. Closes `fd`.
void discard_replacement(int fd, const std::string& temp_path) noexcept;
// Replaces `path` with `content` in one step. Returns 0 or an errno value.
int replace_whole_file(const std::string& path, std::string_view content);

// Removes the unfinished replacements of `path` that a killed program left
// beside it (SIGKILL leaves no chance to remove them). Only for a file whose
// every replacement is made under a lock the caller holds now.
void remove_stale_replacements(const std::string& path) noexcept;

// Names of replacements in progress, removed by the signal handlers so that
// a killed run leaves no stray file behind.
void forget_pending_replacements() noexcept;
void remove_pending_replacements() noexcept;

}  // namespace torva
