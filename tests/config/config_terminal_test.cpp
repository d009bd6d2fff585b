// The form in a real terminal: tmux at 80 by 25, typed key by key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/line_model.h"
#include "support/test_platform.h"
#include "support/tmux.h"

namespace torva::testing {
namespace {

const std::string kTorva = TORVA_BINARY;
// DOS colours in the terminal's palette: blue 4, light red 9, light magenta 13, white 15.
constexpr int kBlue = 4, kLightRed = 9, kLightMagenta = 13, kWhite = 15;

// Takes a string because a box glyph is several bytes in UTF-8, which the character constructor of
// std::string cannot repeat.
std::string repeated(std::string_view glyph, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += glyph;
  return out;
}

TEST(ConfigTerminal, TypedFormIsSavedByteForByteAndStaysOnTheScreen) {
  TempDir folder;
  TmuxSession tmux(folder.path(), torva_in_shell("CONFIG TRV.CFG"));
  // This is the last label of the form. Waiting for it keeps the keys from being sent before the
  // form is up.
  ASSERT_TRUE(tmux.wait_for("Sixth Security Level To Check:")) << tmux.screen();
  // One wrong letter at the end is put right with a real Backspace key, so the terminal's own code
  // for that key is tested too. The wait between them makes sure the X has been drawn before it is
  // taken back.
  tmux.send_text("C:\\SF\\TRV.ANX");
  ASSERT_TRUE(tmux.wait_for("TRV.ANX")) << tmux.screen();
  tmux.send_key("BSpace");
  type_line(tmux, "S");
  for (std::string_view answer : {"C:\\SF\\TRV.ASC", "10", "5", "3", "4", " C:\\SF\\SKIP.ANS ", "C:\\SF\\SKIP.ASC",
                                  "C:\\SF\\WORK\\", "20", "30", "0", "", "", ""}) {
    type_line(tmux, answer);
  }
  ASSERT_EQ(shell_exit_status(tmux), 0) << tmux.screen();

  EXPECT_EQ(read_file(folder / "TRV.CFG"),
            crlf({"C:\\SF\\TRV.ANS", "C:\\SF\\TRV.ASC", "10", "5", "3", "4", " C:\\SF\\SKIP.ANS ", "C:\\SF\\SKIP.ASC",
                  "C:\\SF\\WORK\\", "20", "30", "0", "", "", ""}));

  // The frame is 78 columns wide, two border glyphs around 76. In the rows below, an answer starts
  // in column 51, so the 13 characters of C:\SF\TRV.ANS leave 14 blanks before the border.
  EXPECT_EQ(tmux.row(1), "┌" + repeated("─", 76) + "┐");
  EXPECT_EQ(tmux.row(2), "│" + std::string(28, ' ') + "CONFIGURATION MENU" + std::string(30, ' ') + "│");
  EXPECT_EQ(tmux.row(3), "├" + repeated("─", 76) + "┤");
  EXPECT_EQ(tmux.row(5),
            "│    Drive, Path & Filename To Ansi Display File: C:\\SF\\TRV.ANS" + std::string(14, ' ') + "│");
  EXPECT_EQ(tmux.row(9), "│" + std::string(32, ' ') + "POST CALL RATIO: 1:3" + std::string(24, ' ') + "│");
  EXPECT_EQ(tmux.row(13),
            "│ Spitfire Work Directory: (include trailing '\\') C:\\SF\\WORK\\" + std::string(16, ' ') + "│");
  EXPECT_EQ(tmux.row(17), "│ (Put 0 For None) Forth Security Level To Check:" + std::string(28, ' ') + "│");
  EXPECT_EQ(tmux.row(21), "└" + repeated("─", 76) + "┘");
  EXPECT_EQ(tmux.row(4), "\u2502" + std::string(76, ' ') + "\u2502");  // the keys are gone
  EXPECT_EQ(tmux.row(20), "\u2502" + std::string(76, ' ') + "\u2502");
  EXPECT_EQ(tmux.row(22), "                 READ TORVA.DOC IF YOU COME ACROSS ANY PROBLEMS");
  EXPECT_EQ(tmux.row(23), saved_line(folder / "TRV.CFG"));
  // The shell prints the status right below the saved line, so the form left the cursor there and
  // the screen did not scroll.
  EXPECT_EQ(tmux.row(24), "torva-status=0");

  std::string styled = tmux.styled_screen();
  struct Look {
    const char* text;
    int fg;
    int bg;
  };
  for (Look look : {Look{"CONFIGURATION MENU", kLightRed, kBlue},
                    {"POST CALL RATIO:", kWhite, kBlue},
                    {"1:3", kLightMagenta, kBlue},
                    {"C:\\SF\\WORK\\", kLightMagenta, kBlue},
                    {"READ TORVA.DOC", kLightRed, -1}}) {
    bool found = false;
    CellStyle style = style_of(styled, look.text, &found);
    ASSERT_TRUE(found) << look.text;
    EXPECT_EQ(style.fg, look.fg) << look.text;
    // A black background may be reported as colour 0 or as none at all. Both are turned into -1,
    // the value expected for the line outside the box.
    EXPECT_EQ(style.bg == 0 ? -1 : style.bg, look.bg) << look.text;
  }
}

// Run again on the file it wrote: each field shows its value, Enter keeps it.
TEST(ConfigTerminal, TheFormShowsTheCurrentValuesAndKeepsWhatIsNotEdited) {
  TempDir folder;
  const std::vector<std::string> lines = {"TRVRES.ANS", "TRVRES.ASC", "10",       "5",      "3",
                                          "4",          " SKIP.ANS ", "SKIP.ASC", "WORK\\", "20",
                                          "30",         "0",          "",         "",       ""};
  const std::string old = crlf_joined(lines);
  write_file(folder / "TRV.CFG", old);
  {
    // Fifteen Enters change nothing. The inner scope ends this session before the next one opens
    // the same file.
    TmuxSession tmux(folder.path(), torva_in_shell("CONFIG TRV.CFG"));
    ASSERT_TRUE(tmux.wait_for("Sixth Security Level To Check:")) << tmux.screen();
    EXPECT_EQ(tmux.row(9), "\u2502" + std::string(32, ' ') + "POST CALL RATIO: 1:3" + std::string(24, ' ') + "\u2502");
    EXPECT_EQ(tmux.row(13),
              "\u2502 Spitfire Work Directory: (include trailing '\\') WORK\\" + std::string(22, ' ') + "\u2502");
    for (int i = 0; i < 15; ++i) type_line(tmux, "");
    ASSERT_EQ(shell_exit_status(tmux), 0) << tmux.screen();
    EXPECT_EQ(read_file(folder / "TRV.CFG"), old);
  }
  TmuxSession tmux(folder.path(), torva_in_shell("CONFIG TRV.CFG"));
  ASSERT_TRUE(tmux.wait_for("Sixth Security Level To Check:")) << tmux.screen();
  for (int i = 0; i < 4; ++i) type_line(tmux, "");
  ASSERT_TRUE(tmux.wait_for("1:3")) << tmux.screen();
  tmux.send_key("BSpace");
  type_line(tmux, "2");
  for (int i = 5; i < 15; ++i) type_line(tmux, "");
  ASSERT_EQ(shell_exit_status(tmux), 0) << tmux.screen();
  std::vector<std::string> edited = lines;
  edited[4] = "2";
  EXPECT_EQ(read_file(folder / "TRV.CFG"), crlf_joined(edited));
}

// A ratio of 30 characters that the door reads as the 3 typed.
const std::string kLongRatio = "000000000000000000000000000003";

// An answer longer than its field scrolls within it, its end in sight, and
// never writes over the box's border or the next label; the whole answer is
// saved, and shown the same way when the form opens on it again.
TEST(ConfigTerminal, ALongAnswerScrollsWithinItsField) {
  TempDir folder;
  const std::string label = "\u2502    Drive, Path & Filename To Ansi Display File: ";
  // Builds row 5 as it should look: the field is columns 51 to 77, so the text shown is padded to
  // 27 and the border follows. The text may be no longer than 27 characters, as the count of
  // blanks is unsigned.
  auto field_row = [&](std::string_view shown) {
    return label + std::string(shown) + std::string(27 - shown.size(), ' ') + "\u2502";
  };
  const std::string answer = "C:\\SPITFIRE\\DISPLAYS\\OF\\THE\\OLD\\DOOR\\TRV.ANS";  // 44 characters
  ASSERT_EQ(answer.size(), 44u);
  const std::string ascii_row = "\u2502   Drive, Path & Filename To Ascii Display File:" + std::string(28, ' ') +
                                "\u2502";
  {
    TmuxSession tmux(folder.path(), torva_in_shell("CONFIG TRV.CFG"));
    ASSERT_TRUE(tmux.wait_for("Sixth Security Level To Check:")) << tmux.screen();
    tmux.send_text(answer);
    ASSERT_TRUE(tmux.wait_for("DOOR\\TRV.ANS")) << tmux.screen();
    // The last 26 of the 44 characters are in sight, from index 18 on; the field's 27th column
    // stays free for the cursor.
    EXPECT_EQ(tmux.row(5), field_row(answer.substr(44 - 26))) << tmux.screen();
    EXPECT_EQ(tmux.row(6), ascii_row);
    // 44 - 30 leaves 14 characters, which fit the field, so the text has to scroll back until its
    // beginning shows again. The row below is compared both before and after, as an overflow would
    // run into it.
    for (int i = 0; i < 30; ++i) tmux.send_key("BSpace");
    ASSERT_TRUE(tmux.wait_for(field_row(answer.substr(0, 14)))) << tmux.screen();
    EXPECT_EQ(tmux.row(6), ascii_row);
    type_line(tmux, answer.substr(14));
    type_line(tmux, "TRV.ASC");
    type_line(tmux, "10");
    type_line(tmux, "5");
    tmux.send_text(kLongRatio);  // past the 25 columns after "1:"
    ASSERT_TRUE(tmux.wait_for("0003 \u2502")) << tmux.screen();
    // The ratio has 25 columns after its "1:", one of them for the cursor. That leaves room for 24
    // of the 30 characters, hence the cut at 6.
    EXPECT_EQ(tmux.row(9), "\u2502" + std::string(32, ' ') + "POST CALL RATIO: 1:" + kLongRatio.substr(6) + " \u2502");
    tmux.send_key("Enter");
    type_line(tmux, "5");
    for (int i = 6; i < 15; ++i) type_line(tmux, "");
    ASSERT_EQ(shell_exit_status(tmux), 0) << tmux.screen();
  }
  // The file holds the long answers whole: scrolling changes only what is shown.
  EXPECT_EQ(read_file(folder / "TRV.CFG"),
            crlf({answer, "TRV.ASC", "10", "5", kLongRatio, "5", "", "", "", "", "", "", "", "", ""}));
  // Opened again, both long fields show their ends just as they did while being typed, before any
  // key is sent.
  TmuxSession tmux(folder.path(), torva_in_shell("CONFIG TRV.CFG"));
  ASSERT_TRUE(tmux.wait_for("Sixth Security Level To Check:")) << tmux.screen();
  ASSERT_TRUE(tmux.wait_for(field_row(answer.substr(44 - 26)))) << tmux.screen();
  EXPECT_EQ(tmux.row(9), "\u2502" + std::string(32, ' ') + "POST CALL RATIO: 1:" + kLongRatio.substr(6) + " \u2502");
}

// The ratio typed as the screen shows it: refused on the message line with
// the cursor left in the field; mended, the form goes on. Up goes back a
// line, Esc leaves with the old file as it was.
TEST(ConfigTerminal, ARatioTypedAsTheScreenShowsItIsRefusedInItsFieldAndEscLeaves) {
  TempDir folder;
  const std::string message_row = "\u2502 Example: TRVRES.ANS (TORVA writes the caller's panel here, with colours)";
  {
    TmuxSession tmux(folder.path(), torva_in_shell("CONFIG TRV.CFG"));
    ASSERT_TRUE(tmux.wait_for("Sixth Security Level To Check:")) << tmux.screen();
    EXPECT_EQ(tmux.row(4),
              "\u2502 Enter next    Up back    Esc leaves without saving" + std::string(25, ' ') + "\u2502");
    EXPECT_EQ(tmux.row(20), message_row + std::string(3, ' ') + "\u2502");
    for (std::string_view answer : {"TRVRES.ANS", "TRVRES.ASC", "10", "5", "1:3"}) type_line(tmux, answer);
    ASSERT_TRUE(tmux.wait_for("Type the number after 1: alone")) << tmux.screen();
    EXPECT_EQ(tmux.row(20),
              "\u2502 Type the number after 1: alone, such as 3 (the door reads 1)" + std::string(15, ' ') + "\u2502");
    // tmux counts from 0. "1:1:3" fills columns 51 to 55 and the cursor stands in 56, which is 55
    // here.
    EXPECT_EQ(tmux.format("#{cursor_y},#{cursor_x}"), "8,55");  // row 9, after "1:1:3"
    for (int i = 0; i < 3; ++i) tmux.send_key("BSpace");
    type_line(tmux, "3");
    ASSERT_TRUE(tmux.wait_for("Example: 5 (calls only counted")) << tmux.screen();
    tmux.send_key("Up");
    ASSERT_TRUE(tmux.wait_for("Example: 3 (one message every 3 calls)")) << tmux.screen();
    EXPECT_EQ(tmux.format("#{cursor_y},#{cursor_x}"), "8,53");
    tmux.send_key("Escape");
    // In the other tests Esc ends the form with not_done; here the shell sees that as 1.
    EXPECT_EQ(shell_exit_status(tmux), 1) << tmux.screen();
    EXPECT_NE(tmux.screen().find("torva: the form was left with Esc; nothing was saved, and TRV.CFG was not made"),
              std::string::npos)
        << tmux.screen();
  }
  EXPECT_FALSE(file_exists(folder / "TRV.CFG"));
}

TEST(ConfigTerminal, ASmallTerminalIsRefusedInOneLine) {
  TempDir folder;
  // The size is given as columns, then rows: one row fewer than the form needs.
  TmuxSession tmux(folder.path(), torva_in_shell("CONFIG TRV.CFG"), {}, 80, 24);
  EXPECT_EQ(shell_exit_status(tmux), 4) << tmux.screen();
  EXPECT_NE(tmux.screen().find("80 columns by 25 rows"), std::string::npos) << tmux.screen();
  EXPECT_FALSE(file_exists(folder / "TRV.CFG"));
}

TEST(ConfigTerminal, CtrlCLeavesTheOldFileWholeAndNoScratchFile) {
  TempDir folder;
  write_file(folder / "TRV.CFG", crlf({"the old configuration"}));
  TmuxSession tmux(folder.path(), torva_in_shell("CONFIG TRV.CFG"));
  ASSERT_TRUE(tmux.wait_for("Sixth Security Level To Check:")) << tmux.screen();
  // One answer is finished and a second is half typed when Ctrl-C comes, so there is input that
  // could have been written.
  type_line(tmux, "NEW.ANS");
  tmux.send_text("NEW.ASC");
  ASSERT_TRUE(tmux.wait_for("NEW.ASC")) << tmux.screen();
  tmux.send_key("C-c");
  // 130 is the shell's way of reporting a program ended by signal 2, SIGINT: 128 + 2.
  EXPECT_EQ(shell_exit_status(tmux), 130);
  EXPECT_EQ(read_file(folder / "TRV.CFG"), crlf({"the old configuration"}));
  // The old TRV.CFG has to be the only entry; a scratch file left behind would make it two.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace torva::testing
