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

// A display line naming a file the door keeps, typed by mistake: the
// panel, or a skip file copied over it, would take its place at every
// call (the user file's every record, the log, the drop file the host
// reads the level back from). The run stops in the trap after the count,
// before either display file is written.
TEST(ResultPanels, ADisplayFileThatIsAFileTheDoorKeepsIsNeverWritten) {
  const struct {
    const char* ansi;
    const char* ascii;
    const char* calls;  // 00013 is checked, 00002 is not yet
  } cases[] = {
      {"WORK\\TRVUSER.DAT", "TRVRES.ASC", "00013"}, {"TRVRES.ANS", "work\\trvuser.dat", "00013"},
      {"TRV.LOG", "TRVRES.ASC", "00013"},           {"SFDOORS.DAT", "TRVRES.ASC", "00013"},
      {"TRVRES.ANS", "DOOR.SYS", "00013"},          {"TRV.CFG", "TRVRES.ASC", "00013"},
      {"TRVRES.ANS", "SKIP.ANS", "00013"},          {"SKIP.ASC", "TRVRES.ASC", "00013"},
      {"WORK\\TRVUSER.DAT", "TRVRES.ASC", "00002"}, {"TRVRES.ANS", "SKIP.ANS", "00002"},
  };
  for (const auto& c : cases) {
    BoardConfig config;
    config.ansi_display = c.ansi;
    config.ascii_display = c.ascii;
    Board board;
    board.config(config);
    board.put("SKIP.ANS", "ansi skip\r\n");
    board.put("SKIP.ASC", "plain skip\r\n");
    board.caller("JANE ROE", "10", "104");
    board.users(user_file({std::string("10,JANE ROE;") + c.calls + ";100"}));
    const std::string before[] = {board.file("SFDOORS.DAT"), board.file("DOOR.SYS"), board.file("TRV.CFG"),
                                  board.file("SKIP.ANS"), board.file("SKIP.ASC")};
    EXPECT_EQ(board.run(), 1) << c.ansi << " " << c.ascii;
    const std::string counted = std::string("10,JANE ROE;") + (c.calls[4] == '3' ? "00014" : "00003") + ";100";
    EXPECT_EQ(board.users_text(), user_file({counted})) << c.ansi << " " << c.ascii;
    const std::string after[] = {board.file("SFDOORS.DAT"), board.file("DOOR.SYS"), board.file("TRV.CFG"),
                                 board.file("SKIP.ANS"), board.file("SKIP.ASC")};
    for (size_t i = 1; i < std::size(before); ++i)
      EXPECT_EQ(after[i], before[i]) << c.ansi << " " << c.ascii << " " << i;
    // SFDOORS.DAT holds the new level after a check, and nothing else new.
    EXPECT_EQ(after[0].find("\x1b["), std::string::npos) << c.ansi;
    const std::string log = board.file("TRV.LOG");
    EXPECT_NE(log.find("====[  75  1950]===="), std::string::npos) << c.ansi << " " << c.ascii << "\n" << log;
    EXPECT_EQ(log.find("STATUS"), std::string::npos) << c.ansi;
    EXPECT_FALSE(board.has("TRVRES.ANS") || board.has("TRVRES.ASC")) << c.ansi << " " << c.ascii;
  }
}

}  // namespace
}  // namespace torva::testing
