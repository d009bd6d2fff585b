#include "ratio/door_run.h"

#include "base/error.h"
#include "base/numbers.h"
#include "dos/command_tail.h"
#include "files/disk.h"
#include "files/file_bytes.h"
#include "ratio/config_file.h"
#include "ratio/decision.h"
#include "ratio/door_trap.h"
#include "ratio/drop_files.h"
#include "ratio/locations.h"
#include "ratio/record_rewrite.h"
#include "ratio/result_panels.h"
#include "ratio/user_file.h"

namespace torva {

namespace {

DoorTail take_command_tail(DoorRun& run, std::string_view tail) {
  TrapLocation here(run.location, kLocCommandTail);
  DoorTail command;
  if (long p = door_switch_position(tail); p > 0) {
    command.door_flag = true;
    run.p.console.print_line("Y");
  }
  if (tail.empty()) run.p.console.print_line("You Must Enter A Configuration File Name");
  command.config_name = door_config_name(tail);
  return command;
}

// The first lookup; nothing when the caller has no record. A caller
// without one gets one on a log-on run, when a record made now could be
// found at the next call; one whose record another node made meanwhile
// goes on with it, as though the lookup had found it.
std::optional<CallerRecord> look_up_caller(DoorRun& run, const Config& config, const Text& caller_name,
                                           const DoorSys& door, bool door_flag) {
  TrapLocation here(run.location, kLocFirstLookup);
  if (std::optional<Text> found = find_user_record(run, config, caller_name)) return caller_record(*found);
  if (door_flag) {
    run.p.console.print_line("NOT FOUND");
  } else if (trackable(config, caller_name, door)) {
    if (std::optional<Text> made = append_user_record(run, config, caller_name, door)) return caller_record(*made);
  } else {
    run.p.console.print_line("NOT TRACKED");
  }
  return std::nullopt;
}

// The test, and its traces on the local screen (for a caller who failed,
// the ratio's too, which has always come before SFDOORS.DAT is read).
RatioDecision test_caller(DoorRun& run, const Config& config, const DoorSys& door, const CallerRecord& record) {
  TrapLocation here(run.location, kLocEvaluate);
  const RatioDecision d = evaluate_ratio(config, record.calls, record.message_base, door.message_total);
  Console& console = run.p.console;
  console.print_text("MESSAGES -> ");
  console.print_line(d.messages_since_base);
  console.print_text("TIMES ON -> ");
  console.print_line(record.calls);
  if (d.ratio_worked_out) console.print_text("timeson = " + number_text(record.calls));
  if (d.verdict == Verdict::failed) print_ratio_trace(console, d);
  return d;
}

}  // namespace

void run_door(Platform& platform, std::string_view tail) {
  DoorRun run(platform);
  try {
    TrapLocation start(run.location, kLocStart);
    platform.console.clear_screen();
    const Text caller_name = read_caller_name(platform.disk, run.location);
    const DoorTail command = take_command_tail(run, tail);
    const DoorSys door = read_door_sys(platform, run.location);
    const Config config = read_config(run, command.config_name);
    const std::optional<CallerRecord> record = look_up_caller(run, config, caller_name, door, command.door_flag);
    if (!record) return;  // the first call is only recorded
    const RatioDecision decision = test_caller(run, config, door, *record);
    if (decision.verdict == Verdict::none) {
      // Not tested yet: counted, the skip files shown.
      rewrite_user_record(run, config, caller_name, door, RewritePass::counting);
      copy_skip_files(run, config, command.config_name);
      return;
    }
    // A menu-door run counts no call.
    if (!apply_verdict(run, config, caller_name, door, decision, record->level_given_back, command.door_flag) ||
        command.door_flag)
      return;
    rewrite_user_record(run, config, caller_name, door, RewritePass::after_check);
    write_result_panels(run, config, command.config_name, record->calls, decision);
  } catch (const TorvaError& error) {
    // The notice on the screen points at the configuration whatever failed;
    // the standard report says what did, for a sysop trying the door by hand.
    std::string report = "torva: " + std::string(error.what()) + " at " + std::to_string(run.location) + ", " +
                         std::string(location_meaning(run.location));
    if (const char drive = platform.disk.unmapped_drive(error.file()); error.number() == kDriveNotReady && drive) {
      report += "; drive " + std::string(1, drive) + ": is not mapped: " + drive_mapping_fix(drive);
    } else if (const auto* odd = dynamic_cast<const NotPlainFile*>(&error)) {
      report += "; " + error.file() + " is " + std::string(odd->kind()) +
                ", not a plain file: put the plain file in its place";
    }
    try {
      door_trap(platform, error.number(), run.location, report);
    } catch (const TorvaError& logging) {
      // The entry could not be written (the disk that failed the run is
      // full): the sysop still learns what failed first.
      throw ProgramExit{ExitStatus::error_report,
                        report + "; then, writing the error entry: " + std::string(logging.what())};
    }
  }
}

}  // namespace torva
