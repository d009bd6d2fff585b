// What DIR lists into a file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/disk.h"

namespace torva {

// The names in `directory` as DIR lists them into a file `own` that stands
// there: upper case, sorted, and `own` among them, since DOS creates the file
// a listing is redirected to before it lists.
std::vector<std::string> names_listed_with(const Disk& disk, std::string_view directory, std::string_view own);

}  // namespace torva
