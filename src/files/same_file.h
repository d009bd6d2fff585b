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

}  // namespace torva
