// The manual's way out: every line the installer adds to the host's files
// is named, as the installer writes it, where the manual says how to take
// TORVA out again.
#include <gtest/gtest.h>

#include "install/door_menu.h"
#include "install/host_setup.h"
#include "install/security_batches.h"
#include "install/sf_bat.h"
#include "support/test_platform.h"

namespace torva::testing {
namespace {

std::string source(const std::string& name) { return read_file(std::string(TORVA_SOURCE_DIR) + "/" + name); }

TEST(UninstallManual, NamesEveryLineTheInstallerAdds) {
  const std::string doc = source("TORVA.DOC");
  const std::string reference = source("docs/board.md");
  const size_t section = doc.find("\r\n12. TAKING TORVA OUT AGAIN\r\n");
  ASSERT_NE(section, std::string::npos);
  const std::string way_out = doc.substr(section);
  std::vector<std::string> added = {std::string(kLogonLine), std::string(kDoorLine), std::string(kDoorRemark),
                                    door_entry("<violator level>")};
  // SFINIT.BAT's clean-up, for the display files the manual's examples use.
  std::string cleanup = sfinit_with_cleanup(std::string(), "TRVRES.ANS", "TRVRES.ASC");
  for (size_t at = 0; at < cleanup.size();) {
    size_t end = cleanup.find("\r\n", at);
    added.push_back(cleanup.substr(at, end - at));
    at = end + 2;
  }
  for (const std::string& line : added) {
    EXPECT_NE(way_out.find("\r\n  " + line + "\r\n"), std::string::npos) << "TORVA.DOC: " << line;
    EXPECT_NE(reference.find(line.substr(0, line.find('<'))), std::string::npos) << "docs/board.md: " << line;
  }
  for (const char* words : {"torva report --lowered", "SFBAT.BAK", "SFDOOR.BAK", "violator level"})
    EXPECT_NE(way_out.find(words), std::string::npos) << words;
}

}  // namespace
}  // namespace torva::testing
