#include "ratio/record_rewrite.h"

#include <cstdio>
#include <optional>

#include "frame/error.h"
#include "frame/line_cursor.h"
#include "frame/numbers.h"
#include "ratio/locations.h"
#include "ratio/result_panels.h"
#include "ratio/user_file.h"

namespace torva {

namespace {

constexpr std::int32_t kLargestCount = 99999;
constexpr int kLockedSlot = 1, kNewSlot = 2, kAboveSlot = 3, kTraceSlot = 4;

// The door's own account of the rewrite on the local screen, kept verbatim
// from the historical door because sysops and their logs know these texts:
// odd as they read, they are output, not leftovers, and are not to be tidied.
constexpr char kTraceRecordMissing[] = "line 357";       // the record vanished after the check
constexpr char kTraceRecordLine[] = "line481, I = ";     // before each line above the record
constexpr char kTraceFewCalls[] = "what?";               // a count below 10
constexpr char kTraceSomeCalls[] = "yo:";                // a count of 10 to 99
constexpr char kTraceCountedText[] = "ncal1$ =";         // the count as stored

// The caller's record is not in the file. The look for it is made under the
// lock that the rewrite then keeps, so the record cannot vanish between the
// look and the rewrite, and this is the one place it can be missed.
[[noreturn]] void record_missing(DoorRun& run, RewritePass pass) {
  run.p.files.close_file(kLockedSlot);
  run.p.console.print_line("MAJOR ERROR!!!!!!!!!!!!!!!!!!");
  if (pass == RewritePass::after_check) run.p.console.print_line(kTraceRecordMissing);
  run.p.run_command("PAUSE");
  throw ProgramExit{ExitStatus::record_missing, {}};
}

// Leftovers of the scratch files older versions joined the user file from
// (DOS wrote them in capitals). Looked for by their spellings alone, so that
// a long board directory is not read at every call.
void remove_old_scratch_files(DoorRun& run) {
  for (const char* name : {"TRVTEMP.$$1", "TRVTEMP.$$2", "trvtemp.$$1", "trvtemp.$$2"}) {
    run.p.disk.remove_if_spelled(name);
  }
}

void print_counts(Console& console, RewritePass pass, std::int32_t new_count, const Text& counted) {
  if (pass == RewritePass::after_check) {
    console.print_text(character(224) + ".");
    console.print_line(new_count);
    if (new_count < 10) {
      console.print_line(kTraceFewCalls);
    } else if (new_count <= 99) {
      console.print_text(kTraceSomeCalls);
      console.print_line(counted);
    }
    return;
  }
  console.print_text("ncall& =");
  console.print_text(new_count);
  console.print_line(";");
  console.print_text("ncall$ =");
  console.print_line(plain_digits(new_count));
  console.print_text(kTraceCountedText);
  console.print_line(counted);
}

}  // namespace

Text count_text(std::int32_t count) {
  if (count > kLargestCount) count = kLargestCount;
  if (count < 0) count = 0;
  char digits[8];
  std::snprintf(digits, sizeof digits, "%05d", count);
  return digits;
}

namespace {

// The caller's record in the locked file: where it stands, its text, and
// whether the last lookup's word for it held (the file unchanged since),
// which spares a second look. Line 0 when it is not there.
struct RecordAt {
  long line = 0;
  Text text;
  bool cached = false;
};

RecordAt locate_record(DoorRun& run, LineCursor& locked) {
  if (unchanged_since_lookup(run, stamp_of(run.p.files, kLockedSlot)))
    return {run.record_place.line, run.record_place.text, true};
  LineCursor::Found found = find_record(locked, RecordKeys(run.config, run.caller_name));
  return {found.line, std::move(found.text), false};
}

// The user file anew: every line but the record as it stands, then
// `record` as the last line; in place when this returns. `locked` stands
// at the top of the file when the record was cached, otherwise just below
// the record.
void write_without_record(DoorRun& run, const RecordAt& at, const Text& record, LineCursor& locked) {
  Files& files = run.p.files;
  const Text name = user_file_name(run.config);
  files.open_text(name, kNewSlot, FileMode::replace);
  if (at.cached) {
    locked.copy_to(kNewSlot, at.line - 1);
    // The record itself, dropped; it must be the one the lookup found.
    if (locked.take() != at.text) raise_error(kDeviceError, name);
  } else {
    files.open_text(name, kAboveSlot, FileMode::read);
    LineCursor(files, kAboveSlot).copy_to(kNewSlot, at.line - 1);
    files.close_file(kAboveSlot);
  }
  locked.copy_to(kNewSlot, -1);
  files.write_line(kNewSlot, record);
  files.close_file(kNewSlot);
}

// The rewrite's account on the local screen, every line of the old file as
// it went into the new one, from the old file on `old_file`.
void trace_rewrite(DoorRun& run, RewritePass pass, const RecordAt& at, LineCursor& old_file,
                   std::int32_t new_count, const Text& counted, const Text& record) {
  Console& console = run.p.console;
  const bool after_check = pass == RewritePass::after_check;
  if (after_check) {
    console.print_text("***");
    console.print_line(left_part(at.text, 3));
  }
  // The line number trace is made once, since it never changes.
  const Text line_number_trace = kTraceRecordLine + printed_number(static_cast<std::int32_t>(at.line));
  old_file.show(console, at.line - 1, "---=",
                after_check ? std::optional<std::string_view>(line_number_trace) : std::nullopt);
  old_file.take();  // the old record, which is not traced
  old_file.show(console, -1, "--=---");
  console.print_line(after_check ? "line 487" : "line 781");
  console.print_line("        1 file(s) copied");
  print_counts(console, pass, new_count, counted);
  console.print_line(record);
}

}  // namespace

void rewrite_user_record(DoorRun& run, RewritePass pass) {
  run.location = kLocRewrite;
  Files& files = run.p.files;

  // The lock is held from the look for the record until the new file is in
  // place, so no other node changes the file in between; and only that
  // long. Nothing goes to the screen meanwhile: a screen nobody reads (a
  // stalled terminal, a full pipe) would hold every node at its next call.
  files.close_file(kLockedSlot);
  open_locked(run, kLockedSlot);
  LineCursor locked(files, kLockedSlot);
  const RecordAt at = locate_record(run, locked);
  if (at.line == 0) record_missing(run, pass);

  // The record as it stands now (another node may have counted a call since
  // the lookup), its count one higher. Its key text stays as it is (a level
  // written 010 is still found by the key 010,NAME;), and so does its base.
  const RecordFields fields = record_fields(at.text);
  const std::int32_t old_count = field_value(fields.count);
  const std::int32_t new_count = old_count >= kLargestCount ? kLargestCount : old_count + 1;
  const Text counted = count_text(new_count);
  const Text record = Text(fields.key) + counted + ";" + Text(fields.message_base);

  // The old file, for the trace once the lock is gone: no other run
  // replaces it while we hold the lock, and nobody writes it once replaced.
  files.open_text(user_file_name(run.config), kTraceSlot, FileMode::read);
  write_without_record(run, at, record, locked);
  files.close_file(kLockedSlot);  // the lock goes

  LineCursor old_file(files, kTraceSlot);
  trace_rewrite(run, pass, at, old_file, new_count, counted, record);
  files.close_file(kTraceSlot);
  remove_old_scratch_files(run);
  if (pass == RewritePass::counting) {
    run.p.console.print_line("line 790");
    run.p.console.print_line("line 799");
  }
}

void finish_checked_run(DoorRun& run) {
  rewrite_user_record(run, RewritePass::after_check);
  write_result_panels(run);
}

void count_unchecked_call(DoorRun& run) {
  rewrite_user_record(run, RewritePass::counting);
  copy_skip_files(run);
}

}  // namespace torva
