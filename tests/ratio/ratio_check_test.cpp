// The decision: who is tested, the ratio and its text, PASSED or FAILED,
// what reaches SFDOORS.DAT, TRV.LOG, the user file and the display files.
#include <gtest/gtest.h>

#include "ratio/decision.h"
#include "support/board.h"
#include "support/panels.h"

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

// The ratio text is cut from the ratio written out in fixed form, also where
// number_text would give an exponent form (1/30 is 3.333333E-02): the
// caller and the log must never read 1:3.3 for 1:.03.
TEST(RatioCheck, RatioTextsAndVerdicts) {
  struct Case {
    int calls;
    int messages;  // since the record's base of 100
    const char* required;
    const char* ratio_text;
    bool passed;
  } cases[] = {
      {12, 4, "3", "3", true},         {13, 4, "3", "3.2", false},    {10, 3, "3", "3.3", false},
      {1, 3, "3", ".33", true},        {125, 10, "20", "12.5", true}, {1000, 7, "3", "142.8", false},
      {5000, 3, "3", "1666.6", false}, {12, 0, "3", "", false},       {12, -4, "3", "-3", true},
      {1, 10, "3", ".1", true},        {1, 16, "3", ".06", true},     {7, 75, "3", ".09", true},
      {1, 30, "3", ".03", true},       {6, 282, "3", ".02", true},    {3, 62, "3", ".04", true},
      {37, 755, "3", ".04", true},     {1, 764, "3", ".00", true},    {1, 99999, "3", ".00", true},
      {12, -77, "3", "-.1", true},     {1, -30, "3", "-.0", true},
  };
  for (const Case& c : cases) {
    Board board;
    BoardConfig config;
    config.required_ratio = c.required;
    config.calls_before_check = "0";
    board.config(config);
    board.caller("JANE ROE", "5", std::to_string(100 + c.messages));
    board.users(user_file({"20,OTHER;00003;7", record("10", "JANE ROE", c.calls, "100")}));
    const std::string what = std::to_string(c.calls) + " calls, " + std::to_string(c.messages) + " messages";
    EXPECT_EQ(board.run(), 0) << what;
    EXPECT_EQ(board.line_of("SFDOORS.DAT", 11), c.passed ? "10" : "5") << what << "\n" << board.transcript();
    EXPECT_EQ(board.file("TRV.LOG"), std::string(c.passed ? "PASSED" : "FAILED") + ";21:05:09;07-04-1996;-=[ " +
                                         c.ratio_text + " ]=- JANE ROE\r\n")
        << what;
    EXPECT_EQ(board.file("TRVRES.ANS"), expected_ansi_panel(c.messages, c.calls, c.ratio_text, c.required, c.passed))
        << what;
    EXPECT_EQ(board.file("TRVRES.ASC"), expected_ascii_panel(c.messages, c.calls, c.ratio_text, c.required, c.passed))
        << what;
    EXPECT_EQ(board.users_text(), user_file({"20,OTHER;00003;7", record("10", "JANE ROE", c.calls + 1, "100")}));
  }
}

// The local screen's trace keeps number_text's own form.
TEST(RatioCheck, TheRatioTraceKeepsTheExponentForm) {
  Board board;
  BoardConfig config;
  config.calls_before_check = "0";
  board.config(config);
  board.caller("JANE ROE", "10", "130");
  board.users(user_file({record("10", "JANE ROE", 1, "100")}));
  EXPECT_EQ(board.run(), 0);
  EXPECT_NE(board.transcript().find("timeson =  1ratio; 3.333333E-02 \n"), std::string::npos) << board.transcript();
  EXPECT_EQ(board.file("TRV.LOG"), "PASSED;21:05:09;07-04-1996;-=[ .03 ]=- JANE ROE\r\n");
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

// A caller the sysop promoted in the host (10 to 20, both checked) is
// counted once per call, keeps the promotion at a PASSED, and the record
// follows it, so that a lowered caller gets 20 back, not 10. A level the
// door does not check leaves the record as it was; one below the violator
// level, where the sysop put the caller, stays at a PASSED.
TEST(RatioCheck, APromotedCallerKeepsThePromotionThroughALowering) {
  Board board;
  board.caller("JANE ROE", "20", "110");
  board.users(user_file({record("10", "JANE ROE", 12, "100"), record("10", "ANN", 3, "5")}));
  EXPECT_EQ(board.run(), 0);  // 12 calls, 10 messages: PASSED
  EXPECT_EQ(board.line_of("TRV.LOG", 1).substr(0, 7), "PASSED;");
  EXPECT_EQ(board.line_of("SFDOORS.DAT", 11), "20");
  EXPECT_EQ(board.users_text(), user_file({record("20", "JANE ROE", 13, "100"), record("10", "ANN", 3, "5")}));

  board.caller("JANE ROE", "20", "102");
  EXPECT_EQ(board.run(), 0);  // 13 calls, 2 messages: FAILED, lowered to 5
  EXPECT_EQ(board.line_of("SFDOORS.DAT", 11), "5");
  EXPECT_EQ(board.users_text(), user_file({record("20", "JANE ROE", 14, "100"), record("10", "ANN", 3, "5")}));

  board.caller("JANE ROE", "5", "200");
  EXPECT_EQ(board.run(), 0);  // 14 calls, 100 messages: PASSED, from the violator level
  EXPECT_EQ(board.line_of("SFDOORS.DAT", 11), "20");
  EXPECT_EQ(board.users_text(), user_file({record("20", "JANE ROE", 15, "100"), record("10", "ANN", 3, "5")}));

  board.caller("JANE ROE", "40", "200");  // not a checked level
  EXPECT_EQ(board.run(), 0);
  EXPECT_EQ(board.line_of("SFDOORS.DAT", 11), "40");
  EXPECT_EQ(board.users_text(), user_file({record("20", "JANE ROE", 16, "100"), record("10", "ANN", 3, "5")}));

  board.caller("JANE ROE", "3", "200");  // put below the violator level by the sysop
  EXPECT_EQ(board.run(), 0);
  EXPECT_EQ(board.line_of("TRV.LOG", 5).substr(0, 7), "PASSED;");
  EXPECT_EQ(board.line_of("SFDOORS.DAT", 11), "3");
  EXPECT_EQ(board.users_text(), user_file({record("20", "JANE ROE", 17, "100"), record("10", "ANN", 3, "5")}));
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
  EXPECT_EQ(ratio_text_of(12345678.0f), "123456");
}

}  // namespace
}  // namespace torva::testing
