#include "install/sf_bat.h"

#include "frame/door_letters.h"
#include "hostfiles/batch_lines.h"
#include "hostfiles/menu_entry.h"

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
  end_installer("torva: SF.BAT is not in this directory, so this is no Spitfire board; run torva install in "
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

}  // namespace

void check_sf_bat_first(InstallSession& session) {
  std::optional<FileBytes> sf_bat = read_sf_bat(session.p);
  if (!sf_bat) end_without_sf_bat();
  if (door_sections(*sf_bat).empty()) end_without_labels();
}

void ask_door_letter(InstallSession& session) {
  Platform& p = session.p;
  Console& console = p.console;
  std::optional<FileBytes> sf_bat = read_sf_bat(p);
  std::optional<FileBytes> menu;
  try {
    menu = read_host_file(p, "SFDOOR.MNU");
  } catch (const TorvaError&) {
    // The menu step reports it; no door is known to stand there.
  }
  if (!sf_bat) end_without_sf_bat();
  const std::vector<DoorSection> sections = door_sections(*sf_bat);
  if (sections.empty()) end_without_labels();
  std::string free, taken;
  std::vector<std::vector<std::string>> in_use;
  for (const DoorSection& section : sections) {
    in_use.push_back(in_use_by_another(section, menu));
    (in_use.back().empty() ? free : taken) += std::string(" ") + section.letter;
  }

  console.clear_screen();
  console.set_colour(15);
  console.print_line("What Door do you wish to have TORVA set up as. (This door must not");
  console.print_line("already exist (valid options, A-Z, not include 'Q' and 'G'))");
  console.print_line("[[[ DO NOT PRESS ANY OTHER KEY BESIDES A to Z or it will not work ]]]");
  console.print_line("Free door letters in SF.BAT:" + (free.empty() ? std::string(" none") : free) +
                     (taken.empty() ? "" : "; taken:" + taken));
  for (;;) {
    Text key = upper_case(console.read_key());
    if (key.size() != 1) continue;
    size_t at = 0;
    while (at < sections.size() && sections[at].letter != key[0]) ++at;
    if (at == sections.size()) continue;
    if (!in_use[at].empty()) {
      console.print_line(std::string("Door ") + key + " is used by another door:");
      for (const std::string& line : in_use[at]) console.print_line(line);
      console.print_text("Replace it with TORVA? [y/n] ");
      if (lower_case(console.read_console_line("")) != "y") {
        console.print_line("Then choose another letter.");
        continue;
      }
      session.replace_door = true;
    }
    session.door_letter = key[0];
    return;
  }
}

std::optional<HostPieces> sf_bat_with_door(std::string_view sf_bat, char door_letter, bool replace) {
  // Every line but the door's two (and, replacing, the other door's body)
  // is kept as it stands, so the file is written around them in pieces;
  // the bytes from the first Ctrl-Z on, which the host never reads, stay
  // after them.
  const std::string_view body = batch_text(sf_bat);
  const std::string_view tail = sf_bat.substr(body.size());
  std::optional<DoorSection> section;
  for (const DoorSection& s : door_sections(sf_bat)) {
    if (s.letter == door_letter) section = s;
  }
  if (!section) return std::nullopt;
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
  if (!old) end_installer("torva: SF.BAT is not in this directory, so the door cannot be added; run the installer in the board's directory");
  std::optional<HostPieces> edited = sf_bat_with_door(*old, session.door_letter, session.replace_door);
  if (!edited) {
    end_installer("torva: SF.BAT has no line with :DOOR_" + std::string(1, session.door_letter) +
                  ", so the door has nowhere to go; add that label or choose another letter");
  }

  p.console.print_line("Making backup of current SF.BAT. Backup will be saved as SFBAT.BAK");
  remove_if_present(p, "install$.tmp");
  try {
    // A backup that cannot be written does not stop the edit, as a failed
    // COPY would not; the closing summary names it.
    const HostBackup backup{"SFBAT.BAK", *old, false};
    if (int error = replace_host_file(p, "SF.BAT", *edited, backup)) {
      session.not_done.push_back("SFBAT.BAK, the backup of SF.BAT (error " + std::to_string(error) + ")");
    }
  } catch (const HostFileChanged&) {
    end_installer("torva: SF.BAT changed while the installer was editing it, so it was left as it is; "
                  "run the installer again");
  } catch (const TorvaError& error) {
    end_installer(p, "SF.BAT", "write", error);
  }
  p.console.print_line("All Done updating SF.BAT, now updating SFDOOR.MNU, SFDOOR.BAK will be");
  p.console.print_line("created in case you do not like what TORVA does to it");
}

}  // namespace torva
