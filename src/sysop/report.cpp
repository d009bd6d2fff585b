#include "sysop/report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "base/error.h"
#include "base/numbers.h"
#include "base/text.h"
#include "ratio/user_file.h"
#include "sysop/sysop_board.h"

namespace torva {

namespace {

constexpr size_t kNameColumns = 25;
constexpr size_t kProblemsShown = 10;
constexpr int kBarColumns = 40;

void note_problem(Standing& standing, const std::string& file, long line, const std::string& what) {
  if (++standing.problem_count <= kProblemsShown)
    standing.problems.push_back("torva report: " + file + " line " + std::to_string(line) + ": " + what);
}

// Each later row of an earlier row's name, as {its index, the first's}, in
// row order: the door counts a caller on the upper record alone. `keyed`
// holds each row's key: the name's hash in the high half, the row's index in
// the low, so that sorting keeps the rows of a hash in order.
std::vector<std::pair<std::uint32_t, std::uint32_t>> repeated_names(const std::vector<ReportRow>& rows,
                                                                    std::vector<std::uint64_t> keyed) {
  std::sort(keyed.begin(), keyed.end());
  auto row_of = [&](size_t at) { return static_cast<std::uint32_t>(keyed[at]); };
  std::vector<std::pair<std::uint32_t, std::uint32_t>> found;
  for (size_t at = 0; at < keyed.size();) {
    size_t end = at + 1;
    while (end < keyed.size() && keyed[end] >> 32 == keyed[at] >> 32) ++end;
    for (size_t i = at + 1; i < end; ++i) {
      const std::string_view name = rows[row_of(i)].name();
      for (size_t j = at; j < i; ++j) {
        if (rows[row_of(j)].name() != name) continue;
        found.emplace_back(row_of(i), row_of(j));
        break;
      }
    }
    at = end;
  }
  std::sort(found.begin(), found.end());
  return found;
}

// What is wrong with a record the door reads, and how to mend it; empty
// when nothing is.
std::string record_trouble(const Config& config, const UserRecord& parts, std::string_view config_name) {
  if (!parts.complete) return "the record lacks its message base; make it read LEVEL,NAME;CCCCC;BASE";
  if (!all_digits(parts.count)) {
    return "the count \"" + std::string(parts.count) + "\" is not digits alone, so the door reads it as " +
           std::to_string(parts.calls) + " calls; make the line read " + std::string(parts.level) + "," +
           std::string(parts.name) + ";CCCCC;" + std::string(parts.base) + " with the count in digits";
  }
  if (!checked_level(config, parts.level))
    return "level " + std::string(parts.level) + " is not among the checked levels (lines 10 to 15 of " +
           std::string(config_name) + "), so the door never finds this record; delete the line or check the level";
  return {};
}

Text short_number(float value) { return strip_leading_blanks(number_text(value)); }

// `text` in `width` columns: cut (the cut marked with "~") or filled with blanks.
void append_padded(std::string& out, std::string_view text, size_t width) {
  out.append(text.substr(0, width));
  if (text.size() > width) out.back() = '~';
  out.append(width - std::min(width, text.size()), ' ');
}

std::string padded(std::string_view text, size_t width) {
  std::string out;
  append_padded(out, text, width);
  return out;
}

// `value` right-aligned in `width` columns, written from its last digit.
char* put_number(char* at, std::int32_t value, size_t width) {
  std::uint32_t rest = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  size_t size = value < 0 ? 2 : 1;
  for (std::uint32_t left = rest; left >= 10; left /= 10) ++size;
  char* end = at + std::max(width, size);
  for (char* blank = end - size; at != blank;) *at++ = ' ';
  char* digit = end;
  do {
    *--digit = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (value < 0) *--digit = '-';
  return end;
}

void append_number(std::string& out, std::int32_t value, size_t width) {
  char text[24];
  out.append(text, static_cast<size_t>(put_number(text, value, width) - text));
}

// A table line is built in a buffer of its own: each of its parts is cut
// to its columns, which bounds the line.
class TableLine {
 public:
  void put(std::string_view text) { at_ = std::copy(text.begin(), text.end(), at_); }
  // As append_padded, `width` at least 1.
  void padded(std::string_view text, size_t width) {
    if (text.size() > width) {
      put(text.substr(0, width - 1));
      put("~");
    } else {
      put(text);
      at_ = std::fill_n(at_, width - text.size(), ' ');
    }
  }
  void number(std::int32_t value, size_t width) { at_ = put_number(at_, value, width); }
  void copy_to(std::string& line, bool trimmed) const {
    const char* end = at_;
    while (trimmed && end != text_ && end[-1] == ' ') --end;
    line.assign(text_, end);
  }

 private:
  // The name 25, three numbers of up to 11, the rest less than 40.
  char text_[128];
  char* at_ = text_;
};

// A spreadsheet cell: quoted when it holds a separator, a quote or a line
// end; a leading character that a spreadsheet takes for a formula is kept
// from acting as one.
void append_cell(std::string& out, std::string_view text) {
  const bool formula = !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
  static constexpr std::array<bool, 256> kQuoted = [] {
    std::array<bool, 256> quoted{};
    for (char c : std::string_view(",\"\r\n")) quoted[static_cast<unsigned char>(c)] = true;
    return quoted;
  }();
  bool quoted = !text.empty() && text[0] == ' ';
  for (size_t i = 0; i < text.size() && !quoted; ++i) quoted = kQuoted[static_cast<unsigned char>(text[i])];
  if (quoted) out += '"';
  if (formula) out += '\'';
  for (size_t quote; quoted && (quote = text.find('"')) != std::string_view::npos; text.remove_prefix(quote + 1)) {
    out.append(text.substr(0, quote + 1));
    out += '"';
  }
  out.append(text);
  if (quoted) out += '"';
}

// Whether rank `a` comes before rank `b`. A ratio that is no number (a
// "nan" put in a log by hand) comes after every other.
bool ranks_before(float a, float b) { return !std::isnan(a) && (std::isnan(b) || a < b); }

// The report's order: by group, then by rank; std::stable_sort keeps the
// user file's order among rows of equal rank.
std::vector<std::uint32_t> report_order(const std::vector<ReportRow>& rows, const Config& config) {
  struct Place {
    int group;  // the lowered, the others tested, the untested
    float rank;
    std::uint32_t row;
  };
  std::vector<Place> places;
  places.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const ReportRow& row = rows[i];
    if (row.check()) {
      places.push_back({row.lowered() ? 0 : 1, -row.check()->ratio, static_cast<std::uint32_t>(i)});
    } else {
      places.push_back({2, static_cast<float>(calls_to_go(config, row)), static_cast<std::uint32_t>(i)});
    }
  }
  std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
    return a.group != b.group ? a.group < b.group : ranks_before(a.rank, b.rank);
  });
  std::vector<std::uint32_t> order;
  order.reserve(places.size());
  for (const Place& place : places) order.push_back(place.row);
  return order;
}

