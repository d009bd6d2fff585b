/*
 * Drives a Console over an in-memory face and a fixed clock, then checks what each call leaves
 * behind: cells, cursor and colours in the Screen, the face's transcript, and the time slept on
 * the clock. Keys are queued on the face before the call that reads them, and an empty queue
 * counts as ended input. Device writes go through an interpreter for colour sequences but share
 * cursor and colours with the print calls. The closing tests hold a bulk or backward routine
 * against the plain one: print_lines against print_line, take_last_line against take_line.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "base/error.h"
#include "base/line_split.h"
#include "console/memory_face.h"
#include "support/test_platform.h"

namespace torva {
namespace {

// Members are constructed in declaration order, so face and clock must stay above the console
// built from them. Each test gets a fresh fixture, hence a cursor at 1,1 and colours 7 on 0.
struct ConsoleTest : ::testing::Test {
  MemoryFace face;
  FixedClock clock;
  Console console{face, clock};
  const Screen& screen() { return console.screen(); }
};

// A number that is not negative gets a blank where the minus sign would stand, and each number is
// followed by a blank. A fraction below one loses its zero, so 0.5 prints as " .5 ". The
// transcript keeps trailing blanks; row_text drops them.
TEST_F(ConsoleTest, NumbersPrintWithABlankOnEitherSide) {
  console.print_text("ERROR: ");
  console.print_line(std::int32_t{53});
  console.print_line(-3);
  console.print_text(0.5f);
  EXPECT_EQ(face.transcript(), "ERROR:  53 \n-3 \n .5 ");
  EXPECT_EQ(screen().row_text(1), "ERROR:  53");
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

// Clearing fills every cell with the current colours, so the far corner 25,80 is checked as well
// as 1,1, and it also sends the cursor home.
TEST_F(ConsoleTest, ClearScreenUsesTheCurrentBackground) {
  console.print_line("old");
  console.set_colour(15, 1);
  console.clear_screen();
  EXPECT_EQ(screen().cell(1, 1), (Cell{' ', 15, 1}));
  EXPECT_EQ(screen().cell(25, 80).bg, 1);
  EXPECT_EQ(screen().row(), 1);
  EXPECT_EQ(screen().column(), 1);
}

// The first backspace finds nothing typed and must not eat into the prompt. The keys then give a,
// ab, a, ac, acd. The prompt takes columns 1 to 6, so the typed text starts at column 7.
TEST_F(ConsoleTest, ReadConsoleLineEchoesAndEditsWithBackspace) {
  console.set_colour(14, 1);
  face.type("\bab\bcd\n");
  EXPECT_EQ(console.read_console_line("Name? "), "acd");
  EXPECT_EQ(screen().row_text(1), "Name? acd");
  EXPECT_EQ(screen().cell(1, 7), (Cell{'a', 14, 1}));
  EXPECT_EQ(screen().cell(1, 10).ch, ' ');  // where the removed b stood after d moved in
  EXPECT_EQ(screen().row(), 2);
  EXPECT_EQ(screen().column(), 1);
}

// Backspace reaches into the starting text: three of them cut "WORK\" to "WO", and X makes "WOX".
// Surplus backspaces on "ab" do nothing. Control bytes in a starting text are kept, although the
// same byte typed as a key is skipped.
TEST_F(ConsoleTest, AStartingTextStandsTypedAndIsEditedAsTypedText) {
  struct Case {
    const char* initial;
    const char* keys;
    const char* line;
  };
  for (Case c : {Case{"WORK\\", "\n", "WORK\\"},
                 {"WORK\\", "\b\b\bX\n", "WOX"},
                 {"ab", "\b\b\b\bz\n", "z"},
                 {"", "\n", ""},
                 {"\x01\x1b x", "\n", "\x01\x1b x"}}) {
    face.type(c.keys);
    // Back to row 1, so that row_text(1) holds this case alone.
    console.clear_screen();
    EXPECT_EQ(console.read_console_line("1:", c.initial), c.line) << c.initial;
    EXPECT_EQ(screen().row_text(1), std::string("1:") + c.line) << c.initial;
  }
}

// Idle polls do not end the line, and a carriage return ends it just as a line feed does. Only F1
// and the control byte are dropped; the leading and trailing blanks belong to the result.
TEST_F(ConsoleTest, ReadConsoleLineKeepsBlanksAndSkipsNonTextKeys) {
  face.type(" x");
  face.key(scan_key(59));  // F1
  face.idle(2);
  face.type("\x01 \r");
  EXPECT_EQ(console.read_console_line(""), " x ");
}

// The prompt fills 78 columns, so x and y land in columns 79 and 80 and z wraps to row 2. Two
// backspaces remove z and y, and q takes column 80. Enter on the full row then moves down one row,
// not two.
TEST_F(ConsoleTest, BackspaceAcrossTheWrapReturnsToTheRowAbove) {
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
  // A try block instead of EXPECT_THROW, because the exit status has to be looked at too.
  try {
    console.read_key();
    FAIL() << "read_key returned after the input ended";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, ExitStatus::input_ended);
  }
}

// Text typed without a line end is not handed back as a line when the input runs out.
TEST_F(ConsoleTest, ReadConsoleLineOnEndedInputEndsTheProgram) {
  face.type("abc");
  EXPECT_THROW(console.read_console_line("? "), ProgramExit);
}

// Only an upper bound is checked, so the test does not depend on how often the wait polls for
// keys.
TEST_F(ConsoleTest, WaitSecondsEndsAtAKeyAndLeavesItUnread) {
  face.idle(10);
  face.type("y");
  console.wait_seconds(30);
  EXPECT_LT(clock.slept_ms(), 30000);
  EXPECT_EQ(console.read_key(), "y");
}

// No key is queued, so input has already ended; the wait must neither stop early nor end the
// program for that. slept_ms adds up over calls, so a wait of zero leaves it at 2000.
TEST_F(ConsoleTest, WaitSecondsWithoutAKeyWaitsTheWholeTime) {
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

// fg and bg are the colours expected when the sequence starts from 7 on 0. In fg, 8 stands for
// bold and 16 for blink on top of the base colour.
struct SgrCase {
  const char* bytes;
  int fg, bg;
};

// ANSI and DOS number the colours differently: red is 31 but 4, blue is 34 but 1. In the last case
// red 4, bold 8 and blink 16 add up to 28, and 46 gives background 3.
TEST_F(ConsoleTest, DeviceCarriesOutColourSequences) {
  const SgrCase cases[] = {
      {"\x1b[0m", 7, 0},    {"\x1b[m", 7, 0},         {"\x1b[1m", 15, 0},           {"\x1b[5m", 23, 0},
      {"\x1b[1;5m", 31, 0}, {"\x1b[30m", 0, 0},       {"\x1b[31m", 4, 0},           {"\x1b[32m", 2, 0},
      {"\x1b[33m", 6, 0},   {"\x1b[34m", 1, 0},       {"\x1b[35m", 5, 0},           {"\x1b[36m", 3, 0},
      {"\x1b[37m", 7, 0},   {"\x1b[40m", 7, 0},       {"\x1b[44m", 7, 1},           {"\x1b[41m", 7, 4},
      {"\x1b[47m", 7, 7},   {"\x1b[1;33;44m", 14, 1}, {"\x1b[0;1;5;31;46m", 28, 3},
  };
  for (const SgrCase& c : cases) {
    // A sequence changes only what it names, so each case must start from the same colours.
    console.set_colour(7, 0);
    console.write_device(std::string(c.bytes) + "X");
    // Adding 1 skips the escape byte, which keeps the failure message printable.
    EXPECT_EQ(screen().foreground(), c.fg) << c.bytes + 1;
    EXPECT_EQ(screen().background(), c.bg) << c.bytes + 1;
    EXPECT_EQ(screen().cell(1, 1), (Cell{'X', static_cast<std::uint8_t>(c.fg), static_cast<std::uint8_t>(c.bg)}))
        << c.bytes + 1;
    console.move_cursor(1, 1);
  }
}

// Settings pile up across sequences: 44 sets background 1, 31 sets foreground 4, and bold raises
// that to 12. The reset drops all three.
TEST_F(ConsoleTest, DeviceResetAndBoldCombineWithEarlierColours) {
  console.write_device("\x1b[44m\x1b[31m\x1b[1mA\x1b[0mB");
  EXPECT_EQ(screen().cell(1, 1), (Cell{'A', 12, 1}));
  EXPECT_EQ(screen().cell(1, 2), (Cell{'B', 7, 0}));
}

TEST_F(ConsoleTest, DeviceCrLfEndsALineAndOtherBytesAreGlyphs) {
  console.write_device("ab\r\ncd\re\nf\t\x07\x08");
  EXPECT_EQ(screen().row_text(1), "ab");
  EXPECT_EQ(screen().row_text(2), "cd\re\nf\t\x07\x08");
  EXPECT_EQ(face.transcript(), "ab\ncd\re\nf\t\x07\x08");
}

// A sequence that breaks off is shown byte by byte, and the escape that broke it off may start a
// new one. Ten such glyphs come before Y, which puts Y at column 11, a lone escape at 12 and Z at
// 13.
TEST_F(ConsoleTest, DeviceShowsAnEscapeThatStartsNoColourSequence) {
  console.write_device("\x1bX\x1b[2J\x1b[3;\x1b[31mY\x1b\x1b[32mZ");
  EXPECT_EQ(screen().row_text(1), "\x1bX\x1b[2J\x1b[3;Y\x1bZ");
  EXPECT_EQ(screen().cell(1, 11).fg, 4);
  EXPECT_EQ(screen().cell(1, 13).fg, 2);
}

// The interpreter keeps its state between writes, both for a half-received sequence and for a
// carriage return still waiting for its line feed.
TEST_F(ConsoleTest, DeviceSequencesAndLineEndsMaySpanWrites) {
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

TEST(ConsoleDevice, ConsFileWritesThroughTheColourInterpreter) {
  testing::TestPlatform t;
  TextFile cons = t.platform.files.open("CONS:", FileMode::write);
  cons.print_text("\x1b[0;30;47m");
  cons.write_line("box");
  cons.write_line("line 2");
  // Committed before the screen is read; the name must reach the console and leave no file on disk
  // in either case.
  cons.commit();
  const Screen& screen = t.platform.console.screen();
  EXPECT_EQ(screen.cell(1, 1), (Cell{'b', 0, 7}));
  EXPECT_EQ(screen.row_text(2), "line 2");
  EXPECT_EQ(screen.row(), 3);
  EXPECT_FALSE(testing::file_exists(t.dir / "CONS:"));
  EXPECT_FALSE(testing::file_exists(t.dir / "cons:"));
}

// Where two screens differ first, or "" when they are the same, scroll
// count included.
std::string first_difference(const Screen& a, const Screen& b) {
  // Goes row by row, so the cell named is the topmost difference. Cursor, colours and scroll count
  // are compared only once all cells agree.
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const Cell &x = a.cell(row, column), &y = b.cell(row, column);
      if (!(x == y)) {
        return "cell " + std::to_string(row) + "," + std::to_string(column) + ": '" +
               std::string(1, static_cast<char>(x.ch)) + "' " + std::to_string(x.fg) + "/" + std::to_string(x.bg) +
               " against '" + std::string(1, static_cast<char>(y.ch)) + "' " + std::to_string(y.fg) + "/" +
               std::to_string(y.bg);
      }
    }
  }
  if (a.row() != b.row() || a.column() != b.column()) return "cursor";
  if (a.foreground() != b.foreground() || a.background() != b.background()) return "colours";
  if (a.scrolls() != b.scrolls())
    return "scrolls " + std::to_string(a.scrolls()) + " against " + std::to_string(b.scrolls());
  return "";
}

// A run of lines puts on the screen only what is still there when the run
// ends; screen, cursor, colours, scroll count and the face's transcript
// must all be what the same lines printed one by one give.
TEST(ConsoleLines, ARunLeavesWhatItsLinesPrintedOneByOneLeave) {
  std::string records;
  for (int i = 0; i < 3000; ++i) records += "10,CALLER " + std::to_string(i) + ";00012;345\r\n";
  // The records far outrun 25 rows, so most lines scroll away. Lengths 79, 80 and 81 lie around
  // the wrap, and the line ends are mixed. The 2000 w's alone fill 25 rows of 80; any head pushes
  // them past the screen.
  const std::string runs[] = {
      "", "one\r\ntwo\r\n",
      records + std::string(79, 'a') + "\r\n" + std::string(80, 'b') + "\r\n" + std::string(81, 'c') + "\n\r" +
          std::string(200, 'd') + "\r\n\xC9\xCD\xBB lone CR\r\r\n\n" + "no end",
      records + std::string(2000, 'w') + "\r\n",  // a last line taller than the screen
  };
  struct Start {
    const char* name;
    std::function<void(Console&)> set_up;
  };
  auto old_lines = [](Console& c) {
    for (int i = 0; i < 30; ++i) c.print_line("old " + std::to_string(i));
  };
  const Start starts[] = {
      {"a cleared screen", [](Console& c) { c.clear_screen(); }},
      {"mid-row, in colour",
       [](Console& c) {
         c.set_colour(28, 1);
         c.move_cursor(10, 37);
         c.print_text("half a line ");
       }},
      {"scrolling at the foot", old_lines},
      {"text on the foot row",
       [&](Console& c) {
         old_lines(c);
         // Leaves text on row 25 while the cursor waits on row 24.
         c.print_text("x");
         c.move_cursor(24, 1);
       }},
      {"blanks printed on the foot row",
       [&](Console& c) {
         old_lines(c);
         c.print_text("   ");
       }},
      {"colours changed at the foot",
       [&](Console& c) {
         old_lines(c);
         c.set_colour(14, 1);
       }},
      {"on row 25", [](Console& c) { c.move_cursor(25, 3); }},
  };
  // An absent before prints no extra line. The last lead has a head and a before that each wrap by
  // themselves.
  struct Lead {
    std::string head;
    std::optional<std::string> before;
  };
  const Lead leads[] = {{"--=---", std::nullopt},
                        {"---=", "line481, I =  7 "},
                        {std::string(85, 'h'), std::string(90, 'b')}};
  FixedClock clock;
  for (const Start& start : starts) {
    for (const std::string& run : runs) {
      for (const Lead& lead : leads) {
        std::optional<std::string_view> before;
        if (lead.before) before = *lead.before;
        MemoryFace run_face, line_face;
        Console by_run(run_face, clock), by_line(line_face, clock);
        start.set_up(by_run);
        start.set_up(by_line);
        by_run.print_lines(run, lead.head, before);
        // The slow path used as the reference: before is printed ahead of every line, not once per
        // run.
        for (std::string_view rest = run; !rest.empty();) {
          std::string_view text = take_line(rest).text;
          if (before) by_line.print_line(*before);
          by_line.print_line(lead.head + std::string(text));
        }
        EXPECT_EQ(first_difference(by_run.screen(), by_line.screen()), "")
            << start.name << ", a run of " << run.size() << " bytes, head " << lead.head.size();
        // Compared as a bool, so that a failure does not print transcripts of thousands of lines.
        EXPECT_TRUE(run_face.transcript() == line_face.transcript()) << start.name;
      }
    }
  }
}

TEST(LineSplit, TheLastLineTakenFromTheEndIsTheLastTakenFromTheStart) {
  const std::string runs[] = {"a\r\nb\r\n", "a\r\r\n", "a\n\r\n", "a\r\n\r", "\n\n", "a\rb", "no end", "x\r\nno end"};
  for (const std::string& run : runs) {
    std::vector<std::string_view> forward, backward;
    for (std::string_view rest = run; !rest.empty();) forward.push_back(take_line(rest).text);
    // Lines come off the end last first; inserting at the front restores their order for the
    // comparison.
    for (std::string_view rest = run; !rest.empty();) backward.insert(backward.begin(), take_last_line(rest));
    EXPECT_EQ(backward, forward) << run;
  }
}

}  // namespace
}  // namespace torva
