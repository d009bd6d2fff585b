#include "install/door_menu.h"

#include <optional>

#include "install/host_text.h"

namespace torva {

std::string door_entry(std::string_view violator_level) {
  return "TORVA Fix Security,SEC=" + std::string(violator_level);
}

std::string door_menu_with_entry(std::string_view menu, int position, std::string_view entry) {
  if (position < 1) return std::string(menu);
  std::vector<std::string> lines;
  for (HostLine& line : split_host_lines(menu)) lines.push_back(std::move(line.text));
  size_t index = static_cast<size_t>(position - 1);
  while (lines.size() < index) lines.emplace_back(kFillerEntry);
  if (lines.size() == index) lines.emplace_back(entry);
  else lines[index] = entry;
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

void edit_door_menu(InstallSession& session) {
  Platform& p = session.p;
  InstallerTrap& trap = session.trap;
  p.console.move_cursor(15, 1);
  trap.arm();

  std::optional<std::string> old;
  if (!trap.attempt([&] { old = read_host_file(p, "SFDOOR.MNU"); })) return;
  const std::string menu =
      door_menu_with_entry(old.value_or(""), menu_position(session.door_letter),
                           door_entry(session.config_text.violator_level));
  bool written = trap.attempt([&] {
    if (old) replace_host_file(p, "SFDOOR.BAK", *old);
    replace_host_file(p, "SFDOOR.MNU", menu);
  });
  remove_if_present(p, "install$.tmp");
  if (!written) return;
  p.console.set_colour(11);
  p.console.print_line("SFDOOR.MNU has now been updated correctly");
  p.console.print_line();
}

}  // namespace torva
