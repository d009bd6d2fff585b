// torva report: every caller of TRVUSER.DAT with the last check TRV.LOG
// holds for them, the lowered first, then the worst ratio first; a summary
// with a small chart of the last ratios; CSV for a spreadsheet; a bulletin
// of the lowered callers as a display-file pair.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ratio/door_state.h"
#include "sysop/check_log.h"
#include "sysop/text_store.h"

namespace torva {

struct ReportRow {
  std::string_view name;              // in Standing::names
  std::int32_t level = 0, calls = 0, base = 0;  // as the door reads them
  const LastCheck* check = nullptr;   // none: not tested yet
  long line = 0;                      // in the user file
  // The order: the lowered (0), the others tested (1), the untested (2);
  // within each, `rank` ascending (the worst ratio, or the fewest calls to go).
  int group = 2;
  float rank = 0.0f;
  bool lowered() const { return check && check->failed; }
};

// The board's standing: the rows in the user file's order, and the
// report's order of them.
struct Standing {
  TextStore names;
  std::vector<ReportRow> rows;
  std::vector<std::uint32_t> order;
  std::vector<std::string> problems;  // the first few, each one line
  size_t problem_count = 0;
};

// Reads the user file the configuration names (without its lock: a reader
// always sees a whole file, since every writer replaces it) and sorts it.
Standing read_standing(DoorRun& run, const CheckLog& log);
// Calls a caller not yet tested still makes before checking starts.
std::int32_t calls_to_go(const Config& config, const ReportRow& row);

// The rows are printed in the report's order, far apart in memory: the
// reads of the rows a little ahead of `at` are started early.
void prefetch_ahead(const Standing& standing, size_t at);

// The printed forms, each line without its line end.
std::string table_heading();
// Into `line`, whose storage is reused from row to row.
void table_line(const ReportRow& row, const Config& config, std::string& line);
std::vector<std::string> summary_lines(const Standing& standing, const Config& config, bool glyphs);
std::string csv_heading();
void csv_line(const ReportRow& row, const Config& config, std::string& line);

}  // namespace torva
