// torva uninstall [--dry-run] [--purge]: takes out of the board what torva
// install put in. Every edit is worked out and every file looked at before
// the first is written; each host file is then replaced whole, its backup
// beside it, as the installer replaces them.
#include "install/uninstaller.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/command_words.h"
#include "base/error.h"
#include "files/file_bytes.h"
#include "files/file_stamp.h"
#include "files/folder_access.h"
#include "files/same_file.h"
#include "files/work_directory.h"
#include "files/write_access.h"
#include "hostfiles/batch_edit.h"
#include "hostfiles/door_letters.h"
#include "hostfiles/host_files.h"
#include "hostfiles/menu_entry.h"
#include "install/host_backup.h"
#include "install/host_edit.h"
#include "install/install_session.h"
#include "install/write_check.h"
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

// A file's new bytes and what changes; no change: nothing of TORVA in it.
struct Taken {
  std::string bytes;
  std::vector<Change> changes;
};
using Taking = std::function<Taken(std::string_view bytes)>;

Taken lines_taken(LinesOut out) {
  Taken taken{std::move(out.bytes), {}};
  for (const Text& line : out.removed) {
    taken.changes.push_back({"took out \"" + line + "\"", "would take out \"" + line + "\""});
  }
  return taken;
}

// A second name of a file planned: a symbolic link, which the edit is
// written through, or a hard link, which a replacement cannot keep: it is
// replaced with the same new bytes and becomes a file of its own.
struct Alias {
  Text name;
  bool linked = false;  // symbolic
};

// One host file's edit: the file as read, its new bytes, and what changes.
// A file the board names twice (SFSEC20.BAT a link to SFSEC10.BAT) is one
// edit, made through its first name, with every name's lines taken out.
struct Edit {
  Text name;
  std::vector<Alias> also;  // its other names
  BackupNames backup;
  // The content as it was read, kept until the write because the backup is made from it.
  FileBytes old;
  std::string bytes;
  std::vector<Change> changes;
};

// Leaves by exception, and [[noreturn]] lets read_or_stop end in a catch block without a return
// value.
[[noreturn]] void cannot(std::string_view line) {
  throw ProgramExit{ExitStatus::error_report, "torva uninstall: " + std::string(line)};
}

// A failed read ends the run, but an empty result goes back to the caller: plan_sf_bat stops on
// it, while the other plans take it as nothing to do.
std::optional<FileBytes> read_or_stop(Platform& p, std::string_view name) {
  try {
    return read_host_file(p, name);
  } catch (const TorvaError& error) {
    cannot(std::string(name) + " cannot be read (" + error.what() + "); nothing was changed");
  }
}

bool same_file(const FileStamp& a, const FileStamp& b) { return a.device == b.device && a.inode == b.inode; }

// Works out the edit of one host file, or of a second name of a file
// already planned, on the bytes the edits before it leave. False when
// there is no such file.
bool plan(Platform& p, std::vector<Edit>& edits, std::string_view name, const Taking& take) {
  std::optional<FileBytes> read = read_or_stop(p, name);
  if (!read) return false;
  for (Edit& edit : edits) {
    if (!same_file(edit.old.stamp(), read->stamp())) continue;
    Taken taken = take(edit.changes.empty() ? edit.old.view() : std::string_view(edit.bytes));
    if (!taken.changes.empty()) {
      edit.bytes = std::move(taken.bytes);
      edit.changes.insert(edit.changes.end(), taken.changes.begin(), taken.changes.end());
    }
    if (Text(name) != edit.name &&
        std::none_of(edit.also.begin(), edit.also.end(), [&](const Alias& a) { return a.name == name; })) {
      struct stat info {};
      edit.also.push_back({Text(name), lstat(p.disk.resolve(name).c_str(), &info) == 0 && S_ISLNK(info.st_mode)});
    }
    return true;
  }
  // Kept unchanged too, so that a second name of it is known as one.
  Taken taken = take(read->view());
  edits.push_back(
      {Text(name), {}, backup_names(name), std::move(*read), std::move(taken.bytes), std::move(taken.changes)});
  return true;
}

