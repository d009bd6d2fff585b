/*
 * Asks access() for write and search permission, since making an entry needs both; a TorvaError
 * counts as no.
 */
#include "files/folder_access.h"

#include <unistd.h>

#include "base/error.h"

namespace torva {

bool folder_writable(const Disk& disk, std::string_view folder) {
  try {
    const std::string path = folder.empty() ? disk.current_directory() : disk.resolve(folder);
    return ::access(path.c_str(), W_OK | X_OK) == 0;
  } catch (const TorvaError&) {
    return false;
  }
}

}  // namespace torva
