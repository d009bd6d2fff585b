#include "ratio/record_rewrite.h"

#include <cstdio>
#include <optional>

#include "base/error.h"
#include "base/numbers.h"
#include "files/line_cursor.h"
#include "ratio/door_trap.h"
#include "ratio/locations.h"
#include "ratio/user_file.h"

namespace torva {

namespace {

constexpr std::int32_t kLargestCount = 99999;

// The door's own account of the rewrite on the local screen, kept verbatim
// from the historical door because sysops and their logs know these texts:
// odd as they read, they are output, not leftovers, and are not to be tidied.
constexpr char kTraceRecordMissing[] = "line 357";    // the record vanished after the check
constexpr char kTraceRecordLine[] = "line481, I = ";  // before each line above the record
constexpr char kTraceFewCalls[] = "what?";            // a count below 10
constexpr char kTraceSomeCalls[] = "yo:";             // a count of 10 to 99
constexpr char kTraceCountedText[] = "ncal1$ =";      // the count as stored

// The caller's record is not in the file. The look for it is made under the
// lock that the rewrite then keeps, so the record cannot vanish between the
// look and the rewrite, and this is the one place it can be missed.
[[noreturn]] void record_missing(DoorRun& run, RewritePass pass, UserFileChange& change) {
  change.release();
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

namespace {

// The rewrite's account on the local screen, every line of the old file as
// it went into the new one, from the old file on `old_file`.
void trace_rewrite(DoorRun& run, RewritePass pass, long record_line, const Text& record_text, LineCursor& old_file,
                   std::int32_t new_count, const Text& counted, const Text& record) {
  Console& console = run.p.console;
  const bool after_check = pass == RewritePass::after_check;
  if (after_check) {
    console.print_text("***");
    console.print_line(left_part(record_text, 3));
  }
  // The line number trace is made once, since it never changes.
  const Text line_number_trace = kTraceRecordLine + printed_number(static_cast<std::int32_t>(record_line));
  const std::optional<std::string_view> before = after_check ? std::optional<std::string_view>(line_number_trace)
                                                             : std::nullopt;
  old_file.walk(record_line - 1, [&](std::string_view lines) { console.print_lines(lines, "---=", before); });
  old_file.take();  // the old record, which is not traced
  old_file.walk(-1, [&](std::string_view lines) { console.print_lines(lines, "--=---"); });
  console.print_line(after_check ? "line 487" : "line 781");
  console.print_line("        1 file(s) copied");
  print_counts(console, pass, new_count, counted);
  console.print_line(record);
}

// The record keeps the level to give back after a lowering. A caller the
// sysop has promoted (or moved) in the host to another checked level takes
// that level into the record, so that a later PASSED does not undo the
// promotion; a lowered caller keeps the record's level, which is the one to
// give back. Otherwise the key stays as it is written (a level written 010
// is still found by the key 010,NAME;).
Text key_to_write(const Config& config, const Text& caller_name, const DoorSys& door, const UserRecord& record) {
  const bool lowered = held_at_violator_level(config, door);
  const bool elsewhere = door.level_text != record.level && record.level_value != door.level;
  if (!lowered && elsewhere && trackable(config, caller_name, door)) return door.level_text + "," + caller_name + ";";
  return Text(record.key);
}

// Whether a line other than the caller's record carries `key` already: a
// second record of the caller under the new level, which the door never
// uses. Two records of one key would leave the sysop unable to tell which
// one the door counts, so the record keeps its key then.
bool key_taken(UserFileChange& change, const RecordKeys& keys, const Text& key) {
  bool taken = false;
  change.find(keys, [&](std::string_view line) { taken = taken || line.starts_with(key); });
  return taken;
}

}  // namespace

void rewrite_user_record(DoorRun& run, const Config& config, const Text& caller_name, const DoorSys& door,
                         RewritePass pass) {
  TrapLocation here(run.location, kLocRewrite);
  Files& files = run.p.files;

  // The lock is held from the look for the record until the new file is in
  // place, so no other node changes the file in between; and only that
  // long. Nothing goes to the screen meanwhile: a screen nobody reads (a
  // stalled terminal, a full pipe) would hold every node at its next call.
  UserFileChange change(files, user_file_name(config));
  // The lookup's word for the record holds while the file is unchanged
  // since, which spares a second look.
  const RecordKeys keys(config, caller_name);
  if (unchanged_since_lookup(run, caller_name, change.change_stamp())) {
    change.known_at(run.record_place.line, run.record_place.text);
  } else {
    change.find(keys);
  }
  if (change.line() == 0) record_missing(run, pass, change);

  // The record as it stands now (another node may have counted a call since
  // the lookup), its count one higher, its base as it is (as its number,
  // should it hold a DOS end mark that an editor left there).
  const Text found = change.text();
  const UserRecord now = parse_record(found);
  const std::int32_t new_count = now.calls >= kLargestCount ? kLargestCount : now.calls + 1;
  const Text counted = count_text(new_count);
  Text key = key_to_write(config, caller_name, door, now);
  if (key != now.key && key_taken(change, keys, key)) key = Text(now.key);
  const Text record = key + counted + ";" + base_text(now.base, now.base_value);

  // The old file, for the trace once the lock is gone: no other run
  // replaces it while we hold the lock, and nobody writes it once replaced.
  // The record stays on its line, so that the caller's first record from
  // the top is the one counted at every call.
  TextFile old = files.open(user_file_name(config), FileMode::read);
  change.commit(UserFileChange::Lines::crlf, record, std::nullopt);
  change.release();
  const long record_line = change.line();
  const Text record_text = change.text();

  LineCursor old_file(old);
  trace_rewrite(run, pass, record_line, record_text, old_file, new_count, counted, record);
  old.close();
  remove_old_scratch_files(run);
  if (pass == RewritePass::counting) {
    run.p.console.print_line("line 790");
    run.p.console.print_line("line 799");
  }
}

}  // namespace torva
