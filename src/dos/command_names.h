// File names as the commands take them: DOS wildcards and directory searches
// over the platform's disk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/disk.h"

namespace torva {

bool has_wildcards(std::string_view name);
// "*" stands for any run of characters, "?" for one; letter case is ignored.
// As in DOS, "NAME.*" also matches a NAME without an extension.
bool matches_pattern(std::string_view pattern, std::string_view name);

// A name split at its last "\", "/" or drive colon: the directory part
// (empty for the current directory) and the last component.
struct NameParts {
  std::string directory;
  std::string last;
};
NameParts split_name(std::string_view name);

// The paths of the regular files a name or a pattern stands for, sorted; a
// directory search, so directories never count. A name that cannot be
// resolved stands for none.
std::vector<std::string> matching_files(const Disk& disk, std::string_view pattern);

}  // namespace torva
