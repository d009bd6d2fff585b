/*
 * Finds the lines that run TORVA in the bytes of host files and returns edited copies, reading and
 * writing no file itself. A line is judged by its parsed door command rather than its exact text,
 * and one predicate per kind of line decides what goes. Batch files pass through one line filter
 * that copies the rest byte for byte; the door menu has its line replaced instead, since a menu
 * line's number stands for its letter.
 */
#include "install/torva_lines.h"

#include "frame/door_letters.h"
#include "hostfiles/batch_lines.h"
#include "hostfiles/door_sections.h"
#include "hostfiles/menu_entry.h"
#include "install/install_session.h"

namespace torva {

namespace {

// Whether the line runs TORVA with the configuration the installer made.
bool runs_installed(std::string_view line) {
  const DoorCommand command = door_command(line);
  // Only the line's side is upper-cased, so kFormFile itself must be upper case for a name typed
  // in lower case to match.
  return command.torva && upper_case(command.config) == kFormFile;
}

bool runs_installed_door(std::string_view line) { return runs_installed(line) && door_command(line).door_switch; }

}  // namespace

LinesOut without_lines(std::string_view bytes, const std::function<bool(std::string_view)>& drop, size_t from,
                       size_t to) {
  const std::string_view body = batch_text(bytes);
  // Brings the default npos down to the end of the text; what follows, from a Ctrl-Z on, is copied
  // unread by the last append. `from` is not clamped, and substr throws if it lies past the text.
  to = std::min(to, body.size());
  LinesOut out;
  out.bytes.reserve(bytes.size());
  out.bytes.append(bytes.substr(0, from));
  std::string_view rest = body.substr(from, to - from);
  while (!rest.empty()) {
    const HostLine line = take_host_line(rest);
    if (drop(line.text)) {
      out.removed.emplace_back(line.text);
      continue;
    }
    // Text and line end stand next to each other in the bytes.
    out.bytes.append(line.text.data(), line.text.size() + line.end.size());
  }
  out.bytes.append(bytes.substr(to));
  return out;
}

namespace {

// The letters, in menu order, whose section holds a line `runs` takes.
std::string letters_whose_section(std::string_view sf_bat, bool (*runs)(std::string_view line)) {
  std::string letters;
  for (const DoorSection& section : door_sections(sf_bat)) {
    for (std::string_view body = section.body; !body.empty();) {
      if (runs(take_host_line(body).text)) {
        letters += section.letter;
        // One matching line is enough; going on would add the letter again for a second one.
        break;
      }
    }
  }
  return letters;
}

bool runs_any_door(std::string_view line) {
  const DoorCommand command = door_command(line);
  return command.torva && command.door_switch;
}

}  // namespace

std::vector<char> torva_door_letters(std::string_view sf_bat) {
  const std::string letters = letters_whose_section(sf_bat, runs_installed_door);
  return {letters.begin(), letters.end()};
}

std::string letters_running_torva(std::string_view sf_bat) { return letters_whose_section(sf_bat, runs_any_door); }

LinesOut sf_bat_without_door(std::string_view sf_bat, char letter) {
  for (const DoorSection& section : door_sections(sf_bat)) {
    if (section.letter != letter) continue;
    // The body is a view into sf_bat, so the pointer difference is its byte offset.
    const size_t from = static_cast<size_t>(section.body.data() - sf_bat.data());
    return without_lines(
        sf_bat, [](std::string_view line) { return runs_installed(line) || line == kDoorRemark; }, from,
        from + section.body.size());
  }
  return {std::string(sf_bat), {}};
}

std::optional<LinesOut> menu_without_entry(std::string_view menu, char letter, bool runs_torva) {
  const int position = menu_position(letter);
  std::string_view rest = without_end_mark(menu);
  for (int n = 1; position > 0 && !rest.empty(); ++n) {
    // Taken before take_host_line moves `rest` on: for position 3, two lines are passed and this
    // is the third one's first byte.
    const size_t at = static_cast<size_t>(rest.data() - menu.data());
    const HostLine line = take_host_line(rest);
    if (n < position) continue;
    if (!line.text.starts_with(door_entry("")) && !(runs_torva && offers_door(line.text))) return std::nullopt;
    LinesOut out;
    out.removed.emplace_back(line.text);
    out.bytes.append(menu.substr(0, at));
    out.bytes.append(kFillerEntry);
    // Resumes at the old line's own end, so line end and end mark survive.
    out.bytes.append(menu.substr(at + line.text.size()));
    return out;
  }
  return std::nullopt;
}

LinesOut batch_without_logon(std::string_view batch) {
  // A line with the door switch stays, even with the installer's configuration.
  return without_lines(batch,
                       [](std::string_view line) { return runs_installed(line) && !door_command(line).door_switch; });
}

LinesOut sfinit_without_cleanup(std::string_view sfinit, std::string_view ansi_display_file,
                                std::string_view ascii_display_file) {
  return without_lines(sfinit, [&](std::string_view line) {
    return is_cleanup_line(line, ansi_display_file) || is_cleanup_line(line, ascii_display_file);
  });
}

}  // namespace torva
