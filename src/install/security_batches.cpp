#include "install/security_batches.h"

#include "frame/file_queries.h"
#include "install/host_edit.h"

namespace torva {

void add_logon_line(Platform& platform, std::string_view batch_name) {
  std::optional<FileBytes> old;
  try {
    old = read_host_file(platform, batch_name);
  } catch (const TorvaError& error) {
    end_installer(batch_name, "read", error);
  }
  // The file as it is now decides, not the listing taken at the start: a
  // level asked about twice must not run the door twice at every log-on,
  // and neither may a file that runs it in a form of its own.
  const std::string_view all = old ? old->view() : std::string_view();
  if (std::optional<std::string_view> line = first_logon_line(all)) {
    const DoorCommand command = door_command(*line);
    if (upper_case(command.config) != kFormFile && !same_file(platform.disk, command.config, kFormFile)) {
      platform.console.print_line(std::string(batch_name) + " already runs the door with " + command.config +
                                  ", so no second line was added");
    }
    return;
  }
  // The line goes before the first Ctrl-Z, where the host still reads it.
  const std::string_view text = batch_text(all);
  std::string bytes = with_last_line_ended(std::string(text));
  bytes += kLogonLine;
  bytes += line_end_of(bytes);
  bytes += all.substr(text.size());
  try {
    replace_host_file(platform, batch_name, bytes);
  } catch (const TorvaError& error) {
    end_installer(platform, batch_name, "write", error);
  }
}

namespace {

void ask(InstallSession& session, const Text& level, bool first_question) {
  Console& console = session.p.console;
  console.print_text("Do you want us to automatically add TORVA to SFSEC");
  console.print_text(level);
  console.print_text(".BAT ?");
  if (first_question) {
    auto& levels = session.config_text.checked_levels;
    for (size_t i = 1; i < levels.size(); ++i) {
      if (levels[i].empty()) levels[i].push_back('0');
    }
  }
  Text answer = console.read_console_line("");
  if (lower_case(answer) != "y") return;
  add_logon_line(session.p, "SFSEC" + level + ".BAT");
}

}  // namespace

void add_to_security_batches(InstallSession& session) {
  Config& config = session.config_text;
  ask(session, config.violator_level, true);
  ask(session, config.checked_levels[0], false);
  for (size_t i = 1; i < config.checked_levels.size(); ++i) {
    if (config.checked_levels[i] != "0") ask(session, config.checked_levels[i], false);
  }
}

}  // namespace torva