// The letters whose door section runs TORVA: what their menu lines offer is TORVA's door.
std::vector<char> plan_sf_bat(Platform& p, std::vector<Edit>& edits) {
  std::vector<char> letters;
  const bool there = plan(p, edits, "SF.BAT", [&](std::string_view sf_bat) {
    letters = torva_door_letters(sf_bat);
    return lines_taken(sf_bat_without_doors(sf_bat, letters));
  });
  if (!there) cannot("SF.BAT is not in this directory, so this is no Spitfire board; run it in the board's directory");
  return letters;
}

void plan_door_menu(Platform& p, std::vector<Edit>& edits, const std::vector<char>& torva_letters) {
  plan(p, edits, "SFDOOR.MNU", [&](std::string_view menu) {
    Taken taken{std::string(menu), {}};
    for (char letter : kDoorLetters) {
      const bool runs_torva = std::find(torva_letters.begin(), torva_letters.end(), letter) != torva_letters.end();
      if (std::optional<LinesOut> freed = menu_without_entry(taken.bytes, letter, runs_torva)) {
        const Text& line = freed->removed.front();
        Text what = "line " + std::to_string(menu_position(letter)) + " \"" + line + "\"";
        if (!line.starts_with(door_entry(""))) what += ", door " + std::string(1, letter) + "'s entry renamed,";
        const Text free = " \"" + std::string(kFillerEntry) + "\", a free door";
        taken.changes.push_back({what + " became" + free, what + " would become" + free});
        taken.bytes = std::move(freed->bytes);
      }
    }
    return taken;
  });
}

void plan_security_batches(Platform& p, std::vector<Edit>& edits) {
  for (const std::string& name : security_batch_names(p.disk)) {
    plan(p, edits, name, [](std::string_view batch) { return lines_taken(batch_without_logon(batch)); });
  }
}

void plan_sfinit(Platform& p, const std::optional<Config>& config, std::vector<Edit>& edits) {
  if (!config) return;
  plan(p, edits, "SFINIT.BAT", [&](std::string_view sfinit) {
    return lines_taken(sfinit_without_cleanup(sfinit, config->ansi_display_file, config->ascii_display_file));
  });
}

// The configuration's texts, when TRV.CFG is here and can be read.
std::optional<Config> config_texts(Platform& p) {
  std::optional<ConfigText> text;
  try {
    text = read_config_text(p.disk, kFormFile);
  } catch (const TorvaError&) {
    return std::nullopt;
  }
  if (!text) return std::nullopt;
  Config config;
  place_config_texts(config, text->lines);
  return config;
}

// Whether a file of TORVA's can be reached: 0 when it is there, or the
// error number that says why not (53 when it is missing, 71 for a drive
// not set up, ...).
int reach(Platform& p, std::string_view name) {
  try {
    const std::string path = p.disk.resolve(name);
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return Disk::error_for(errno, path);
    return 0;
  } catch (const TorvaError& error) {
    return error.number();
  }
}

Text why_not(int error) { return error_meaning(error) + " (error " + std::to_string(error) + ")"; }

