#include "sysop/user_edit.h"

#include <cstdint>
#include <limits>
#include <optional>

#include "base/command_words.h"
#include "base/error.h"
#include "base/line_split.h"
#include "base/numbers.h"
#include "base/text.h"
#include "ratio/config_file.h"
#include "ratio/record_rewrite.h"
#include "ratio/user_file.h"
#include "sysop/check_log.h"
#include "sysop/report.h"
#include "sysop/sysop_board.h"

namespace torva {

namespace {

constexpr std::string_view kCommand = "user";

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
  bool named = false;
  while (!w.done()) {
    const Words::Word word = w.next();
    const Text option = word.option ? lower_case(word.text) : Text();
    if (option == "--level") {
      options.change.level = w.value_of(word.text);
    } else if (option == "--reset") {
      options.change.reset = true;
    } else if (option == "--base") {
      options.change.base = w.value_of(word.text);
    } else if (option == "--remove") {
      options.change.remove = true;
    } else if (option == "--log") {
      options.logs.push_back(w.value_of(word.text));
    } else if (word.option || options.config_named) {
      w.unknown(word);
    } else if (!named) {
      options.name = word.text;
      named = true;
    } else {
      options.config_name = word.text;
      options.config_named = true;
    }
  }
  if (!named)
    w.give_up(
        "name the caller: torva user NAME [CONFIG] ... (a name that begins with - after --); "
        "torva user --help lists the options");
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
    give_up(kCommand, "--level takes a security level from 1 to 999, digits only, without a leading 0");
  if (!checked_level(config, level))
    give_up(kCommand, "level " + level + " is not among the checked levels (lines 10 to 15 of " +
                          std::string(config_name) + "), so the door would never find the record; add it there first");
}

// What the look for the record saw besides the record.
struct Around {
  bool new_key_taken = false;  // another line already has the key the change makes
  Text other_levels;           // levels of records of that name that the door does not look under
  Text also_checked;           // a later record of that name the door finds once the first is gone
  long also_checked_line = 0;
  Text other_case;  // a name that differs from the one typed in letter case only
};

bool same_but_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size() || a == b) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// After a removal or a reset: a caller whose last check FAILED was lowered
// then, and only a PASSED would have given the level back. TORVA knows its
// check, not the level the host holds now, so it says what to look for.
std::string lowered_warning(const CheckLog& log, const UserOptions& options, const Config& config, const Text& level) {
  const LastCheck* last = log.last_of(options.name);
  if (!last || !last->failed) return {};
  return "torva user: " + failed_check_text(options.name, *last, config.violator_level, level) +
         " in the host's user editor (sfhost level DIR " + shell_word(options.name) + " " + level + " on the stand-in)";
}

// The record and what it means: what TORVA knows from its own files, not
// the level the host holds now.
void show_record(Console& console, const Config& config, const Text& line, const LastCheck* last, bool own_log) {
  const UserRecord record = parse_record(line);
  console.print_line("record:      " + line);
  console.print_line("level back:  " + record.level_given_back() + " (given back at a PASSED)");
  console.print_line("calls:       " + std::to_string(record.calls) + " counted");
  console.print_line("base:        " + std::to_string(record.base_value) + " messages (entered before counting began)");
  const std::string logs = own_log ? "TRV.LOG" : "the logs named";
  if (!last) {
    console.print_line("last check:  none in " + logs);
  } else {
    const Text ratio = last->ratio_text.empty() ? Text("no message since the base")
                                                : "ratio 1:" + Text(last->ratio_text);
    console.print_line("last check:  " + Text(last->date) + " " + Text(last->time) +
                       (last->failed ? " FAILED, " : " PASSED, ") + ratio + " (from " + logs + ")");
  }
  const std::int32_t to_go = calls_to_go(config, record.calls);
  console.print_line(to_go == 0
                         ? std::string("next check:  at the next call")
                         : "next check:  after " + std::to_string(to_go) + (to_go == 1 ? " more call" : " more calls"));
}

// Notes in `around` what a line other than the record shows of the name.
void note_line_around(Around& around, std::string_view line, const Config& config, const RecordKeys& keys,
                      const Text& name, std::string_view new_key) {
  if (!new_key.empty() && line.starts_with(new_key)) around.new_key_taken = true;
  // Most lines hold another name, of another length: those go unparsed.
  const size_t key_end = line.find(';'), comma = line.find(',');
  if (key_end == std::string_view::npos || comma >= key_end || key_end - comma - 1 != name.size()) return;
  // The record's level and name as parse_record takes them, without
  // its copies: a board of a million callers of names alike passes here.
  const std::string_view level = line.substr(0, comma), its_name = line.substr(comma + 1, key_end - comma - 1);
  if (its_name == name) {
    if (keys.matches(line)) {
      if (around.also_checked.empty()) around.also_checked = Text(line);
    } else {
      around.other_levels += (around.other_levels.empty() ? "" : ", ") + Text(level);
    }
  } else if (around.other_case.empty() && same_but_case(its_name, name) && checked_level(config, level)) {
    around.other_case = Text(its_name);
  }
}

// Looks for the caller's record in the locked file, and at every other line.
Around look_for_record(UserFileChange& edit, const Config& config, const UserOptions& options) {
  Around around;
  const Text new_key = options.change.level ? *options.change.level + "," + options.name + ";" : Text{};
  const RecordKeys keys(config, options.name);
  edit.find(keys, [&](std::string_view line) { note_line_around(around, line, config, keys, options.name, new_key); });
  return around;
}

