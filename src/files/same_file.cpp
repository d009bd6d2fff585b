#include "files/same_file.h"

#include <sys/stat.h>

#include "base/error.h"

namespace torva {

bool same_file_at(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_ino == sb.st_ino && sa.st_dev == sb.st_dev;
}

bool same_file(const Disk& disk, std::string_view a, std::string_view b) {
  try {
    return same_file_at(disk.resolve(a), disk.resolve(b));
  } catch (const TorvaError&) {
    return false;
  }
}

}  // namespace torva
