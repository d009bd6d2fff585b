// torva install --dry-run: each line the installer would add or change in
// each of the board's files, made by the very edits the installer makes,
// with nothing asked and nothing written.
#include <algorithm>

#include "base/error.h"
#include "check/board_check.h"
#include "files/file_bytes.h"
#include "files/work_directory.h"
#include "hostfiles/batch_edit.h"
#include "hostfiles/door_sections.h"
#include "install/config_faults.h"
#include "install/door_menu.h"
#include "install/host_setup.h"
#include "install/installer.h"
#include "install/security_batches.h"
#include "install/sf_bat.h"
#include "install/write_check.h"
#include "ratio/config_file.h"

namespace torva {

namespace {

// The lines are views into `bytes`, which must outlive them. Line ends and the end mark are
// dropped, so two files that differ only in those show no change.
std::vector<std::string_view> host_lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  for (std::string_view rest = without_end_mark(bytes); !rest.empty();) lines.push_back(take_host_line(rest).text);
  return lines;
}

// The lines that differ between the file as it is and as the installer
// would leave it: what stands the same at the top and at the foot is left
// out, the rest is told line by line. Returns how many lines were told.
size_t tell_changes(Console& console, std::string_view name, std::optional<std::string_view> old, std::string_view now,
                    std::string_view condition = {}) {
  // A missing file counts as one without lines, so each line of the new text is told as added.
  const std::vector<std::string_view> before = old ? host_lines(*old) : std::vector<std::string_view>{};
  const std::vector<std::string_view> after = host_lines(now);
  size_t top = 0;
  while (top < before.size() && top < after.size() && before[top] == after[top]) ++top;
  size_t foot = 0;
  while (foot < before.size() - top && foot < after.size() - top &&
         before[before.size() - 1 - foot] == after[after.size() - 1 - foot]) {
    ++foot;
  }
  const size_t gone = before.size() - top - foot, added = after.size() - top - foot;
  if (!old) console.print_line(std::string(name) + std::string(condition) + ": would be created");
  for (size_t i = 0; i < std::max(gone, added); ++i) {
    const std::string at = std::string(name) + " line " + std::to_string(top + i + 1) + std::string(condition) + ": ";
    if (i < gone && i < added) {
      console.print_line(at + "would change " + quoted(before[top + i]) + " to " + quoted(after[top + i]));
    } else if (i < added) {
      console.print_line(at + "would add " + quoted(after[top + i]));
    } else {
      console.print_line(at + "would take out " + quoted(before[top + i]));
    }
  }
  // A changed line counts once, not as one taken out and one added; the "would be created" line is
  // not counted.
  return std::max(gone, added);
}

// A missing file comes back as nothing and is the caller's to judge; only an error in reading ends
// the run.
std::optional<FileBytes> read_or_end(Platform& p, std::string_view name) {
  try {
    return read_host_file(p, name);
  } catch (const TorvaError& error) {
    end_installer(name, "read", error);
  }
}

// The view borrows the bytes, so the FileBytes must stay alive while it is used. Nothing stays
// nothing, which lets tell_changes tell a missing file from an empty one.
std::optional<std::string_view> view_of(const std::optional<FileBytes>& bytes) {
  return bytes ? std::optional(bytes->view()) : std::nullopt;
}

// Prints all the faults before it throws, so the sysop can mend them in one go.
[[noreturn]] void refuse(Console& console, const std::vector<Text>& faults) {
  for (const Text& fault : faults) console.print_line(fault);
  throw ProgramExit{ExitStatus::not_done, "torva install --dry-run: torva install would refuse " +
                                              std::string(faults.size() == 1 ? "this" : "these") +
                                              " before changing any host file; nothing was changed"};
}

// Each log-on batch is asked about; this is what a "y" would do. How many
// lines would change.
size_t tell_logon_batches(Platform& p, const Config& config) {
  size_t told = 0;
  for (const Text& level : logon_levels(config)) {
    const Text batch = "SFSEC" + level + ".BAT";
    const std::optional<FileBytes> old = read_or_end(p, batch);
    // A missing batch is edited as an empty one. No result means the door's line is there already,
    // so the batch adds nothing to the count.
    const std::optional<std::string> bytes = with_logon_line(old ? old->view() : std::string_view());
    if (!bytes) {
      const std::optional<Text> other = old ? other_logon_config(p, old->view()) : std::nullopt;
      p.console.print_line(batch + ": runs the door at log-on already" + (other ? " (with " + *other + ")" : "") +
                           "; unchanged");
      continue;
    }
    // Given the optional view, not the empty text used for the edit, so that a missing batch is
    // told as created.
    told += tell_changes(p.console, batch, view_of(old), *bytes, " (if you answer y)");
  }
  return told;
}

// The door's section in SF.BAT and its menu line, under the letter the
// installer would offer first. How many lines would change.
size_t tell_door(Platform& p, const Config& config) {
  Console& console = p.console;
  const std::optional<FileBytes> sf_bat = read_or_end(p, "SF.BAT");
  std::optional<FileBytes> menu;
  try {
    menu = read_host_file(p, "SFDOOR.MNU");
  } catch (const TorvaError&) {
    // Unread, it holds no other door: the real run names the failure.
  }
  // 0 stands for no letter to offer; without one there is no section or menu line to show.
  const char letter = first_choice_of_letter(sf_bat->view(), menu);
  if (letter == 0) {
    console.print_line("SF.BAT: every door letter is another door's; torva install would ask which to replace");
    return 0;
  }
  const std::vector<char> torva_doors = torva_door_letters(sf_bat->view());
  // TORVA's letters other than the chosen one are given up: with doors A and C and the letter C,
  // this holds A.
  std::vector<char> old_doors;
  for (char torva_letter : torva_doors) {
    if (torva_letter != letter) old_doors.push_back(torva_letter);
  }
  console.print_line(std::string("Door ") + letter +
                     (std::find(torva_doors.begin(), torva_doors.end(), letter) != torva_doors.end()
                          ? " (TORVA's door now; torva install asks for the letter):"
                          : " (the first free letter; torva install asks for the letter):"));
  size_t told = 0;
  // Edited in memory only. The views taken from it below need it alive, and the comparison is
  // still made with SF.BAT as read, so sections taken out and added are told together.
  const std::string moved = sf_bat_without_doors(sf_bat->view(), old_doors).bytes;
  if (std::optional<std::string_view> own = own_door_line(moved, letter)) {
    console.print_line("SF.BAT: " + door_line_kept(letter, *own) + "; unchanged");
  }
  if (std::optional<HostPieces> edited = sf_bat_with_door(moved, letter)) {
    // tell_changes needs one unbroken text, so the pieces are joined; the joined string lasts
    // until the call returns.
    told += tell_changes(console, "SF.BAT", sf_bat->view(), joined(*edited));
  }
  std::vector<Text> stale;
  told += tell_changes(console, "SFDOOR.MNU", view_of(menu),
                       menu_after_install(menu ? menu->view() : std::string_view(), sf_bat->view(), letter, old_doors,
                                          config.violator_level, stale));
  return told;
}

}  // namespace

