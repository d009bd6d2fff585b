#include "install/sf_bat.h"

#include <algorithm>
#include <array>

#include "frame/byte_scan.h"
#include "frame/door_letters.h"
#include "frame/write_access.h"
#include "install/door_menu.h"
#include "install/yes_no.h"

namespace torva {

namespace {

constexpr size_t kShownWidth = 70;  // of a line quoted on the screen

std::string_view skip_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// The first word of a batch line (after blanks and an "@"), upper case,
// and what follows it.
std::string_view first_word(std::string_view& text) {
  text = skip_blanks(text);
  if (!text.empty() && text.front() == '@') text = skip_blanks(text.substr(1));
  size_t end = text.find_first_of(" \t");
  std::string_view word = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end);
  return word;
}

bool is_goto(std::string_view line) { return upper_case(first_word(line)) == "GOTO"; }

bool is_label(std::string_view line) {
  line = skip_blanks(line);
  return !line.empty() && line.front() == ':';
}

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

// The one line that answers a key the letter prompt does not take.
std::string ignored_key_line(char key) {
  if (menu_position(key) > 0) {
    return std::string(1, key) + ": SF.BAT has no :DOOR_" + key + " label";
  }
  return "That key is no door letter; press one of the letters above";
}

}  // namespace

bool starts_other_program(std::string_view line) {
  static constexpr std::array<std::string_view, 30> kBuiltIn = {
      "BREAK", "CD",    "CHDIR", "CLS",    "COPY",  "CTTY", "DATE",   "DEL",   "DIR",    "ECHO",
      "ERASE", "EXIT",  "GOTO",  "MD",     "MKDIR", "PATH", "PAUSE",  "PROMPT", "RD",    "REM",
      "REN",   "RENAME", "RMDIR", "SET",   "SHIFT", "TIME", "TYPE",   "VER",   "VERIFY", "VOL"};
  std::string word = upper_case(first_word(line));
  if (word == "IF") {
    std::string_view rest = line;
    std::string condition = upper_case(first_word(rest));
    if (condition == "NOT") condition = upper_case(first_word(rest));
    if (condition == "EXIST" || condition == "ERRORLEVEL") first_word(rest);
    return starts_other_program(rest);
  }
  if (word.empty() || word.front() == ':' || word.starts_with("ECHO.")) return false;
  if (word == "TORVA" || word == "TORVA.EXE") return false;
  for (std::string_view built_in : kBuiltIn) {
    if (word == built_in) return false;
  }
  return true;
}

std::vector<DoorSection> door_sections(std::string_view sf_bat) {
  const std::string_view bytes = without_end_mark(sf_bat);
  std::array<bool, 26> seen{};
  std::vector<DoorSection> sections;
  bool open = false;  // the last section's body goes on
  // Ends the last section's body at the line starting at `end` (a line that
  // opens two sections leaves the first an empty body).
  auto end_body_at = [&](size_t end) {
    std::string_view& body = sections.back().body;
    const size_t start = static_cast<size_t>(body.data() - bytes.data());
    body = bytes.substr(start, std::max(end, start) - start);
  };
  size_t at = 0;  // where the next line starts
  while (at < bytes.size()) {
    if (!open) {
      // Outside a section only a line with a label matters: go straight to it.
      const size_t found = bytes.find(":DOOR_", at);
      if (found == std::string_view::npos) break;
      at = static_cast<size_t>(after_last_line_end(bytes.data() + at, bytes.data() + found) - bytes.data());
    }
    std::string_view rest = bytes.substr(at);
    const HostLine line = take_host_line(rest);
    const size_t next = bytes.size() - rest.size();
    const std::string_view text = line.text;
    bool starts = false;
    for (size_t label = text.find(":DOOR_"); label != std::string::npos && label + 6 < text.size();
         label = text.find(":DOOR_", label + 1)) {
      char letter = text[label + 6];
      if (menu_position(letter) == 0 || seen[static_cast<size_t>(letter - 'A')]) continue;
      seen[static_cast<size_t>(letter - 'A')] = true;
      if (open) end_body_at(at);
      sections.push_back({letter, line, bytes.substr(next)});
      starts = open = true;
    }
    if (!starts && open && (is_label(text) || is_goto(text))) {
      end_body_at(at);
      open = false;
    }
    at = next;
  }
  std::sort(sections.begin(), sections.end(),
            [](const DoorSection& a, const DoorSection& b) { return menu_position(a.letter) < menu_position(b.letter); });
  return sections;
}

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
    if (key.empty()) continue;
    const char letter = key.size() == 1 ? key[0] : '\0';
    size_t at = 0;
    while (at < sections.size() && sections[at].letter != letter) ++at;
    if (at == sections.size()) {
      console.print_line(ignored_key_line(letter));
      continue;
    }
    if (!in_use[at].empty()) {
      console.print_line(std::string("Door ") + key + " is used by another door:");
      for (const std::string& line : in_use[at]) console.print_line(line);
      if (!ask_yes_no(console, "Replace it with TORVA? [y/n] ")) {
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
  // is kept as it stands, so the file is written around them in two pieces.
  // The sections are found in the file itself: found in `body`, a second
  // Ctrl-Z at the end would be taken for the end mark too.
  const std::string_view body = without_end_mark(sf_bat);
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
  // With the end mark gone, a Ctrl-Z before it would end the file instead
  // and be lost from its line.
  if (after.ends_with('\x1A')) out.push_back(end);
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
    // COPY would not.
    const HostBackup backup{"SFBAT.BAK", *old, false};
    replace_host_file(p, "SF.BAT", *edited, &backup);
  } catch (const HostFileChanged&) {
    end_installer("torva: SF.BAT changed while the installer was editing it, so it was left as it is; "
                  "run the installer again");
  } catch (const TorvaError& error) {
    if (error.number() == kAccessError && planted_link_on_the_way(p.disk.resolve("SF.BAT"))) {
      end_installer(std::string("torva: cannot write SF.BAT: ") + kPlantedLinkFix + "; the installation stops here");
    }
    end_installer("SF.BAT", "write", error);
  }
  p.console.print_line("All Done updating SF.BAT, now updating SFDOOR.MNU, SFDOOR.BAK will be");
  p.console.print_line("created in case you do not like what TORVA does to it");
}

}  // namespace torva
