/*
 * Loads a batch file into memory and walks its lines with an index, so that a jump is only a
 * change of that index. run_file and run_section both call load and then run_from, which skips
 * labels, follows GOTO itself and passes other lines to the platform's command interpreter.
 * Loading replaces the lines and name kept from the file before.
 */
#include "host/batch.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "base/error.h"
#include "base/text.h"
#include "dos/command_line.h"
#include "hostfiles/batch_lines.h"

namespace torva::host {

// "A\r\n\r\nB" gives "A", "" and "B": empty lines are kept, but a final LF adds none after it.
std::vector<std::string> batch_lines(std::string_view bytes) {
  if (size_t eof = bytes.find('\x1a'); eof != std::string_view::npos) bytes = bytes.substr(0, eof);
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

// Case, a leading "@" and a colon before the label make no difference: "@goto :end" gives "END".
std::optional<std::string> jump_of(std::string_view line) {
  std::string_view text = skip_blanks(line);
  if (!text.empty() && text.front() == '@') text.remove_prefix(1);
  FirstWord first = first_word(text);
  if (upper_case(first.word) != "GOTO") return std::nullopt;
  const FirstWord label = first_word(first.rest);
  std::string_view target = label.word;
  if (!target.empty() && target.front() == ':') target.remove_prefix(1);
  return upper_case(target);
}

bool BatchRunner::load(std::string_view name) {
  // Cleared first, so a missing or unreadable file leaves no lines of the previous one.
  lines_.clear();
  name_ = upper_case(name);
  if (!platform_.disk.exists(name)) return false;
  std::ifstream in(platform_.disk.resolve(name), std::ios::binary);
  if (!in) raise_error(kAccessError, std::string(name));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  lines_ = batch_lines(bytes.str());
  return true;
}

void BatchRunner::run_from(size_t first, bool section_only) {
  int budget = kLineLimit;
  for (size_t at = first; at < lines_.size(); ++at) {
    if (--budget < 0) {
      platform_.console.print_line("Batch file stopped: too many jumps");
      return;
    }
    const std::string& line = lines_[at];
    // The interpreter takes a line up to its first CR, as the host does.
    if (const size_t length = std::min(line.find('\r'), line.size()); length > kLongestBatchLine) {
      // This test comes before those for labels and jumps, so an overlong line is neither of them
      // here; it still uses up one line of the budget.
      platform_.console.print_line(name_ + " line " + std::to_string(at + 1) + " " + long_line_text(length) +
                                   "; it is not run");
      continue;
    }
    if (label_of(line)) {
      if (section_only) return;
      continue;
    }
    std::optional<std::string> target = jump_of(line);
    if (!target) {
      platform_.run_command(line);
      continue;
    }
    // Leaving before the search means that a section ending in GOTO needs no such label in the
    // file.
    if (section_only) return;
    // The search starts at the top, so jumps can go backwards and the first of two equal labels
    // wins.
    size_t found = 0;
    while (found < lines_.size() && (target->empty() || label_of(lines_[found]) != *target)) ++found;
    if (found == lines_.size()) {
      platform_.console.print_line("Label not found");
      return;
    }
    // The loop's own step then moves past the label line.
    at = found;
  }
}

BatchResult BatchRunner::run_file(std::string_view name) {
  if (!load(name)) return BatchResult::no_file;
  run_from(0, false);
  return BatchResult::ran;
}

BatchResult BatchRunner::run_section(std::string_view name, std::string_view label) {
  if (!load(name)) return BatchResult::no_file;
  std::string wanted = upper_case(label);
  for (size_t at = 0; at < lines_.size(); ++at) {
    if (label_of(lines_[at]) == wanted) {
      // Starts below the label, since the label itself would end the section at once.
      run_from(at + 1, true);
      return BatchResult::ran;
    }
  }
  return BatchResult::no_label;
}

}  // namespace torva::host
