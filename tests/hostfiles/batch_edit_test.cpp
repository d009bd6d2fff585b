// The edits of the host's batch files, byte for byte: lines added at the
// end of the text, the host stopping at the first Ctrl-Z, and TORVA's lines
// taken out of several door sections at once.
#include "hostfiles/batch_edit.h"

#include <gtest/gtest.h>

#include "hostfiles/batch_lines.h"

namespace torva {
namespace {

TEST(BatchEdit, LinesGoAtTheEndOfTheTextBeforeTheFirstCtrlZ) {
  struct Case {
    const char* name;
    std::string batch, edited;
  };
  const Case cases[] = {
      {"no file yet", "", "L1\r\nL2\r\n"},
      {"a last line ended", "@ECHO OFF\r\n", "@ECHO OFF\r\nL1\r\nL2\r\n"},
      {"a last line open", "@ECHO OFF", "@ECHO OFF\r\nL1\r\nL2\r\n"},
      {"the file's own line end", "A\nB", "A\nB\nL1\nL2\n"},
      {"a Ctrl-Z at the end", "A\r\n\x1a", "A\r\nL1\r\nL2\r\n\x1a"},
      {"an open line before a Ctrl-Z", "A\x1a", "A\r\nL1\r\nL2\r\n\x1a"},
      // The host reads no further than the first: the lines after it stay
      // unread, the new lines go before it.
      {"lines after a Ctrl-Z", "A\r\n\x1a\x1aOLD\r\n", "A\r\nL1\r\nL2\r\n\x1a\x1aOLD\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(with_lines_added(c.batch, {"L1", "L2"}), c.edited) << c.name;
}

TEST(BatchEdit, ALineAfterTheFirstCtrlZIsNoLineOfTheBatch) {
  EXPECT_TRUE(has_line("A\r\nB", "B"));
  EXPECT_TRUE(has_line("A\r\nB\x1a", "B"));
  EXPECT_FALSE(has_line("A\r\n\x1a\r\nB\r\n", "B"));
  EXPECT_FALSE(has_line("A\r\n\x1a\x1a\r\nB\r\n\x1a", "B"));
  // So SFINIT.BAT gets the delete lines where the host runs them.
  const std::string cleanup = cleanup_line("TRV.ANS");
  const std::string sfinit = "@ECHO OFF\r\n\x1a\r\n" + cleanup + "\r\n";
  const std::string edited = with_lines_added(sfinit, {cleanup});
  EXPECT_EQ(edited, "@ECHO OFF\r\n" + cleanup + "\r\n\x1a\r\n" + cleanup + "\r\n");
  EXPECT_TRUE(has_line(edited, cleanup));
}

TEST(BatchEdit, TorvasLinesLeaveEverySectionNamedAtOnce) {
  // The sections stand in another order than the menu's.
  const std::string sf_bat =
      "@ECHO OFF\r\n:DOOR_C\r\nTORVA TRV.CFG /D\r\n" + std::string(kDoorRemark) +
      "\r\nGOTO END\r\n:DOOR_A\r\ntorva trv.cfg /d\r\nGAME.EXE\r\nGOTO END\r\n:DOOR_B\r\nTORVA OTHER.CFG /D\r\n"
      ":END\r\n\x1a:DOOR_A\r\nTORVA TRV.CFG /D\r\n";
  EXPECT_EQ(torva_door_letters(sf_bat), (std::vector<char>{'A', 'C'}));
  EXPECT_EQ(letters_running_torva(sf_bat), "ABC");
  const LinesOut out = sf_bat_without_doors(sf_bat, {'A', 'C'});
  EXPECT_EQ(out.bytes,
            "@ECHO OFF\r\n:DOOR_C\r\nGOTO END\r\n:DOOR_A\r\nGAME.EXE\r\nGOTO END\r\n:DOOR_B\r\nTORVA OTHER.CFG /D\r\n"
            ":END\r\n\x1a:DOOR_A\r\nTORVA TRV.CFG /D\r\n");
  EXPECT_EQ(out.removed, (std::vector<std::string>{"torva trv.cfg /d", "TORVA TRV.CFG /D", std::string(kDoorRemark)}));
  // Letters without a section, or none at all, leave the file as it is.
  EXPECT_EQ(sf_bat_without_doors(sf_bat, {'Z'}).bytes, sf_bat);
  EXPECT_TRUE(sf_bat_without_doors(sf_bat, {}).removed.empty());
}

}  // namespace
}  // namespace torva
