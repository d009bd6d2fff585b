/*
 * Asks, level by level, whether to add the log-on line to that level's batch file, and edits each
 * file agreed to. add_to_security_batches takes the levels from the configuration, ask puts the
 * question, and add_logon_line reads, judges and replaces the file. Each file is read afresh after
 * its question, so a second yes for one level finds the line already there.
 */
#include "install/security_batches.h"

#include "files/file_bytes.h"
#include "files/same_file.h"
#include "hostfiles/batch_edit.h"
#include "install/host_edit.h"
#include "install/yes_no.h"
#include "ratio/config_file.h"

namespace torva {

std::optional<std::string> with_logon_line(std::string_view batch) {
  // The file as it is now decides, not the listing taken at the start: a
  // level asked about twice must not run the door twice at every log-on,
  // and neither may a file that runs it in a form of its own.
  if (first_logon_line(batch)) return std::nullopt;
  return with_lines_added(batch, {kLogonLine});
}

std::optional<Text> other_logon_config(Platform& platform, std::string_view batch) {
  const std::optional<std::string_view> line = first_logon_line(batch);
  if (!line) return std::nullopt;
  const DoorCommand command = door_command(*line);
  // A name spelled differently can still lead to the installer's own file, so the file itself is
  // compared too.
  if (upper_case(command.config) == kFormFile || same_file(platform.disk, command.config, kFormFile)) {
    return std::nullopt;
  }
  return command.config;
}

bool add_logon_line(Platform& platform, std::string_view batch_name) {
  std::optional<FileBytes> old;
  try {
    old = read_host_file(platform, batch_name);
  } catch (const TorvaError& error) {
    end_installer(batch_name, "read", error);
  }
  // A missing file counts as empty text, so the replacement below creates it.
  const std::string_view all = old ? old->view() : std::string_view();
  const std::optional<std::string> bytes = with_logon_line(all);
  if (!bytes) {
    if (std::optional<Text> config = other_logon_config(platform, all)) {
      platform.console.print_wrapped(std::string(batch_name) + " already runs the door with " + *config +
                                     ", so no second line was added");
    }
    return false;
  }
  try {
    replace_host_file(platform, batch_name, *bytes);
  } catch (const TorvaError& error) {
    end_installer(platform, batch_name, "write", error);
  }
  return true;
}

namespace {

void ask(InstallSession& session, const Text& level, bool first_question) {
  Console& console = session.p.console;
  if (first_question) {
    auto& levels = session.config_text.checked_levels;
    // Starts at 1, so an empty first level stays empty. The list of levels was taken before this,
    // so the zeros add no question.
    for (size_t i = 1; i < levels.size(); ++i) {
      if (levels[i].empty()) levels[i].push_back('0');
    }
  }
  const Text batch = "SFSEC" + level + ".BAT";
  if (!ask_yes_no(console, "Do you want us to automatically add TORVA to " + batch + " ?")) {
    console.print_line(batch + ": left as it was");
  } else if (add_logon_line(session.p, batch)) {
    session.changed(batch);
    console.print_line(batch + ": TORVA added");
  } else {
    console.print_line(batch + ": TORVA is there already; left as it was");
  }
}

}  // namespace

// Duplicates are not dropped: violator level 5 with watched levels 5 and 10 gives 5, 5, 10.
std::vector<Text> logon_levels(const Config& config) {
  std::vector<Text> levels{config.violator_level};
  for (const WatchedLevel& level : watched_levels(config)) levels.push_back(level.level);
  return levels;
}

void add_to_security_batches(InstallSession& session) {
  const std::vector<Text> levels = logon_levels(session.config_text);
  for (size_t i = 0; i < levels.size(); ++i) ask(session, levels[i], i == 0);
}

}  // namespace torva
