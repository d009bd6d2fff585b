// The README's first command, unattended, with its output in a file.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/run_child.h"

namespace torva::testing {
namespace {

TEST(Demo, TellsItsStoryToTheEndAndCleansUp) {
  TempDir scratch;
  // The script takes the folder of the built programs as its first argument.
  std::string build = std::filesystem::path(SFHOST_BINARY).parent_path().string();
  Ran ran = run_child({"/bin/sh", std::string(TORVA_SOURCE_DIR) + "/examples/demo.sh", build}, scratch.path(), {},
                      {"TMPDIR=" + scratch.path()});
  ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
  EXPECT_EQ(ran.err, "");
  for (const char* told :
       {"JANE ROE: security level 10 before, 5 after\n", "JANE ROE: security level 5 before, 10 after\n",
        "            STATUS: FAILED\n", "            STATUS: PASSED\n"}) {
    EXPECT_NE(ran.out.find(told), std::string::npos) << told;
  }
  // sfhost still exits with 0 when a door fails and only prints this phrase, so the status checked
  // above would not reveal it.
  EXPECT_EQ(ran.out.find("ended with status"), std::string::npos) << ran.out;
  EXPECT_TRUE(
      ran.out.ends_with("JANE ROE: level 10, 2 messages, 4 calls\n"
                        "JOHN DOE: level 10, 1 message, 4 calls\n"))
      << ran.out;
  // Each step names the settings it turns on, as the file holds them.
  EXPECT_NE(ran.out.find("so she is lowered to level 5\n    TRV.CFG line 4, violator level: 5\n"
                         "    TRV.CFG line 5, required ratio, calls per message: 2\n"),
            std::string::npos)
      << ran.out;
  // Scratch is both working directory and TMPDIR, so a leftover in either shows here; run_child
  // keeps its own three files in another TempDir.
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

TEST(Demo, KeepsTheBoardInTheFolderNamedAndRefusesAFolderInUse) {
  TempDir scratch;
  std::string build = std::filesystem::path(SFHOST_BINARY).parent_path().string();
  const std::string demo = std::string(TORVA_SOURCE_DIR) + "/examples/demo.sh";
  Ran ran = run_child({"/bin/sh", demo, build, "kept"}, scratch.path(), {}, {"TMPDIR=" + scratch.path()});
  ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
  // The folder is passed as a relative name and reported by its full path, as the last thing
  // printed.
  EXPECT_TRUE(ran.out.ends_with("\nThe board stays in " + (scratch / "kept") + "\n")) << ran.out;
  EXPECT_EQ(lines_of(read_file(scratch / "kept/TRV.LOG")).size(), 3u);  // FAILED, PASSED, PASSED
  EXPECT_TRUE(file_exists(scratch / "kept/WORK/TRVUSER.DAT"));

  // The first run filled the folder, so the same command must now stop with status 1, naming the
  // folder as it was typed.
  Ran again = run_child({"/bin/sh", demo, build, "kept"}, scratch.path(), {}, {"TMPDIR=" + scratch.path()});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("demo: kept is not empty"), std::string::npos) << again.err;
}

}  // namespace
}  // namespace torva::testing