bool plain_file(Platform& p, std::string_view name, struct stat& info) {
  try {
    return lstat(p.disk.resolve(name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
  } catch (const TorvaError&) {
    return false;
  }
}

bool is_there(Platform& p, std::string_view name) {
  struct stat info {};
  try {
    return lstat(p.disk.resolve(name).c_str(), &info) == 0;
  } catch (const TorvaError&) {
    return false;
  }
}

// Refuses, before anything is written, a file that could not be written.
void refuse_unwritable(Platform& p, const Text& name, bool through) {
  if (const Text why = write_check(p, name, through, "torva uninstall"); !why.empty()) {
    cannot(why + "; nothing was changed");
  }
}

void preflight(Platform& p, const std::vector<Edit>& edits, const std::vector<Text>& deletions) {
  auto check = [&](const Text& name, bool through) { refuse_unwritable(p, name, through); };
  for (const Edit& edit : edits) {
    check(edit.name, true);
    // A first backup is only made where none is, in the folder of the last,
    // from the last one there, which must be read then.
    check(edit.backup.last, false);
    struct stat info {};
    if (!edit.backup.first.empty() && !is_there(p, edit.backup.first) && plain_file(p, edit.backup.last, info)) {
      const std::string last = p.disk.resolve(edit.backup.last);
      if (access(last.c_str(), R_OK) != 0) {
        cannot(edit.backup.last + " cannot be read, so it cannot be kept as " + edit.backup.first +
               ", the board before TORVA; give read access to it and run torva uninstall again; nothing was changed");
      }
    }
    for (const Alias& alias : edit.also) {
      if (alias.linked) continue;
      check(alias.name, true);
      check(backup_names(alias.name).last, false);
    }
  }
  for (const Text& name : deletions) check(name, false);
}

// Reads the standing of each caller into `standing`; why it could not be
// read, or empty.
Text read_lowered_standing(Platform& p, const std::optional<Config>& config, CheckLog& log, Standing& standing) {
  if (!config) return "TRV.CFG is not here, so the user file and the violator level are not known";
  if (const int error = reach(p, user_file_name(*config))) {
    return user_file_name(*config) + ", which holds the levels to give back: " + why_not(error);
  }
  try {
    refuse_unless_plain(p, user_file_name(*config));
    standing = read_standing(p.files, *config, kFormFile, log);
  } catch (const TorvaError& fault) {
    return user_file_name(*config) +
           ", which holds the levels to give back, cannot be read: " + why_not(fault.number());
  }
  return {};
}

std::vector<Text> lowered_in_standing(Platform& p, const Config& config, const Standing& standing) {
  std::vector<Text> lines;
  const Text directory = shell_word(p.disk.current_directory());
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
    Text line = "  " + failed_check_text(row.name(), *row.check(), config.violator_level, level);
    if (row.name().find('\0') == std::string_view::npos) {
      line += "  (sfhost level " + directory + " " + shell_word(row.name()) + " " + level + ")";
    }
    lines.push_back(std::move(line));
  }
  if (lines.empty()) return {};
  const size_t n = lines.size();
  lines.insert(lines.begin(),
               std::to_string(n) + (n == 1 ? " caller was" : " callers were") +
                   " lowered by the last check in TRV.LOG, and TORVA gives a level back only at a PASSED. TORVA "
                   "knows its last check, not the level the host holds now: give a caller the level back in the "
                   "host's user editor only if the host still has the level the check set (the stand-in host's "
                   "command follows each):");
  return lines;
}

// The callers the last checks in TRV.LOG left lowered, as lines to show,
// read before anything is deleted. TORVA knows its last check of each, not
// the level the host holds now (the sysop may have changed it since), so
// each line says what the check did and what to give back if the host
// still has the violator level. When the user file, which holds the levels
// to give back, is out of reach, the lines say why and name the callers
// whose last check FAILED, from TRV.LOG alone.
std::vector<Text> lowered_callers(Platform& p, const std::optional<Config>& config) {
  CheckLog log;  // the standing's checks point into it
  try {
    if (!log.read(p, "TRV.LOG")) return {};
  } catch (const TorvaError& error) {
    give_up_on(p, kCommand, BoardFile::log, "TRV.LOG", error, kFormFile);
  }
  Standing standing;
  const Text reason = read_lowered_standing(p, config, log, standing);
  if (reason.empty()) return lowered_in_standing(p, *config, standing);

  std::vector<Text> lines;
  for (std::string_view name : log.names()) {
    const LastCheck& check = *log.last_of(name);
    if (check.failed) {
      lines.push_back("  " +
                      failed_check_text(name, check, config ? std::string_view(config->violator_level) : "", {}));
    }
  }
  Text head = "The callers still lowered could not be listed: " + reason;
  if (lines.empty()) return {head + "; TRV.LOG holds no FAILED last check"};
  const size_t n = lines.size();
  head += ". TRV.LOG's last check of " + std::to_string(n) + (n == 1 ? " caller" : " callers") +
          " FAILED; where the host still has the level that check set, give back the one the caller had before:";
  lines.insert(lines.begin(), head);
  return lines;
}

// What --purge deletes and what it leaves, with why.
struct Purge {
  std::vector<Text> deletions;
  Text user_file;  // among them, deleted under its lock; empty: not
  std::vector<Text> left;
};

// The user file is deleted only where it can be reached and is a plain file.
void plan_user_file(Platform& p, const std::optional<Config>& config, const Text& stays, Purge& purge) {
  if (!config) {
    purge.left.push_back("the user file" + stays + "as TRV.CFG, which names its work directory, is not here");
    return;
  }
  const Text name = user_file_name(*config);
  const int error = reach(p, name);
  if (error == 0) {
    try {
      refuse_unless_plain(p, name);
    } catch (const TorvaError& odd) {
      cannot(name + " is no plain file (" + odd.what() + "); put the plain file in its place; nothing was changed");
    }
    purge.deletions.push_back(name);
    purge.user_file = name;
  } else if (error == kFileNotFound) {
    purge.left.push_back(name + ": not there, so there is nothing to delete");
  } else {
    purge.left.push_back(name + stays + "as it cannot be reached: " + why_not(error) + "; delete it by hand");
  }
}

// The display files the door writes at each call, unless they are one of
// the board's other files: the sysop may have named a skip file, or a
// file of the host, in their place.
void plan_display_files(Platform& p, const Config& config, const std::vector<Text>& host_files, const Text& stays,
                        Purge& purge) {
  std::vector<Text> others = {Text(kFormFile), config.ansi_skip_file, config.ascii_skip_file, Text(kHostUserBase)};
  others.insert(others.end(), std::begin(kDropFiles), std::end(kDropFiles));
  for (const Text& host_file : host_files) {
    const BackupNames names = backup_names(host_file);
    others.insert(others.end(), {host_file, names.last, names.first});
  }
  auto same_as = [&](const std::string& path, const std::vector<Text>& names) -> std::optional<Text> {
    for (const Text& name : names) {
      if (!name.empty() && is_there(p, name) && same_file_at(path, p.disk.resolve(name))) return name;
    }
    return std::nullopt;
  };
  struct stat info {};
  for (const Text* display : {&config.ansi_display_file, &config.ascii_display_file}) {
    if (display->empty() || !is_there(p, *display)) continue;
    if (!plain_file(p, *display, info)) {
      purge.left.push_back(*display + stays + "as it is no plain file the door wrote");
      continue;
    }
    const std::string path = p.disk.resolve(*display);
    if (same_as(path, purge.deletions)) continue;  // deleted once, under the name before
    if (const std::optional<Text> also = same_as(path, others)) {
      purge.left.push_back(*display + stays + "as it is also " + *also);
    } else {
      purge.deletions.push_back(*display);
    }
  }
}

// The backups of the host's files: what the board was before TORVA.
void plan_backups_left(Platform& p, const std::vector<Edit>& edits, const std::vector<Text>& host_files,
                       const Text& stays, Purge& purge) {
  for (const Text& host_file : host_files) {
    const BackupNames names = backup_names(host_file);
    // This run backs up each file it replaces: the edited ones and their hard links.
    const bool made_now = std::any_of(edits.begin(), edits.end(), [&](const Edit& e) {
      return e.name == host_file || std::any_of(e.also.begin(), e.also.end(),
                                                [&](const Alias& a) { return a.name == host_file && !a.linked; });
    });
    // The last backup becomes the first where there is none, unless it
    // holds TORVA's lines (see keep_first_backup).
    auto first_made_now = [&] {
      if (!made_now || !is_there(p, names.last)) return false;
      try {
        const std::optional<FileBytes> last = read_host_file(p, names.last);
        return last && !names.holds_torva(last->view());
      } catch (const TorvaError&) {
        return false;
      }
    };
    if (!names.first.empty() && (is_there(p, names.first) || first_made_now())) {
      purge.left.push_back(names.first + stays + host_file + " as it was before TORVA's first change to it");
    }
    if (made_now) {
      purge.left.push_back(names.last + stays + host_file + " as it was before this uninstall");
    } else if (is_there(p, names.last)) {
      purge.left.push_back(names.last + stays + host_file + " as it was before TORVA's last change to it");
    }
  }
}

Purge plan_purge(Platform& p, const std::optional<Config>& config, const std::vector<Edit>& edits, bool dry_run) {
  Purge purge;
  const Text stays = dry_run ? ": would stay, " : ": stays, ";
  plan_user_file(p, config, stays, purge);
  if (is_there(p, "TRV.LOG")) purge.deletions.push_back("TRV.LOG");
  // The installer's scratch files.
  std::vector<Text> scratch = {"INSTALL.DIR", "install$.tmp"};
  if (config) scratch.push_back(work_file_name(config->work_directory, "install.inf"));
  struct stat info {};
  for (const Text& name : scratch) {
    if (plain_file(p, name, info)) purge.deletions.push_back(name);
  }
  const std::vector<Text> host_files = edited_host_files(p.disk);
  if (config) plan_display_files(p, *config, host_files, stays, purge);
  if (is_there(p, kFormFile)) {
    purge.left.push_back(std::string(kFormFile) + stays +
                         "the configuration, which torva install offers again; delete it when you no longer need it");
  }
  plan_backups_left(p, edits, host_files, stays, purge);
  return purge;
}

// Deletes the user file under its lock, as every change of it is made: a
// door run that holds it is waited for, and one that waits for it finds
// no file to put back.
void delete_user_file(Platform& p, const Text& name) {
  UserFileChange held(p.files, name);
  p.files.delete_file(name);
  held.release();
}

// What the sysop still has to see to.
void tell_what_stays(Platform& p, const std::optional<Config>& config, const std::vector<Text>& lowered,
                     const std::vector<Text>& left) {
  if (!config) {
    p.console.print_line(
        "TRV.CFG is not here, so the lines of SFINIT.BAT that delete the display files cannot be "
        "told from others; they stay");
  }
  for (const Text& line : left) p.console.print_line(line);
  for (const Text& line : lowered) p.console.print_line(line);
}

void print_aliases(Console& console, const Edit& edit, bool dry_run) {
  for (const Alias& alias : edit.also) {
    if (alias.linked) {
      console.print_line(alias.name + ": a link to " + edit.name + ", " + (dry_run ? "would be" : "was") +
                         " changed with it, once");
    } else {
      console.print_line(alias.name + ": a second name (hard link) of " + edit.name + ", " +
                         (dry_run ? "would be" : "was") + " replaced with the same lines and so " +
                         (dry_run ? "would become" : "became") + " a file of its own");
    }
  }
}

void print_changes(Console& console, const std::vector<Edit>& edits, bool dry_run) {
  for (const Edit& edit : edits) {
    if (edit.changes.empty()) continue;
    print_aliases(console, edit, dry_run);
    for (const Change& change : edit.changes)
      console.print_line(edit.name + ": " + (dry_run ? change.would : change.done));
  }
}

// The edits that take TORVA out of the host's files, those with nothing to
// change left out.
std::vector<Edit> plan_edits(Platform& p, const std::optional<Config>& config) {
  std::vector<Edit> planned;
  const std::vector<char> letters = plan_sf_bat(p, planned);
  plan_door_menu(p, planned, letters);
  plan_security_batches(p, planned);
  plan_sfinit(p, config, planned);
  std::vector<Edit> edits;
  for (Edit& edit : planned) {
    if (!edit.changes.empty()) edits.push_back(std::move(edit));
  }
  return edits;
}

// Replaces each edited file and each second name of it, keeping the old one
// as its backup; a failure says what was done before it.
void replace_host_files(Platform& p, const std::vector<Edit>& edits) {
  std::vector<Text> done;
  auto done_before = [&](Text line) {
    line += done.empty() ? "; nothing was changed" : "; done before it: ";
    for (size_t i = 0; i < done.size(); ++i) line += (i ? ", " : "") + done[i];
    return line;
  };
  auto replace = [&](const Edit& edit, const Text& name, const BackupNames& names) {
    try {
      // The file read holds TORVA's lines: it may not be kept as the first backup.
      const HostBackup backup{names, edit.old, false};
      replace_host_file(p, name, HostPieces{edit.bytes}, backup);
    } catch (const HostFileChanged&) {
      cannot(done_before(name + " changed after torva uninstall read it (another program wrote it), so it was "
                                "left as it is; run torva uninstall again"));
    } catch (const TorvaError& error) {
      cannot(done_before(name + " could not be replaced (" + error.what() + ")"));
    }
    done.push_back(name + " (old one as " + names.last + ")");
  };
  for (const Edit& edit : edits) {
    replace(edit, edit.name, edit.backup);
    for (const Alias& alias : edit.also) {
      // A link written through names the new file now; a hard link still the old one.
      if (!same_file_at(p.disk.resolve(alias.name), p.disk.resolve(edit.name))) {
        replace(edit, alias.name, backup_names(alias.name));
      }
    }
  }
}

void delete_purged_files(Platform& p, const Purge& purge) {
  for (const Text& name : purge.deletions) {
    try {
      if (name == purge.user_file) {
        delete_user_file(p, name);
      } else {
        p.files.delete_file(name);
      }
    } catch (const TorvaError& error) {
      cannot(name + " could not be deleted (" + error.what() + "); the host files were changed as listed above");
    }
    p.console.print_line(name + ": deleted");
  }
}

Text uninstall_summary(const std::vector<Edit>& edits, size_t deleted) {
  Text summary = "torva uninstall: TORVA taken out of";
  for (size_t i = 0; i < edits.size(); ++i) summary += (i ? ", " : " ") + edits[i].name;
  if (edits.empty()) summary += " no host file";
  summary += edits.empty() ? "" : "; the old files are kept as";
  for (size_t i = 0; i < edits.size(); ++i) summary += (i ? ", " : " ") + edits[i].backup.last;
  if (deleted != 0) summary += "; deleted " + std::to_string(deleted) + (deleted == 1 ? " file" : " files");
  return summary;
}

}  // namespace

