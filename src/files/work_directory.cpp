#include "files/work_directory.h"

namespace torva {

Text work_file_name(std::string_view work_directory, std::string_view file_name) {
  Text name(work_directory);
  if (!name.empty() && name.back() != '\\' && name.back() != '/' && name.back() != ':') name += '\\';
  name += file_name;
  return name;
}

Text work_folder_name(std::string_view work_directory) {
  Text folder = work_file_name(work_directory, "");
  if (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

}  // namespace torva
