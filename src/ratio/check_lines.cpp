/*
 * Reads log lines back in two separate ways. damaged_log_lines walks a whole log in blocks,
 * numbers its lines and keeps those for which line_damage has a complaint; parse_check_line cuts a
 * single line at its separators. The complaints are views of string literals, so they outlive the
 * file buffer.
 */
#include "ratio/check_lines.h"

#include "frame/file_queries.h"
#include "frame/line_split.h"

namespace torva {

namespace {

constexpr int kLogSlot = 4;

}  // namespace

std::string_view line_damage(std::string_view text, bool open_at_end) {
  // Tested first, so a line that holds NULs and is also cut short is reported for its NULs.
  if (text.find('\0') != std::string_view::npos)
    return "holds NUL bytes (blocks the disk never wrote before a power cut)";
  if (open_at_end) return "is cut short: the log ends inside it (a power cut while it was added)";
  if (text.ends_with(kCutLineEnd.front()))
    return "is cut short: the log ended inside it (a power cut while it was added) until the door added a line after it";
  return {};
}

std::vector<DamagedLogLine> damaged_log_lines(Platform& platform, std::string_view name) {
  std::vector<DamagedLogLine> damaged;
  Files& files = platform.files;
  if (!platform.disk.exists(name)) return damaged;
  files.open_text(name, kLogSlot, FileMode::read);
  long number = 0;
  // An empty view ends the loop. The line number runs on from one block to the next, so it counts
  // from the start of the file.
  for (std::string_view ahead; !(ahead = files.lines_ahead(kLogSlot)).empty();) {
    for (std::string_view rest = ahead; !rest.empty();) {
      const std::string_view text = take_line(rest).text;
      ++number;
      // When a line end was taken off, rest starts beyond it; when rest starts exactly where text
      // stops, there was no line end and the log stops inside this line.
      if (std::string_view what = line_damage(text, rest.data() == text.data() + text.size()); !what.empty())
        damaged.push_back({Text(name), number, what});
    }
    files.skip_read(kLogSlot, ahead.size());
  }
  files.close_file(kLogSlot);
  return damaged;
}

std::optional<CheckLine> parse_check_line(std::string_view line) {
  CheckLine check;
  if (line.starts_with("FAILED;")) {
    check.failed = true;
  } else if (!line.starts_with("PASSED;")) {
    return std::nullopt;
  }
  // Both verdict words with their semicolon are 7 characters long, so one offset serves either.
  std::string_view rest = line.substr(7);
  size_t semi = rest.find(';');
  if (semi == std::string_view::npos) return std::nullopt;
  check.time = rest.substr(0, semi);
  rest.remove_prefix(semi + 1);
  size_t open = rest.find(";-=[ ");
  if (open == std::string_view::npos) return std::nullopt;
  check.date = rest.substr(0, open);
  rest.remove_prefix(open + 5);
  // The ratio is a number and holds no blank, so the first closing
  // bracket ends it, whatever the name holds.
  size_t close = rest.find(" ]=- ");
  if (close == std::string_view::npos) return std::nullopt;
  check.ratio = rest.substr(0, close);
  // Both bracket separators are 5 characters long. From "-=[ 2.5 ]=- ANN LEE" this leaves ratio
  // "2.5" and name "ANN LEE". The fields are views into the caller's line, which must outlive the
  // result.
  check.name = rest.substr(close + 5);
  return check;
}

}  // namespace torva
