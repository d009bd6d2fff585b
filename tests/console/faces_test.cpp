/*
 * Checks the bytes that faces send out for a Console. TerminalPainter and TerminalFace turn the
 * Screen into ANSI sequences; TranscriptFace writes plain UTF-8 lines without colour or position.
 * Painter output is replayed through a small emulator and compared with the Screen cell by cell,
 * while the TerminalFace tests look at the written bytes directly, through a port backed by
 * strings and a clock moved by hand. The final test runs the built program twice, into a file and
 * into a pipe closed early, and compares the results.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <regex>
#include <string>
#include <utility>

#include "base/cp437.h"
#include "base/line_split.h"
#include "console/console.h"
#include "console/terminal_face.h"
#include "console/transcript_face.h"
#include "support/board.h"
#include "support/process.h"

namespace torva {
namespace {

// Plays painter output on an 80 by 25 grid the way an ANSI terminal with
// autowrap off does, so that a test can see what a sysop would.
class TerminalEmulator {
 public:
  // Colours are held as SGR codes, 37 on 40 by default, not as DOS numbers. The glyph is a string
  // because one character may take three bytes of UTF-8.
  struct Shown {
    std::string glyph = " ";
    int sgr_fg = 37, sgr_bg = 40;
    bool blink = false;
  };

  // Each step consumes either a whole escape sequence or one UTF-8 character. A failed ASSERT
  // leaves only this function, not the test that called it.
  void play(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      if (bytes[i] == '\x1b') {
        // Finds the final byte of the sequence. For "\x1b[3;10H" the parameters passed on are
        // "3;10" and the final byte is H.
        size_t end = bytes.find_first_of("HJmlh", i);
        ASSERT_NE(end, std::string::npos);
        sequence(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
        continue;
      }
      unsigned char lead = static_cast<unsigned char>(bytes[i]);
      // Three bytes are enough for the longest case, since every CP437 glyph lies below U+10000.
      size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
      ASSERT_GE(lead, 0x20) << "a raw control byte reached the terminal";
      Shown& cell = grid_[static_cast<size_t>(row_ - 1)][static_cast<size_t>(column_ - 1)];
      // Takes the pen's colours; the glyph copied along with them is replaced at once.
      cell = pen_;
      cell.glyph = bytes.substr(i, length);
      if (column_ < kColumns) ++column_;  // autowrap off: the last column stays
      i += length;
    }
  }
  const Shown& at(int row, int column) const {
    return grid_[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)];
  }
  int row() const { return row_; }
  int column() const { return column_; }

 private:
  // Handles cursor moves, erasing and colours. The mode switches ending in l and h fall through
  // without effect, because the emulator has autowrap off from the start.
  void sequence(const std::string& params, char final) {
    if (final == 'H') {
      row_ = column_ = 1;
      if (!params.empty()) std::sscanf(params.c_str(), "%d;%d", &row_, &column_);
    } else if (final == 'J') {
      // Erased cells take the pen's background, as on terminals that erase in the current colour,
      // and the cursor stays where it is.
      for (auto& r : grid_) r.fill(Shown{" ", 37, pen_.sgr_bg, false});
    } else if (final == 'm') {
      // Each colour sequence must begin with a reset: "0" alone, or "0;fg;bg" with an optional 5
      // for blink. "0;91;40;5" gives 91 on 40, blinking. A sequence that relied on earlier colours
      // would fail the assertion below.
      pen_ = Shown{};
      int fg = 37, bg = 40, blink = 0;
      int n = std::sscanf(params.c_str(), "0;%d;%d;%d", &fg, &bg, &blink);
      if (params != "0") {
        ASSERT_GE(n, 2) << params;
      }
      pen_.sgr_fg = fg;
      pen_.sgr_bg = bg;
      pen_.blink = blink == 5;
    }
  }
  // Indexed from 0, while row_ and column_ count from 1 as the sequences do.
  std::array<std::array<Shown, kColumns>, kRows> grid_;
  Shown pen_;
  int row_ = 1, column_ = 1;
};

// What the emulator should show for a model cell.
void expect_shows(const TerminalEmulator& terminal, const Screen& screen) {
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) {
      const Cell& cell = screen.cell(r, c);
      const auto& shown = terminal.at(r, c);
      // The expected codes are read back out of the sequence text. In "\x1b[0;91;40;5m" the
      // foreground starts at index 4 and the background after the first semicolon from index 5 on;
      // stoi stops at the next semicolon.
      std::string sgr = dos_colour_sgr(cell.fg, cell.bg);
      ASSERT_EQ(shown.glyph, cp437_glyph(cell.ch)) << r << "," << c;
      ASSERT_EQ(shown.sgr_bg, std::stoi(sgr.substr(sgr.find(';', 5) + 1))) << r << "," << c;
      // Foreground and blink cannot be seen on a blank, so the painter is free to leave other
      // values there. The background always counts.
      if (cell.ch != ' ') {
        ASSERT_EQ(shown.sgr_fg, std::stoi(sgr.substr(4))) << r << "," << c;
        ASSERT_EQ(shown.blink, cell.fg >= 16) << r << "," << c;
      }
    }
  }
  EXPECT_EQ(terminal.row(), screen.row());
  // The emulated cursor stops at column 80, so a model column beyond that is capped before
  // comparing.
  EXPECT_EQ(terminal.column(), std::min(screen.column(), kColumns));
}

// Foregrounds 0 to 7 map to codes 30 to 37 in ANSI order, and 8 to 15 to the bright codes from 90.
// From 16 up the colour repeats with blink: 28 is 16 + 12, hence 91 with a 5 at the end.
TEST(TerminalColours, DosNumbersBecomeTheTerminalsSixteen) {
  struct Case {
    int fg, bg;
    const char* sgr;
  } cases[] = {
      {0, 0, "\x1b[0;30;40m"},  {1, 0, "\x1b[0;34;40m"},    {2, 0, "\x1b[0;32;40m"},    {3, 0, "\x1b[0;36;40m"},
      {4, 0, "\x1b[0;31;40m"},  {5, 0, "\x1b[0;35;40m"},    {6, 0, "\x1b[0;33;40m"},    {7, 0, "\x1b[0;37;40m"},
      {8, 0, "\x1b[0;90;40m"},  {9, 0, "\x1b[0;94;40m"},    {12, 0, "\x1b[0;91;40m"},   {14, 0, "\x1b[0;93;40m"},
      {15, 1, "\x1b[0;97;44m"}, {28, 0, "\x1b[0;91;40;5m"}, {17, 4, "\x1b[0;34;41;5m"},
  };
  for (const auto& c : cases) EXPECT_EQ(dos_colour_sgr(c.fg, c.bg), c.sgr) << c.fg << "/" << c.bg;
}

TEST(TerminalPainter, AChangedCellIsOnePositionedWrite) {
  Screen screen;
  TerminalPainter painter;
  std::string out;
  // The first paint brings the painter level with the model. Its output is thrown away, so that
  // what follows is only the difference.
  painter.paint(screen, out);
  out.clear();
  screen.set_colour(1, 0);
  screen.move_cursor(3, 10);
  screen.put_text("X");
  painter.paint(screen, out);
  EXPECT_EQ(out, "\x1b[3;10H\x1b[0;34;40mX");
  out.clear();
  painter.paint(screen, out);
  EXPECT_EQ(out, "");  // nothing changed, nothing written
}

// Text put on the screen is never interpreted: its escape byte comes out as an arrow glyph and its
// bell as a bullet, while the colour 28 comes from set_colour.
TEST(TerminalPainter, BlinkingTextAndControlBytesInTexts) {
  Screen screen;
  TerminalPainter painter;
  std::string out;
  painter.paint(screen, out);
  out.clear();
  screen.set_colour(28, 0);
  screen.put_text("\x1b[31mJoe\x07");
  painter.paint(screen, out);
  EXPECT_EQ(out, "\x1b[0;91;40;5m←[31mJoe•");  // the cursor was on 1,1 already
  // No ESC but the painter's own sequences.
  std::string rest = std::regex_replace(out, std::regex("\x1b\\[[0-9;?]*[A-Za-z]"), "");
  EXPECT_EQ(rest.find('\x1b'), std::string::npos);
}

TEST(TerminalPainter, TheTerminalEndsUpShowingTheModel) {
  Screen screen;
  TerminalPainter painter;
  TerminalEmulator terminal;
  // Painter and emulator live on from one call to the next, so a cell wrongly skipped in one paint
  // still shows up as a mismatch in a later one.
  auto paint = [&] {
    std::string out;
    painter.paint(screen, out);
    terminal.play(out);
    expect_shows(terminal, screen);
  };
  paint();
  // Lines scrolled by the model, short gaps, colour changes, column 80 of
  // row 25, and control bytes.
  for (int i = 0; i < 30; ++i) {
    screen.set_colour(i % 32, i % 3 == 0 ? 1 : 0);
    screen.put_text("line " + std::to_string(i) + (i % 4 == 0 ? " \xC9\xCD\xBB" : " x y z"));
    screen.line_end();
    // Painting only every seventh line lets several lines, and later several scrolls, pile up
    // between two paints.
    if (i % 7 == 0) paint();
  }
  paint();
  screen.set_colour(15, 0);
  screen.move_cursor(5, 3);
  screen.put_text("a");
  screen.move_cursor(5, 6);
  screen.put_text("b");
  // A blank on a coloured background is visible and must be painted, although it has no glyph.
  screen.set_colour(7, 1);
  screen.move_cursor(5, 8);
  screen.put_text(" ");
  screen.move_cursor(25, 78);
  screen.put_text("\x01\x1b\x7f");
  paint();
  screen.set_colour(7, 0);
  screen.clear();
  screen.move_cursor(12, 80);
  screen.put_text("\xDB");
  paint();
  // Without this the painter would compare the model with its own last paint, find nothing to
  // send, and leave the child's junk standing.
  painter.invalidate();  // a child drew over everything
  terminal.play("\x1b[0;32;40m\x1b[H\x1b[2Jjunk from a child");
  paint();
}

// A terminal in a string, with a clock the test moves.
struct FakeTerminal {
  std::string written;
  std::string farewell;
  int rows = 25, columns = 80;
  std::int64_t now = 1000;
  bool resized = false;
  // The callbacks hold a pointer to this object, so it must stay in place and outlive any face
  // using the port.
  TerminalPort port() {
    TerminalPort p;
    p.write = [this](std::string_view b) { written += b; };
    p.size = [this](int& r, int& c) {
      r = rows;
      c = columns;
    };
    p.now_ms = [this] { return now; };
    p.set_farewell = [this](std::string_view b) { farewell = b; };
    // Reading the flag also clears it, so one resize is reported once.
    p.take_resized = [this] { return std::exchange(resized, false); };
    return p;
  }
};

// The log shows which calls arrived and in what order.
struct RecordingKeys : KeySource {
  KeyPoll poll_key() override { return KeyPoll::of("k"); }
  void child_starting() override { log += "starting "; }
  void child_ended() override { log += "ended "; }
  std::string log;
};

// The face owns the key source through the unique_ptr; the raw pointer is kept only to read the
// log while the face lives. terminal is declared first, so it is destroyed last and the face can
// still write to it when it goes.
struct TerminalFaceTest : ::testing::Test {
  FakeTerminal terminal;
  RecordingKeys* keys = new RecordingKeys;
  TerminalFace face{terminal.port(), std::unique_ptr<KeySource>(keys)};
  FixedClock clock;
  Console console{face, clock};
};

TEST_F(TerminalFaceTest, NothingIsWrittenUntilSomethingIsShown) {
  console.flush();
  console.finish();
  EXPECT_EQ(terminal.written, "");
}

// Autowrap goes off, then 25 line feeds from the bottom row push the earlier contents up and out,
// so they are scrolled away and not painted over.
TEST_F(TerminalFaceTest, TakesOverTheTerminalWithoutDrawingOverItsPast) {
  console.clear_screen();
  std::string scroll_out = "\x1b[?7l\x1b[25;1H" + std::string(25, '\n');
  EXPECT_EQ(terminal.written.substr(0, scroll_out.size()), scroll_out);
  EXPECT_EQ(terminal.written.find("\x1b[?1049h"), std::string::npos);  // no alternate screen
}

// The first print is drawn at once. After that the clock stands still, so a thousand lines add no
// output until it moves on by kRedrawMs or a flush is asked for.
TEST_F(TerminalFaceTest, RedrawsLazilyButAlwaysOnFlush) {
  console.print_line("first");
  size_t after_first = terminal.written.size();
  EXPECT_NE(terminal.written.find("first"), std::string::npos);
  for (int i = 0; i < 1000; ++i) console.print_line("trace " + std::to_string(i));
  EXPECT_EQ(terminal.written.size(), after_first);  // within the same 20 ms
  terminal.now += TerminalFace::kRedrawMs;
  console.print_line("later");
  EXPECT_NE(terminal.written.find("later"), std::string::npos);
  size_t after_later = terminal.written.size();
  console.print_text("flushed");
  EXPECT_EQ(terminal.written.size(), after_later);
  console.flush();
  EXPECT_NE(terminal.written.find("flushed"), std::string::npos);
}

// Three lines fill rows 1 to 3, so the cursor is left on row 4, with colours reset, autowrap on
// and the cursor visible. The inner scope destroys the face before the last check.
TEST(TerminalFace, FinishesBelowTheLastUsedRowAndOnlyOnce) {
  FakeTerminal terminal;
  std::string expected = "\x1b[0m\x1b[4;1H\x1b[?7h\x1b[?25h";
  {
    TerminalFace face(terminal.port(), nullptr);
    FixedClock clock;
    Console console(face, clock);
    console.print_line("one");
    console.print_line("two");
    console.print_line("three");
    console.flush();
    terminal.written.clear();
    console.finish();
    EXPECT_EQ(terminal.written, expected);
    console.finish();
  }
  EXPECT_EQ(terminal.written, expected);  // nor again when the face goes
}

// The closing bytes are handed to the port ahead of time, so they are ready without any work at
// the moment of a signal. Text on row 1 puts the cursor on row 2.
TEST_F(TerminalFaceTest, ASignalFindsTheSameFarewell) {
  console.print_text("half a line");
  console.flush();
  EXPECT_EQ(terminal.farewell, "\x1b[0m\x1b[2;1H\x1b[?7h\x1b[?25h");
  console.finish();
  EXPECT_EQ(terminal.farewell, "");  // finished: a late signal has nothing to tidy
}

// With row 25 in use there is no free row below, so a line end is sent from there to make one.
TEST_F(TerminalFaceTest, AFullScreenEndsWithANewLine) {
  console.move_cursor(25, 1);
  console.print_text("bottom");
  console.flush();
  terminal.written.clear();
  console.finish();
  EXPECT_EQ(terminal.written, "\x1b[0m\x1b[25;1H\r\n\x1b[?7h\x1b[?25h");
}

// Colours and autowrap are put back before the child runs. Afterwards autowrap goes off at once,
// but the redraw waits for the flush.
TEST_F(TerminalFaceTest, AChildGetsASaneTerminalAndAFullRedrawFollows) {
  console.print_line("parent");
  terminal.written.clear();
  console.child_starting();
  EXPECT_EQ(terminal.written, "\x1b[0m\x1b[?7h");
  EXPECT_EQ(keys->log, "starting ");
  console.child_ended();
  EXPECT_EQ(keys->log, "starting ended ");
  EXPECT_EQ(terminal.written, "\x1b[0m\x1b[?7h\x1b[?7l");
  console.flush();
  EXPECT_NE(terminal.written.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(terminal.written.find("parent"), std::string::npos);
}

TEST_F(TerminalFaceTest, AResizedWindowIsDrawnAgainWhole) {
  console.print_line("kept");
  console.flush();
  terminal.written.clear();
  // A flush with nothing changed writes nothing, which shows that the later redraw comes from the
  // resize alone.
  console.flush();
  EXPECT_EQ(terminal.written, "");
  terminal.resized = true;
  console.flush();
  EXPECT_NE(terminal.written.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(terminal.written.find("kept"), std::string::npos);
}

// Both dimensions must be large enough: 24 by 80 fails, and so does 50 by 79. A size of zero is
// taken as unknown and accepted.
TEST_F(TerminalFaceTest, FitsWhatTheTerminalReports) {
  EXPECT_TRUE(console.fits(25, 80));
  terminal.rows = 24;
  EXPECT_FALSE(console.fits(25, 80));
  terminal.rows = 50;
  terminal.columns = 79;
  EXPECT_FALSE(console.fits(25, 80));
  terminal.rows = terminal.columns = 0;  // not known
  EXPECT_TRUE(console.fits(25, 80));
}

struct TranscriptFaceTest : ::testing::Test {
  std::string stream;
  TranscriptFace face{[this](std::string_view b) { stream += b; }, nullptr};
  FixedClock clock;
  Console console{face, clock};
};

// Clearing, colours and cursor moves leave no bytes in the stream. An escape in printed text
// appears as a glyph, while the one sent through write_device is carried out and disappears.
TEST_F(TranscriptFaceTest, WritesPrintedTextAsUtf8Lines) {
  console.clear_screen();
  console.set_colour(28, 1);
  console.move_cursor(10, 70);
  console.print_text("Caller \x1b[5m");
  console.print_line("Jo\xC9\xCD\xBB");
  console.print_line("");
  console.print_line(std::string(100, 'w'));  // no wrapping
  console.write_device("\x1b[0;44mbox\r\n");
  EXPECT_EQ(stream, "");  // buffered until a flush
  console.flush();
  EXPECT_EQ(stream, "Caller ←[5mJo╔═╗\n\n" + std::string(100, 'w') + "\nbox\n");
}

// 70 lines of 1001 bytes make 70,070, enough to pass the limit before any flush. The exact total
// after finish shows that nothing was lost or sent twice.
TEST_F(TranscriptFaceTest, ALargeOutputGoesOutBeforeTheFlush) {
  std::string line(1000, 'x');
  for (int i = 0; i < 70; ++i) console.print_line(line);
  EXPECT_GE(stream.size(), TranscriptFace::kBufferLimit);
  console.finish();
  EXPECT_EQ(stream.size(), 70u * 1001u);
}

// A file's lines are traced a run at a time; the stream must be what the
// same lines printed one by one give, whatever the lines hold.
TEST_F(TranscriptFaceTest, ARunOfLinesIsTracedAsItsLinesOneByOne) {
  std::string records;  // more than the buffer holds, line by line
  for (int i = 0; i < 4000; ++i) records += "10,CALLER NUMBER " + std::to_string(i) + ";00012;345\r\n";
  // One line is longer than the whole buffer, and others hold 15, 16 and 17 equal characters. The
  // zero byte is added as a counted string, because in a literal it would end the text.
  const std::string lines = "plain\r\n\r\nbox \xC9\xCD\xBB\nlone CR\r" + std::string(300000, 'L') +
                            "\r\nesc \x1b[0m\x01\r\n" + std::string(40, 'q') + "\x7f\r\n" + records +
                            std::string(15, 'a') + "\r\n" + std::string(16, 'b') + "\r\n" + std::string(16, 'c') +
                            "\xB3" + std::string(17, 'd') + std::string(1, '\0') + "\r\nno end";
  // An empty before still prints a blank line ahead of each line, unlike an absent one.
  struct Case {
    const char* head;
    std::optional<std::string_view> before;
  } cases[] = {{"--=---", std::nullopt}, {"---=", "line481, I = 7 "}, {"", ""}, {"\xB3", std::nullopt}};
  for (const Case& c : cases) {
    std::string by_run, by_line;
    {
      TranscriptFace run_face{[&](std::string_view b) { by_run += b; }, nullptr};
      Console run_console{run_face, clock};
      run_console.print_lines(lines, c.head, c.before);
      run_console.finish();
      TranscriptFace line_face{[&](std::string_view b) { by_line += b; }, nullptr};
      Console line_console{line_face, clock};
      for (std::string_view rest = lines; !rest.empty();) {
        std::string_view line = take_line(rest).text;
        if (c.before) line_console.print_line(*c.before);
        line_console.print_line(std::string(c.head) + std::string(line));
      }
      line_console.finish();
    }
    EXPECT_EQ(by_run, by_line) << c.head;
  }
}

// A local screen that is a pipe whose reader went away: torva, with its own
// signal settings, carries the run through and ends as it would have, having
// written up to then exactly what it writes to a file.
TEST(TranscriptWriter, AClosedPipeEndsNoRun) {
  // Enough trace (a line for each record rewritten) to fill the pipe many
  // times over, so that the writes after the close meet a closed pipe.
  std::string users = testing::user_file({"10,JOHN DOE;00009;0"});
  for (int i = 0; i < 30000; ++i) users += "10,CALLER " + std::to_string(i) + ";00001;0\r\n";
  // Both boards get the same caller and users, so every file they leave must match.
  testing::Board to_file, to_pipe;
  for (testing::Board* board : {&to_file, &to_pipe}) {
    board->caller("JOHN DOE", "10", "9");
    board->users(users);
  }
  ASSERT_EQ(testing::run_torva(to_file.tp.dir.path(), {"TRV.CFG"}, to_file.path("trace")), 0);
  const std::string trace = to_file.file("trace");
  // Far more than the 8192 bytes read below, so the child still has much to write when the pipe
  // closes.
  ASSERT_GT(trace.size(), 200000u);

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  testing::Child child;
  child.argv = {TORVA_BINARY, "TRV.CFG"};
  child.directory = to_pipe.tp.dir.path();
  child.output_fd = fds[1];
  // The child must not inherit the read end; while it held one, the pipe would still have a reader
  // and its writes would not meet a closed pipe.
  child.close_fds = {fds[0]};
  pid_t pid = testing::spawn(child);
  ::close(fds[1]);
  std::string read;
  char buffer[4096];
  // A read may return less than asked for, so this goes on until 8192 bytes are in, the input ends
  // or a read fails.
  for (ssize_t n; read.size() < 8192 && (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
    read.append(buffer, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  // The wait comes after the read end is closed; before that, a child facing a full pipe would
  // block and never exit.
  EXPECT_EQ(testing::wait_for(pid), 0);
  // Guards the comparison below, which a short or empty read would pass too easily.
  ASSERT_GE(read.size(), 8192u);
  EXPECT_EQ(read, trace.substr(0, read.size()));
  // Whole files of 30,000 lines: compared, not printed.
  EXPECT_TRUE(to_pipe.users_text() == to_file.users_text()) << "TRVUSER.DAT differs";
  EXPECT_EQ(to_pipe.file("SFDOORS.DAT"), to_file.file("SFDOORS.DAT"));
  EXPECT_EQ(to_pipe.file("TRVRES.ASC"), to_file.file("TRVRES.ASC"));
}

}  // namespace
}  // namespace torva
