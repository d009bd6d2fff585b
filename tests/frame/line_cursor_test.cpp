// The line cursor: a line found by its number, lines copied through with
// CR LF ends, and the same lines put on the screen.
#include "frame/line_cursor.h"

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
  // A cursor on a file of these bytes, and a file to copy into.
  LineCursor open(std::string_view bytes) {
    write_file(t.dir / "in.txt", bytes);
    files.open_text("in.txt", 1, FileMode::read);
    files.open_text("out.txt", 2, FileMode::write);
    return LineCursor(files, 1);
  }
  std::string copied() {
    files.close_file(2);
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
  cursor.copy_to(2, 2);
  EXPECT_EQ(cursor.take(), "e");
  cursor.copy_to(2, -1);
  EXPECT_EQ(copied(), "c\r\nd\r\nlast\r\n");
  EXPECT_EQ(cursor.find([](std::string_view) { return true; }).line, 0);
}

TEST_F(LineCursorTest, CopyingMoreLinesThanAreLeftIsError62) {
  LineCursor cursor = open("a\r\nb\r\n");
  EXPECT_EQ(error_of([&] { cursor.copy_to(2, 3); }), 62);
}

TEST_F(LineCursorTest, ShowsEachLineAfterItsHead) {
  LineCursor cursor = open("a\r\nb\nc");
  cursor.show(t.platform.console, 1, "1=", "before");
  cursor.show(t.platform.console, -1, "2=");
  EXPECT_EQ(t.face.transcript(), "before\n1=a\n2=b\n2=c\n");
}

}  // namespace
}  // namespace torva
