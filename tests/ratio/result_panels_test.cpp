// The two display files, byte for byte.
#include <gtest/gtest.h>

#include "support/board.h"
#include "support/panels.h"

namespace torva::testing {
namespace {

// The escape byte that starts each cursor and colour sequence expected in the ANSI panel.
const std::string E = "\x1b";

TEST(ResultPanels, FailedPanelsByteForByte) {
  Board board;
  // The message base is 100, so 104 gives 4 messages; the panels show the 13 calls as read, before
  // this run's own is added, and 13 / 4 = 3.25 appears as 3.2.
  board.caller("JANE ROE", "10", "104");
  board.users(user_file({"10,JANE ROE;00013;100"}));
  EXPECT_EQ(board.run(), 0);
  EXPECT_EQ(board.file("TRVRES.ANS"), expected_ansi_panel(4, 13, "3.2", "3", false));
  EXPECT_EQ(board.file("TRVRES.ASC"), expected_ascii_panel(4, 13, "3.2", "3", false));
}

TEST(ResultPanels, PassedAndNegativeAndEmptyRatioLines) {
  Board negative;
  // A host total below the base, 97 - 100 = -3, is shown with its sign and still passes.
  negative.caller("JANE ROE", "10", "97");
  negative.users(user_file({"10,JANE ROE;00012;100"}));
  negative.run();
  EXPECT_EQ(negative.line_of("TRVRES.ASC", 8), "  MESSAGES ENTERED:-3 ");
  EXPECT_EQ(negative.line_of("TRVRES.ASC", 12), "            STATUS: PASSED");
  EXPECT_EQ(negative.line_of("TRVRES.ANS", 11), E + "[20C" + E + "[32mSTATUS" + E + "[34m: " + E + "[35mPASSED");

  Board silent;
  // 100 - 100 leaves no messages to divide by: the ratio after "1:" stays empty and the caller
  // fails.
  silent.caller("JANE ROE", "10", "100");
  silent.users(user_file({"10,JANE ROE;00012;100"}));
  silent.run();
  EXPECT_EQ(silent.line_of("TRVRES.ASC", 10), "   POST CALL RATIO: 1:");
  EXPECT_EQ(silent.line_of("TRVRES.ANS", 9), E + "[11C" + E + "[32mPOST CALL RATIO" + E + "[34m: " + E + "[35m1:");
  EXPECT_EQ(silent.file("TRV.LOG"), "FAILED;21:05:09;07-04-1996;-=[  ]=- JANE ROE\r\n");
}

TEST(ResultPanels, UnwritableDisplayFileEndsInTheTrapAfterTheCount) {
  BoardConfig config;
  config.ascii_display = "NODIR\\TRVRES.ASC";
  Board board;
  board.config(config);
  board.caller("JANE ROE", "10", "104");
  board.users(user_file({"10,JANE ROE;00013;100"}));
  EXPECT_EQ(board.run(), 1);
  EXPECT_EQ(board.line_of("TRV.LOG", 5), "====[  76  1950]====");
  // The ANSI panel is written before the plain one fails, so it remains.
  EXPECT_TRUE(board.has("TRVRES.ANS"));
  EXPECT_EQ(board.users_text(), user_file({"10,JANE ROE;00014;100"}));
}

}  // namespace
}  // namespace torva::testing
