#include "hostfiles/door_sections.h"

#include <algorithm>
#include <array>

#include "frame/byte_scan.h"
#include "frame/door_letters.h"
#include "hostfiles/batch_lines.h"

namespace torva {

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

}  // namespace torva
