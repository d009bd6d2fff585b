#include "sysop/report.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "frame/error.h"
#include "frame/file_queries.h"
#include "frame/numbers.h"
#include "frame/text.h"
#include "ratio/user_file.h"
#include "sysop/sysop_board.h"

namespace torva {

namespace {

constexpr int kUserSlot = 1;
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
  if (!parts.complete)
    return "the record lacks its message base; make it read LEVEL,NAME;CCCCC;BASE";
  if (!all_digits(parts.count)) {
    return "the count \"" + std::string(parts.count) + "\" is not digits alone, so the door reads it as " +
           std::to_string(parts.calls) + " calls; make the line read " + std::string(parts.level) +
           "," + std::string(parts.name) + ";CCCCC;" + std::string(parts.base) + " with the count in digits";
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

// A rank as an unsigned number in the same order: a float's bits, the
// negative ones turned round. Both zeros rank alike; a ratio that is no
// number (a "nan" put in a log by hand) comes after every other.
std::uint32_t rank_bits(float rank) {
  if (std::isnan(rank)) return 0xFFFFFFFFu;
  if (rank == 0.0f) rank = 0.0f;
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(rank);
  return bits & 0x80000000u ? ~bits : bits | 0x80000000u;
}

// Sorts rows by their ranks (beside them), a byte of the rank at a time
// from the lowest: each pass keeps the order of equal bytes, so rows of
// equal rank stay in the order they came in. std::stable_sort gives the
// same order, but torva report over a million records then took 0.32 -
// 0.34 s in make bench against 0.26 - 0.28 s (3.34 G instructions against
// 3.18 G): inside its 1 s, yet beyond the figure's noise.
void sort_by_rank(std::uint32_t* ranks, std::uint32_t* rows, size_t n, std::vector<std::uint32_t>& spare) {
  std::array<std::array<size_t, 256>, 4> counts{};
  for (size_t i = 0; i < n; ++i)
    for (size_t digit = 0; digit < 4; ++digit) ++counts[digit][(ranks[i] >> 8 * digit) & 0xFF];
  spare.resize(2 * n);
  std::uint32_t *from_ranks = ranks, *from_rows = rows, *to_ranks = spare.data(), *to_rows = spare.data() + n;
  for (size_t digit = 0; digit < 4; ++digit) {
    std::array<size_t, 256>& count = counts[digit];
    if (std::find(count.begin(), count.end(), n) != count.end()) continue;  // one byte for all: no change
    size_t start = 0;
    for (size_t& c : count) start += std::exchange(c, start);
    for (size_t i = 0; i < n; ++i) {
      const size_t to = count[(from_ranks[i] >> 8 * digit) & 0xFF]++;
      to_ranks[to] = from_ranks[i];
      to_rows[to] = from_rows[i];
    }
    std::swap(from_ranks, to_ranks);
    std::swap(from_rows, to_rows);
  }
  if (from_rows != rows) std::copy_n(from_rows, n, rows);
}

// The report's order: the rows placed by group in the user file's order,
// then each group sorted by rank.
std::vector<std::uint32_t> report_order(const std::vector<ReportRow>& rows, const Config& config) {
  auto group_of = [](const ReportRow& row) -> size_t { return !row.check() ? 2u : row.lowered() ? 0u : 1u; };
  std::array<size_t, 4> starts{};
  for (const ReportRow& row : rows) ++starts[group_of(row) + 1];
  for (size_t g = 1; g < starts.size(); ++g) starts[g] += starts[g - 1];
  std::vector<std::uint32_t> ranks(rows.size()), order(rows.size());
  std::array<size_t, 3> next = {starts[0], starts[1], starts[2]};
  for (size_t i = 0; i < rows.size(); ++i) {
    const ReportRow& row = rows[i];
    const float rank = row.check() ? -row.check()->ratio : static_cast<float>(calls_to_go(config, row));
    const size_t at = next[group_of(row)]++;
    ranks[at] = rank_bits(rank);
    order[at] = static_cast<std::uint32_t>(i);
  }
  std::vector<std::uint32_t> spare;
  for (size_t g = 0; g < 3; ++g)
    sort_by_rank(ranks.data() + starts[g], order.data() + starts[g], starts[g + 1] - starts[g], spare);
  return order;
}

}  // namespace

std::int32_t calls_to_go(const Config& config, std::int32_t calls) {
  long long to_go = static_cast<long long>(config.calls_before_check) - calls + 1;
  long long least = calls == 0 ? 1 : 0;  // a count of 0 is never checked
  return static_cast<std::int32_t>(std::clamp(to_go, least, 2147483647LL));
}

Standing read_standing(Files& files, const Config& config, std::string_view config_name, CheckLog& log) {
  Standing standing;
  files.open_text(user_file_name(config), kUserSlot, FileMode::read);
  const std::string file = files.path(kUserSlot);
  // A record is a dozen bytes at the least: up to two million records
  // are read without the rows ever moving.
  const long long most_rows = stamp_of(files, kUserSlot).size / 12 + 1;
  standing.rows.reserve(static_cast<size_t>(std::min<long long>(most_rows, 1 << 21)));
  // The rows of a batch of lines are looked up in the log together, their
  // names still views of the lines; then each name is kept, as the check's
  // own name when there is one.
  constexpr size_t kBatch = 4096;
  std::vector<std::string_view> names(kBatch);
  std::vector<std::uint64_t> hashes(kBatch);
  std::vector<const LastCheck*> checks(kBatch);
  std::vector<std::uint64_t> keyed;  // name hash, row
  keyed.reserve(standing.rows.capacity());
  auto look_up_batch = [&](size_t first) {
    const size_t count = standing.rows.size() - first;
    for (size_t i = 0; i < count; ++i) {
      names[i] = standing.rows[first + i].name();
      hashes[i] = CheckLog::hash_of(names[i]);
      keyed.push_back((hashes[i] >> 32) << 32 | (first + i));
    }
    log.look_up(names.data(), hashes.data(), checks.data(), count);
    for (size_t i = 0; i < count; ++i) {
      ReportRow& row = standing.rows[first + i];
      if (checks[i]) {
        row.set_check(checks[i]);
      } else {
        row.set_name(standing.names.keep(names[i]));
      }
    }
  };
  long number = 0;
  // The number of rows when each line that is no row was read: a row's
  // line number follows from it.
  std::vector<std::uint32_t> passed_over;
  auto take_record = [&](std::string_view text) {
    ++number;
    if (text.find(';') == std::string_view::npos) {
      if (number > 2 && text.find_first_not_of(' ') != std::string_view::npos)
        note_problem(standing, file, number, "not a record (it holds no \";\"); the door passes over it: delete it");
      passed_over.push_back(static_cast<std::uint32_t>(standing.rows.size()));
      return;
    }
    const UserRecord parts = parse_record(text);
    if (std::string trouble = record_trouble(config, parts, config_name); !trouble.empty())
      note_problem(standing, file, number, trouble);
    // The fields read as the door's own readers read them, so that the
    // report shows what the door will make of the record.
    if (!parts.level_value) {
      note_problem(standing, file, number, "its level is out of range; correct it by hand");
      passed_over.push_back(static_cast<std::uint32_t>(standing.rows.size()));
      return;
    }
    ReportRow row;
    row.level = *parts.level_value;
    row.calls = parts.calls;
    row.base = parts.base_value;
    row.set_name(parts.name);
    standing.rows.push_back(row);
  };
  for (std::string_view ahead; !(ahead = files.lines_ahead(kUserSlot)).empty();) {
    for (std::string_view rest = ahead; !rest.empty();) {
      const size_t first = standing.rows.size();
      while (!rest.empty() && standing.rows.size() - first < kBatch) take_record(take_line(rest).text);
      look_up_batch(first);  // before the lines' bytes go
    }
    files.skip_read(kUserSlot, ahead.size());
  }
  files.close_file(kUserSlot);
  log.drop_index();  // every look is made: its room goes to the sort
  auto line_of = [&](std::uint32_t row) {
    return static_cast<long>(row) + 1 +
           (std::upper_bound(passed_over.begin(), passed_over.end(), row) - passed_over.begin());
  };
  for (const auto& [row, first_row] : repeated_names(standing.rows, std::move(keyed))) {
    note_problem(standing, file, line_of(row),
                 "\"" + std::string(standing.rows[row].name()) + "\" is also on line " + std::to_string(line_of(first_row)) +
                     "; the door counts the caller there alone, never on this one: delete one of the two records");
    standing.repeats.push_back(row);
  }
  standing.order = report_order(standing.rows, config);
  if (standing.problem_count > kProblemsShown)
    standing.problems.push_back("torva report: " + file + ": " + std::to_string(standing.problem_count - kProblemsShown) +
                                " more lines like these");
  return standing;
}

void prefetch_ahead(const Standing& standing, size_t at) {
  // Each step reads only what an earlier step has brought in: the row,
  // then its check or its name, then the check's text.
  // Without these early reads torva report's 1 s is missed (CheckLog's
  // read_lines has the figures).
  constexpr size_t kRowsAhead = 16, kPartsAhead = 8, kTextsAhead = 4;
  const std::vector<std::uint32_t>& order = standing.order;
  if (at + kRowsAhead < order.size()) __builtin_prefetch(&standing.rows[order[at + kRowsAhead]]);
  if (at + kPartsAhead < order.size()) __builtin_prefetch(standing.rows[order[at + kPartsAhead]].name_place());
  if (at + kTextsAhead < order.size())
    if (const LastCheck* check = standing.rows[order[at + kTextsAhead]].check()) __builtin_prefetch(check->name().data());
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
  out.padded(check.date(), 10);
  out.put(check.failed ? " FAILED " : " PASSED ");
  if (check.ratio_text().empty()) {
    out.put("none    ");
  } else {
    out.put("1:");
    out.padded(check.ratio_text(), 6);
  }
  out.copy_to(line, true);
}

std::vector<std::string> summary_lines(const Standing& standing, const Config& config, bool glyphs) {
  size_t failed = 0, untested = 0;
  // Each caller is placed by the ratio of their own last check: two bins
  // that pass, three that fail, the failures with no message at all, and
  // the checks made under another required ratio than today's, which a
  // check line shows only by its outcome: a PASSED above today's ratio
  // (more was allowed then) and a FAILED below it (less was).
  enum Bin { kHalf, kUpTo, kPassedAbove, kFailedBelow, kHalfAgain, kTwice, kBeyond, kNoMessage, kBins };
  std::array<size_t, kBins> bins{};
  float least_passed_above = std::numeric_limits<float>::infinity();
  const float r = static_cast<float>(config.required_ratio);
  const float scale = r > 0 ? r : 1.0f;
  size_t next_repeat = 0;
  for (std::uint32_t i = 0; i < standing.rows.size(); ++i) {
    // A caller is a name: a lower record of it is not counted again.
    if (next_repeat < standing.repeats.size() && standing.repeats[next_repeat] == i) {
      ++next_repeat;
      continue;
    }
    const ReportRow& row = standing.rows[i];
    if (!row.check()) {
      ++untested;
      continue;
    }
    const float v = row.check()->ratio;
    if (!row.check()->failed) {
      if (v > scale && std::isfinite(v)) least_passed_above = std::min(least_passed_above, v);
      bins[v > scale ? kPassedAbove : v <= scale / 2 ? kHalf : kUpTo]++;
      continue;
    }
    ++failed;
    bins[std::isinf(v)        ? kNoMessage
         : v < scale          ? kFailedBelow
         : v <= scale * 1.5f  ? kHalfAgain
         : v <= scale * 2     ? kTwice
                              : kBeyond]++;
  }
  const std::string required = short_number(r);
  std::vector<std::string> lines;
  const size_t callers = standing.rows.size() - standing.repeats.size();
  lines.push_back(std::to_string(callers) + (callers == 1 ? " caller, " : " callers, ") +
                  std::to_string(failed) + " FAILED their last check, " + std::to_string(untested) +
                  " not yet tested; required ratio 1:" + required);
  if (failed > 0) {
    // The log tells what the door did at each check; the host's level may
    // have changed since, by the sysop's hand or a later pass elsewhere.
    lines.push_back("A FAILED lowered the caller to " + config.violator_level +
                    "; TORVA knows its checks, not the host's level:");
    lines.push_back("if the host still has " + config.violator_level +
                    ", give back the GIVE BACK level (a PASSED does it too).");
  }
  const std::string scale_text = short_number(scale);
  const std::array<std::string, kBins> labels = {
      "up to 1:" + short_number(scale / 2), "up to 1:" + scale_text, "above 1:" + scale_text,
      "below 1:" + scale_text, "up to 1:" + short_number(scale * 1.5f), "up to 1:" + short_number(scale * 2),
      "above 1:" + short_number(scale * 2), "no messages"};
  size_t most = *std::max_element(bins.begin(), bins.end());
  if (most == 0) return lines;
  lines.push_back("Last checks, by the caller's ratio then (calls per message entered):");
  const Text block = glyphs ? character(219) : Text("#");
  for (size_t i = 0; i < bins.size(); ++i) {
    // A board whose ratio never changed has none of these two.
    if ((i == kPassedAbove || i == kFailedBelow) && bins[i] == 0) continue;
    size_t width = bins[i] == 0 ? 0 : std::max<size_t>(1, bins[i] * kBarColumns / most);
    std::string bar;
    for (size_t w = 0; w < width; ++w) bar += block;
    lines.push_back("  " + padded(labels[i], 14) + (i <= kPassedAbove ? "passed " : "failed ") + bar +
                    std::string(kBarColumns - width + 1, ' ') + std::to_string(bins[i]));
    // A PASSED means the ratio then required was at least the caller's,
    // and a required ratio is a whole number.
    if (i == kPassedAbove)
      lines.push_back(std::string(16, ' ') + "(checked when " +
                      (std::isfinite(least_passed_above) ? "1:" + short_number(std::ceil(least_passed_above)) + " or more"
                                                         : "more") +
                      " was required)");
    if (i == kFailedBelow)
      lines.push_back(std::string(16, ' ') + "(checked when less than 1:" + scale_text + " was required)");
  }
  return lines;
}

std::string csv_heading() { return "name,give_back_level,calls,base,last_check_date,last_check_time,outcome,ratio,lowered,calls_to_go"; }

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
  for (std::string_view cell : {check.date(), check.time()}) {
    append_cell(line, cell);
    line += ',';
  }
  line += check.failed ? "FAILED," : "PASSED,";
  append_cell(line, check.ratio_text());
  line += check.failed ? ",yes," : ",no,";
  // A count set back after the last check: checking starts again later.
  append_number(line, calls_to_go(config, row), 0);
}

}  // namespace torva
