// The host's side: SFSEC<level>.BAT of each checked level runs the door,
// SF.BAT has the door line under a :DOOR_ label, SFDOOR.MNU offers that
// letter to lowered callers, and SFINIT.BAT clears the display files.
#include "base/error.h"
#include "base/numbers.h"
#include "check/board_check.h"
#include "dos/programs.h"
#include "files/file_bytes.h"
#include "files/same_file.h"
#include "hostfiles/batch_edit.h"
#include "hostfiles/batch_lines.h"
#include "hostfiles/door_letters.h"
#include "hostfiles/door_sections.h"
#include "hostfiles/host_text.h"
#include "hostfiles/menu_entry.h"
#include "ratio/config_file.h"
#include "ratio/result_panels.h"

namespace torva {

namespace {

// The file's lines, or nothing after a problem saying why it cannot be read.
std::optional<FileBytes> host_file(Platform& p, BoardCheck& check, std::string_view name, Text door, Text fix) {
  // Either returns the bytes or adds exactly one problem under this file's name, so callers just
  // stop when they get nothing. `door` and `fix` are the caller's words for a missing file; the
  // other two failures keep `door` but bring their own fix.
  try {
    if (std::optional<FileBytes> bytes = read_host_file(p, name)) return bytes;
    check.problems.push_back({Text(name), 0, "is missing", std::move(door), std::move(fix)});
  } catch (const NotPlainFile& error) {
    // Read, a FIFO would hold the check until another program wrote to it.
    check.problems.push_back({Text(name), 0, "is " + Text(error.kind()) + ", not a plain file", std::move(door),
                              "put the plain file the host reads in its place"});
  } catch (const TorvaError& error) {
    check.problems.push_back({Text(name), 0, "cannot be read: " + error_meaning(error.number()), std::move(door),
                              "give the board's user read permission on it"});
  }
  return std::nullopt;
}

// A line too long for the host, which runs none of it: told once a file,
// at its first such line.
void check_line_lengths(BoardCheck& check, std::string_view name, std::string_view bytes) {
  if (std::optional<LongLine> line = first_long_line(batch_text(bytes))) {
    check.problems.push_back({Text(name), line->number, long_line_text(line->length), "the host does not run it",
                              "shorten the line, or make it several lines", true});
  }
}

// A command without a configuration matches nothing. The names are compared as files on the disk
// and not as text, against the upper-cased name that check_board opened.
bool names_config(Platform& p, const BoardCheck& check, const DoorCommand& command) {
  return !command.config.empty() && same_file(p.disk, command.config, check.config_file);
}

void check_security_batch(Platform& p, BoardCheck& check, const Text& level) {
  const Text name = "SFSEC" + level + ".BAT";
  const Text wanted = "TORVA " + check.config_name;
  const Text door = "callers at level " + level + " are never checked at log-on";
  const Text fix = "add the line " + wanted + " to " + name + " (torva install offers it)";
  std::optional<FileBytes> bytes = host_file(p, check, name, door, fix);
  if (!bytes) return;
  check_line_lengths(check, name, *bytes);
  long n = 0, other = 0;
  Text other_text;
  for (std::string_view rest = batch_text(*bytes); !rest.empty();) {
    const HostLine line = take_host_line(rest);
    ++n;
    DoorCommand command = door_command(line.text);
    if (!command.torva || command.door_switch) continue;
    if (names_config(p, check, command)) return;
    if (other == 0) other = n, other_text = Text(line.text);
  }
  if (other > 0) {
    check.problems.push_back({name, other, "runs " + quoted(other_text) + ", not " + wanted, door,
                              "make the line " + wanted});
  } else {
    check.problems.push_back({name, 0, "has no line " + wanted, door, fix});
  }
}

// The number, from 1, of the line of the batch text that `line` views.
long line_number(std::string_view batch, std::string_view line) {
  long number = 0;
  for (std::string_view rest = batch_text(batch); !rest.empty();) {
    ++number;
    if (take_host_line(rest).text.data() == line.data()) return number;
  }
  return 0;
}

// A section with two door lines runs the door twice at each pick: told at
// the second.
void check_door_lines_twice(BoardCheck& check, std::string_view sf_bat) {
  for (const DoorSection& section : door_sections(sf_bat)) {
    const std::vector<std::string_view> lines = door_lines(section);
    if (lines.size() < 2) continue;
    const std::string letter(1, section.letter);
    check.problems.push_back({"SF.BAT", line_number(sf_bat, lines[1]),
                              quoted(lines[1]) + " runs TORVA's door a second time under :DOOR_" + letter + ", after " +
                                  quoted(lines[0]),
                              "each pick of door " + letter + " runs the door twice", "take out one of the two lines"});
  }
}

void check_sf_bat(Platform& p, BoardCheck& check) {
  const Text wanted = "TORVA " + check.config_name + " /D";
  const Text door = "lowered callers cannot pick the door to get their level back";
  const Text fix = "run torva install, or add the line " + wanted + " right under a :DOOR_ label";
  std::optional<FileBytes> bytes = host_file(p, check, "SF.BAT", door, fix);
  if (!bytes) return;
  check_line_lengths(check, "SF.BAT", *bytes);
  check.torva_sections = letters_running_torva(*bytes);
  check_door_lines_twice(check, *bytes);
  const std::string letters = letters_whose_section(*bytes, [&](std::string_view line) {
    const DoorCommand command = door_command(line);
    return command.torva && command.door_switch && names_config(p, check, command);
  });
  if (letters.empty()) {
    check.problems.push_back({"SF.BAT", 0, "has no line " + wanted + " in a :DOOR_ section", door, fix});
    return;
  }
  check.door_letter = letters.front();
  if (letters.size() > 1) {
    Text listed;
    for (char letter : letters) listed += std::string(listed.empty() ? "" : " and ") + letter;
    check.problems.push_back({"SF.BAT", 0,
                              "runs TORVA's door under " + std::to_string(letters.size()) + " letters, " + listed,
                              "the door menu offers TORVA under each of them",
                              "run torva install again and choose one of them (it takes the others out), or take "
                              "the TORVA lines out of all :DOOR_ sections but one"});
  }
}

void check_door_menu(Platform& p, const Config& config, BoardCheck& check) {
  const char letter = check.door_letter;
  const int position = menu_position(letter);
  const Text entry = door_entry(config.violator_level);
  const Text door = std::string("door ") + letter + " is not offered to lowered callers";
  const Text fix = "make line " + std::to_string(position) + " " + entry + " (torva install does it)";
  std::optional<FileBytes> bytes = host_file(p, check, "SFDOOR.MNU", door, fix);
  if (!bytes) return;
  // Only the lines up to the door's are split; a menu that ends before it
  // is short of lines.
  std::string_view rest = without_end_mark(*bytes), line;
  int lines = 0;
  for (; lines < position && !rest.empty(); ++lines) line = take_host_line(rest).text;
  if (lines < position) {
    check.problems.push_back({"SFDOOR.MNU", 0,
                              "has " + std::to_string(lines) + (lines == 1 ? " line" : " lines") + ", none for door " +
                                  letter + " (line " + std::to_string(position) + ")",
                              door, fix});
    return;
  }
  const size_t sec = line.find(",SEC=");
  if (!offers_door(line)) {
    check.problems.push_back({"SFDOOR.MNU", position, quoted(line) + " is not the entry of door " + letter, door, fix});
    return;
  }
  double level = number_value(line.substr(sec + 5));
  if (level > config.violator_value) {
    check.problems.push_back({"SFDOOR.MNU", position,
                              "the entry asks for level " + Text(line.substr(sec + 5)) + ", above the violator level " +
                                  config.violator_level,
                              "lowered callers cannot pick the door to get their level back", fix});
  }
  // TORVA's entry left on another letter (a move of the door that stopped
  // half way, a hand edit) offers a door that does nothing.
  rest = without_end_mark(*bytes);
  for (int n = 1; n <= static_cast<int>(kDoorLetters.size()) && !rest.empty(); ++n) {
    const std::string_view text = take_host_line(rest).text;
    const char other = kDoorLetters[static_cast<size_t>(n - 1)];
    if (n == position || !text.starts_with(door_entry("")) || check.torva_sections.find(other) != Text::npos) continue;
    check.problems.push_back({"SFDOOR.MNU", n,
                              quoted(text) + " offers TORVA as door " + other + ", but :DOOR_" + other +
                                  " in SF.BAT does not run it",
                              "a lowered caller who picks door " + std::string(1, other) + " is given nothing",
                              "make line " + std::to_string(n) + " " + std::string(kFillerEntry) + ", a free door"});
  }
}

void check_sfinit(Platform& p, const Config& config, BoardCheck& check) {
  const Text door = "a display file left from an earlier call can be shown after the board restarts";
  std::optional<FileBytes> bytes = host_file(p, check, "SFINIT.BAT", door,
                                             "run torva install, or make it with the two delete lines");
  if (!bytes) return;
  check_line_lengths(check, "SFINIT.BAT", *bytes);
  for (const Text* display : {&config.ansi_display_file, &config.ascii_display_file}) {
    // Told on its line; a delete line for a file the door keeps would
    // delete that file at every start.
    if (names_no_file(*display) || kept_file_at(p.disk, config, check.config_name, *display)) continue;
    if (!has_cleanup_line(batch_text(*bytes), *display))
      check.problems.push_back({"SFINIT.BAT", 0, "has no line " + cleanup_line(*display), door, "add the line"});
  }
}

}  // namespace

void check_host_batches(Platform& p, const Config& config, BoardCheck& check) {
  // The host runs the batch named after a caller's level as it writes
  // levels, digits alone: an unsound level (told with its line) names a
  // batch it never runs, or a path out of the board's directory.
  for (const WatchedLevel& level : watched_levels(config)) {
    if (level.sound) check_security_batch(p, check, level.level);
  }
  check_sf_bat(p, check);
  if (check.door_letter) check_door_menu(p, config, check);
  check_sfinit(p, config, check);
}

}  // namespace torva
