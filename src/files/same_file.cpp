/*
 * Tells whether two names mean one file by the identity stat reports, falling back to comparing
 * paths when at least one of them cannot be found.
 */
#include "files/same_file.h"

#include <sys/stat.h>

#include <filesystem>

#include "base/error.h"
#include "base/text.h"
#include "files/write_access.h"

namespace torva {

bool same_file_at(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  // An inode number is unique only within its device, so both must match; a path stat fails on
  // equals nothing, even itself.
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_ino == sb.st_ino && sa.st_dev == sb.st_dev;
}

bool same_file(const Disk& disk, std::string_view a, std::string_view b) {
  try {
    return same_file_at(disk.resolve(a), disk.resolve(b));
  } catch (const TorvaError&) {
    return false;
  }
}

bool one_file(const Disk& disk, std::string_view a, std::string_view b) {
  std::string path_a, path_b;
  try {
    path_a = disk.resolve(a);
    path_b = disk.resolve(b);
  } catch (const TorvaError&) {
    return false;
  }
  if (same_file_at(path_a, path_b)) return true;
  struct stat info {};
  // Two existing files with different identities stay distinct, even if their names differ only in
  // letter case.
  if (stat(path_a.c_str(), &info) == 0 && stat(path_b.c_str(), &info) == 0) return false;
  auto where = [](const std::string& path) {
    int refusal = 0;
    const std::string target = final_target(path, refusal);
    // Normalizing works on the text alone, so it suits a missing file: /a/./b and /a/x/../B both
    // give /A/B.
    return upper_case(std::filesystem::path(target.empty() ? path : target).lexically_normal().string());
  };
  return where(path_a) == where(path_b);
}

}  // namespace torva
