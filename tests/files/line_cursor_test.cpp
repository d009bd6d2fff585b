// The line cursor: a line found by its number, lines copied through with
// CR LF ends, and the same lines put on the screen.
#include "files/line_cursor.h"

#include <gtest/gtest.h>

#include "support/test_platform.h"

namespace torva {
namespace {

using testing::error_of;
using testing::read_file;
using testing::write_file;

struct LineCursorTest : ::testing::Test {
  testing::TestPlatform t;
  Files& files = t.platform.files;
  TextFile in, out;
  // A cursor on a file of these bytes, and a file to copy into.
  LineCursor open(std::string_view bytes) {
    write_file(t.dir / "in.txt", bytes);
    in = files.open("in.txt", FileMode::read);
    out = files.open("out.txt", FileMode::write);
    return LineCursor(in);
  }
  std::string copied() {
    out.commit();
    return read_file(t.dir / "out.txt");
  }
};

// A line of each end, and a last line without one; the found line is
// walked over, and copying goes on after it.
TEST_F(LineCursorTest, FindsThenCopiesTheRestWithCrLf) {
  LineCursor cursor = open("a\r\nKEY b\nc\r\nd\re\r\nlast");
  LineCursor::Found found = cursor.find([](std::string_view line) { return line.starts_with("KEY"); });
  EXPECT_EQ(found.line, 2);
  EXPECT_EQ(found.text, "KEY b");
  cursor.copy_to(out, 2);
  EXPECT_EQ(cursor.take(), "e");
  cursor.copy_to(out, -1);
  EXPECT_EQ(copied(), "c\r\nd\r\nlast\r\n");
  EXPECT_EQ(cursor.find([](std::string_view) { return true; }).line, 0);
}

// Copied to the end, a file comes out as its lines each ended by CR LF,
// whether its windows hold CR LF lines alone (taken whole) or other ends.
TEST_F(LineCursorTest, CopiesToTheEndWhateverTheLineEnds) {
  std::string crlf_lines;
  for (int i = 0; i < 30000; ++i) crlf_lines += std::string(static_cast<size_t>(i % 19), 'x') + "\r\n";
  const std::string inputs[] = {
      crlf_lines,                             // long, CR LF alone
      crlf_lines + "lone LF\n" + crlf_lines,  // one other end
      crlf_lines + "a lone CR\r\r\n" + crlf_lines + "last",
      "short\r\nfile\r\n",  // short
      "short\r\nfile\nwith a lone LF\r\n",
  };
  for (const std::string& bytes : inputs) {
    std::string expected;
    for (std::string_view rest = bytes; !rest.empty();) expected += std::string(take_line(rest).text) + "\r\n";
    LineCursor cursor = open(bytes);
    cursor.copy_to(out, -1);
    EXPECT_TRUE(copied() == expected) << bytes.size();
  }
}

TEST(ByteScan, CrLfLinesOnly) {
  const std::string fifteen = std::string(14, 'x') + "\r\n";  // CR LF at the end of a block of sixteen
  const std::string across = std::string(15, 'x') + "\r\n";   // CR ends a block, LF starts the next
  const struct {
    std::string bytes;
    bool only;
  } cases[] = {
      {"a\r\n", true},
      {"", false},
      {"a\n", false},
      {"a\r", false},
      {"a\r\r\n", false},
      {"a\r\nb", false},
      {fifteen + fifteen, true},
      {across + across + across, true},
      {across + "\n" + across, false},
      {std::string(15, 'x') + "\r" + std::string(15, 'y') + "\r\n", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(crlf_lines_only(c.bytes.data(), c.bytes.data() + c.bytes.size()), c.only) << c.bytes;
}

TEST_F(LineCursorTest, CopyingMoreLinesThanAreLeftIsError62) {
  LineCursor cursor = open("a\r\nb\r\n");
  EXPECT_EQ(error_of([&] { cursor.copy_to(out, 3); }), 62);
}

TEST_F(LineCursorTest, ShowsEachLineAfterItsHead) {
  LineCursor cursor = open("a\r\nb\nc");
  Console& console = t.platform.console;
  cursor.walk(1, [&](std::string_view lines) { console.print_lines(lines, "1=", "before"); });
  cursor.walk(-1, [&](std::string_view lines) { console.print_lines(lines, "2="); });
  EXPECT_EQ(t.face.transcript(), "before\n1=a\n2=b\n2=c\n");
}

}  // namespace
}  // namespace torva