// The record on line `number` of the user file, as the door reads it; none
// when the door passes over the line. What is wrong with it is noted.
std::optional<ReportRow> read_record(Standing& standing, const Config& config, std::string_view config_name,
                                     const std::string& file, long number, std::string_view text) {
  if (text.find(';') == std::string_view::npos) {
    if (number > 2 && text.find_first_not_of(' ') != std::string_view::npos)
      note_problem(standing, file, number, "not a record (it holds no \";\"); the door passes over it: delete it");
    return std::nullopt;
  }
  const UserRecord parts = parse_record(text);
  if (std::string trouble = record_trouble(config, parts, config_name); !trouble.empty())
    note_problem(standing, file, number, trouble);
  // The fields read as the door's own readers read them, so that the
  // report shows what the door will make of the record.
  if (!parts.level_value) {
    note_problem(standing, file, number, "its level is out of range; correct it by hand");
    return std::nullopt;
  }
  ReportRow row;
  row.level = *parts.level_value;
  row.calls = parts.calls;
  row.base = parts.base_value;
  row.caller = parts.name;
  return row;
}

// Every record of the open user file as a row, with the caller's last
// check in `log`: the user file's line of each row.
std::vector<long> read_rows(TextFile& user_file, const Config& config, std::string_view config_name,
                            const CheckLog& log, const std::string& file, Standing& standing) {
  std::vector<long> lines;
  long number = 0;
  for (std::string_view ahead; !(ahead = user_file.lines_ahead()).empty();) {
    std::string_view rest = standing.text.emplace_back(ahead);
    user_file.skip_read(ahead.size());
    while (!rest.empty()) {
      std::optional<ReportRow> row = read_record(standing, config, config_name, file, ++number, take_line(rest).text);
      if (!row) continue;
      standing.rows.push_back(std::move(*row));
      lines.push_back(number);
    }
  }
  // The looks go in a loop of their own, where the processor overlaps
  // their reads from memory far apart: made as each record was read, they
  // took torva report over a million records 1.02 - 1.10 s in report_bench,
  // past its 1 s, against 0.82 - 0.92 s (in turn, at a load of 22 to 26).
  for (ReportRow& row : standing.rows) row.last = log.last_of(row.caller);
  return lines;
}

