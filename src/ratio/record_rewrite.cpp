#include "ratio/record_rewrite.h"

#include <cstdio>
#include <optional>

#include "frame/error.h"
#include "frame/line_split.h"
#include "frame/numbers.h"
#include "frame/replace.h"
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

// Copies the lines read from one slot into the new file. Lines that end in
// CR LF stand in the new file exactly as in the old one, so a run of them is
// copied in one piece by the system, as cp would; any other line is written
// with CR LF.
class LineCopier {
 public:
  LineCopier(Files& files, int from, int to)
      : files_(files), from_(from), to_(to), start_(files.read_offset(from)), end_(start_) {}
  // The next line read on `from`, which ends at `line_end` in its file.
  void take(const SplitLine& line, long long line_end) {
    if (line.crlf) {
      end_ = line_end;
      return;
    }
    flush();
    files_.write_line(to_, line.text);
    start_ = end_ = line_end;
  }
  void flush() {
    if (end_ > start_) files_.copy_bytes(from_, start_, end_ - start_, to_);
    start_ = end_;
  }

 private:
  Files& files_;
  int from_, to_;
  long long start_, end_;  // the run of lines not yet copied
};

// Copies the lines of `slot` with `copier`: up to `count` lines, or to the
// end of the file when count is negative.
void copy_lines(Files& files, int slot, LineCopier& copier, long count) {
  while (count != 0) {
    std::string_view ahead = files.lines_ahead(slot);
    if (ahead.empty()) {
      if (count > 0) raise_error(kInputPastEnd, files.path(slot));
      break;
    }
    const long long offset = files.read_offset(slot);
    std::string_view rest = ahead;
    for (; count != 0 && !rest.empty(); --count) {
      SplitLine line = take_line(rest);
      copier.take(line, offset + static_cast<long long>(ahead.size() - rest.size()));
    }
    files.skip_read(slot, ahead.size() - rest.size());
  }
  copier.flush();
}

// Traces the lines of `slot` on the screen, as copy_lines counts them. Each
// run of lines read ahead goes to the screen at once.
void trace_lines(Files& files, int slot, Console& console, long count, std::string_view head,
                 std::optional<std::string_view> before) {
  while (count != 0) {
    std::string_view ahead = files.lines_ahead(slot);
    if (ahead.empty()) return;
    std::string_view rest = ahead;
    for (; count != 0 && !rest.empty(); --count) take_line(rest);
    std::string_view lines = ahead.substr(0, ahead.size() - rest.size());
    console.print_lines(lines, head, before);
    files.skip_read(slot, lines.size());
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

void rewrite_user_record(DoorRun& run, RewritePass pass) {
  run.location = kLocRewrite;
  Console& console = run.p.console;
  Files& files = run.p.files;
  const bool after_check = pass == RewritePass::after_check;
  RecordKeys keys(run.config, run.caller_name);

  // The lock is held from the look for the record until the new file is in
  // place, so no other node changes the file in between; and only that
  // long. Nothing goes to the screen meanwhile: a screen nobody reads (a
  // stalled terminal, a full pipe) would hold every node at its next call.
  files.close_file(kLockedSlot);
  open_locked(run, kLockedSlot);
  const bool unchanged = unchanged_since_lookup(run, stamp_of(files, kLockedSlot));
  long record_line = 0;
  Text found;
  if (unchanged) {
    record_line = run.record_place.line;
    found = run.record_place.text;
  } else {
    FoundRecord record = read_to_record(files, kLockedSlot, keys);
    record_line = record.line;
    found = std::move(record.text);
  }
  if (record_line == 0) record_missing(run, pass);

  // The record as it stands now: another node may have counted a call since
  // the lookup. Its key text stays as it is (a level written 010 is still
  // found by the key 010,NAME;), and so does its message base.
  const RecordFields fields = record_fields(found);
  std::int32_t old_count = field_value(fields.count);
  std::int32_t new_count = old_count >= kLargestCount ? kLargestCount : old_count + 1;
  const Text counted = count_text(new_count);
  const Text record = Text(fields.key) + counted + ";" + Text(fields.message_base);

  Text name = user_file_name(run.config);
  // The old file, for the trace once the lock is gone: no other run
  // replaces it while we hold the lock, and nobody writes it once replaced.
  files.open_text(name, kTraceSlot, FileMode::read);
  files.open_text(name, kNewSlot, FileMode::replace);
  // The lines above the record: from the locked slot itself when the file
  // is as the lookup left it, otherwise read again from the top (the locked
  // slot then already stands just below the record).
  const int above_slot = unchanged ? kLockedSlot : kAboveSlot;
  if (!unchanged) files.open_text(name, kAboveSlot, FileMode::read);
  LineCopier above(files, above_slot, kNewSlot);
  copy_lines(files, above_slot, above, record_line - 1);
  if (unchanged) {
    // The record itself, dropped; it must be the one the lookup found.
    if (files.read_line_view(kLockedSlot) != found) raise_error(kDeviceError, name);
  } else {
    files.close_file(kAboveSlot);
  }
  LineCopier below(files, kLockedSlot, kNewSlot);
  copy_lines(files, kLockedSlot, below, -1);
  files.write_line(kNewSlot, record);
  files.close_file(kNewSlot);     // the new file replaces the old one here
  files.close_file(kLockedSlot);  // and the lock goes

  // The trace, from the old file: every line as it was copied.
  if (after_check) {
    console.print_text("***");
    console.print_line(left_part(found, 3));
  }
  // The line number trace is made once, since it never changes.
  const Text line_number_trace = kTraceRecordLine + printed_number(static_cast<std::int32_t>(record_line));
  trace_lines(files, kTraceSlot, console, record_line - 1, "---=",
              after_check ? std::optional<std::string_view>(line_number_trace) : std::nullopt);
  files.read_line_view(kTraceSlot);  // the old record, which is not traced
  trace_lines(files, kTraceSlot, console, -1, "--=---", std::nullopt);
  files.close_file(kTraceSlot);
  console.print_line(after_check ? "line 487" : "line 781");
  console.print_line("        1 file(s) copied");
  print_counts(console, pass, new_count, counted);
  console.print_line(record);
  remove_old_scratch_files(run);
  if (!after_check) {
    console.print_line("line 790");
    console.print_line("line 799");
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
