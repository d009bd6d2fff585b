/*
 * Checks that one typed work directory gives both a file path and a folder name that agree on
 * where a separator belongs.
 */
#include "files/work_directory.h"

#include <gtest/gtest.h>

namespace torva {
namespace {

TEST(WorkDirectory, OneJoinRuleForTheFileAndTheFolder) {
  struct Case {
    const char* typed;
    const char* file;
    const char* folder;
  };
  // "C:" gains no separator, since "C:\" would name the drive's root, and a lone "\" stays whole
  // because cutting it would leave an empty name.
  const Case cases[] = {
      {"WORK\\", "WORK\\TRVUSER.DAT", "WORK"},
      {"WORK", "WORK\\TRVUSER.DAT", "WORK"},  // typed without its "\"
      {"C:\\SF\\WORK", "C:\\SF\\WORK\\TRVUSER.DAT", "C:\\SF\\WORK"},
      {"/bbs/work/", "/bbs/work/TRVUSER.DAT", "/bbs/work"},
      {"C:", "C:TRVUSER.DAT", "C:"},  // a drive's current directory
      {"\\", "\\TRVUSER.DAT", "\\"},
      {"", "TRVUSER.DAT", ""},
      {"WORK ", "WORK \\TRVUSER.DAT", "WORK "},  // taken as typed, blank and all
  };
  for (const Case& c : cases) {
    EXPECT_EQ(work_file_name(c.typed, "TRVUSER.DAT"), c.file) << c.typed;
    EXPECT_EQ(work_folder_name(c.typed), c.folder) << c.typed;
  }
}

}  // namespace
}  // namespace torva
