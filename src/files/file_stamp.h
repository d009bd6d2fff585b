// What identifies one state of a file, and whether an open file is still
// the one its name names: how a run that waited for a lock, or that edits
// a file another program may rewrite meanwhile, knows what it holds.
#pragma once

#include <sys/stat.h>

#include "files/files.h"

namespace torva {

// Whether the open file is still the one its name names (it may have been
// replaced by another run while we waited for the lock).
bool still_named(const TextFile& file);
// The last byte of the open file, or -1 for an empty file.
int last_byte(const TextFile& file);
// What identifies one state of a file: replacing it changes the inode,
// appending changes the size and the time.
struct FileStamp {
  unsigned long long device = 0, inode = 0;
  long long size = -1, modified_ns = 0;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of the open file.
FileStamp stamp_of(const TextFile& file);
// The stamp with the file's change time as well, which a change of the
// bytes moves even when the modification time is put back after it
// (cp -p, touch -r). A link or a chmod moves it too.
struct ChangeStamp {
  FileStamp stamp;
  long long changed_ns = 0;
  bool operator==(const ChangeStamp&) const = default;
};
ChangeStamp change_stamp_of(const TextFile& file);
// The stamp in a file's status.
FileStamp stamp_from(const struct stat& info);

}  // namespace torva