// Names each later record of an earlier record's name, with the line of
// the first; `lines` holds each row's line.
void note_repeated_names(Standing& standing, const std::string& file, const std::vector<long>& lines) {
  std::vector<std::uint64_t> keyed;  // name hash, row
  keyed.reserve(standing.rows.size());
  for (size_t i = 0; i < standing.rows.size(); ++i)
    keyed.push_back((CheckLog::hash_of(standing.rows[i].name()) >> 32) << 32 | i);
  for (const auto& [row, first_row] : repeated_names(standing.rows, std::move(keyed))) {
    note_problem(standing, file, lines[row],
                 "\"" + std::string(standing.rows[row].name()) + "\" is also on line " +
                     std::to_string(lines[first_row]) +
                     "; the door counts the caller there alone, never on this one: delete one of the two records");
    standing.repeats.push_back(static_cast<std::uint32_t>(row));
  }
}

// Each caller is placed by the ratio of their own last check: two bins
// that pass, three that fail, the failures with no message at all, and
// the checks made under another required ratio than today's, which a
// check line shows only by its outcome: a PASSED above today's ratio
// (more was allowed then) and a FAILED below it (less was).
enum Bin { kHalf, kUpTo, kPassedAbove, kFailedBelow, kHalfAgain, kTwice, kBeyond, kNoMessage, kBins };

// The callers' last checks counted for the summary, with `scale` the
// required ratio (1 when none is).
struct CheckTally {
  size_t failed = 0, untested = 0;
  std::array<size_t, kBins> bins{};
  float least_passed_above = std::numeric_limits<float>::infinity();
};

Bin bin_of(const LastCheck& check, float scale) {
  const float v = check.ratio;
  if (!check.failed) return v > scale ? kPassedAbove : v <= scale / 2 ? kHalf : kUpTo;
  return std::isinf(v)       ? kNoMessage
         : v < scale         ? kFailedBelow
         : v <= scale * 1.5f ? kHalfAgain
         : v <= scale * 2    ? kTwice
                             : kBeyond;
}

CheckTally tally_last_checks(const Standing& standing, float scale) {
  CheckTally tally;
  size_t next_repeat = 0;
  for (std::uint32_t i = 0; i < standing.rows.size(); ++i) {
    // A caller is a name: a lower record of it is not counted again.
    if (next_repeat < standing.repeats.size() && standing.repeats[next_repeat] == i) {
      ++next_repeat;
      continue;
    }
    const LastCheck* check = standing.rows[i].check();
    if (!check) {
      ++tally.untested;
      continue;
    }
    const Bin bin = bin_of(*check, scale);
    tally.bins[bin]++;
    if (check->failed) ++tally.failed;
    if (bin == kPassedAbove && std::isfinite(check->ratio))
      tally.least_passed_above = std::min(tally.least_passed_above, check->ratio);
  }
  return tally;
}

// The summary's first lines: the callers counted, and what a FAILED means
// for the host's level when there is one.
std::vector<std::string> count_lines(const Standing& standing, const Config& config, const CheckTally& tally,
                                     float required) {
  std::vector<std::string> lines;
  const size_t callers = standing.rows.size() - standing.repeats.size();
  lines.push_back(std::to_string(callers) + (callers == 1 ? " caller, " : " callers, ") + std::to_string(tally.failed) +
                  " FAILED their last check, " + std::to_string(tally.untested) +
                  " not yet tested; required ratio 1:" + short_number(required));
  if (tally.failed > 0) {
    // The log tells what the door did at each check; the host's level may
    // have changed since, by the sysop's hand or a later pass elsewhere.
    lines.push_back("A FAILED lowered the caller to " + config.violator_level +
                    "; TORVA knows its checks, not the host's level:");
    lines.push_back("if the host still has " + config.violator_level +
                    ", give back the GIVE BACK level (a PASSED does it too).");
  }
  return lines;
}

// One bar of the chart: `count` of the `most` in any bin, in blocks.
std::string bar_line(const std::string& label, bool passed, size_t count, size_t most, const Text& block) {
  const size_t width = count == 0 ? 0 : std::max<size_t>(1, count * kBarColumns / most);
  std::string bar;
  for (size_t w = 0; w < width; ++w) bar += block;
  return "  " + padded(label, 14) + (passed ? "passed " : "failed ") + bar + std::string(kBarColumns - width + 1, ' ') +
         std::to_string(count);
}

