// What the check asks of the disk beyond reading: whether the door could
// write into a folder, as the user who runs the check.
#pragma once

#include <string_view>

#include "files/disk.h"

namespace torva {

// Whether files can be made and replaced in the folder named (a host name;
// empty for the current directory).
bool folder_writable(const Disk& disk, std::string_view folder);

}  // namespace torva
