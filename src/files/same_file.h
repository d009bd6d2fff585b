// Whether two names are one file: a link, a second name, or the same path
// written two ways.
#pragma once

#include <string>
#include <string_view>

#include "files/disk.h"

namespace torva {

// Whether two paths of this system are one file.
bool same_file_at(const std::string& a, const std::string& b);

// Whether two names name one file on disk.
bool same_file(const Disk& disk, std::string_view a, std::string_view b);

// Whether two names are one file or will be once it is made: one file on
// disk (through a link or a second name), or, where a file is not there
// yet, one path (a link's target followed) without regard to letter case,
// as a name the host gives finds a file. False for a name that cannot be
// resolved.
bool one_file(const Disk& disk, std::string_view a, std::string_view b);

}  // namespace torva
