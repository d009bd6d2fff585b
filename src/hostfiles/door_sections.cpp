#include "hostfiles/door_sections.h"

#include <algorithm>
#include <array>

#include "base/byte_scan.h"
#include "hostfiles/batch_lines.h"
#include "hostfiles/door_letters.h"

namespace torva {

namespace {

// The door letter a label line opens, or 0: the label is DOOR_ and one
// letter, whole.
char door_label_letter(std::string_view line) {
  std::optional<std::string> label = label_of(line);
  if (!label || label->size() != 6 || !label->starts_with("DOOR_")) return 0;
  return menu_position(label->back()) ? label->back() : 0;
}

}  // namespace

std::vector<DoorSection> door_sections(std::string_view sf_bat) {
  const std::string_view bytes = batch_text(sf_bat);
  std::array<bool, 26> seen{};
  std::vector<DoorSection> sections;
  bool open = false;  // the last section's body goes on
  size_t at = 0;      // where the next line starts
  while (at < bytes.size()) {
    if (!open) {
      // Outside a section only a label matters: go straight to the next
      // line that may be one.
      const size_t found = bytes.find(':', at);
      if (found == std::string_view::npos) break;
      at = static_cast<size_t>(after_last_line_end(bytes.data() + at, bytes.data() + found) - bytes.data());
    }
    std::string_view rest = bytes.substr(at);
    const HostLine line = take_host_line(rest);
    const size_t next = bytes.size() - rest.size();
    const bool ends = is_label(line.text) || is_goto(line.text);
    if (open && ends) {
      std::string_view& body = sections.back().body;
      body = body.substr(0, at - static_cast<size_t>(body.data() - bytes.data()));
      open = false;
    }
    const char letter = door_label_letter(line.text);
    if (letter && !seen[static_cast<size_t>(letter - 'A')]) {
      seen[static_cast<size_t>(letter - 'A')] = true;
      sections.push_back({letter, line, bytes.substr(next)});
      open = true;
    }
    at = next;
  }
  std::sort(sections.begin(), sections.end(), [](const DoorSection& a, const DoorSection& b) {
    return menu_position(a.letter) < menu_position(b.letter);
  });
  return sections;
}

std::vector<std::string_view> door_lines(const DoorSection& section) {
  std::vector<std::string_view> lines;
  for (std::string_view body = section.body; !body.empty();) {
    const std::string_view line = take_host_line(body).text;
    if (runs_door(line)) lines.push_back(line);
  }
  return lines;
}

}  // namespace torva
