// The two display files, byte for byte.
#include <gtest/gtest.h>

#include "support/board.h"

namespace torva::testing {
namespace {

const std::string E = "\x1b";
const std::string kBar(26, '\xc4');

TEST(ResultPanels, FailedPanelsByteForByte) {
  Board board;
  board.caller("JANE ROE", "10", "104");
  board.users(user_file({"10,JANE ROE;00013;100"}));
  EXPECT_EQ(board.run(), 0);
  EXPECT_EQ(board.file("TRVRES.ANS"),
            crlf({E + "[?7h" + E + "[1C" + E + "[0;1m " + E + "[D\x0c",
                  E + "[0;34m------------------------------------------",
                  "----------- " + E + "[1;33mTORVA TALLY KEEPER " + E + "[0;34m-----------",
                  "-----------------  " + E + "[1;33mv1.10  " + E + "[0;34m----------------",
                  "------------------------------------------",
                  E + "[8C\xda" + kBar + "\xbf",
                  E + "[10C" + E + "[1;32mMESSAGES ENTERED" + E + "[34m:" + E + "[35m 4 ",
                  E + "[9C" + E + "[32mCALLS MADE TO BBS" + E + "[34m:" + E + "[35m 13 ",
                  E + "[11C" + E + "[32mPOST CALL RATIO" + E + "[34m: " + E + "[35m1:3.2",
                  E + "[12C" + E + "[32mREQUIRED RATIO" + E + "[34m: " + E + "[35m1:3",
                  E + "[20C" + E + "[32mSTATUS" + E + "[34m: " + E + "[5;31mFAILED",
                  E + "[8C" + E + "[0;34m\xc0" + kBar + "\xd9",
                  E + "[1;37m " + E + "[D\x10" + E + "[0m"}));
  EXPECT_EQ(board.file("TRVRES.ASC"),
            crlf({" \x0c", "------------------------------------------",
                  "----------- TORVA TALLY KEEPER -----------", "------------------------------------------",
                  "-----------------  v1.10  ----------------", "------------------------------------------",
                  "\xda" + kBar + "\xbf", "  MESSAGES ENTERED: 4 ", " CALLS MADE TO BBS: 13 ",
                  "   POST CALL RATIO: 1:3.2", "    REQUIRED RATIO: 1:3", "            STATUS: FAILED",
                  "\xc0" + kBar + "\xd9", "\x10"}));
}

TEST(ResultPanels, PassedAndNegativeAndEmptyRatioLines) {
  Board negative;
  negative.caller("JANE ROE", "10", "97");
  negative.users(user_file({"10,JANE ROE;00012;100"}));
  negative.run();
  EXPECT_EQ(negative.line_of("TRVRES.ASC", 8), "  MESSAGES ENTERED:-3 ");
  EXPECT_EQ(negative.line_of("TRVRES.ASC", 12), "            STATUS: PASSED");
  EXPECT_EQ(negative.line_of("TRVRES.ANS", 11), E + "[20C" + E + "[32mSTATUS" + E + "[34m: " + E + "[35mPASSED");

  Board silent;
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
  EXPECT_TRUE(board.has("TRVRES.ANS"));
  EXPECT_EQ(board.users_text(), user_file({"10,JANE ROE;00014;100"}));
}

}  // namespace
}  // namespace torva::testing
