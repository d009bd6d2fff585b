// The decision: who is tested, the ratio and its text, PASSED or FAILED,
// what reaches SFDOORS.DAT, TRV.LOG, the user file and the display files.
#include <gtest/gtest.h>

#include "ratio/decision.h"
#include "support/board.h"

namespace torva::testing {
namespace {

std::string record(std::string_view level, std::string_view name, int count, std::string_view base) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%05d", count);
  return std::string(level) + "," + std::string(name) + ";" + digits + ";" + std::string(base);
}

TEST(RatioCheck, OnlyCallsAboveTheThresholdAreTested) {
  struct Case {
    int count;
    const char* threshold;
    bool tested;
  } cases[] = {{5, "5", false}, {6, "5", true}, {0, "-1", false}, {1, "-1", true}, {1, "0", true}};
  for (const Case& c : cases) {
    Board board;
    BoardConfig config;
    config.calls_before_check = c.threshold;
    board.config(config);
    board.caller("JANE ROE", "10", "100");
    board.users(user_file({record("10", "JANE ROE", c.count, "0")}));
    EXPECT_EQ(board.run(), 0) << c.count;
    EXPECT_EQ(board.has("TRV.LOG"), c.tested) << c.count << " over " << c.threshold;
    // Counted either way; the skip files stand in for the panel when untested.
    EXPECT_EQ(board.users_text(), user_file({record("10", "JANE ROE", c.count + 1, "0")}));
    EXPECT_EQ(board.file("TRVRES.ASC") == "skip ascii\r\n", !c.tested) << c.count;
  }
}

TEST(RatioCheck, RatioTextsAndVerdicts) {
  struct Case {
    int calls;
    const char* since;  // DOOR.SYS message total; the record's base is 100
    const char* required;
    const char* ratio_text;
    const char* verdict;
    const char* level;  // SFDOORS.DAT line 11 afterwards
  } cases[] = {
      {12, "104", "3", "3", "PASSED", "10"},
      {13, "104", "3", "3.2", "FAILED", "5"},
      {10, "103", "3", "3.3", "FAILED", "5"},
      {1, "103", "3", ".33", "PASSED", "10"},
      {125, "110", "20", "12.5", "PASSED", "10"},
      {1000, "107", "3", "142.8", "FAILED", "5"},
      {5000, "103", "3", "1666.6", "FAILED", "5"},
      {12, "100", "3", "", "FAILED", "5"},
      {12, "96", "3", "-3", "PASSED", "10"},
  };
  for (const Case& c : cases) {
    Board board;
    BoardConfig config;
    config.required_ratio = c.required;
    config.calls_before_check = "0";
    board.config(config);
    board.caller("JANE ROE", "5", c.since);
    board.users(user_file({"20,OTHER;00003;7", record("10", "JANE ROE", c.calls, "100")}));
    EXPECT_EQ(board.run(), 0) << c.calls;
    EXPECT_EQ(board.line_of("SFDOORS.DAT", 11), c.level) << c.calls << "\n" << board.transcript();
    EXPECT_EQ(board.file("TRV.LOG"),
              std::string(c.verdict) + ";21:05:09;07-04-1996;-=[ " + c.ratio_text + " ]=- JANE ROE\r\n");
    EXPECT_NE(board.file("TRVRES.ASC").find(std::string("   POST CALL RATIO: 1:") + c.ratio_text + "\r\n"),
              std::string::npos);
    EXPECT_NE(board.file("TRVRES.ASC").find(std::string("            STATUS: ") + c.verdict), std::string::npos);
    EXPECT_EQ(board.users_text(), user_file({"20,OTHER;00003;7", record("10", "JANE ROE", c.calls + 1, "100")}));
  }
}

TEST(RatioCheck, MenuDoorRunRewritesAndLogsButDoesNotCount) {
  Board board;
  board.caller("JANE ROE", "5", "110");
  std::string users = user_file({record("10", "JANE ROE", 12, "100")});
  board.users(users);
  EXPECT_EQ(board.run("TRV.CFG /D"), 0);
  EXPECT_EQ(board.line_of("SFDOORS.DAT", 11), "10");
  EXPECT_EQ(board.file("TRV.LOG"), "PASSED;21:05:09;07-04-1996;-=[ 1.2 ]=- JANE ROE\r\n");
  EXPECT_EQ(board.users_text(), users);
  EXPECT_FALSE(board.has("TRVRES.ANS"));
  EXPECT_FALSE(board.has("TRVRES.ASC"));
}

// The level of the record itself comes back, whatever its length.
TEST(RatioCheck, PassingCallerGetsTheRecordsOwnLevelBack) {
  BoardConfig config;
  config.checked_levels = {"1000", "0", "0", "0", "0", "0"};
  Board board;
  board.config(config);
  board.caller("JANE ROE", "5", "110");
  board.users(user_file({record("1000", "JANE ROE", 12, "100")}));
  EXPECT_EQ(board.run(), 0);
  EXPECT_EQ(board.line_of("SFDOORS.DAT", 11), "1000");
  EXPECT_EQ(board.users_text(), user_file({record("1000", "JANE ROE", 13, "100")}));
}

// A caller whose level is neither the record's nor the violator's (the sysop
// changed it by hand) is still counted once per call.
TEST(RatioCheck, CallerAtAThirdLevelIsCountedOnce) {
  Board board;
  BoardConfig config;
  config.checked_levels = {"10", "30", "0", "0", "0", "0"};
  board.config(config);
  board.caller("JANE ROE", "30", "110");
  board.users(user_file({record("10", "JANE ROE", 12, "100")}));
  EXPECT_EQ(board.run(), 0);
  EXPECT_EQ(board.users_text(), user_file({record("10", "JANE ROE", 13, "100")}));
  EXPECT_EQ(board.line_of("SFDOORS.DAT", 11), "10");
}

TEST(RatioCheck, MessagesSinceTheBaseOutsideTheRangeEndInTheTrap) {
  Board board;
  board.caller("JANE ROE", "10", "2147483647");
  board.users(user_file({"10,JANE ROE;00012;-9999"}));
  std::string users = board.users_text(), sfdoors = board.file("SFDOORS.DAT");
  EXPECT_EQ(board.run(), 1);
  EXPECT_EQ(board.line_of("TRV.LOG", 4), "====[  6  1600]====");
  EXPECT_EQ(board.users_text(), users);
  EXPECT_EQ(board.file("SFDOORS.DAT"), sfdoors);
}

TEST(RatioCheck, RatioTextIsCutNotRounded) {
  EXPECT_EQ(ratio_text_of(5000.0f / 3.0f), "1666.6");
  EXPECT_EQ(ratio_text_of(2.0f / 3.0f), ".66");
  EXPECT_EQ(ratio_text_of(999.99f), "999.9");
  EXPECT_EQ(ratio_text_of(12345678.0f), "1.2345");
}

}  // namespace
}  // namespace torva::testing
