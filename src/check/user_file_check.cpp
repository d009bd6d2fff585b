// The work directory of line 9 and TRVUSER.DAT in it: the two header
// lines, and every record as the door reads it.
#include <unordered_map>

#include "base/error.h"
#include "base/line_split.h"
#include "check/board_check.h"
#include "files/file_bytes.h"
#include "files/folder_access.h"
#include "files/work_directory.h"
#include "files/write_access.h"
#include "ratio/board_file_fix.h"
#include "ratio/user_file.h"

namespace torva {

namespace {

// The two fixed ends take 5 and 7 of the 22 characters. The ten between them are not looked at, so
// any ten characters pass as the date.
bool header_date_line(std::string_view line) {
  return line.size() == 22 && line.starts_with("----[") && line.ends_with("]----- ");
}

// Judges one line that is no header. `names` is shared by all calls for one file and maps a
// caller's name to the first line the door can find it on. Its keys are views that hold no text of
// their own, so the bytes they point into must outlive the map.
void check_record(BoardCheck& check, const Config& config, const Text& file, long n, std::string_view line,
                  std::unordered_map<std::string_view, long>& names) {
  auto problem = [&](Text what, Text door, Text fix) {
    check.problems.push_back({file, n, std::move(what), std::move(door), std::move(fix)});
  };
  const UserRecord parts = parse_record(line);
  // The later tests need the parts of a whole record, so a broken line ends here and is not
  // counted in check.records. A whole record is counted even when its parts are faulty.
  if (!parts.complete) {
    problem("is not a record (level,name;ccccc;base)", "the door never finds it and copies it along at every call",
            "mend the line or delete it");
    return;
  }
  ++check.records;
  // No return yet: the count and the base of such a record are still judged, so one line can give
  // several problems.
  if (!checked_level(config, parts.level)) {
    problem("the record's level " + quoted(parts.level) + " is not a level " + check.config_name + " checks",
            "the door never finds this record again",
            "add the level to lines 10 to 15 of " + check.config_name + ", or delete the record");
  }
  // Both tests are needed: 003 is all digits but too short, and 0000x has five characters but is
  // no number.
  if (!all_digits(parts.count) || parts.count.size() != 5) {
    problem("the call count " + quoted(parts.count) + " is not five digits",
            "the door reads it as " + std::to_string(parts.calls) + " calls", "make it five digits, such as 00003");
  }
  if (!all_digits(parts.base)) {
    problem("the message base " + quoted(parts.base) + " is not a whole number",
            "the door reads it as " + std::to_string(parts.base_value) + " messages",
            "type the caller's message total when tracking began");
  }
  // The door counts a caller on the upper of the records it can find, and
  // finds only those of a checked level.
  if (!checked_level(config, parts.level)) return;
  auto [first, added] = names.emplace(parts.name, n);
  if (!added) {
    problem(quoted(parts.name) + " is also on line " + std::to_string(first->second),
            "the door counts the caller on line " + std::to_string(first->second) +
                " at every call and never changes this record",
            "delete one of the two records");
  }
}

}  // namespace

// Goes from the outside in: drive, folder, file, then lines. A fault that makes the next step
// pointless returns, so one cause is not told several times over.
void check_user_file(Platform& p, const Config& config, BoardCheck& check) {
  const Text folder = work_folder_name(config.work_directory);
  if (unmapped_drive_problem(p, check, 9, "the work directory", folder,
                             "the door stops with error 71 at every log-on (location 1500)")) {
    return;
  }
  // An empty folder name stands for the board's own directory, shown as "." below, and needs no
  // test that it exists.
  if (!folder.empty() && !p.disk.is_directory(folder)) {
    check.problems.push_back({check.config_name, 9, "the work directory " + quoted(folder) + " does not exist",
                              "the door stops with error 76 at every log-on (location 1500)",
                              "make the folder, or type the right one on line 9"});
    return;
  }
  const Text file = work_file_name(config.work_directory, "TRVUSER.DAT");
  // No return here: a file in a folder closed to writing can still be read, and its records are
  // worth judging.
  if (!folder_writable(p.disk, folder)) {
    check.problems.push_back({check.config_name, 9,
                              "the work directory " + quoted(folder.empty() ? "." : folder) +
                                  " cannot be written by this user",
                              "the door cannot replace " + file + " and stops with error 75 at a counted call",
                              "give the board's user write permission on the folder"});
  }
  // Declared outside the try because the lines and the map's keys below view these bytes until the
  // function ends.
  std::optional<FileBytes> bytes;
  try {
    bytes = read_file_bytes(p.disk.resolve(file), file, true);
  } catch (const NotPlainFile& error) {
    check.problems.push_back({file, 0, "is " + Text(error.kind()) + ", not a plain file",
                              "the door cannot keep its records in it",
                              "put the plain file with its two header lines in its place"});
    return;
  } catch (const TorvaError& error) {
    check.problems.push_back({file, 0, "cannot be read: " + error_meaning(error.number()),
                              "the door stops with error " + std::to_string(error.number()) +
                                  " at every log-on (location 1500)",
                              link_loop_on_the_way(p.disk.resolve(file))
                                  ? kLinkLoopFix
                                  : "give the board's user read and write permission on it"});
    return;
  }
  // A missing file comes back as no value rather than as an exception, which keeps it apart from
  // one that cannot be read.
  if (!bytes) {
    check.problems.push_back({file, 0, "is missing", "the door stops with error 53 at every log-on (location 1500)",
                              "run torva install, or make it with its two header lines"});
    return;
  }
  if (bytes->view().empty()) {
    check.problems.push_back({file, 0, "is empty", "the door stops with error 62 at every log-on (location 1500)",
                              "give it its two header lines"});
    return;
  }
  // A Ctrl-Z that ends the file, as a DOS editor leaves one, the door reads
  // as the end; one before the end, a DOS reader of the file stops at.
  std::string_view rest = without_end_mark(*bytes);
  std::unordered_map<std::string_view, long> names;
  long n = 0;
  while (!rest.empty()) {
    std::string_view line = take_line(rest).text;
    // Headers and empty lines count too, so the number told is the line's place in the file.
    ++n;
    if (holds_end_mark(line)) {
      check.problems.push_back({file, n, "holds a Ctrl-Z, where a DOS reader of the file stops",
                                "the door leaves it out the next time it writes the file", "delete the Ctrl-Z"});
    }
    // The line is not skipped for this: a record in the title's place is also judged as a record.
    if (n == 1 && line != kUserFileTitle) {
      check.problems.push_back({file, 1, "the header line " + Text(kUserFileTitle) + " is missing",
                                "the door reads on, but this is not a file the door made",
                                "put the two header lines at the top (see TORVA.DOC, section 5)"});
    }
    if (n <= 2 && (line == kUserFileTitle || header_date_line(line))) continue;
    if (line.empty()) continue;
    check_record(check, config, file, n, line, names);
  }
}

}  // namespace torva
