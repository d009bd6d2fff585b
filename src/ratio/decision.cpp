#include "ratio/decision.h"

#include <optional>

#include "frame/error.h"
#include "frame/numbers.h"
#include "ratio/activity_log.h"
#include "ratio/drop_files.h"
#include "ratio/locations.h"
#include "ratio/record_rewrite.h"
#include "ratio/user_file.h"

namespace torva {

namespace {

void print_ratio_trace(DoorRun& run) {
  run.p.console.print_text("ratio;");
  run.p.console.print_line(run.ratio);
}

// The record looked up again before SFDOORS.DAT is written. When it has
// gone, nothing is written; a log-on run makes a new record if it can.
Text second_lookup(DoorRun& run) {
  run.location = kLocSecondLookup;
  std::optional<Text> found = find_user_record(run);
  if (found) return *found;
  if (!run.door_flag && trackable(run)) append_user_record(run);
  throw ProgramExit{};
}

// The level text at the front of the record, as the PASSED trace shows it.
Text front_level(const Text& line) {
  long comma = search(line, ",");
  return comma >= 2 && comma <= 4 ? left_part(line, comma - 1) : Text{};
}

[[noreturn]] void finish(DoorRun& run) {
  append_log_line(run, run.verdict, run.ratio_text);
  if (run.door_flag) throw ProgramExit{};
  finish_checked_run(run);
}

[[noreturn]] void failed(DoorRun& run) {
  run.verdict = Verdict::failed;
  print_ratio_trace(run);
  DropFile drop = read_drop_file(run);
  second_lookup(run);
  write_drop_file(run, drop, run.config.violator_level, false);
  finish(run);
}

[[noreturn]] void passed(DoorRun& run) {
  run.verdict = Verdict::passed;
  DropFile drop = read_drop_file(run, print_ratio_trace);
  Text found = second_lookup(run);
  run.p.console.print_text("Security in data file: ");
  run.p.console.print_line(front_level(found));
  write_drop_file(run, drop, run.stored_level, true);
  finish(run);
}

}  // namespace

Text ratio_text_of(float ratio) {
  long keep = ratio >= 1000 ? 6 : ratio >= 100 ? 5 : ratio >= 10 ? 4 : 3;
  return left_part(strip_leading_blanks(number_text(ratio)), keep);
}

void evaluate_ratio(DoorRun& run) {
  run.location = kLocEvaluate;
  Console& console = run.p.console;
  long long since = static_cast<long long>(run.door_message_total) - run.message_base;
  run.messages_since_base = to_int32(static_cast<double>(since));
  console.print_text("MESSAGES -> ");
  console.print_line(run.messages_since_base);
  console.print_text("TIMES ON -> ");
  console.print_line(run.call_count);

  if (run.call_count == 0 || run.call_count <= run.config.calls_before_check) count_unchecked_call(run);
  if (run.messages_since_base == 0) failed(run);

  console.print_text("timeson = " + number_text(run.call_count));
  run.ratio = static_cast<float>(run.call_count) / static_cast<float>(run.messages_since_base);
  run.ratio_text = ratio_text_of(run.ratio);
  if (run.ratio > static_cast<float>(run.config.required_ratio)) failed(run);
  passed(run);
}

}  // namespace torva
