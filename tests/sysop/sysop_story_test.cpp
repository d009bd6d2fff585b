// The sysop's commands on a whole board, through the real binaries: sfhost
// lays the board out, torva install hooks the door in, callers log on, and
// the sysop follows a promotion, starts a caller over and takes a lowered
// caller's record out, as the manual tells.
#include <gtest/gtest.h>

#include "host/run_child.h"

namespace torva::testing {
namespace {

class SysopStory : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sfhost({"new", "board"}, root.path()).status, 0);
    Ran ran = run_child({TORVA_BINARY, "install"}, board, kHostInstallKeys);
    ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
  }
  Ran host(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin() + 1, board);
    arguments.insert(arguments.begin(), "-q");
    return sfhost(arguments, root.path());
  }
  Ran torva(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), TORVA_BINARY);
    return run_child(arguments, board);
  }
  std::string level_of(const std::string& name) {
    for (const std::string& line : lines_of(read_file(board + "/SFHOST.USR")))
      if (line.ends_with(";" + name)) return line.substr(0, line.find(';'));
    return "(none)";
  }

  TempDir root;
  std::string board = root / "board";
};

TEST_F(SysopStory, APromotionFollowedIsKeptByTheNextPass) {
  for (std::vector<std::string> call : {std::vector<std::string>{"logon", "JOHN DOE"},
                                        {"post", "JOHN DOE", "1"},
                                        {"logon", "JOHN DOE"},
                                        {"logon", "JOHN DOE"},
                                        {"logon", "JOHN DOE"}})
    ASSERT_EQ(host(call).status, 0);
  ASSERT_EQ(level_of("JOHN DOE"), "10");  // checked and passed at 10

  // The sysop promotes him in the host and tells TORVA.
  ASSERT_EQ(host({"level", "JOHN DOE", "20"}).status, 0);
  Ran edit = torva({"user", "JOHN DOE", "--level", "20"});
  ASSERT_EQ(edit.status, 0) << edit.err;
  EXPECT_EQ(edit.out, "before: 10,JOHN DOE;00003;0\nafter:  20,JOHN DOE;00003;0\n");

  // He calls without posting and is lowered; he posts, picks the door and
  // gets level 20 back, not the 10 he had when his record was made.
  ASSERT_EQ(host({"logon", "JOHN DOE"}).status, 0);
  EXPECT_EQ(level_of("JOHN DOE"), "5");
  Ran report = torva({"report", "--lowered"});
  EXPECT_EQ(report.status, 0) << report.err;
  EXPECT_NE(report.out.find("\nJOHN DOE                         20     4     0  "), std::string::npos) << report.out;
  EXPECT_NE(report.out.find(" FAILED 1:3\n"), std::string::npos) << report.out;
  ASSERT_EQ(host({"post", "JOHN DOE", "5"}).status, 0);
  ASSERT_EQ(host({"door", "JOHN DOE", "C"}).status, 0);
  EXPECT_EQ(level_of("JOHN DOE"), "20");

  // Started over: counted only, not checked, until the threshold again;
  // the report keeps showing his last check, and the CSV the calls to go.
  ASSERT_EQ(torva({"user", "JOHN DOE", "--reset"}).status, 0);
  ASSERT_EQ(host({"logon", "JOHN DOE"}).status, 0);
  EXPECT_EQ(level_of("JOHN DOE"), "20");
  report = torva({"report"});
  EXPECT_NE(report.out.find("\nJOHN DOE                         20     1     0  "), std::string::npos) << report.out;
  EXPECT_NE(report.out.find(" PASSED 1:.66\n"), std::string::npos) << report.out;
  report = torva({"report", "--csv"});
  EXPECT_NE(report.out.find(",PASSED,.66,no,1\n"), std::string::npos) << report.out;
}

TEST_F(SysopStory, ALoweredCallerRemovedIsToldToBeGivenTheLevelBack) {
  for (int call = 0; call < 4; ++call) ASSERT_EQ(host({"logon", "JANE ROE"}).status, 0);
  ASSERT_EQ(level_of("JANE ROE"), "5");
  Ran removed = torva({"user", "JANE ROE", "--remove"});
  EXPECT_EQ(removed.status, 0);
  EXPECT_NE(removed.err.find("if the host still has 5, give back 10 in the host's user editor"), std::string::npos)
      << removed.err;
  EXPECT_EQ(level_of("JANE ROE"), "5");  // TORVA alone cannot give it back
  ASSERT_EQ(host({"level", "JANE ROE", "10"}).status, 0);
  // Her next call makes a new record, counted from nothing.
  ASSERT_EQ(host({"logon", "JANE ROE"}).status, 0);
  Ran shown = torva({"user", "JANE ROE"});
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(lines_of(shown.out)[0], "record:      10,JANE ROE;00000;0");
  // TRV.LOG still says she was lowered: what TORVA knows, not the host's level.
  EXPECT_NE(shown.out.find("FAILED"), std::string::npos) << shown.out;
}

}  // namespace
}  // namespace torva::testing
