// torva --help, -h and --version as a sysop types them, and torva with no
// word at all.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/run_child.h"
#include "support/board.h"

namespace torva::testing {
namespace {

TEST(Help, ListsEveryModeInEightyColumnsAndTouchesNoFile) {
  for (const char* word : {"--help", "-h", "--HELP"}) {
    TempDir board;
    Ran ran = run_child({TORVA_BINARY, word}, board.path());
    EXPECT_EQ(ran.status, 0) << word;
    EXPECT_EQ(ran.err, "") << word;
    for (const std::string& line : lines_of(ran.out)) EXPECT_LE(line.size(), 80u) << line;
    for (const char* mode : {"torva install", "torva config FILE", "torva report", "torva user NAME", "/D",
                             "--lowered", "--csv", "--log FILE", "--bulletin", "--level L", "--reset",
                             "--base N", "--remove", "--version", "USER or UNINSTALL", "torva uninstall", "--dry-run",
                             "--purge"})
      EXPECT_NE(ran.out.find(mode), std::string::npos) << mode;
    EXPECT_TRUE(std::filesystem::is_empty(board.path())) << word;
  }
}

TEST(Help, VersionIsOneLine) {
  TempDir board;
  Ran ran = run_child({TORVA_BINARY, "--version"}, board.path());
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.out, "torva 1.10\n");
  EXPECT_TRUE(std::filesystem::is_empty(board.path()));
}

TEST(Help, NoWordRunsTheDoorAndThenPointsToHelp) {
  TempDir board;
  Ran ran = run_child({TORVA_BINARY}, board.path());
  // The door run as before: no drop files, so the trap logs its entry.
  EXPECT_EQ(ran.status, 1);
  EXPECT_NE(read_file(board / "TRV.LOG").find("ERROR OCCURRED AT: "), std::string::npos);
  EXPECT_EQ(ran.err, "torva: error 53: file not found (SFDOORS.DAT) at 1100, reading the host's drop file\n"
                     "torva: no configuration file was named; torva --help lists the commands\n");
  // A named configuration gets no such line.
  Ran named = run_child({TORVA_BINARY, "TRV.CFG"}, board.path());
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.err, "torva: error 53: file not found (SFDOORS.DAT) at 1100, reading the host's drop file\n");
}

// A mistyped option is not taken for a configuration name: the door would
// run and log an error entry in whatever folder the sysop stood in.
TEST(Help, AnUnknownOptionGivesTheUsageAndWritesNothing) {
  Board board;
  board.caller("JANE ROE", "10", "4");
  const std::string dir = board.tp.dir.path();
  const std::string usage =
      "usage: torva CONFIG [/D] | config FILE | install | check | report | user NAME | --help | --version\n";
  for (const char* word : {"-v", "--verison", "-help", "-"}) {
    Ran ran = run_child({TORVA_BINARY, word}, dir);
    EXPECT_EQ(ran.status, 2) << word;
    EXPECT_EQ(ran.out, "") << word;
    EXPECT_EQ(ran.err, "torva: unknown option \"" + std::string(word) +
                           "\" (a configuration file whose name begins with \"-\" is given as ./NAME)\n" + usage);
  }
  Ran check = run_child({TORVA_BINARY, "check", "-v"}, dir);
  EXPECT_EQ(check.status, 2);
  EXPECT_TRUE(check.err.starts_with("torva check: unknown option \"-v\"; see torva --help")) << check.err;
  EXPECT_FALSE(board.has("TRV.LOG"));
  EXPECT_EQ(board.users_text(), user_file({}));

  // Such a configuration is still reached by its path.
  std::filesystem::rename(board.path("TRV.CFG"), board.path("-odd.cfg"));
  Ran door = run_child({TORVA_BINARY, "./-odd.cfg"}, dir);
  EXPECT_EQ(door.status, 0) << door.err;
  EXPECT_NE(board.users_text().find("10,JANE ROE;00000;4"), std::string::npos) << board.users_text();
}

}  // namespace
}  // namespace torva::testing
