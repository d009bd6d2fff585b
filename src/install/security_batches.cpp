#include "install/security_batches.h"

#include "install/host_edit.h"
#include "install/yes_no.h"

namespace torva {

bool add_logon_line(Platform& platform, std::string_view batch_name) {
  std::optional<FileBytes> old;
  try {
    old = read_host_file(platform, batch_name);
  } catch (const TorvaError& error) {
    end_installer(batch_name, "read", error);
  }
  // The file as it is now decides, not the listing taken at the start: a
  // level asked about twice must not run the door twice at every log-on.
  if (old && has_line(*old, kLogonLine)) return false;
  std::string bytes = with_last_line_ended(std::string(old ? old->view() : std::string_view()));
  bytes += kLogonLine;
  bytes += line_end_of(bytes);
  try {
    replace_host_file(platform, batch_name, bytes);
  } catch (const TorvaError& error) {
    end_installer(batch_name, "write", error);
  }
  return true;
}

namespace {

void ask(InstallSession& session, const Text& level, bool first_question) {
  Console& console = session.p.console;
  if (first_question) {
    auto& levels = session.config_text.checked_levels;
    for (size_t i = 1; i < levels.size(); ++i) {
      if (levels[i].empty()) levels[i].push_back('0');
    }
  }
  const Text batch = "SFSEC" + level + ".BAT";
  if (!ask_yes_no(console, "Do you want us to automatically add TORVA to " + batch + " ?")) {
    console.print_line(batch + ": left as it was");
  } else if (add_logon_line(session.p, batch)) {
    console.print_line(batch + ": TORVA added");
  } else {
    console.print_line(batch + ": TORVA is there already; left as it was");
  }
}

}  // namespace

void add_to_security_batches(InstallSession& session) {
  Config& config = session.config_text;
  ask(session, config.violator_level, true);
  for (const Text& level : config.checked_levels) {
    if (!level.empty() && level != "0") ask(session, level, false);
  }
}

}  // namespace torva
