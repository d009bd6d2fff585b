// torva uninstall [--dry-run] [--purge]: takes out of the board what torva
// install put in. Every edit is worked out and every file looked at before
// the first is written; each host file is then replaced whole, its backup
// beside it, as the installer replaces them.
#include "install/uninstaller.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "frame/command_words.h"
#include "frame/door_letters.h"
#include "frame/error.h"
#include "frame/file_queries.h"
#include "frame/folder_access.h"
#include "frame/write_access.h"
#include "hostfiles/menu_entry.h"
#include "install/host_edit.h"
#include "install/install_session.h"
#include "install/torva_lines.h"
#include "ratio/config_file.h"
#include "ratio/user_file.h"
#include "sysop/check_log.h"
#include "sysop/report.h"
#include "sysop/sysop_board.h"

namespace torva {

namespace {

constexpr std::string_view kCommand = "uninstall";

struct Options {
  bool dry_run = false;
  bool purge = false;
};

Options read_options(const std::vector<std::string>& words) {
  Options options;
  for (Words w(kCommand, words); !w.done();) {
    const Words::Word word = w.next();
    if (word.option && word.text == "--dry-run") {
      options.dry_run = true;
    } else if (word.option && word.text == "--purge") {
      options.purge = true;
    } else {
      w.unknown(word);
    }
  }
  return options;
}

// One change as the sysop is shown it, done and (--dry-run) to be done.
struct Change {
  Text done;
  Text would;
};

// One host file's edit: the file as read, its new bytes, and what changes.
struct Edit {
  Text name;
  Text backup;
  FileBytes old;
  std::string bytes;
  std::vector<Change> changes;
};

[[noreturn]] void cannot(std::string_view line) {
  throw ProgramExit{ExitStatus::error_report, "torva uninstall: " + std::string(line)};
}

std::optional<FileBytes> read_or_stop(Platform& p, std::string_view name) {
  try {
    return read_host_file(p, name);
  } catch (const TorvaError& error) {
    cannot(std::string(name) + " cannot be read (" + error.what() + "); nothing was changed");
  }
}

Text backup_name(std::string_view name) {
  if (name == "SF.BAT") return "SFBAT.BAK";
  return Text(name.substr(0, name.rfind('.'))) + ".BAK";
}

void add_edit(std::vector<Edit>& edits, std::string_view name, FileBytes old, LinesOut out) {
  if (out.removed.empty()) return;
  Edit edit{Text(name), backup_name(name), std::move(old), std::move(out.bytes), {}};
  for (const Text& line : out.removed) {
    edit.changes.push_back({"took out \"" + line + "\"", "would take out \"" + line + "\""});
  }
  edits.push_back(std::move(edit));
}

void plan_sf_bat(Platform& p, std::vector<Edit>& edits) {
  std::optional<FileBytes> sf_bat = read_or_stop(p, "SF.BAT");
  if (!sf_bat) cannot("SF.BAT is not in this directory, so this is no Spitfire board; run it in the board's directory");
  LinesOut out{std::string(sf_bat->view()), {}};
  for (char letter : torva_door_letters(sf_bat->view())) {
    LinesOut section = sf_bat_without_door(out.bytes, letter);
    out.bytes = std::move(section.bytes);
    out.removed.insert(out.removed.end(), section.removed.begin(), section.removed.end());
  }
  add_edit(edits, "SF.BAT", std::move(*sf_bat), std::move(out));
}

void plan_door_menu(Platform& p, std::vector<Edit>& edits) {
  std::optional<FileBytes> menu = read_or_stop(p, "SFDOOR.MNU");
  if (!menu) return;
  std::string bytes(menu->view());
  std::vector<Change> changes;
  for (char letter : kDoorLetters) {
    if (std::optional<LinesOut> freed = menu_without_entry(bytes, letter)) {
      const Text what = "line " + std::to_string(menu_position(letter)) + " \"" + freed->removed.front() + "\"";
      const Text free = " \"" + std::string(kFillerEntry) + "\", a free door";
      changes.push_back({what + " became" + free, what + " would become" + free});
      bytes = std::move(freed->bytes);
    }
  }
  if (changes.empty()) return;
  edits.push_back({"SFDOOR.MNU", "SFDOOR.BAK", std::move(*menu), std::move(bytes), std::move(changes)});
}

void plan_security_batches(Platform& p, std::vector<Edit>& edits) {
  for (const std::string& name : names_listed_with(p.disk, ".", "")) {
    if (!name.starts_with("SFSEC") || !name.ends_with(".BAT")) continue;
    std::optional<FileBytes> batch = read_or_stop(p, name);
    if (!batch) continue;
    LinesOut out = batch_without_logon(batch->view());
    add_edit(edits, name, std::move(*batch), std::move(out));
  }
}

void plan_sfinit(Platform& p, const std::optional<Config>& config, std::vector<Edit>& edits) {
  if (!config) return;
  std::optional<FileBytes> sfinit = read_or_stop(p, "SFINIT.BAT");
  if (!sfinit) return;
  LinesOut out = sfinit_without_cleanup(sfinit->view(), config->ansi_display_file, config->ascii_display_file);
  add_edit(edits, "SFINIT.BAT", std::move(*sfinit), std::move(out));
}

// The configuration's texts, when TRV.CFG is here and can be read.
std::optional<Config> config_texts(Platform& p) {
  std::optional<ConfigAnswers> lines;
  try {
    lines = read_config_lines(p.files, kFormFile);
  } catch (const TorvaError&) {
    p.files.close_all();
    return std::nullopt;
  }
  if (!lines) return std::nullopt;
  Config config;
  place_config_texts(config, *lines);
  return config;
}

// Refuses, before anything is written, a file that could not be written.
void preflight(Platform& p, const std::vector<Edit>& edits, const std::vector<Text>& deletions) {
  std::vector<Text> names;
  for (const Edit& edit : edits) names.insert(names.end(), {edit.name, edit.backup});
  names.insert(names.end(), deletions.begin(), deletions.end());
  for (const Text& name : names) {
    const std::string path = p.disk.resolve(name);
    if (planted_link_on_the_way(path)) cannot(name + ": " + kPlantedLinkFix + "; nothing was changed");
    // A backup cannot be put in a folder's place, and the file is not
    // replaced without it.
    if (p.disk.is_directory(name)) {
      cannot(name + " is a folder, so the old file cannot be kept under that name; move the folder away and run "
                    "torva uninstall again; nothing was changed");
    }
    if (write_refusal(path) != 0) {
      cannot(name + " may not be written (read-only, or another user's); give write access to it and run torva "
                    "uninstall again; nothing was changed");
    }
    if (!folder_writable(p.disk, folder_of(path))) {
      cannot("the folder of " + name + " may not be written; nothing was changed");
    }
  }
}

// The callers the last checks left lowered, as lines to show: the host
// holds the violator level for them until it is given back, with or
// without TORVA. Read before anything is deleted.
std::vector<Text> lowered_callers(Platform& p, const std::optional<Config>& config) {
  if (!config || !p.disk.exists(user_file_name(*config)) || !p.disk.exists("TRV.LOG")) return {};
  Standing standing;
  CheckLog log;  // the standing's names point into it
  try {
    log = read_check_logs(p, {}, kCommand, kFormFile);
    refuse_unless_plain(p, user_file_name(*config));
    standing = read_standing(p.files, *config, kFormFile, log);
  } catch (const TorvaError&) {
    p.files.close_all();
    return {"The callers still lowered could not be read from TRV.LOG and " + user_file_name(*config) +
            "; torva report lists them"};
  }
  std::vector<Text> lines;
  size_t next_repeat = 0;
  for (std::uint32_t i = 0; i < standing.rows.size(); ++i) {
    const ReportRow& row = standing.rows[i];
    // A name's lower record is not the door's: its level is not the one
    // the caller had.
    if (next_repeat < standing.repeats.size() && standing.repeats[next_repeat] == i) {
      ++next_repeat;
      continue;
    }
    if (!row.lowered()) continue;
    const std::string level = std::to_string(row.level);
    lines.push_back("  " + std::string(row.name()) + ": level " + level + "  (sfhost level " +
                    p.disk.current_directory() + " \"" + std::string(row.name()) + "\" " + level + ")");
  }
  if (lines.empty()) return {};
  const size_t n = lines.size();
  lines.insert(lines.begin(), std::to_string(n) + (n == 1 ? " caller is" : " callers are") +
                                  " still at the violator level in the host; give each the level back in the host's "
                                  "user editor (the command for the stand-in host follows):");
  return lines;
}

// What the sysop still has to see to.
void tell_what_stays(Platform& p, const std::optional<Config>& config, const std::vector<Text>& lowered) {
  if (!config) {
    p.console.print_line("TRV.CFG is not here, so the lines of SFINIT.BAT that delete the display files cannot be "
                         "told from others; they stay");
  }
  for (const Text& line : lowered) p.console.print_line(line);
}

}  // namespace

void run_uninstaller(Platform& platform, const std::vector<std::string>& words) {
  const Options options = read_options(words);
  Platform& p = platform;
  Console& console = p.console;
  const std::optional<Config> config = config_texts(p);
  const std::vector<Text> lowered = lowered_callers(p, config);

  std::vector<Edit> edits;
  plan_sf_bat(p, edits);
  plan_door_menu(p, edits);
  plan_security_batches(p, edits);
  plan_sfinit(p, config, edits);
  std::vector<Text> deletions;
  if (options.purge) {
    if (config && p.disk.exists(user_file_name(*config))) deletions.push_back(user_file_name(*config));
    if (p.disk.exists("TRV.LOG")) deletions.push_back("TRV.LOG");
  }
  if (edits.empty() && deletions.empty()) {
    throw ProgramExit{ExitStatus::not_done,
                      "torva uninstall: nothing of TORVA was found in SF.BAT, SFDOOR.MNU, SFSEC*.BAT or SFINIT.BAT; "
                      "nothing was changed"};
  }

  // A dry run refuses what the run itself would refuse.
  preflight(p, edits, deletions);
  if (options.dry_run) {
    for (const Edit& edit : edits) {
      for (const Change& change : edit.changes) console.print_line(edit.name + ": " + change.would);
    }
    for (const Text& name : deletions) console.print_line(name + ": would be deleted");
    tell_what_stays(p, config, lowered);
    console.print_line("torva uninstall --dry-run: nothing was changed");
    return;
  }

  std::vector<Text> done;
  for (Edit& edit : edits) {
    try {
      const HostBackup backup{edit.backup, edit.old, true};
      replace_host_file(p, edit.name, HostPieces{edit.bytes}, backup);
    } catch (const TorvaError& error) {
      Text line = edit.name + " could not be replaced (" + error.what() + ")";
      line += done.empty() ? "; nothing was changed" : "; done before it: ";
      for (size_t i = 0; i < done.size(); ++i) line += (i ? ", " : "") + done[i];
      cannot(line);
    }
    done.push_back(edit.name + " (old one as " + edit.backup + ")");
  }
  for (const Edit& edit : edits) {
    for (const Change& change : edit.changes) console.print_line(edit.name + ": " + change.done);
  }
  for (const Text& name : deletions) {
    try {
      p.files.delete_file(name);
    } catch (const TorvaError& error) {
      cannot(name + " could not be deleted (" + error.what() + "); the host files were changed as listed above");
    }
    console.print_line(name + ": deleted");
  }
  tell_what_stays(p, config, lowered);
  Text summary = "torva uninstall: TORVA taken out of";
  for (size_t i = 0; i < edits.size(); ++i) summary += (i ? ", " : " ") + edits[i].name;
  if (edits.empty()) summary += " no host file";
  summary += edits.empty() ? "" : "; the old files are kept as";
  for (size_t i = 0; i < edits.size(); ++i) summary += (i ? ", " : " ") + edits[i].backup;
  if (!deletions.empty()) summary += "; deleted " + std::to_string(deletions.size()) + (deletions.size() == 1 ? " file" : " files");
  console.print_line(summary);
}

}  // namespace torva