// Goes through what would make the installer refuse first, and prints its heading only after that,
// so a refusal never follows half a report. The edits are then told in the installer's order: user
// file, log-on batches, door, SFINIT.BAT.
void run_install_dry_run(Platform& p) {
  Console& console = p.console;
  InstallSession session(p);
  check_sf_bat_first(session);
  const std::optional<ConfigText> text = read_config_text(p.disk, kFormFile);
  if (!text) {
    throw ProgramExit{ExitStatus::not_done,
                      "torva install --dry-run: TRV.CFG is not in this directory, so there is nothing to show: "
                      "torva install fills it in with its form first (torva config TRV.CFG makes it alone)"};
  }
  if (const std::vector<Text> faults = install_faults(text->lines); !faults.empty()) refuse(console, faults);
  Config& config = session.config_text;
  // Fills the session's own Config through the reference; the steps below take the levels, folder
  // and display files from it.
  place_config_texts(config, text->lines);

  // The user file, before any log-on line.
  const Text folder = work_folder_name(config.work_directory);
  const Text user_file = work_file_name(config.work_directory, "TRVUSER.DAT");
  // Only asks whether the folder is there, where the installer would enter it; the run stays in
  // the board's directory and reaches the user file by its path.
  if (!folder.empty() && !p.disk.is_directory(folder)) {
    refuse(console, {"the work directory " + folder +
                     " (TRV.CFG line 9) does not exist; fix: make the folder, or "
                     "type the right one on line 9"});
  }
  const std::optional<FileBytes> users = read_or_end(p, user_file);
  const UserFileFinding finding = user_file_finding(view_of(users));
  if (finding == UserFileFinding::untitled) refuse(console, {user_file_title_fault(user_file)});

  std::vector<Text> batches;
  for (const Text& level : logon_levels(config)) batches.push_back("SFSEC" + level + ".BAT");
  // An empty answer means no objection. Each log-on batch is included, since the sysop might
  // answer y to any of them.
  if (const Text why = install_write_check(p, batches); !why.empty()) refuse(console, {why});

  console.print_line("torva install --dry-run: what torva install would add or change with TRV.CFG as it stands;");
  console.print_line("nothing is asked and nothing is changed.");
  size_t told = 0;
  // Untitled was refused above, so this is a missing or an empty file; an empty one is told as two
  // added lines.
  if (finding != UserFileFinding::whole) told += tell_changes(console, user_file, view_of(users), user_file_titles(p));

  told += tell_logon_batches(p, config);

  told += tell_door(p, config);

  const std::optional<FileBytes> sfinit = read_or_end(p, "SFINIT.BAT");
  // The "REM" line is added on each run, so even a board already installed has a change to tell
  // here.
  told += tell_changes(console, "SFINIT.BAT", view_of(sfinit),
                       sfinit_with_cleanup(view_of(sfinit), config.ansi_display_file, config.ascii_display_file));
  console.print_line("torva install --dry-run: " + std::to_string(told) + (told == 1 ? " line" : " lines") +
                     " to add or change; nothing was changed");
}

}  // namespace torva
