#include "ratio/record_rewrite.h"

#include <cstdio>

#include "frame/error.h"
#include "frame/numbers.h"
#include "ratio/locations.h"
#include "ratio/result_panels.h"
#include "ratio/user_file.h"

namespace torva {

namespace {

constexpr std::int32_t kLargestCount = 99999;
const char* const kFaultNotice[3] = {
    "ERROR ERROR ERROR. THIS ERROR IS NOT A PROBLEM WITH THE CONFIGURATION",
    "FILE: THE CALLER'S RECORD VANISHED FROM TRVUSER.DAT WHILE TORVA WAS USING",
    "IT. SEE TROUBLESHOOTING IN TORVA.DOC AND THE PROJECT'S DOCUMENTATION.",
};

[[noreturn]] void record_missing(DoorRun& run, bool with_line_357) {
  run.p.files.close_file(1);
  run.p.console.print_line("MAJOR ERROR!!!!!!!!!!!!!!!!!!");
  if (with_line_357) run.p.console.print_line("line 357");
  run.p.run_command("PAUSE");
  throw ProgramExit{ExitStatus::record_missing, {}};
}

void existence_test(DoorRun& run, bool with_line_357) {
  run.location = kLocRewrite;
  if (!find_user_record(run)) record_missing(run, with_line_357);
}

// Leftovers of the scratch files older versions joined the user file from.
void remove_old_scratch_files(DoorRun& run) {
  for (const char* name : {"trvtemp.$$1", "trvtemp.$$2"}) {
    if (run.p.disk.exists(name)) run.p.files.delete_file(name);
  }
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

  files.close_file(1);
  open_locked(run, 1);

  // First read: where the record stands. The lock is held until the new
  // file is in place, so nobody changes the file between the two reads.
  long line_total = 0, record_line = 0;
  Text found;
  while (!files.at_end(1)) {
    Text line = files.read_line(1);
    ++line_total;
    if (record_line == 0 && keys.matches(line)) {
      record_line = line_total;
      found = std::move(line);
    }
  }
  if (record_line == 0) {
    files.close_file(1);
    if (after_check) console.print_line("ERROR IN LINE 464");
    console.print_line("NOT FOUND");
    run.p.run_command("PAUSE");
    for (const char* line : kFaultNotice) console.print_line(line);
    throw ProgramExit{ExitStatus::record_missing, {}};
  }

  std::int32_t old_count = to_int32(number_value(middle_part(found, run.count_field_start, 5)));
  std::int32_t new_count = old_count >= kLargestCount ? kLargestCount : old_count + 1;
  Text level_text = run.stored_level;
  if (after_check) {
    level_text = record_level_text(found);
    console.print_text("***");
    console.print_line(left_part(found, 3));
  }

  // Second read: every other line into the new file, in order.
  Text name = user_file_name(run.config);
  constexpr int kLockedSlot = 1, kNewSlot = 2, kCopySlot = 3;
  files.open_text(name, kNewSlot, FileMode::replace);
  {
    // The locked file once more from its start, on a slot of its own.
    files.open_text(name, kCopySlot, FileMode::read);
    for (long i = 1; i <= line_total; ++i) {
      Text line = files.read_line(kCopySlot);
      if (i == record_line) continue;
      if (i < record_line) {
        if (after_check) {
          console.print_text("line481, I = ");
          console.print_line(static_cast<std::int32_t>(record_line));
        }
        console.print_text("---=");
      } else {
        console.print_text("--=---");
      }
      console.print_line(line);
      files.write_line(kNewSlot, line);
    }
    files.close_file(kCopySlot);
  }
  console.print_line(after_check ? "line 487" : "line 781");
  console.print_line("        1 file(s) copied");

  Text counted = count_text(new_count);
  if (after_check) {
    console.print_text(character(224) + ".");
    console.print_line(new_count);
    if (new_count < 10) {
      console.print_line("what?");
    } else if (new_count <= 99) {
      console.print_text("yo:");
      console.print_line(counted);
    }
  } else {
    console.print_text("ncall& =");
    console.print_text(new_count);
    console.print_line(";");
    console.print_text("ncall$ =");
    console.print_line(plain_digits(new_count));
    console.print_text("ncal1$ =");
    console.print_line(counted);
  }
  Text record = level_text + "," + run.caller_name + ";" + counted + ";" + run.message_base_text;
  console.print_line(record);
  files.write_line(kNewSlot, record);
  files.close_file(kNewSlot);     // the new file replaces the old one here
  files.close_file(kLockedSlot);  // and the lock goes
  remove_old_scratch_files(run);
  if (!after_check) {
    console.print_line("line 790");
    console.print_line("line 799");
  }
}

void finish_checked_run(DoorRun& run) {
  existence_test(run, true);
  rewrite_user_record(run, RewritePass::after_check);
  write_result_panels(run);
  throw ProgramExit{};
}

void count_unchecked_call(DoorRun& run) {
  existence_test(run, false);
  rewrite_user_record(run, RewritePass::counting);
  copy_skip_files(run);
  throw ProgramExit{};
}

}  // namespace torva
