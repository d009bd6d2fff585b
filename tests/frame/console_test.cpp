/*
 * Drives a Console built on an in-memory face and a fixed clock, and checks the transcript the
 * face collects, the cells and cursor of the screen, and the time slept. Keys are queued on the
 * face before the call that reads them, because an empty queue counts as ended input. The later
 * tests send raw bytes through write_device, or through a file slot opened on "CONS:", and these
 * act on the same cursor and colours as the print calls.
 */
#include "frame/console.h"

#include <gtest/gtest.h>

#include "frame/error.h"
#include "frame/memory_face.h"
#include "support/test_platform.h"

namespace torva {
namespace {

struct ConsoleTest : ::testing::Test {
  // The face and the clock stand before the console because members are built in the order
  // declared and the console's initialiser uses both.
  MemoryFace face;
  FixedClock clock;
  Console console{face, clock};
  const Screen& screen() { return console.screen(); }
};

TEST_F(ConsoleTest, NumbersPrintWithABlankOnEitherSide) {
  console.print_text("ERROR: ");
  console.print_line(std::int32_t{53});
  console.print_line(-3);
  console.print_text(0.5f);
  EXPECT_EQ(face.transcript(), "ERROR:  53 \n-3 \n .5 ");
  EXPECT_EQ(screen().row_text(1), "ERROR:  53");
  // "ERROR: " fills columns 1 to 7 and " 53 " columns 8 to 11, so column 11 holds the number's
  // trailing blank, which row_text leaves out.
  EXPECT_EQ(screen().cell(1, 11).ch, ' ');
  EXPECT_EQ(screen().column(), 5);
}

TEST_F(ConsoleTest, SetColourAppliesOnlyToLaterText) {
  console.print_text("a");
  console.set_colour(28, 1);
  console.print_text("b");
  EXPECT_EQ(screen().cell(1, 1), (Cell{'a', 7, 0}));
  EXPECT_EQ(screen().cell(1, 2), (Cell{'b', 28, 1}));
}

TEST_F(ConsoleTest, ClearScreenUsesTheCurrentBackground) {
  console.print_line("old");
  console.set_colour(15, 1);
  console.clear_screen();
  EXPECT_EQ(screen().cell(1, 1), (Cell{' ', 15, 1}));
  EXPECT_EQ(screen().cell(25, 80).bg, 1);
  EXPECT_EQ(screen().row(), 1);
  EXPECT_EQ(screen().column(), 1);
}

TEST_F(ConsoleTest, ReadConsoleLineEchoesAndEditsWithBackspace) {
  console.set_colour(14, 1);
  // The first backspace finds an empty line and leaves the prompt alone; the second removes b, so
  // "acd" remains.
  face.type("\bab\bcd\n");
  EXPECT_EQ(console.read_console_line("Name? "), "acd");
  EXPECT_EQ(screen().row_text(1), "Name? acd");
  EXPECT_EQ(screen().cell(1, 7), (Cell{'a', 14, 1}));
  EXPECT_EQ(screen().cell(1, 10).ch, ' ');  // where the removed b stood after d moved in
  EXPECT_EQ(screen().row(), 2);
  EXPECT_EQ(screen().column(), 1);
}

TEST_F(ConsoleTest, AStartingTextStandsTypedAndIsEditedAsTypedText) {
  struct Case { const char* initial; const char* keys; const char* line; };
  // Three backspaces cut "WORK\" to "WO" before the X, and surplus ones stop at the empty line.
  // Control characters in the starting text are kept, although the same characters are skipped
  // when typed.
  for (Case c : {Case{"WORK\\", "\n", "WORK\\"}, {"WORK\\", "\b\b\bX\n", "WOX"},
                 {"ab", "\b\b\b\bz\n", "z"}, {"", "\n", ""}, {"\x01\x1b x", "\n", "\x01\x1b x"}}) {
    face.type(c.keys);
    console.clear_screen();
    EXPECT_EQ(console.read_console_line("1:", c.initial), c.line) << c.initial;
    EXPECT_EQ(screen().row_text(1), std::string("1:") + c.line) << c.initial;
  }
}

TEST_F(ConsoleTest, ReadConsoleLineKeepsBlanksAndSkipsNonTextKeys) {
  face.type(" x");
  face.key(scan_key(59));  // F1
  face.idle(2);
  face.type("\x01 \r");
  EXPECT_EQ(console.read_console_line(""), " x ");
}

TEST_F(ConsoleTest, BackspaceAcrossTheWrapReturnsToTheRowAbove) {
  // The 78 dashes leave columns 79 and 80 for x and y, so z wraps to row 2. The backspaces remove
  // z and then y, and q lands in column 80 of row 1.
  face.type("xyz\b\bq\n");
  EXPECT_EQ(console.read_console_line(std::string(78, '-')), "xq");
  EXPECT_EQ(screen().row_text(1), std::string(78, '-') + "xq");
  EXPECT_EQ(screen().row_text(2), "");
  EXPECT_EQ(screen().row(), 2);
}

TEST_F(ConsoleTest, ReadKeyGivesNothingThenTheKeyThenEndsTheProgram) {
  face.idle(1);
  face.type("k");
  face.key(scan_key(72));
  EXPECT_EQ(console.read_key(), "");
  EXPECT_EQ(console.read_key(), "k");
  EXPECT_EQ(console.read_key(), scan_key(72));
  try {
    // An empty string only means no key yet. The end of input is an exception instead, so a loop
    // that polls for a key cannot spin for ever.
    console.read_key();
    FAIL() << "read_key returned after the input ended";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, ExitStatus::input_ended);
  }
}

TEST_F(ConsoleTest, ReadConsoleLineOnEndedInputEndsTheProgram) {
  // No Enter follows, so the three characters are given up with the exception and not returned as
  // a line.
  face.type("abc");
  EXPECT_THROW(console.read_console_line("? "), ProgramExit);
}

TEST_F(ConsoleTest, WaitSecondsEndsAtAKeyAndLeavesItUnread) {
  face.idle(10);
  face.type("y");
  console.wait_seconds(30);
  EXPECT_LT(clock.slept_ms(), 30000);
  EXPECT_EQ(console.read_key(), "y");
}

TEST_F(ConsoleTest, WaitSecondsWithoutAKeyWaitsTheWholeTime) {
  // Nothing is queued, so the input has already ended; the wait neither stops early nor throws for
  // that.
  console.wait_seconds(2);
  EXPECT_EQ(clock.slept_ms(), 2000);
  console.wait_seconds(0);
  EXPECT_EQ(clock.slept_ms(), 2000);
}

TEST_F(ConsoleTest, InputEndedDoesNotConsumeAWaitingKey) {
  face.type("z");
  EXPECT_FALSE(console.input_ended());
  EXPECT_EQ(console.read_key(), "z");
  EXPECT_TRUE(console.input_ended());
}

// The expected colours use the console's numbers, where red is 4 and blue is 1, the reverse of the
// sequence digits. Bold adds 8 and blink adds 16, so "1;5;31" gives 4 + 8 + 16 = 28.
struct SgrCase {
  const char* bytes;
  int fg, bg;
};

TEST_F(ConsoleTest, DeviceCarriesOutColourSequences) {
  const SgrCase cases[] = {
      {"\x1b[0m", 7, 0},     {"\x1b[m", 7, 0},          {"\x1b[1m", 15, 0},
      {"\x1b[5m", 23, 0},    {"\x1b[1;5m", 31, 0},      {"\x1b[30m", 0, 0},
      {"\x1b[31m", 4, 0},    {"\x1b[32m", 2, 0},        {"\x1b[33m", 6, 0},
      {"\x1b[34m", 1, 0},    {"\x1b[35m", 5, 0},        {"\x1b[36m", 3, 0},
      {"\x1b[37m", 7, 0},    {"\x1b[40m", 7, 0},        {"\x1b[44m", 7, 1},
      {"\x1b[41m", 7, 4},    {"\x1b[47m", 7, 7},        {"\x1b[1;33;44m", 14, 1},
      {"\x1b[0;1;5;31;46m", 28, 3},
  };
  for (const SgrCase& c : cases) {
    // Each case starts from 7 on 0, or a colour that its sequence does not name would carry over
    // from the case before.
    console.set_colour(7, 0);
    console.write_device(std::string(c.bytes) + "X");
    // Adding 1 skips the escape byte, so a failure message prints the sequence as text and does
    // not recolour the terminal.
    EXPECT_EQ(screen().foreground(), c.fg) << c.bytes + 1;
    EXPECT_EQ(screen().background(), c.bg) << c.bytes + 1;
    EXPECT_EQ(screen().cell(1, 1), (Cell{'X', static_cast<std::uint8_t>(c.fg), static_cast<std::uint8_t>(c.bg)}))
        << c.bytes + 1;
    console.move_cursor(1, 1);
  }
}

TEST_F(ConsoleTest, DeviceResetAndBoldCombineWithEarlierColours) {
  console.write_device("\x1b[44m\x1b[31m\x1b[1mA\x1b[0mB");
  EXPECT_EQ(screen().cell(1, 1), (Cell{'A', 12, 1}));
  EXPECT_EQ(screen().cell(1, 2), (Cell{'B', 7, 0}));
}

TEST_F(ConsoleTest, DeviceCrLfEndsALineAndOtherBytesAreGlyphs) {
  // Only the CR LF pair ends a line; a CR or LF alone takes up a cell like the tab, bell and
  // backspace bytes.
  console.write_device("ab\r\ncd\re\nf\t\x07\x08");
  EXPECT_EQ(screen().row_text(1), "ab");
  EXPECT_EQ(screen().row_text(2), "cd\re\nf\t\x07\x08");
  EXPECT_EQ(face.transcript(), "ab\ncd\re\nf\t\x07\x08");
}

TEST_F(ConsoleTest, DeviceShowsAnEscapeThatStartsNoColourSequence) {
  // "[2J" does not end in m, so it is shown whole. "[3;" is broken off by the next escape, which
  // must still start a sequence of its own: Y turns red in column 11.
  console.write_device("\x1bX\x1b[2J\x1b[3;\x1b[31mY\x1b\x1b[32mZ");
  EXPECT_EQ(screen().row_text(1), "\x1bX\x1b[2J\x1b[3;Y\x1bZ");
  EXPECT_EQ(screen().cell(1, 11).fg, 4);
  EXPECT_EQ(screen().cell(1, 13).fg, 2);
}

TEST_F(ConsoleTest, DeviceSequencesAndLineEndsMaySpanWrites) {
  // The interpreter holds an unfinished sequence between writes, and likewise a CR until it sees
  // whether LF follows.
  console.write_device("a\x1b");
  console.write_device("[3");
  console.write_device("4mb\r");
  console.write_device("\nc");
  EXPECT_EQ(screen().cell(1, 2), (Cell{'b', 1, 0}));
  EXPECT_EQ(screen().row_text(2), "c");
}

TEST_F(ConsoleTest, DeviceAndConsoleShareCursorAndColours) {
  console.move_cursor(5, 10);
  console.write_device("\x1b[44mA");
  console.print_text("B");
  EXPECT_EQ(screen().cell(5, 10), (Cell{'A', 7, 1}));
  EXPECT_EQ(screen().cell(5, 11), (Cell{'B', 7, 1}));
}

TEST(ConsoleDevice, ConsSlotWritesThroughTheColourInterpreter) {
  testing::TestPlatform t;
  Files& files = t.platform.files;
  files.open_text("CONS:", 3, FileMode::write);
  files.print_text(3, "\x1b[0;30;47m");
  files.write_line(3, "box");
  files.print_line(3, std::int32_t{7});
  files.close_file(3);
  const Screen& screen = t.platform.console.screen();
  EXPECT_EQ(screen.cell(1, 1), (Cell{'b', 0, 7}));
  EXPECT_EQ(screen.row_text(2), " 7");
  EXPECT_EQ(screen.row(), 3);
  // The device name must not reach the disk as a file name, in either spelling.
  EXPECT_FALSE(testing::file_exists(t.dir / "CONS:"));
  EXPECT_FALSE(testing::file_exists(t.dir / "cons:"));
}

}  // namespace
}  // namespace torva
