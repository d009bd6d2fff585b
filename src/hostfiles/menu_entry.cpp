/*
 * Finds a door's line by walking the menu to the letter's position, counted from 1. A position
 * below 1, or a menu that ends earlier, gives nothing. Edits build new bytes and leave the menu
 * passed in untouched.
 */
#include "hostfiles/menu_entry.h"

#include "hostfiles/door_letters.h"
#include "hostfiles/host_text.h"

namespace torva {

std::string door_entry(std::string_view violator_level) {
  return "TORVA Fix Security,SEC=" + std::string(violator_level);
}

bool holds_torva_entry(std::string_view menu) {
  for (std::string_view rest = menu; !rest.empty();) {
    // With an empty level the entry is just its fixed start, so an entry with any level matches.
    if (take_host_line(rest).text.starts_with(door_entry(""))) return true;
  }
  return false;
}

// The filler holds ",SEC=" itself, so it must be ruled out by name.
bool offers_door(std::string_view line) { return line != kFillerEntry && line.find(",SEC=") != std::string_view::npos; }

std::optional<std::string> other_door_entry(std::string_view menu, char door_letter) {
  int position = menu_position(door_letter);
  // Only the first lines matter; a long menu is not split whole.
  std::string_view rest = menu;
  for (int line = 1; position > 0 && !rest.empty(); ++line) {
    std::string_view text = take_host_line(rest).text;
    if (line < position) continue;
    // The end mark is not cut off here, so a lone Ctrl-Z can turn up as a line.
    if (text.empty() || text == "\x1A" || text == kFillerEntry || text.starts_with(door_entry(""))) return std::nullopt;
    return std::string(text);
  }
  return std::nullopt;
}

std::optional<LinesOut> menu_without_entry(std::string_view menu, char letter, bool runs_torva) {
  const int position = menu_position(letter);
  std::string_view rest = without_end_mark(menu);
  for (int n = 1; position > 0 && !rest.empty(); ++n) {
    const size_t at = static_cast<size_t>(rest.data() - menu.data());
    const HostLine line = take_host_line(rest);
    if (n < position) continue;
    if (!line.text.starts_with(door_entry("")) && !(runs_torva && offers_door(line.text))) return std::nullopt;
    LinesOut out;
    out.removed.emplace_back(line.text);
    out.bytes.append(menu.substr(0, at));
    out.bytes.append(kFillerEntry);
    // Copied from the menu, not `rest`, to keep the line's end and any final Ctrl-Z: a 24-byte
    // entry at 9 resumes at 33.
    out.bytes.append(menu.substr(at + line.text.size()));
    return out;
  }
  return std::nullopt;
}

}  // namespace torva
