#include "base/line_split.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/cp437.h"
#include "console/console.h"
#include "console/memory_face.h"
#include "console/transcript_face.h"
#include "files/line_cursor.h"
#include "support/line_cases.h"
#include "support/line_model.h"
#include "support/test_platform.h"

namespace torva {
namespace {

// Whether two screens hold the same cells, cursor and scroll count.
bool same_screen(const Screen& a, const Screen& b) {
  for (int row = 1; row <= kRows; ++row)
    for (int column = 1; column <= kColumns; ++column)
      if (!(a.cell(row, column) == b.cell(row, column))) return false;
  return a.row() == b.row() && a.column() == b.column() && a.scrolls() == b.scrolls();
}

// Every reader of the board's text files and every trace of one, over one
// table of byte strings: each must give the lines of the board's rule.
TEST(LineRule, EveryReaderSplitsTheSameLines) {
  testing::TestPlatform t;
  Files& files = t.platform.files;
  FixedClock clock;
  for (const testing::LineCase& c : testing::line_cases()) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string>& want = c.lines;
    ASSERT_EQ(want, testing::model_lines(c.bytes)) << "the table";
    testing::write_file(t.dir / "IN.TXT", c.bytes);

    // The whole file in memory, from the start and from the end.
    std::vector<std::string> whole, backward;
    for (std::string_view line : split_lines(c.bytes)) whole.emplace_back(line);
    EXPECT_EQ(whole, want) << "split_lines";
    std::string_view rest = c.bytes;
    if (rest.ends_with('\x1a')) rest.remove_suffix(1);
    while (!rest.empty()) backward.insert(backward.begin(), std::string(take_last_line(rest)));
    EXPECT_EQ(backward, want) << "take_last_line";

    // The file reader: line by line, as views, and as runs read ahead.
    auto read_all = [&](auto&& take) {
      TextFile in = files.open("IN.TXT", FileMode::read);
      std::vector<std::string> got;
      while (!in.at_end()) take(in, got);
      EXPECT_EQ(testing::error_of([&] { in.read_line(); }), kInputPastEnd);
      return got;
    };
    EXPECT_EQ(read_all([&](TextFile& in, auto& got) { got.push_back(in.read_line()); }), want) << "read_line";
    EXPECT_EQ(read_all([&](TextFile& in, auto& got) { got.emplace_back(in.read_line_view()); }), want)
        << "read_line_view";
    EXPECT_EQ(read_all([&](TextFile& in, auto& got) {
                std::string_view ahead = in.lines_ahead();
                for (std::string_view run = ahead; !run.empty();) got.emplace_back(take_line(run).text);
                in.skip_read(ahead.size());
              }),
              want)
        << "lines_ahead";

    // The line cursor's copy, which sends runs of CR LF lines on unsplit
    // and leaves the DOS end marks out.
    {
      TextFile in = files.open("IN.TXT", FileMode::read), out = files.open("OUT.TXT", FileMode::write);
      LineCursor(in).copy_to(out, -1);
      out.commit();
    }
    std::vector<std::string> copied;
    for (const std::string& line : want) copied.push_back(without_end_marks(line));
    EXPECT_EQ(testing::read_file(t.dir / "OUT.TXT"), testing::crlf_joined(copied)) << "copy_to";

    // The trace of the file: the transcript's own pass, the plain face's,
    // and the screen's, which puts only the rows still shown at the end.
    std::string streamed, shown, utf8;
    MemoryFace plain, one_by_one;
    Console by_line(one_by_one, clock);
    for (const std::string& line : want) {
      shown += "H:" + line + "\n";
      utf8 += "H:" + cp437_to_utf8(line) + "\n";
      by_line.print_line("H:" + line);
    }
    {
      TranscriptFace transcript([&](std::string_view bytes) { streamed.append(bytes); }, nullptr, false);
      Console to_transcript(transcript, clock), to_plain(plain, clock);
      for (Console* console : {&to_transcript, &to_plain}) {
        TextFile in = files.open("IN.TXT", FileMode::read);
        LineCursor(in).walk(-1, [&](std::string_view lines) { console->print_lines(lines, "H:"); });
      }
      EXPECT_TRUE(same_screen(to_plain.screen(), by_line.screen())) << "the screen";
    }
    EXPECT_TRUE(streamed == utf8) << "the transcript";
    EXPECT_TRUE(plain.transcript() == shown) << "the plain face";
  }
}

}  // namespace
}  // namespace torva
