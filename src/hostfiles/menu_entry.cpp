#include "hostfiles/menu_entry.h"

#include "frame/door_letters.h"
#include "hostfiles/host_text.h"

namespace torva {

std::string door_entry(std::string_view violator_level) {
  return "TORVA Fix Security,SEC=" + std::string(violator_level);
}

bool offers_door(std::string_view line) {
  return line != kFillerEntry && line.find(",SEC=") != std::string_view::npos;
}

std::optional<std::string> other_door_entry(std::string_view menu, char door_letter) {
  int position = menu_position(door_letter);
  // Only the first lines matter; a long menu is not split whole.
  std::string_view rest = menu;
  for (int line = 1; position > 0 && !rest.empty(); ++line) {
    std::string_view text = take_host_line(rest).text;
    if (line < position) continue;
    if (text.empty() || text == "\x1A" || text == kFillerEntry || text.starts_with(door_entry(""))) return std::nullopt;
    return std::string(text);
  }
  return std::nullopt;
}

}  // namespace torva
