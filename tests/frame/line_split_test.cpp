/*
 * Feeds one table of byte strings to split_lines in memory and, by way of a file on disk, to the
 * slot reader, and holds both to model_lines, so that a failure shows which of the two strayed.
 */
#include "frame/line_split.h"

#include <gtest/gtest.h>

#include "support/line_model.h"
#include "support/test_platform.h"

namespace torva {
namespace {

// The whole-file split and the slot reader keep one rule, the plain model's.
TEST(SplitLines, AgreesWithTheSlotReaderAndTheModel) {
  const std::string cases[] = {
      "",           "a",           "a\r\n",         "a\rb\nc\r\n\r\nd",      "\r\r\n\n\n\r",
      "a\r\n\x1a",  "a\x1a",       "\x1a",          "a\x1a\r\nb\x1a\x1a",    "x\r",
      "\n\r",       "lf only\nlf", "no end\x1a\r",  std::string(5000, 'L') + "\r" + std::string(3, 'M'),
  };
  testing::TestPlatform t;
  for (const std::string& bytes : cases) {
    // Cut to 40 bytes, or the 5,004-byte case would flood the trace.
    SCOPED_TRACE(::testing::PrintToString(bytes.substr(0, 40)));
    const std::vector<std::string> model = testing::model_lines(bytes);
    std::vector<std::string> split;
    for (std::string_view line : split_lines(bytes)) split.emplace_back(line);
    EXPECT_EQ(split, model);

    testing::write_file(t.dir / "IN.TXT", bytes);
    Files& files = t.platform.files;
    files.open_text("IN.TXT", 1, FileMode::read);
    std::vector<std::string> read;
    while (!files.at_end(1)) read.push_back(files.read_line(1));
    // Frees slot 1, which the next case opens again on the rewritten IN.TXT.
    files.close_file(1);
    EXPECT_EQ(read, model);
  }
}

}  // namespace
}  // namespace torva
