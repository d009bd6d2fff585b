// The Debian package as cpack builds it from this build, unpacked into a
// temporary root, and the programs run from there.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/run_child.h"

namespace torva::testing {
namespace {

namespace fs = std::filesystem;

TEST(Package, InstallsBothProgramsTheirPagesAndTheManualAndTheyRun) {
  if (!fs::exists("/usr/bin/dpkg-deb")) GTEST_SKIP() << "dpkg-deb is not installed";
  TempDir work;
  Ran packed = run_child({CPACK_COMMAND, "-G", "DEB", "--config", std::string(TORVA_BUILD_DIR) + "/CPackConfig.cmake",
                          "-B", work / "package"},
                         work.path());
  ASSERT_EQ(packed.status, 0) << packed.out << packed.err;
  std::string deb;
  for (const fs::directory_entry& entry : fs::directory_iterator(work / "package")) {
    if (entry.path().extension() == ".deb") deb = entry.path().string();
  }
  ASSERT_FALSE(deb.empty()) << packed.out;

  Ran maintainer = run_child({"dpkg-deb", "-f", deb, "Maintainer"}, work.path());
  EXPECT_EQ(maintainer.out, "TORVA maintainers\n");
  ASSERT_EQ(run_child({"dpkg-deb", "-x", deb, work / "root"}, work.path()).status, 0);
  for (const char* installed : {"usr/bin/torva", "usr/bin/sfhost", "usr/share/man/man1/torva.1",
                                "usr/share/man/man1/sfhost.1", "usr/share/doc/torva/TORVA.DOC"}) {
    EXPECT_TRUE(fs::exists(work / ("root/" + std::string(installed)))) << installed;
  }

  // A door run in an empty folder: no drop files, so the trap logs error 53.
  fs::create_directory(work / "empty");
  Ran door = run_child({work / "root/usr/bin/torva", "TRV.CFG"}, work / "empty");
  EXPECT_EQ(door.status, 1) << door.out << door.err;
  EXPECT_NE(read_file(work / "empty/TRV.LOG").find("====[  53  1100]===="), std::string::npos);

  // The installed sfhost starts the installed torva beside it.
  std::string sfhost = work / "root/usr/bin/sfhost";
  ASSERT_EQ(run_child({sfhost, "new", "board"}, work.path()).status, 0);
  write_file(work / "board/SFSEC10.BAT", "TORVA TRV.CFG\r\n");
  Ran logon = run_child({sfhost, "-q", "logon", "board", "JANE ROE"}, work.path());
  EXPECT_EQ(logon.status, 0) << logon.err;
  EXPECT_NE(logon.out.find("(torva ended with status 1;"), std::string::npos) << logon.out;
  EXPECT_TRUE(file_exists(work / "board/TRV.LOG"));
}

}  // namespace
}  // namespace torva::testing
