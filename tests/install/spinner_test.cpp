/*
 * Drives the installer's waits for a key on a test console and checks the screen, polls and time
 * they leave behind. Apart from the random colour test, each test queues its empty polls and then
 * a key before it starts the wait, since that key is what ends it. The results are then read back
 * from the platform's console, the face and the clock. Platforms are built afresh for each case,
 * so polls and slept time start from zero.
 */
#include "install/spinner.h"

#include <gtest/gtest.h>

#include <set>

#include "install/maker_texts.h"
#include "support/test_platform.h"

namespace torva {
namespace {

using testing::TestPlatform;

// Spins for exactly `passes` passes: every pass polls once, and the key
// comes on the last poll.
void spin(TestPlatform& tp, SpinKind kind, int passes) {
  InstallSession session(tp.platform);
  // With one pass no empty poll is queued, so the key comes on the first poll.
  tp.face.idle(passes - 1);
  tp.face.type("k");
  spin_until_key(session, kind);
}

TEST(Spinner, TheGlyphTurnsEveryTenPassesOfTheFirstKind) {
  struct Case {
    int passes;
    char glyph;
  };
  // The first lap is one pass short: '-' shows from pass 31 to 39, and '/' is back at 40, not 41.
  // From there '/' again lasts ten passes, 40 to 49, so a lap repeats after 39 passes.
  for (Case c : {Case{1, '/'},
                 {10, '/'},
                 {11, '|'},
                 {20, '|'},
                 {21, '\\'},
                 {31, '-'},
                 {39, '-'},
                 {40, '/'},
                 {49, '/'},
                 {50, '|'}}) {
    TestPlatform tp;
    spin(tp, SpinKind::after_note, c.passes);
    const Screen& s = tp.platform.console.screen();
    EXPECT_EQ(s.cell(23, 1).ch, c.glyph) << c.passes << " passes";
    EXPECT_EQ(s.cell(23, 42).ch, c.glyph) << c.passes << " passes";
    EXPECT_EQ(s.cell(23, 1).fg, 15);
    EXPECT_EQ(s.cell(23, 42).fg, 15);
    EXPECT_EQ(tp.face.polls(), c.passes);
  }
}

TEST(Spinner, TheGlyphTurnsEveryHundredPassesOfTheSecondKindBelowItsPrompt) {
  struct Case {
    int passes;
    char glyph;
  };
  // The same short lap at ten times the length: '/' returns at pass 400, not 401.
  for (Case c : {Case{1, '/'}, {100, '/'}, {101, '|'}, {201, '\\'}, {301, '-'}, {399, '-'}, {400, '/'}}) {
    TestPlatform tp;
    spin(tp, SpinKind::after_batches, c.passes);
    const Screen& s = tp.platform.console.screen();
    EXPECT_EQ(s.row_text(20), std::string(1, c.glyph) + " Press Any Key To Continue Installation " + c.glyph)
        << c.passes << " passes";
    // The glyphs beside the prompt take random colours, so only the range can be checked; the
    // prompt's own text, from column 3, stays at 15.
    for (int column : {1, 42}) {
      EXPECT_GE(s.cell(20, column).fg, 1);
      EXPECT_LE(s.cell(20, column).fg, 16);
    }
    EXPECT_EQ(s.cell(20, 3).fg, 15);
  }
}

TEST(Spinner, TheSecondKindStartsOnAFreshLineAndNeverScrolls) {
  TestPlatform tp;
  tp.platform.console.print_text("Do you want us to automatically add TORVA to SFSEC20.BAT ?");
  spin(tp, SpinKind::after_batches, 250);
  const Screen& s = tp.platform.console.screen();
  EXPECT_EQ(s.row_text(1), "Do you want us to automatically add TORVA to SFSEC20.BAT ?");
  EXPECT_EQ(s.row_text(2), "");
  EXPECT_EQ(s.scrolls(), 0u);
}

// Records the colour of the banner's first letter at every flush, which the
// console does before each idle poll.
class BannerFace : public MemoryFace {
 public:
  void flush(const Screen& screen) override { colours.insert(screen.cell(21, 1).fg); }
  std::set<int> colours;
};

TEST(Spinner, TheBannerLettersChangeColourWhileTheBlanksStay) {
  BannerFace face;
  FixedClock clock(LocalTime{1996, 7, 4, 21, 5, 9, 0.0});
  testing::FakePrograms programs;
  testing::TempDir dir;
  Platform platform(face, clock, programs, Disk(dir.path()));
  // The line is printed in colour 7 before the wait, so a blank still at 7 afterwards shows that
  // the spinner skipped it.
  platform.console.move_cursor(21, 1);
  platform.console.print_text(contact_lines[1]);
  InstallSession session(platform);
  face.idle(60);
  face.type("k");
  spin_until_key(session, SpinKind::after_note);

  EXPECT_GT(face.colours.size(), 3u);
  for (int colour : face.colours) {
    EXPECT_GE(colour, 2);
    EXPECT_LE(colour, 16);
  }
  const Screen& s = platform.console.screen();
  std::string_view banner = banner_text();
  for (size_t i = 0; i < banner.size(); ++i) {
    EXPECT_EQ(s.cell(21, static_cast<int>(i) + 1).ch, static_cast<unsigned char>(banner[i]));
    if (banner[i] == ' ') {
      EXPECT_EQ(s.cell(21, static_cast<int>(i) + 1).fg, 7) << "blank redrawn at " << i + 1;
    }
  }
  EXPECT_EQ(s.row_text(21), contact_lines[1]);  // the rest of the line is untouched
}

TEST(Spinner, EachKindIdlesItsOwnTimeBetweenPollsAndPutsTheOldTimeBack) {
  struct Case {
    SpinKind kind;
    int passes_per_glyph;
  };
  for (Case c : {Case{SpinKind::after_note, 10}, {SpinKind::after_batches, 100}}) {
    TestPlatform tp;
    // 7 ms fits neither kind: ten idle polls would take 70 ms and a hundred 700 ms, both outside
    // the limits below.
    tp.platform.console.set_idle_ms(7);
    // The extra pass is the one that gets the key, which leaves exactly one glyph's worth of idle
    // polls.
    spin(tp, c.kind, c.passes_per_glyph + 1);
    long per_glyph_ms = tp.clock.slept_ms();
    // One glyph's time on the idle polls alone: a tenth to a quarter of a second.
    EXPECT_GE(per_glyph_ms, 100);
    EXPECT_LE(per_glyph_ms, 250);
    EXPECT_EQ(tp.platform.console.idle_ms(), 7);
  }
}

TEST(Spinner, RandomColourStaysInItsRangeAndRepeatsWithinOneTick) {
  TestPlatform tp;
  InstallSession session(tp.platform);
  int first = random_colour(session, 16, 1);
  EXPECT_EQ(random_colour(session, 16, 1), first);  // reseeded from the same time
  std::set<int> seen;
  for (int i = 0; i < 400; ++i) {
    tp.clock.sleep_ms(37);
    // The arguments are the number of colours and the lowest one: 15 colours from 2 end at 2 + 15
    // - 1 = 16.
    int colour = random_colour(session, 15, 2);
    EXPECT_GE(colour, 2);
    EXPECT_LE(colour, 16);
    seen.insert(colour);
  }
  EXPECT_GT(seen.size(), 10u);
}

TEST(WaitForKey, ConsumesOneKeyAfterAnyNumberOfEmptyPolls) {
  TestPlatform tp;
  InstallSession session(tp.platform);
  tp.face.idle(5);
  // The second key must outlast the wait: five empty polls and "a" make six, and "b" is left for
  // the next read.
  tp.face.type("ab");
  wait_for_key(session);
  EXPECT_EQ(tp.face.polls(), 6);
  EXPECT_EQ(tp.platform.console.read_key(), "b");
  EXPECT_EQ(tp.face.transcript(), "");
}

}  // namespace
}  // namespace torva
