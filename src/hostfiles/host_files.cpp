/*
 * Names the host files that get edited: three fixed ones, then the security batch files found on
 * the disk.
 */
#include "hostfiles/host_files.h"

#include "base/text.h"
#include "dos/dir_listing.h"

namespace torva {

bool is_security_batch_name(std::string_view name) {
  const Text upper = upper_case(name);
  // Whatever stands between the two parts is accepted, even nothing: SFSEC.BAT matches.
  return upper.starts_with("SFSEC") && upper.ends_with(".BAT");
}

std::vector<std::string> security_batch_names(const Disk& disk) {
  std::vector<std::string> names;
  for (const std::string& name : names_listed_with(disk, ".", "")) {
    if (is_security_batch_name(name)) names.push_back(name);
  }
  return names;
}

std::vector<std::string> edited_host_files(const Disk& disk) {
  // These three are listed without looking whether the disk has them.
  std::vector<std::string> names = {"SF.BAT", "SFDOOR.MNU", "SFINIT.BAT"};
  for (const std::string& name : security_batch_names(disk)) names.push_back(name);
  return names;
}

}  // namespace torva
