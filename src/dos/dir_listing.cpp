#include "dos/dir_listing.h"

#include <algorithm>

#include "base/text.h"

namespace torva {

// Adds the upper-cased own name at its sorted place unless the list holds it already; the binary
// search relies on a sorted list.
std::vector<std::string> names_listed_with(const Disk& disk, std::string_view directory, std::string_view own) {
  std::vector<std::string> names = disk.list(directory);
  std::string name = upper_case(own);
  auto at = std::lower_bound(names.begin(), names.end(), name);
  if (at == names.end() || *at != name) names.insert(at, name);
  return names;
}

}  // namespace torva
