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

// A record as the door reads it. A million of them are held at once, so
// each is small: a caller with a check has the check's own name.
// Rows of a name and a check pointer side by side (40 bytes) with checks
// of four views (72) took torva report over a million records from 96 MB
// to 123 MB in make bench, 0.33 - 0.35 s to 0.39 - 0.42 s (2.44 G
// instructions to 2.49 G).
class ReportRow {
 public:
  std::int32_t level = 0, calls = 0, base = 0;  // as the door reads them
  // None: not tested yet.
  const LastCheck* check() const { return name_size_ == kChecked ? check_ : nullptr; }
  std::string_view name() const { return name_size_ == kChecked ? check_->name() : std::string_view(name_at_, name_size_); }
  bool lowered() const { return check() && check_->failed; }
  // The place the name is read from next: the check or the name itself.
  const void* name_place() const { return name_size_ == kChecked ? static_cast<const void*>(check_) : name_at_; }
  void set_name(std::string_view name) {
    name_at_ = name.data();
    name_size_ = static_cast<std::uint32_t>(name.size());
  }
  void set_check(const LastCheck* check) {
    check_ = check;
    name_size_ = kChecked;
  }

 private:
  static constexpr std::uint32_t kChecked = 0xFFFFFFFFu;  // no name is as long
  union {
    const char* name_at_ = nullptr;
    const LastCheck* check_;
  };
  std::uint32_t name_size_ = 0;
};

// The board's standing: the rows in the user file's order, and the
// report's order of them: the lowered, then the others tested, then the
// untested; within each the worst ratio, or the fewest calls to go, first;
// then the user file's order. Valid as long as the CheckLog it was read with.
struct Standing {
  TextStore names;  // of the callers no check names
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
// caller's last check in `log` (whose index it drops then) and sorts it.
Standing read_standing(Files& files, const Config& config, std::string_view config_name, CheckLog& log);
// Calls a caller not yet tested still makes before checking starts (0: the
// next call is checked), from the calls counted in the record.
std::int32_t calls_to_go(const Config& config, std::int32_t calls);
inline std::int32_t calls_to_go(const Config& config, const ReportRow& row) { return calls_to_go(config, row.calls); }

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
