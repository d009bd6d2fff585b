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

// What a replacement does with a link in the file's place: write through
// it (the link stays), or put the new file in place of the link itself, as
// a backup is, so that no link can point its bytes elsewhere.
enum class Links { followed, replaced };

struct Replacement {
  int fd = -1;
  std::string target;     // the file replaced: the named one, or a link's final target
  std::string temp_path;  // the new file, beside the target
  Flush flush = Flush::durable;
  bool flushed = false;    // on the disk already (flush_replacement)
  bool in_place = false;   // a character device, written into as it stands (no temp_path)
  bool over_link = false;  // the new file takes the place of a link (Links::replaced)
};

// Creates the file written in place of `path`. Returns 0 or an errno value
// (EACCES for a write-protected file or a disk's device, EISDIR for a
// folder, ENXIO for a FIFO or a socket). A character device (a display file linked to /dev/null) is
// opened and written into: renamed over, it would become a plain file, and
// /dev/null would be one no more.
int open_replacement(const std::string& path, Flush flush, Replacement& replacement, Links links = Links::followed);
// Renames the new file over the target and closes it. Returns 0 or an
// errno value; on failure before the rename the new file is removed and the
// target is as it was.
int commit_replacement(Replacement& replacement);
// Drops a replacement that will not be committed; closes it.
void discard_replacement(Replacement& replacement) noexcept;
// Puts the new file's bytes on the disk ahead of the commit, so that what
// is looked at after this stands right before the rename. Returns 0, or an
// errno value after discarding the replacement.
int flush_replacement(Replacement& replacement);
// Writes all of `content` to the new file. Returns 0, or an errno value
// after discarding the replacement.
int write_replacement(Replacement& replacement, std::string_view content);
// Replaces `path` with `content` in one step. Returns 0 or an errno value.
int replace_whole_file(const std::string& path, std::string_view content, Flush flush = Flush::durable,
                       Links links = Links::followed);

}  // namespace torva
