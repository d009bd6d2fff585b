#include "sysop/user_edit.h"

#include <cstdint>
#include <limits>

#include "frame/error.h"
#include "frame/file_queries.h"
#include "frame/line_split.h"
#include "frame/modes.h"
#include "frame/numbers.h"
#include "frame/text.h"
#include "ratio/record_rewrite.h"
#include "ratio/user_file.h"
#include "sysop/check_log.h"
#include "sysop/sysop_board.h"

namespace torva {

namespace {

constexpr std::string_view kCommand = "user";
constexpr int kLockedSlot = 1, kNewSlot = 2;

struct UserOptions {
  Text name;
  Text config_name = "TRV.CFG";
  bool config_named = false;
  RecordChange change;
  std::vector<Text> logs;
};

UserOptions read_options(const std::vector<std::string>& words) {
  UserOptions options;
  Words w(kCommand, words);
  // A first word that is an option means the name was left out.
  if (w.done() || w.peek().starts_with("--"))
    give_up(kCommand, "name the caller: torva user NAME [CONFIG] ...; see torva --help");
  options.name = w.next();
  while (!w.done()) {
    const std::string& word = w.next();
    const Text option = lower_case(word);
    if (option == "--level") {
      options.change.level = w.value_of(word);
    } else if (option == "--reset") {
      options.change.reset = true;
    } else if (option == "--base") {
      options.change.base = w.value_of(word);
    } else if (option == "--remove") {
      options.change.remove = true;
    } else if (option == "--log") {
      options.logs.push_back(w.value_of(word));
    } else if (word.starts_with("-") || options.config_named) {
      w.unknown(word);
    } else {
      options.config_name = word;
      options.config_named = true;
    }
  }
  const RecordChange& c = options.change;
  if (c.remove && (c.level || c.reset || c.base)) give_up(kCommand, "--remove takes no other change");
  if (c.base && !all_digits(*c.base)) give_up(kCommand, "--base takes a number of messages, digits only");
  // The door reads a larger base as the largest it can hold, not as written.
  if (c.base && (c.base->size() > 10 || std::stoll(*c.base) > std::numeric_limits<std::int32_t>::max()))
    give_up(kCommand, "--base takes at most 2147483647 messages, the most the door can count");
  return options;
}

// A new level must be one the door finds records under: a checked level,
// written exactly as the configuration writes it.
void check_level(const Config& config, const Text& level, std::string_view config_name) {
  if (!all_digits(level) || level.size() > 3 || level == "0" || level.front() == '0')
    give_up(kCommand, "--level takes a security level from 1 to 999, digits only");
  if (!checked_level(config, level))
    give_up(kCommand, "level " + level + " is not among the checked levels (lines 10 to 15 of " +
                          std::string(config_name) + "), so the door would never find the record; add it there first");
}

// Where the caller's record stands in the locked file.
struct RecordPlace {
  Text text;
  long long start = -1, end = 0;  // its bytes, its line end included
  bool new_key_taken = false;     // another line already has the key the change makes
  Text other_levels;              // levels of records of that name that the door does not look under
};

RecordPlace find_record(Files& files, int slot, const RecordKeys& keys, const Text& name, const Text& new_key) {
  RecordPlace place;
  for (std::string_view ahead; !(ahead = files.lines_ahead(slot)).empty();) {
    const long long offset = files.read_offset(slot);
    for (std::string_view rest = ahead; !rest.empty();) {
      const long long start = offset + static_cast<long long>(ahead.size() - rest.size());
      std::string_view line = take_line(rest).text;
      const long long end = offset + static_cast<long long>(ahead.size() - rest.size());
      if (place.start < 0 && keys.matches(line)) {
        place = {Text(line), start, end, place.new_key_taken, place.other_levels};
        continue;
      }
      if (!new_key.empty() && line.starts_with(new_key)) place.new_key_taken = true;
      RecordParts parts = record_parts(line);
      if (parts.name == name && line.find(';') != std::string_view::npos && !keys.matches(line))
        place.other_levels += (place.other_levels.empty() ? "" : ", ") + Text(parts.level);
    }
    files.skip_read(slot, ahead.size());
  }
  return place;
}

// After a removal: a caller whose last check failed is still at the
// violator level in the host, which only a PASSED would have changed.
std::string removal_warning(const CheckLog& log, const UserOptions& options, const Text& level) {
  const LastCheck* last = log.last_of(options.name);
  if (!last || !last->failed) return {};
  return "torva user: " + options.name + " was lowered at the last check (" + Text(last->date()) +
         ") and the host still holds the violator level: give the caller level " + level +
         " back in the host's user editor (sfhost level DIR NAME " + level + " on the stand-in)";
}

}  // namespace

Text changed_record(DoorRun& run, const Text& line, const RecordChange& change) {
  read_user_record(run, line);
  const Text level = change.level ? *change.level : run.stored_level;
  const std::int32_t count = change.reset ? 0 : run.call_count;
  const Text base = change.base ? *change.base : run.message_base_text;
  Text record = level + "," + run.caller_name + ";" + count_text(count) + ";" + base;
  // Read back as the door will read it: a field it would read otherwise is refused.
  DoorRun reader(run.p);
  read_user_record(reader, record);
  if (reader.stored_level != level || reader.call_count != count || reader.message_base_text != base)
    give_up(kCommand, "the door would not read the record " + record + " as written; nothing was changed");
  return record;
}

void run_user_edit(Platform& platform, const std::vector<std::string>& words) {
  const UserOptions options = read_options(words);
  DoorRun run(platform);
  load_config(run, kCommand, options.config_name);
  run.caller_name = options.name;
  const RecordChange& change = options.change;
  if (change.level) check_level(run.config, *change.level, options.config_name);
  // Read before anything changes, for the warning after a removal.
  const CheckLog log = change.remove ? read_check_logs(platform, options.logs, kCommand, options.config_name) : CheckLog{};

  Files& files = platform.files;
  Console& console = platform.console;
  Text before, after, file;
  try {
    // The lock is held from the look for the record until the new file is
    // in place, as the door holds it, so no count of another node is lost.
    open_locked(run, kLockedSlot);
    file = files.path(kLockedSlot);
    const Text new_key = change.level ? *change.level + "," + options.name + ";" : Text{};
    RecordPlace place = find_record(files, kLockedSlot, RecordKeys(run.config, options.name), options.name, new_key);
    if (place.start < 0) {
      files.close_file(kLockedSlot);
      std::string line = "torva user: " + file + ": no record of \"" + options.name +
                         "\" under the checked levels; nothing was changed; torva report lists the callers";
      if (!place.other_levels.empty())
        line += " (the file holds one under level " + place.other_levels + ", which is not checked)";
      throw ProgramExit{ExitStatus::not_done, line};
    }
    before = place.text;
    read_user_record(run, before);
    if (!change.any()) {
      files.close_file(kLockedSlot);
      console.print_line("record: " + before);
      return;
    }
    if (place.new_key_taken)
      give_up(kCommand, file + " already holds a record of \"" + options.name + "\" under level " + *change.level +
                            "; remove one of them first");
    after = change.remove ? Text{} : changed_record(run, place.text, change);
    if (after != before) {
      const long long size = stamp_of(files, kLockedSlot).size;
      files.open_text(user_file_name(run.config), kNewSlot, FileMode::replace);
      files.copy_bytes(kLockedSlot, 0, place.start, kNewSlot);
      if (!change.remove) files.write_line(kNewSlot, after);
      files.copy_bytes(kLockedSlot, place.end, size - place.end, kNewSlot);
      files.close_file(kNewSlot);  // the new file replaces the old one here
    }
    files.close_file(kLockedSlot);  // and the lock goes
  } catch (const TorvaError& error) {
    give_up_on(platform, kCommand, BoardFile::user_file, file.empty() ? user_file_name(run.config) : file, error,
               options.config_name);
  }
  console.print_line("before: " + before);
  console.print_line(change.remove ? Text("after:  (removed)") : "after:  " + after);
  if (after == before) console.print_line("(the record was already so; the file was left as it was)");
  if (change.remove) {
    if (std::string warning = removal_warning(log, options, run.stored_level); !warning.empty())
      throw ProgramExit{ExitStatus::ok, warning};
  }
}

}  // namespace torva
