// The Debian package as cpack builds it from this build, unpacked into a
// temporary root, and the programs run from there.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/run_child.h"

namespace torva::testing {
namespace {

namespace fs = std::filesystem;

// The package cpack makes of this build, in `folder`; "" (and a failure
// reported) when it makes none.
std::string packed_into(const std::string& folder) {
  Ran packed = run_child({CPACK_COMMAND, "-G", "DEB", "--config", std::string(TORVA_BUILD_DIR) + "/CPackConfig.cmake",
                          "-B", folder},
                         fs::path(folder).parent_path().string());
  EXPECT_EQ(packed.status, 0) << packed.out << packed.err;
  if (fs::is_directory(folder)) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() == ".deb") return entry.path().string();
    }
  }
  ADD_FAILURE() << "no package in " << folder << ": " << packed.out;
  return "";
}

TEST(Package, InstallsBothProgramsTheirPagesAndTheManualAndTheyRun) {
  if (!fs::exists("/usr/bin/dpkg-deb")) GTEST_SKIP() << "dpkg-deb is not installed";
  TempDir work;
  const std::string deb = packed_into(work / "package");
  ASSERT_FALSE(deb.empty());

  Ran maintainer = run_child({"dpkg-deb", "-f", deb, "Maintainer"}, work.path());
  EXPECT_EQ(maintainer.out, "TORVA maintainers <maintainers@torva.example.org>\n");
  ASSERT_EQ(run_child({"dpkg-deb", "-x", deb, work / "root"}, work.path()).status, 0);
  for (const char* installed : {"usr/bin/torva", "usr/bin/sfhost", "usr/share/doc/torva/TORVA.DOC",
                                "usr/share/doc/torva/copyright", "usr/share/doc/torva/changelog.gz"}) {
    EXPECT_TRUE(fs::exists(work / ("root/" + std::string(installed)))) << installed;
  }
  // Stripped: no symbol table and no debug sections are named in the programs.
  for (const char* program : {"usr/bin/torva", "usr/bin/sfhost"}) {
    std::string bytes = read_file(work / ("root/" + std::string(program)));
    EXPECT_EQ(bytes.find(".debug_info"), std::string::npos) << program;
    EXPECT_EQ(bytes.find(".symtab"), std::string::npos) << program;
  }
  // The manual pages gzipped, each the page of the source tree.
  for (const char* page : {"torva.1", "sfhost.1"}) {
    EXPECT_FALSE(fs::exists(work / ("root/usr/share/man/man1/" + std::string(page)))) << page;
    Ran unzipped = run_child({"gzip", "-dc", work / ("root/usr/share/man/man1/" + std::string(page) + ".gz")},
                             work.path());
    EXPECT_EQ(unzipped.status, 0) << page << unzipped.err;
    EXPECT_EQ(unzipped.out, read_file(std::string(TORVA_SOURCE_DIR) + "/man/" + page)) << page;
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

TEST(Package, LintianFindsNoErrorInItAndNoHardeningMissed) {
  if (!fs::exists("/usr/bin/dpkg-deb")) GTEST_SKIP() << "dpkg-deb is not installed";
  if (!fs::exists("/usr/bin/lintian")) GTEST_SKIP() << "lintian is not installed (tools/install-deps installs it)";
  TempDir work;
  const std::string deb = packed_into(work.path());
  ASSERT_FALSE(deb.empty());
  // Lintian leaves a cache file in its temporary folder: let that be ours.
  fs::create_directory(work / "tmp");
  Ran lint = run_child({"lintian", "--no-tag-display-limit", "--pedantic", "-I", deb}, work.path(), "",
                       {"TMPDIR=" + work / "tmp"});
  // Exit status 1 is for errors only; the tags are listed when there are any.
  EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
  for (const std::string& line : lines_of(lint.out)) {
    EXPECT_FALSE(line.starts_with("E: ")) << line;
    // The sanitizer build goes without the hardening flags; its package may.
    if (TORVA_HARDENED) {
      EXPECT_EQ(line.find(": hardening-"), std::string::npos) << line;
    }
  }
}

}  // namespace
}  // namespace torva::testing
