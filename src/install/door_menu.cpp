#include "install/door_menu.h"

#include <optional>

#include "install/host_text.h"

namespace torva {

std::string door_entry(std::string_view violator_level) {
  return "TORVA Fix Security,SEC=" + std::string(violator_level);
}

std::string door_menu_with_entry(std::string_view menu, int position, std::string_view entry) {
  if (position < 1) return std::string(menu);
  // Every line comes out ended by CR LF; one that has it already is copied
  // with it, so the run of such lines goes out in one piece.
  std::string out;
  out.reserve(menu.size() + entry.size() + 2 * static_cast<size_t>(position) * (kFillerEntry.size() + 2));
  std::string_view rest = without_end_mark(menu);
  const char* run = rest.data();  // lines ended by CR LF not copied yet
  auto copy_run = [&](const char* to) {
    out.append(run, static_cast<size_t>(to - run));
    run = to;
  };
  int n = 0;
  while (!rest.empty()) {
    ++n;
    const char* start = rest.data();
    HostLine line = take_host_line(rest);
    if (n != position && line.end == "\r\n") continue;
    copy_run(start);
    out.append(n == position ? entry : line.text).append("\r\n");
    run = rest.data();
  }
  copy_run(rest.data());
  while (++n <= position) out.append(n == position ? entry : kFillerEntry).append("\r\n");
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
