#include "install/sf_bat.h"

#include <algorithm>

#include "hostfiles/batch_edit.h"
#include "hostfiles/batch_lines.h"
#include "hostfiles/door_letters.h"
#include "hostfiles/menu_entry.h"
#include "install/yes_no.h"

namespace torva {

namespace {

constexpr size_t kShownWidth = 70;  // of a line quoted on the screen

std::string shown(std::string_view line) {
  return std::string(line.size() > kShownWidth ? line.substr(0, kShownWidth - 3) : line) +
         (line.size() > kShownWidth ? "..." : "");
}

std::optional<FileBytes> read_sf_bat(Platform& p) {
  try {
    return read_host_file(p, "SF.BAT");
  } catch (const TorvaError& error) {
    end_installer("SF.BAT", "read", error);
  }
}

[[noreturn]] void end_without_sf_bat() {
  end_installer(
      "torva: SF.BAT is not in this directory, so this is no Spitfire board; run torva install in "
      "the board's directory (nothing was changed)");
}

[[noreturn]] void end_without_labels() {
  end_installer(
      "torva: SF.BAT has no door label (:DOOR_ and a letter A to Z but G and Q), so the door has nowhere to go; "
      "add a door section to SF.BAT first (nothing was changed)");
}

// What stands in a letter's place already: another door's program lines in
// its section and its menu line, as shown to the sysop.
std::vector<std::string> in_use_by_another(const DoorSection& section, const std::optional<FileBytes>& menu) {
  std::vector<std::string> found;
  for (std::string_view body = section.body; !body.empty();) {
    std::string_view line = take_host_line(body).text;
    if (starts_other_program(line)) found.push_back("  SF.BAT: " + shown(line));
  }
  if (menu) {
    if (std::optional<std::string> entry = other_door_entry(*menu, section.letter)) {
      found.push_back("  SFDOOR.MNU line " + std::to_string(menu_position(section.letter)) + ": " + shown(*entry));
    }
  }
  return found;
}

// The one line that answers a key the letter prompt does not take.
std::string ignored_key_line(char key) {
  if (menu_position(key) > 0) {
    return std::string(1, key) + ": SF.BAT has no :DOOR_" + key + " label";
  }
  return "That key is no door letter; press one of the letters above";
}

// SFDOOR.MNU, when it can be read: the menu step reports it when it
// cannot, and no door is known to stand there.
std::optional<FileBytes> read_menu_if_readable(Platform& p) {
  try {
    return read_host_file(p, "SFDOOR.MNU");
  } catch (const TorvaError&) {
    return std::nullopt;
  }
}

// The door sections of SF.BAT, with the letters TORVA's door has now and
// what stands in each other section's place.
struct DoorChoices {
  std::vector<DoorSection> sections;
  std::vector<char> torva_doors;
  std::vector<std::vector<std::string>> in_use;  // a section's; empty for TORVA's own and the free
  std::string free, taken;                       // the letters, each after a blank
};

DoorChoices door_choices(std::string_view sf_bat, const std::optional<FileBytes>& menu) {
  DoorChoices choices{door_sections(sf_bat), torva_door_letters(sf_bat), {}, {}, {}};
  for (const DoorSection& section : choices.sections) {
    const bool torvas = std::find(choices.torva_doors.begin(), choices.torva_doors.end(), section.letter) !=
                        choices.torva_doors.end();
    choices.in_use.push_back(torvas ? std::vector<std::string>() : in_use_by_another(section, menu));
    if (torvas) continue;
    (choices.in_use.back().empty() ? choices.free : choices.taken) += std::string(" ") + section.letter;
  }
  return choices;
}

void show_letter_prompt(Console& console, const DoorChoices& choices) {
  console.clear_screen();
  console.set_colour(15);
  console.print_line("What Door do you wish to have TORVA set up as. (This door must not");
  console.print_line("already exist (valid options, A-Z, not include 'Q' and 'G'))");
  console.print_line("[[[ DO NOT PRESS ANY OTHER KEY BESIDES A to Z or it will not work ]]]");
  console.print_wrapped("Free door letters in SF.BAT:" + (choices.free.empty() ? std::string(" none") : choices.free) +
                        (choices.taken.empty() ? "" : "; taken:" + choices.taken));
  for (char letter : choices.torva_doors) console.print_line(std::string(1, letter) + ": TORVA's door now");
}

// The letter chosen, and whether another door's lines there give way.
struct LetterChoice {
  char letter = 0;
  bool replace = false;
};

// Keys until one names a door section that is free, TORVA's, or another
// door's that the sysop agrees to replace.
LetterChoice read_door_letter(Console& console, const DoorChoices& choices) {
  for (;;) {
    Text key = upper_case(console.read_key());
    if (key.empty()) continue;
    const char letter = key.size() == 1 ? key[0] : '\0';
    size_t at = 0;
    while (at < choices.sections.size() && choices.sections[at].letter != letter) ++at;
    if (at == choices.sections.size()) {
      console.print_line(ignored_key_line(letter));
      continue;
    }
    if (choices.in_use[at].empty()) return {letter, false};
    console.print_line(std::string("Door ") + key + " is used by another door:");
    for (const std::string& line : choices.in_use[at]) console.print_line(line);
    if (ask_yes_no(console, "Replace it with TORVA? [y/n] ")) return {letter, true};
    console.print_line("Then choose another letter.");
  }
}

// The letters TORVA's door leaves for `letter`, each named on the screen.
// Moved, not copied: a door under two letters would count every call from
// the menu twice over and leave two menu entries.
std::vector<char> doors_moved(Console& console, const std::vector<char>& torva_doors, char letter) {
  std::vector<char> moved;
  for (char old_letter : torva_doors) {
    if (old_letter == letter) continue;
    moved.push_back(old_letter);
    console.print_wrapped(std::string("TORVA's door moves from ") + old_letter + " to " + letter +
                          ": its lines under :DOOR_" + old_letter + " and menu line " +
                          std::to_string(menu_position(old_letter)) + " go");
  }
  return moved;
}

}  // namespace

void check_sf_bat_first(InstallSession& session) {
  std::optional<FileBytes> sf_bat = read_sf_bat(session.p);
  if (!sf_bat) end_without_sf_bat();
  if (door_sections(*sf_bat).empty()) end_without_labels();
}

char first_choice_of_letter(std::string_view sf_bat, const std::optional<FileBytes>& menu) {
  const std::vector<char> torva_doors = torva_door_letters(sf_bat);
  if (!torva_doors.empty()) return torva_doors.front();
  for (const DoorSection& section : door_sections(sf_bat)) {
    if (in_use_by_another(section, menu).empty()) return section.letter;
  }
  return 0;
}

void ask_door_letter(InstallSession& session) {
  Console& console = session.p.console;
  const std::optional<FileBytes> sf_bat = read_sf_bat(session.p);
  const std::optional<FileBytes> menu = read_menu_if_readable(session.p);
  if (!sf_bat) end_without_sf_bat();
  const DoorChoices choices = door_choices(*sf_bat, menu);
  if (choices.sections.empty()) end_without_labels();
  show_letter_prompt(console, choices);
  const LetterChoice choice = read_door_letter(console, choices);
  if (choice.replace) session.replace_door = true;
  session.door_letter = choice.letter;
  for (char old_letter : doors_moved(console, choices.torva_doors, choice.letter))
    session.old_doors.push_back(old_letter);
}

namespace {

std::optional<DoorSection> section_of(std::string_view sf_bat, char door_letter) {
  for (const DoorSection& s : door_sections(sf_bat)) {
    if (s.letter == door_letter) return s;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string_view> own_door_line(std::string_view sf_bat, char door_letter) {
  const std::optional<DoorSection> section = section_of(sf_bat, door_letter);
  if (!section) return std::nullopt;
  std::string_view body = section->body;
  const bool installers_first = take_host_line(body).text == kDoorLine;
  for (std::string_view line : door_lines(*section)) {
    if (installers_first && line.data() == section->body.data()) continue;
    return line;
  }
  return std::nullopt;
}

std::string door_line_kept(char door_letter, std::string_view line) {
  return "runs the door under :DOOR_" + std::string(1, door_letter) + " already with " + quoted(shown(line));
}

std::optional<HostPieces> sf_bat_with_door(std::string_view sf_bat, char door_letter, bool replace) {
  // Every line but the door's two (and, replacing, the other door's body)
  // is kept as it stands, so the file is written around them in pieces;
  // the bytes from the first Ctrl-Z on, which the host never reads, stay
  // after them.
  const std::string_view body = batch_text(sf_bat);
  const std::string_view tail = sf_bat.substr(body.size());
  const std::optional<DoorSection> section = section_of(sf_bat, door_letter);
  if (!section) return std::nullopt;
  if (!replace && own_door_line(sf_bat, door_letter)) return HostPieces{sf_bat};
  const std::string_view end = line_end_of(body);
  auto offset_of = [&](std::string_view part) { return static_cast<size_t>(part.data() - body.data()); };
  const size_t after_label = offset_of(section->body);

  HostPieces out{body.substr(0, after_label)};
  if (section->label.end.empty()) out.push_back(end);
  std::string_view after = body.substr(replace ? after_label + section->body.size() : after_label);
  if (!after.empty()) {
    std::string_view next = after;
    std::string_view first = take_host_line(next).text;
    if (first == kDoorLine || first == kDoorRemark) after = next;
  }
  // A lone CR before a line that an LF ends at once would read as one CR LF
  // with it, and that empty line would be lost.
  out.insert(out.end(), {kDoorLine, end, kDoorRemark, end == "\r" && after.starts_with('\n') ? "\r\n" : end, after});
  if (!tail.empty()) out.push_back(tail);
  return out;
}

void insert_door_in_sf_bat(InstallSession& session) {
  Platform& p = session.p;
  std::optional<FileBytes> old = read_sf_bat(p);
  if (!old)
    end_installer(
        "torva: SF.BAT is not in this directory, so the door cannot be added; run the installer in the board's "
        "directory");
  // The old door's lines go in the same replacement, so the backup holds
  // SF.BAT as it was.
  const std::string moved = sf_bat_without_doors(old->view(), session.old_doors).bytes;
  std::optional<HostPieces> edited = sf_bat_with_door(moved, session.door_letter, session.replace_door);
  if (!edited) {
    end_installer("torva: SF.BAT has no line with :DOOR_" + std::string(1, session.door_letter) +
                  ", so the door has nowhere to go; add that label or choose another letter");
  }

  if (std::optional<std::string_view> own = own_door_line(moved, session.door_letter); own && !session.replace_door) {
    p.console.print_wrapped("SF.BAT " + door_line_kept(session.door_letter, *own) +
                            ", so no second door line was added");
    if (moved == old->view()) {
      p.console.print_line("SF.BAT: left as it was, now updating SFDOOR.MNU");
      return;
    }
  }
  p.console.print_line("Making backup of current SF.BAT. Backup will be saved as SFBAT.BAK");
  remove_if_present(p, "install$.tmp");
  try {
    const bool withheld = replace_host_file(p, "SF.BAT", *edited, {backup_names("SF.BAT"), *old});
    session.changed("SF.BAT");
    if (withheld) session.first_backup_withheld("SF.BAT");
  } catch (const HostBackupFailed& error) {
    // Without its backups SF.BAT is not changed, and with it no file after it.
    end_installer("torva: SF.BAT was left as it was, as its backup " + error.file() + " could not be made (" +
                  error.reason() + ")" +
                  (error.number() == kDiskFull ? "; make room on the disk and run the command again"
                                               : "; the installation stops here"));
  } catch (const HostFileChanged&) {
    end_installer(
        "torva: SF.BAT changed while the installer was editing it, so it was left as it is; "
        "run the installer again");
  } catch (const TorvaError& error) {
    end_installer(p, "SF.BAT", "write", error);
  }
  p.console.print_line("All Done updating SF.BAT, now updating SFDOOR.MNU, SFDOOR.BAK will be");
  p.console.print_line("created in case you do not like what TORVA does to it");
}

}  // namespace torva
