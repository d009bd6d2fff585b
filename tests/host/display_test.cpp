// The caller's view of a display file: the door's own panels drawn as a
// terminal draws them.
#include <gtest/gtest.h>

#include "host/display.h"
#include "ratio/result_panels.h"
#include "support/test_platform.h"

namespace torva::host {
namespace {

// A caller who has posted nothing since the base in twelve calls.
struct FailedRun {
  Config config;
  RatioDecision decision;
  FailedRun() {
    config.required_ratio = 3;
    decision.verdict = Verdict::failed;
  }
  Text ansi() const { return ansi_panel(config, 12, decision); }
  Text ascii() const { return ascii_panel(config, 12, decision); }
};

TEST(DisplayFile, TheAnsiPanelStandsInItsColumnsWithItsColours) {
  Page page = draw_display_file(FailedRun().ansi());

  // The form feed of line 1 cleared the page, so line 2 is row 2.
  EXPECT_EQ(page.row_text(1), "");
  EXPECT_EQ(page.row_text(2), std::string(42, '-'));
  EXPECT_EQ(
      page.row_text(6), "        \u250C" + std::string() + [] {
        std::string bar;
        for (int i = 0; i < 26; ++i) bar += "\u2500";
        return bar;
      }() + "\u2510");
  for (int row = 7; row <= 11; ++row) EXPECT_EQ(page.cell(row, 27).ch, ':') << row;
  EXPECT_EQ(page.row_text(8), "         CALLS MADE TO BBS: 12");
  EXPECT_EQ(page.row_text(9), "           POST CALL RATIO: 1:");
  EXPECT_EQ(page.row_text(13), "\u25BA");  // code 16 over the blank, one column back

  EXPECT_EQ(page.cell(2, 1).fg, 1);          // blue hyphens
  EXPECT_EQ(page.cell(3, 13).fg, 14);        // bright yellow title
  EXPECT_EQ(page.cell(7, 11).fg, 10);        // bright green label
  EXPECT_EQ(page.cell(7, 27).fg, 9);         // the colon: blue, still bold
  EXPECT_EQ(page.cell(11, 29).fg, 16 + 12);  // FAILED blinks, bright red
  EXPECT_EQ(page.cell(13, 1).fg, 15);

  std::string shown = page_text(page, true);
  EXPECT_NE(shown.find("\x1b[0;5;91;40mFAILED\x1b[0m\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find('\x0c'), std::string::npos);
}

TEST(DisplayFile, ThePlainPanelHasNoSequencesAndNoControlBytes) {
  std::string shown = page_text(draw_display_file(FailedRun().ascii()), false);
  EXPECT_EQ(shown.find('\x1b'), std::string::npos);
  EXPECT_EQ(shown.find('\r'), std::string::npos);
  EXPECT_NE(shown.find("\n  MESSAGES ENTERED: 0\n CALLS MADE TO BBS: 12\n"), std::string::npos) << shown;
  EXPECT_TRUE(shown.ends_with("\u2518\n\u25BA\n")) << shown;
}

TEST(DisplayFile, SequencesMoveTheCursorAsAnsiSysDoes) {
  struct Case {
    const char* bytes;
    int row;
    const char* text;
  };
  const Case cases[] = {
      {"abc\x1b[2Dx", 1, "axc"},
      {"\x1b[3;5Hx", 3, "    x"},
      {"one\r\ntwo\x1b[Athree", 1, "onethree"},
      {"abcdef\x1b[4D\x1b[K!", 1, "ab!"},
      {"\x1b[sab\x1b[ucd", 1, "cd"},
      {"old\x0cnew", 1, "new"},
      {"old\x1b[2Jnew", 1, "new"},
      {"shown\x1a hidden", 1, "shown"},
      {"\x1b[?7h\x1b[1C\x1b[0;1m \x1b[Dz", 1, " z"},
      {"a\tb", 1, "a       b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(draw_display_file(c.bytes).row_text(c.row), c.text) << c.bytes;
  }
  Page wrapped = draw_display_file(std::string(80, 'x') + "y");
  EXPECT_EQ(wrapped.row_text(2), "y");
}

}  // namespace
}  // namespace torva::host
