// torva report: every caller of TRVUSER.DAT with the last check TRV.LOG
// holds for them, the lowered first, then the worst ratio first; a summary
// with a small chart of the last ratios; CSV for a spreadsheet; a bulletin
// of the lowered callers as a display-file pair.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "ratio/door_state.h"
#include "sysop/check_log.h"

namespace torva {

// A record as the door reads it, with its caller's last check.
struct ReportRow {
  std::int32_t level = 0, calls = 0, base = 0;  // as the door reads them
  std::string_view caller;                      // in the Standing's text
  const LastCheck* last = nullptr;              // in the CheckLog it was read with; none: not tested yet

  std::string_view name() const { return caller; }
  const LastCheck* check() const { return last; }
  bool lowered() const { return last && last->failed; }
};

// The board's standing: the rows in the user file's order, and the
// report's order of them: the lowered, then the others tested, then the
// untested; within each the worst ratio, or the fewest calls to go, first;
// then the user file's order. Valid as long as the CheckLog it was read with.
struct Standing {
  // Moved, never copied: the rows' names view the text, whose windows a
  // move leaves where they are.
  Standing() = default;
  Standing(Standing&&) = default;
  Standing& operator=(Standing&&) = default;
  Standing(const Standing&) = delete;
  Standing& operator=(const Standing&) = delete;

  // The user file's bytes, a window as read: a std::string a row for the
  // names took torva report over a million records from a peak of 188 MB
  // to 215 MB, in the same time (report_bench, in turn).
  std::deque<std::string> text;
  std::vector<ReportRow> rows;
  std::vector<std::uint32_t> order;
  // The rows, in order, of a name an earlier row holds: the door counts a
  // caller on the upper record alone, so each name is one caller.
  std::vector<std::uint32_t> repeats;
  std::vector<std::string> problems;  // the first few, each one line
  size_t problem_count = 0;
};

// Reads the user file the configuration names (without its lock: a reader
// always sees a whole file, since every writer replaces it), finds each
// caller's last check in `log` and sorts it.
Standing read_standing(Files& files, const Config& config, std::string_view config_name, const CheckLog& log);
// Calls a caller not yet tested still makes before checking starts (0: the
// next call is checked), from the calls counted in the record.
std::int32_t calls_to_go(const Config& config, std::int32_t calls);
inline std::int32_t calls_to_go(const Config& config, const ReportRow& row) { return calls_to_go(config, row.calls); }

// The printed forms, each line without its line end.
std::string table_heading();
// Into `line`, whose storage is reused from row to row.
void table_line(const ReportRow& row, const Config& config, std::string& line);
std::vector<std::string> summary_lines(const Standing& standing, const Config& config, bool glyphs);
std::string csv_heading();
void csv_line(const ReportRow& row, const Config& config, std::string& line);

}  // namespace torva