// The chart of the last checks by ratio; none when no caller is tested.
std::vector<std::string> chart_lines(const CheckTally& tally, float scale, bool glyphs) {
  const std::array<size_t, kBins>& bins = tally.bins;
  const size_t most = *std::max_element(bins.begin(), bins.end());
  if (most == 0) return {};
  const std::string scale_text = short_number(scale);
  const std::array<std::string, kBins> labels = {"up to 1:" + short_number(scale / 2),
                                                 "up to 1:" + scale_text,
                                                 "above 1:" + scale_text,
                                                 "below 1:" + scale_text,
                                                 "up to 1:" + short_number(scale * 1.5f),
                                                 "up to 1:" + short_number(scale * 2),
                                                 "above 1:" + short_number(scale * 2),
                                                 "no messages"};
  // A PASSED means the ratio then required was at least the caller's,
  // and a required ratio is a whole number.
  const std::string passed_above_note = std::string(16, ' ') + "(checked when " +
                                        (std::isfinite(tally.least_passed_above)
                                             ? "1:" + short_number(std::ceil(tally.least_passed_above)) + " or more"
                                             : "more") +
                                        " was required)";
  const std::string failed_below_note = std::string(16, ' ') + "(checked when less than 1:" + scale_text +
                                        " was required)";
  std::vector<std::string> lines = {"Last checks, by the caller's ratio then (calls per message entered):"};
  const Text block = glyphs ? character(219) : Text("#");
  for (size_t i = 0; i < bins.size(); ++i) {
    const bool other_ratio = i == kPassedAbove || i == kFailedBelow;
    // A board whose ratio never changed has none of these two.
    if (other_ratio && bins[i] == 0) continue;
    lines.push_back(bar_line(labels[i], i <= kPassedAbove, bins[i], most, block));
    if (other_ratio) lines.push_back(i == kPassedAbove ? passed_above_note : failed_below_note);
  }
  return lines;
}

}  // namespace

std::int32_t calls_to_go(const Config& config, std::int32_t calls) {
  long long to_go = static_cast<long long>(config.calls_before_check) - calls + 1;
  long long least = calls == 0 ? 1 : 0;  // a count of 0 is never checked
  return static_cast<std::int32_t>(std::clamp(to_go, least, 2147483647LL));
}

Standing read_standing(Files& files, const Config& config, std::string_view config_name, const CheckLog& log) {
  Standing standing;
  TextFile user_file = files.open(user_file_name(config), FileMode::read);
  const std::string file = user_file.path();
  const std::vector<long> lines = read_rows(user_file, config, config_name, log, file, standing);
  user_file.commit();
  note_repeated_names(standing, file, lines);
  standing.order = report_order(standing.rows, config);
  if (standing.problem_count > kProblemsShown)
    standing.problems.push_back("torva report: " + file + ": " +
                                std::to_string(standing.problem_count - kProblemsShown) + " more lines like these");
  return standing;
}

std::string table_heading() {
  // The record's level is not the host's level now but the one a PASSED
  // gives back after a lowering: named so.
  return padded("CALLER", kNameColumns) + " GIVE BACK CALLS  BASE  LAST CHECK OUTCOME RATIO";
}

void table_line(const ReportRow& row, const Config& config, std::string& line) {
  TableLine out;
  out.padded(row.name(), kNameColumns);
  out.number(row.level, 10);
  out.number(row.calls, 6);
  out.number(row.base, 6);
  out.put("  ");
  if (!row.check()) {
    std::int32_t to_go = calls_to_go(config, row);
    if (to_go == 0) {
      out.put("not tested, checked next call");
    } else {
      out.put("not tested, ");
      out.number(to_go, 0);
      out.put(to_go == 1 ? " call to go" : " calls to go");
    }
    out.copy_to(line, false);
    return;
  }
  const LastCheck& check = *row.check();
  out.padded(check.date, 10);
  out.put(check.failed ? " FAILED " : " PASSED ");
  if (check.ratio_text.empty()) {
    out.put("none    ");
  } else {
    out.put("1:");
    out.padded(check.ratio_text, 6);
  }
  out.copy_to(line, true);
}

std::vector<std::string> summary_lines(const Standing& standing, const Config& config, bool glyphs) {
  const float required = static_cast<float>(config.required_ratio);
  const float scale = required > 0 ? required : 1.0f;
  const CheckTally tally = tally_last_checks(standing, scale);
  std::vector<std::string> lines = count_lines(standing, config, tally, required);
  for (std::string& line : chart_lines(tally, scale, glyphs)) lines.push_back(std::move(line));
  return lines;
}

std::string csv_heading() {
  return "name,give_back_level,calls,base,last_check_date,last_check_time,outcome,ratio,lowered,calls_to_go";
}

void csv_line(const ReportRow& row, const Config& config, std::string& line) {
  line.clear();
  append_cell(line, row.name());
  for (std::int32_t value : {row.level, row.calls, row.base}) {
    line += ',';
    append_number(line, value, 0);
  }
  line += ',';
  if (!row.check()) {
    line += ",,,,no,";
    append_number(line, calls_to_go(config, row), 0);
    return;
  }
  const LastCheck& check = *row.check();
  for (std::string_view cell : {std::string_view(check.date), std::string_view(check.time)}) {
    append_cell(line, cell);
    line += ',';
  }
  line += check.failed ? "FAILED," : "PASSED,";
  append_cell(line, check.ratio_text);
  line += check.failed ? ",yes," : ",no,";
  // A count set back after the last check: checking starts again later.
  append_number(line, calls_to_go(config, row), 0);
}

}  // namespace torva
