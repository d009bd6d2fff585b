// One table of byte strings for every reader that splits text files into
// lines: each case with the lines the board's rule gives, and the lines
// sfhost's batch reader gives where DOS's rule differs.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace torva::testing {

struct LineCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;
  std::optional<std::vector<std::string>> batch_lines = std::nullopt;  // when not `lines`
};

inline const std::vector<LineCase>& line_cases() {
  constexpr size_t kRead = 64 * 1024;  // the file reader's first read
  const std::string wide(kRead - 1, 'w');
  static const std::vector<LineCase> cases = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"lone CR", "a\rb\r", {"a", "b"}, {{"a\rb"}}},
      {"lone LF", "a\nb\n", {"a", "b"}},
      {"mixed ends", "a\r\r\nb\n\rc", {"a", "", "b", "", "c"}, {{"a\r", "b", "\rc"}}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"empty lines of every end", "\r\r\n\n\n\r", {"", "", "", "", ""}, {{"\r", "", "", ""}}},
      {"LF CR", "\n\r", {"", ""}},
      {"no line end at the end", "x\r\nno end", {"x", "no end"}},
      {"a final Ctrl-Z", "x\r\nlast\x1a", {"x", "last"}},
      {"a Ctrl-Z inside", "a\x1a\r\nb", {"a\x1a", "b"}, {{"a"}}},
      {"two Ctrl-Z at the end", "a\x1a\r\nb\x1a\x1a", {"a\x1a", "b\x1a"}, {{"a"}}},
      {"a Ctrl-Z before the last line end", "no end\x1a\r", {"no end\x1a"}, {{"no end"}}},
      {"only a Ctrl-Z", "\x1a", {}},
      {"empty", "", {}},
      {"CR LF across the first read", wide + "\r\nnext\r\n", {wide, "next"}},
      {"lone CR at the end of the first read", wide + "\rnext", {wide, "next"}, {{wide + "\rnext"}}},
  };
  return cases;
}

}  // namespace torva::testing