std::string no_record_line(const Text& file, const Text& name, const Around& around) {
  std::string line = "torva user: " + file + ": no record of \"" + name + "\"";
  if (!around.other_case.empty())
    line += "; the door matches case: \"" + around.other_case + "\" has one";
  else
    line += " under the checked levels";
  line += "; nothing was changed; torva report lists the callers";
  if (!around.other_levels.empty())
    line += " (the file holds one under level " + around.other_levels + ", which is not checked)";
  return line;
}

// A record changed: as it was, as it is (empty when removed), its line,
// and what the look saw around it.
struct RecordEdit {
  Text before, after;
  long line = 0;
  Around around;
};

// Shows the caller's record when no change is asked (and returns none),
// or changes it.
std::optional<RecordEdit> show_or_change_record(Platform& platform, const Config& config, const UserOptions& options,
                                                const CheckLog& log) {
  const RecordChange& change = options.change;
  Text file;
  try {
    // The lock is held from the look for the record until the new file is
    // in place, as the door holds it, so no count of another node is lost.
    refuse_unless_plain(platform, user_file_name(config));
    UserFileChange edit(platform.files, user_file_name(config));
    file = edit.path();
    RecordEdit done;
    done.around = look_for_record(edit, config, options);
    done.line = edit.line();
    if (done.line == 0) {
      edit.release();
      throw ProgramExit{ExitStatus::not_done, no_record_line(file, options.name, done.around)};
    }
    done.before = edit.text();
    if (!change.any()) {
      edit.release();
      show_record(platform.console, config, done.before, log.last_of(options.name), options.logs.empty());
      return std::nullopt;
    }
    if (done.around.new_key_taken)
      give_up(kCommand, file + " already holds a record of \"" + options.name + "\" under level " + *change.level +
                            "; remove one of them first");
    done.after = change.remove ? Text{} : changed_record(done.before, change);
    if (done.after != done.before)
      edit.commit(UserFileChange::Lines::kept, change.remove ? std::nullopt : std::optional<Text>(done.after),
                  std::nullopt);
    edit.release();
    return done;
  } catch (const TorvaError& error) {
    give_up_on(platform, kCommand, BoardFile::user_file, file.empty() ? user_file_name(config) : file, error,
               options.config_name);
  }
}

void print_change(Console& console, const UserOptions& options, const RecordEdit& done) {
  const bool removed = options.change.remove;
  console.print_line("before: " + done.before);
  console.print_line(removed ? Text("after:  (removed)") : "after:  " + done.after);
  if (done.after == done.before) console.print_line("(the record was already so; the file was left as it was)");
  if (removed && !done.around.also_checked.empty())
    console.print_line("(the door used this record, line " + std::to_string(done.line) +
                       "; it now finds the other record of \"" + options.name +
                       "\" still in the file: " + done.around.also_checked + ")");
}

}  // namespace

Text changed_record(const Text& line, const RecordChange& change) {
  const UserRecord now = parse_record(line);
  // The key's level stays as it is written (010 too): the door finds the
  // record by that text.
  const Text level = change.level ? *change.level : Text(now.level);
  const std::int32_t count = change.reset ? 0 : now.calls;
  const Text base = change.base ? *change.base : base_text(now.base, now.base_value);
  Text record = format_record(level, now.name, count, base);
  // Read back as the door will read it: a field it would read otherwise is refused.
  const UserRecord read = parse_record(record);
  if (read.level != level || read.calls != count || read.base != base)
    give_up(kCommand, "the door would not read the record " + record + " as written; nothing was changed");
  return record;
}

namespace {

// `torva user JANE ROE`: the second word, taken for a configuration that is
// not there, makes with the first the name of a record of the board the
// default configuration names. Ends the command with the hint to quote.
void hint_at_unquoted_name(Platform& platform, const UserOptions& options) {
  if (!options.config_named || platform.disk.exists(options.config_name) || !platform.disk.exists("TRV.CFG")) return;
  const Text name = options.name + " " + options.config_name;
  bool found = false;
  try {
    int location = 0;
    const Config config = read_config_file(platform.disk, "TRV.CFG", location);
    const RecordKeys keys(config, name);
    refuse_unless_plain(platform, user_file_name(config));
    TextFile file = platform.files.open(user_file_name(config), FileMode::read);
    LineCursor cursor(file);
    found = find_record(cursor, keys).line != 0;
  } catch (const TorvaError&) {
    return;  // no such board to look in: the missing configuration is the news
  }
  if (found)
    give_up(kCommand, "there is no configuration file " + options.config_name + ", but \"" + name +
                          "\" has a record: quote the name, torva user " + shell_word(name) + " ...");
}

}  // namespace

void run_user_edit(Platform& platform, const std::vector<std::string>& words) {
  const UserOptions options = read_options(words);
  hint_at_unquoted_name(platform, options);
  const Config config = load_config(platform, kCommand, options.config_name);
  const RecordChange& change = options.change;
  if (change.level) check_level(config, *change.level, options.config_name);
  // Read before anything changes, for the record shown or the warning
  // after a removal or a reset.
  const bool warn = change.remove || change.reset;
  const CheckLog log = warn || !change.any()
                           ? read_check_logs(platform, options.logs, kCommand, options.config_name, options.name)
                           : CheckLog{};
  const std::optional<RecordEdit> done = show_or_change_record(platform, config, options, log);
  if (!done) return;
  print_change(platform.console, options, *done);
  if (warn) {
    const UserRecord was = parse_record(done->before);
    if (std::string warning = lowered_warning(log, options, config, was.level_given_back()); !warning.empty())
      throw ProgramExit{ExitStatus::ok, warning};
  }
}

}  // namespace torva
