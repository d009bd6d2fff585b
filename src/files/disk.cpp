#include "files/disk.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "base/error.h"
#include "base/text.h"
#include "files/system_calls.h"

namespace torva {

namespace {

// Blanks at the end of a component are padding to DOS, not part of the
// name: "TRV.CFG " names TRV.CFG.
std::vector<std::string> split_components(std::string_view rest) {
  std::vector<std::string> parts;
  std::string part;
  auto keep = [&] {
    part = strip_trailing_blanks(part);
    if (!part.empty()) parts.push_back(part);
    part.clear();
  };
  for (char c : rest) {
    if (c == '/' || c == '\\') {
      keep();
    } else {
      part += c;
    }
  }
  keep();
  return parts;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// The entry of `directory` that `component` names: the exact spelling when it
// exists, otherwise the first match without regard to case (in sorted order,
// so the choice is stable), otherwise the component as spelled. A match found
// by reading the directory is remembered, since the door opens the same
// files again and again and a board's directory can be long; a remembered
// match that has gone is looked for afresh.
std::string Disk::match_component(const std::string& directory, const std::string& component) const {
  std::string exact = directory == "/" ? "/" + component : directory + "/" + component;
  struct stat info {};
  if (lstat(exact.c_str(), &info) == 0) return component;
  std::string key = directory + '\0' + upper_case(component);
  if (auto known = matched_.find(key); known != matched_.end()) {
    std::string remembered = directory == "/" ? "/" + known->second : directory + "/" + known->second;
    if (lstat(remembered.c_str(), &info) == 0) return known->second;
    matched_.erase(known);
  }
  // Capitals sort before small letters, so the name in capitals, when it is
  // there, is the first match; boards keep their names so, and a folder of
  // thousands of files need not be read for it.
  const std::string capitals = key.substr(directory.size() + 1);
  std::string upper = directory == "/" ? "/" + capitals : directory + "/" + capitals;
  if (lstat(upper.c_str(), &info) == 0) {
    matched_[key] = capitals;
    return capitals;
  }
  DIR* dir = opendir(directory.c_str());
  if (!dir) return component;
  std::vector<std::string> matches;
  while (dirent* entry = readdir(dir)) {
    if (same_ignoring_case(entry->d_name, component)) matches.emplace_back(entry->d_name);
  }
  closedir(dir);
  if (matches.empty()) return component;
  std::sort(matches.begin(), matches.end());
  matched_[key] = matches.front();
  return matches.front();
}

namespace {

std::string join(const std::string& directory, const std::string& name) {
  return directory == "/" ? "/" + name : directory + "/" + name;
}

std::string parent_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

Disk::Disk(std::string current_directory, std::map<char, std::string> drives)
    : cwd_(std::move(current_directory)), drives_(std::move(drives)) {
  // Names are resolved by text, so ".." needs an absolute starting point.
  if (cwd_.empty() || cwd_[0] != '/') {
    std::error_code ignored;
    cwd_ = std::filesystem::absolute(cwd_.empty() ? "." : cwd_, ignored).lexically_normal().string();
    while (cwd_.size() > 1 && cwd_.back() == '/') cwd_.pop_back();
  }
}

std::map<char, std::string> Disk::drives_from_environment() {
  std::map<char, std::string> drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string variable = std::string("TORVA_DRIVE_") + letter;
    if (const char* value = std::getenv(variable.c_str()); value && value[0] == '/') {
      drives[letter] = value;
    }
  }
  return drives;
}

std::string drive_mapping_fix(char letter) {
  const std::string variable = "TORVA_DRIVE_" + std::string(1, letter);
  const char* value = std::getenv(variable.c_str());
  // Set, but to no absolute path, it maps nothing.
  const std::string set_to = value && *value ? variable + " holds \"" + value + "\", which is no absolute path: " : "";
  return set_to + "set " + variable + "=/path/to/folder, the absolute path of the folder drive " +
         std::string(1, letter) + ": stands for";
}

namespace {

bool starts_with_drive(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

// A name spelled as it stands on the disk needs no look at each directory:
// every component would match exactly. (Not with "." or "..", which are
// taken by text here and by the links on the disk.) The path when it is
// there as spelled.
std::optional<std::string> as_spelled(const std::string& directory, const std::vector<std::string>& parts) {
  if (std::any_of(parts.begin(), parts.end(), [](const std::string& p) { return p == "." || p == ".."; })) {
    return std::nullopt;
  }
  std::string exact = directory;
  for (const std::string& part : parts) exact = join(exact, part);
  struct stat info {};
  if (lstat(exact.c_str(), &info) != 0) return std::nullopt;
  return exact;
}

}  // namespace

char Disk::unmapped_drive(std::string_view name) const {
  if (!starts_with_drive(name)) return 0;
  const char letter = upper_case(name.substr(0, 1))[0];
  return drives_.contains(letter) ? 0 : letter;
}

std::string Disk::typed_here(const std::string& path) const {
  if (path.size() > cwd_.size() && path.starts_with(cwd_) && path[cwd_.size()] == '/') {
    return path.substr(cwd_.size() + 1);
  }
  return path;
}

std::string Disk::resolve(std::string_view name) const {
  if (name.empty() || name.find('\0') != std::string_view::npos) raise_error(kBadFileName);
  std::string base = cwd_;
  std::string root = "/";  // what ".." never climbs above
  std::string_view rest = name;
  if (starts_with_drive(name)) {
    char letter = upper_case(name.substr(0, 1))[0];
    auto drive = drives_.find(letter);
    if (drive == drives_.end()) raise_error(kDriveNotReady, std::string(name));
    base = drive->second;
    root = base;
    rest = name.substr(2);
  } else if (name[0] == '/' || name[0] == '\\') {
    base = "/";
  }
  std::vector<std::string> parts = split_components(rest);
  if (parts.empty() && rest.find_first_of("/\\") == std::string_view::npos) {
    raise_error(kBadFileName, std::string(name));  // blanks only, or a drive alone
  }
  std::string path = base;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (std::optional<std::string> exact = as_spelled(path, parts)) return *exact;
  for (const std::string& part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      // As on DOS, ".." at the root of a drive stays there: a name never
      // leaves the directory its drive stands for.
      if (path != root) path = parent_of(path);
      continue;
    }
    path = join(path, match_component(path, part));
  }
  return path;
}

int Disk::error_for(int errno_value, const std::string& path) {
  switch (errno_value) {
    case ENOENT: {
      struct stat info {};
      std::string parent = parent_of(path);
      if (stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return kFileNotFound;
      return kPathNotFound;
    }
    case ENOTDIR: return kPathNotFound;
    case ENAMETOOLONG: return kBadFileName;
    case EACCES:
    case EPERM:
    case EISDIR: return kAccessError;
    case EROFS:
    case ETXTBSY: return kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;
    case EMFILE:
    case ENFILE: return kTooManyFiles;
    case EIO: return kDeviceError;
    default: return kAccessError;
  }
}

bool Disk::exists(std::string_view name) const {
  struct stat info {};
  try {
    std::string path = resolve(name);
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
  } catch (const TorvaError&) {
    return false;
  }
}

void Disk::remove_if_spelled(std::string_view name) const {
  std::string path = join(cwd_, std::string(name));
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) sys::unlink(path.c_str());
}

bool Disk::is_directory(std::string_view name) const {
  struct stat info {};
  try {
    std::string path = resolve(name);
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  } catch (const TorvaError&) {
    return false;
  }
}

bool Disk::change_directory(std::string_view name) {
  if (!is_directory(name)) return false;
  cwd_ = resolve(name);
  return true;
}

std::vector<std::string> Disk::list(std::string_view directory) const {
  std::vector<std::string> names;
  std::string path;
  try {
    path = resolve(directory);
  } catch (const TorvaError&) {
    return names;
  }
  DIR* dir = opendir(path.c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    std::string n = entry->d_name;
    if (n == "." || n == "..") continue;
    names.push_back(upper_case(n));
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace torva
