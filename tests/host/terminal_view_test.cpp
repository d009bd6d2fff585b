// What a caller is shown when sfhost runs on a terminal: the ANSI display
// file, its box in Unicode and its colours.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/run_child.h"
#include "support/tmux.h"

namespace torva::testing {
namespace {

TEST(TerminalView, TheCallerSeesTheAnsiPanelInColour) {
  if (!std::filesystem::exists("/usr/bin/tmux")) GTEST_SKIP() << "tmux is not installed";
  TempDir root;
  ASSERT_EQ(sfhost({"new", "board"}, root.path()).status, 0);
  const std::string board = root / "board";
  // A caller with 9 counted calls and no message since the base: FAILED.
  write_file(board + "/TRV.CFG", crlf({"TRVRES.ANS", "TRVRES.ASC", "10", "5", "3", "5", "SKIP.ANS", "SKIP.ASC",
                                       "WORK\\", "10", "0", "0", "0", "0", "0"}));
  write_file(board + "/WORK/TRVUSER.DAT", crlf({"--- TORVA v1.10 ---", "----[07-04-1996]----- ", "10,ANN;00009;4"}));
  write_file(board + "/SFSEC10.BAT", crlf({"@ECHO OFF", "TORVA TRV.CFG"}));
  write_file(board + "/SFHOST.USR", crlf({"10;4;9;ANN"}));

  TmuxSession tmux(root.path(), {SFHOST_BINARY, "-q", "logon", "board", "ANN"}, {}, 80, 40);
  ASSERT_TRUE(tmux.wait_for("security level 10 before, 5 after")) << tmux.screen();
  std::string screen = tmux.screen();
  EXPECT_NE(screen.find("ANN is shown TRVRES.ANS:"), std::string::npos) << screen;
  EXPECT_NE(screen.find("        \u250C\u2500"), std::string::npos) << screen;
  EXPECT_NE(screen.find("         CALLS MADE TO BBS: 9"), std::string::npos) << screen;

  std::string styled = tmux.styled_screen();
  CellStyle failed = style_of(styled, "FAILED");
  EXPECT_EQ(failed.fg, 9);  // light red
  EXPECT_TRUE(failed.blink);
  EXPECT_EQ(style_of(styled, "TORVA TALLY KEEPER").fg, 11);  // yellow
  EXPECT_EQ(style_of(styled, "MESSAGES ENTERED").fg, 10);    // light green
  EXPECT_EQ(style_of(styled, "security level").fg, -1);      // the host's own line, uncoloured
}

}  // namespace
}  // namespace torva::testing