void run_uninstaller(Platform& platform, const std::vector<std::string>& words) {
  const Options options = read_options(words);
  Platform& p = platform;
  Console& console = p.console;
  const std::optional<Config> config = config_texts(p);
  const std::vector<Text> lowered = lowered_callers(p, config);
  const std::vector<Edit> edits = plan_edits(p, config);
  Purge purge;
  if (options.purge) purge = plan_purge(p, config, edits, options.dry_run);
  if (edits.empty() && purge.deletions.empty()) {
    for (const Text& line : purge.left) console.print_line(line);
    throw ProgramExit{ExitStatus::not_done,
                      "torva uninstall: nothing of TORVA was found in SF.BAT, SFDOOR.MNU, SFSEC*.BAT or SFINIT.BAT; "
                      "nothing was changed"};
  }

  // A dry run refuses what the run itself would refuse.
  preflight(p, edits, purge.deletions);
  if (options.dry_run) {
    print_changes(console, edits, true);
    for (const Text& name : purge.deletions) console.print_line(name + ": would be deleted");
    tell_what_stays(p, config, lowered, purge.left);
    console.print_line("torva uninstall --dry-run: nothing was changed");
    return;
  }
  replace_host_files(p, edits);
  print_changes(console, edits, false);
  delete_purged_files(p, purge);
  tell_what_stays(p, config, lowered, purge.left);
  console.print_line(uninstall_summary(edits, purge.deletions.size()));
}

}  // namespace torva
