/*
 * Turns a file name or a DOS pattern into the paths of the regular files it stands for.
 * matching_files resolves a plain name directly; a pattern is cut by split_name into a directory
 * to scan and a last component that matches_pattern tests on each entry. Wildcards therefore work
 * in the last component only.
 */
#include "dos/command_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "base/error.h"
#include "base/text.h"

namespace torva {

namespace {

// Two cursors and one remembered "*": linear in practice, never exponential,
// whatever a line holds.
bool glob(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0;
  size_t star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (star != std::string_view::npos) {
      // The remembered "*" takes one character more and matching starts again behind it. For "*AB"
      // on "AAB" it first takes nothing, B fails on the second A, then it takes one A and AB fits.
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool is_regular_file(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links, so a link to a regular file counts as one.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

bool has_wildcards(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

bool matches_pattern(std::string_view pattern, std::string_view name) {
  std::string p = upper_case(pattern), n = upper_case(name);
  if (glob(p, n)) return true;
  // "*.*" on README fails above for want of a dot; without its ".*" the pattern is "*", which
  // fits.
  bool any_extension = p.size() >= 2 && p.compare(p.size() - 2, 2, ".*") == 0;
  return any_extension && n.find('.') == std::string::npos && glob(p.substr(0, p.size() - 2), n);
}

NameParts split_name(std::string_view name) {
  size_t cut = name.find_last_of("\\/");
  // The colon counts only when there is no slash: "C:A.TXT" gives "C:" and "A.TXT".
  if (cut == std::string_view::npos && name.size() >= 2 && name[1] == ':') cut = 1;
  if (cut == std::string_view::npos) return {{}, std::string(name)};
  return {std::string(name.substr(0, cut + 1)), std::string(name.substr(cut + 1))};
}

std::vector<std::string> matching_files(const Disk& disk, std::string_view pattern) {
  std::vector<std::string> found;
  try {
    if (!has_wildcards(pattern)) {
      std::string path = disk.resolve(pattern);
      if (is_regular_file(path)) found.push_back(path);
      return found;
    }
    NameParts parts = split_name(pattern);
    // The empty case must be tested first, since back() needs a character. "C:*.TXT" searches
    // "C:.".
    std::string directory = disk.resolve(parts.directory.empty()         ? std::string(".")
                                         : parts.directory.back() == ':' ? parts.directory + "."
                                                                         : parts.directory);
    DIR* dir = opendir(directory.c_str());
    if (!dir) return found;
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      // Names with a leading dot are this system's hidden files; DOS has none.
      if (name[0] == '.' || !matches_pattern(parts.last, name)) continue;
      std::string path = directory == "/" ? "/" + name : directory + "/" + name;
      if (is_regular_file(path)) found.push_back(path);
    }
    closedir(dir);
  } catch (const TorvaError&) {
    found.clear();
  }
  // readdir promises no order, so sorting makes the result repeatable.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace torva
