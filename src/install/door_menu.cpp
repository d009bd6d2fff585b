#include "install/door_menu.h"

#include "base/line_split.h"
#include "hostfiles/batch_edit.h"
#include "hostfiles/menu_entry.h"
#include "install/host_edit.h"

namespace torva {

HostPieces door_menu_with_entry(std::string_view menu, int position, std::string_view entry) {
  if (position < 1) return {menu};
  // The lines before and after the letter's line are copied as they stand,
  // each with its own line end; lines added carry the file's own.
  const std::string_view end = line_end_of(menu);
  const std::string_view body = without_end_mark(menu);
  std::string_view rest = body;
  int n = 1;  // the number of the line at the front of `rest`
  for (; n < position && !rest.empty(); ++n) take_host_line(rest);
  HostPieces out{body.substr(0, body.size() - rest.size())};
  if (!rest.empty()) {
    HostLine line = take_host_line(rest);
    out.insert(out.end(), {entry, line.end.empty() ? end : line.end, rest});
    if (last_line_open(out)) out.push_back(end);
    return out;
  }
  if (last_line_open(out)) out.push_back(end);
  for (; n < position; ++n) out.insert(out.end(), {kFillerEntry, end});
  out.insert(out.end(), {entry, end});
  return out;
}

std::string menu_after_install(std::string_view menu, std::optional<std::string_view> sf_bat, char door_letter,
                               const std::vector<char>& old_doors, std::string_view violator_level,
                               std::vector<Text>& stale) {
  const std::string entry = door_entry(violator_level);
  // The door's old menu lines go back to being free doors in the same
  // replacement, so the backup holds the menu as it was.
  std::string moved(menu);
  for (char letter : old_doors) {
    if (std::optional<LinesOut> freed = menu_without_entry(moved, letter)) moved = std::move(freed->bytes);
  }
  // So does TORVA's entry on a letter whose section runs no TORVA (left by
  // a move that stopped half way): it offers a door that does nothing.
  if (sf_bat) {
    const std::string live = letters_running_torva(*sf_bat);
    for (char letter : kDoorLetters) {
      if (letter == door_letter || live.find(letter) != std::string::npos) continue;
      if (std::optional<LinesOut> freed = menu_without_entry(moved, letter)) {
        moved = std::move(freed->bytes);
        stale.push_back("SFDOOR.MNU line " + std::to_string(menu_position(letter)) + ": TORVA's entry for door " +
                        std::string(1, letter) + ", which SF.BAT does not run, is a free door again");
      }
    }
  }
  return joined(door_menu_with_entry(moved, menu_position(door_letter), entry));
}

void edit_door_menu(InstallSession& session) {
  Platform& p = session.p;
  InstallerTrap& trap = session.trap;
  p.console.move_cursor(15, 1);
  trap.arm();

  std::optional<FileBytes> old;
  if (!trap.attempt([&] { old = read_host_file(p, "SFDOOR.MNU"); })) {
    return session.failed("the door's entry in SFDOOR.MNU");
  }
  std::optional<FileBytes> sf_bat;
  try {
    sf_bat = read_host_file(p, "SF.BAT");
  } catch (const TorvaError&) {
    // Unread, it frees nothing: the step itself goes on as before.
  }
  std::vector<Text> stale;
  const std::string menu = menu_after_install(old ? old->view() : std::string_view(),
                                              sf_bat ? std::optional(sf_bat->view()) : std::nullopt,
                                              session.door_letter, session.old_doors,
                                              session.config_text.violator_level, stale);
  Text backup_failed;  // the backup that could not be made; the menu is then left as it was
  bool withheld = false;
  bool written = trap.attempt([&] {
    if (!old) return replace_host_file(p, "SFDOOR.MNU", menu);
    try {
      withheld = replace_host_file(p, "SFDOOR.MNU", HostPieces{menu}, {backup_names("SFDOOR.MNU"), *old});
    } catch (const HostBackupFailed& error) {
      backup_failed = error.file() + (error.unread_source.empty()
                                          ? ""
                                          : ", made of " + error.unread_source + ", which cannot be read,");
      throw;
    }
  });
  remove_if_present(p, "install$.tmp");
  if (!written) {
    return session.failed("the door's entry in SFDOOR.MNU" +
                          (backup_failed.empty()
                               ? ""
                               : ", left as it was as its backup " + backup_failed + " could not be made"));
  }
  session.changed("SFDOOR.MNU");
  if (withheld) session.first_backup_withheld("SFDOOR.MNU");
  for (const Text& line : stale) p.console.print_wrapped(line);
  p.console.set_colour(11);
  p.console.print_line("SFDOOR.MNU has now been updated correctly");
  p.console.print_line();
  p.console.set_colour(15);
}

}  // namespace torva
