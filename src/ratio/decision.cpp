#include "ratio/decision.h"

#include <optional>

#include "base/error.h"
#include "base/numbers.h"
#include "ratio/activity_log.h"
#include "ratio/door_trap.h"
#include "ratio/drop_files.h"
#include "ratio/locations.h"
#include "ratio/user_file.h"

namespace torva {

namespace {

// The level text at the front of the record, as the PASSED trace shows it.
Text front_level(const Text& line) {
  long comma = search(line, ",");
  return comma >= 2 && comma <= 4 ? left_part(line, comma - 1) : Text{};
}

// SFDOORS.DAT read again before it is written. The host's file is read a
// second time here: one that names another caller now (another node's, a
// file put in its place) is not this caller's, and nothing is written into
// it or about it.
DropFile read_drop_file_again(DoorRun& run, const Text& caller_name, const RatioDecision& decision) {
  TrapLocation here(run.location, kLocDropRead);
  std::string bytes = read_drop_bytes(run.p.disk);
  if (decision.verdict == Verdict::passed) print_ratio_trace(run.p.console, decision);
  DropFile drop = split_drop_file(bytes);
  if (drop.lines[1] != caller_name) raise_error(kFileChanged, "SFDOORS.DAT");
  return drop;
}

// The record looked up again before SFDOORS.DAT is written. When it has
// gone, nothing is written; a log-on run makes a new record if it can.
std::optional<Text> second_lookup(DoorRun& run, const Config& config, const Text& caller_name, const DoorSys& door,
                                  Verdict verdict, bool door_flag) {
  TrapLocation here(run.location, kLocSecondLookup);
  std::optional<Text> found = find_user_record(run, config, caller_name);
  if (!found && !door_flag && trackable(config, caller_name, door)) append_user_record(run, config, caller_name, door);
  if (found && verdict == Verdict::passed) {
    run.p.console.print_text("Security in data file: ");
    run.p.console.print_line(front_level(*found));
  }
  return found;
}

}  // namespace

void print_ratio_trace(Console& console, const RatioDecision& decision) {
  console.print_text("ratio;");
  console.print_line(decision.ratio);
}

Text ratio_text_of(float ratio) {
  long keep = ratio >= 1000 ? 6 : ratio >= 100 ? 5 : ratio >= 10 ? 4 : 3;
  // Cut from the exponent form, 1/30 (3.333333E-02) would read 3.3.
  return left_part(strip_leading_blanks(fixed_number_text(ratio)), keep);
}

RatioDecision evaluate_ratio(const Config& config, std::int32_t calls, std::int32_t message_base,
                             std::int32_t message_total) {
  RatioDecision d;
  long long since = static_cast<long long>(message_total) - message_base;
  d.messages_since_base = to_int32(static_cast<double>(since));
  if (calls == 0 || calls <= config.calls_before_check) return d;
  if (d.messages_since_base == 0) {
    d.verdict = Verdict::failed;
    return d;
  }
  d.ratio_worked_out = true;
  d.ratio = static_cast<float>(calls) / static_cast<float>(d.messages_since_base);
  d.ratio_text = ratio_text_of(d.ratio);
  d.verdict = d.ratio > static_cast<float>(config.required_ratio) ? Verdict::failed : Verdict::passed;
  return d;
}

bool apply_verdict(DoorRun& run, const Config& config, const Text& caller_name, const DoorSys& door,
                   const RatioDecision& decision, const Text& level_given_back, bool door_flag) {
  const bool passed = decision.verdict == Verdict::passed;
  const DropFile drop = read_drop_file_again(run, caller_name, decision);
  if (!second_lookup(run, config, caller_name, door, decision.verdict, door_flag)) return false;
  // A caller who passes gets the record's level back only from the violator
  // level; one the host holds at any other level (promoted since the record
  // was made, say) keeps it.
  const bool lowered = held_at_violator_level(config, door);
  const Text& level = !passed ? config.violator_level : lowered ? level_given_back : drop.lines[kDropLevelLine - 1];
  write_drop_file(run, drop, level, passed);
  append_log_line(run, caller_name, decision.verdict, decision.ratio_text);
  return true;
}

}  // namespace torva
