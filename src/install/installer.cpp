// The installer: a straight procedure over one InstallSession, from the
// introduction screens to the closing advice.
#include "install/installer.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "base/error.h"
#include "files/file_bytes.h"
#include "frame/stop_note.h"
#include "hostfiles/batch_edit.h"
#include "install/config_faults.h"
#include "install/door_menu.h"
#include "install/host_edit.h"
#include "install/host_setup.h"
#include "install/maker_texts.h"
#include "install/security_batches.h"
#include "install/sf_bat.h"
#include "install/spinner.h"
#include "install/write_check.h"
#include "ratio/config_file.h"

namespace torva {

namespace {

// Whether TORVA has been installed here before: its configuration or its
// log in the board's directory, or a door section of SF.BAT that runs it.
bool installed_before(Platform& p) {
  if (p.disk.exists(kFormFile) || p.disk.exists("TRV.LOG")) return true;
  try {
    std::optional<FileBytes> sf_bat = read_host_file(p, "SF.BAT");
    return sf_bat && !letters_running_torva(sf_bat->view()).empty();
  } catch (const TorvaError&) {
    return false;
  }
}

// The three introduction screens and the first-use question. Returns
// false when the sysop declines.
bool introduce(InstallSession& session) {
  Platform& p = session.p;
  Console& console = p.console;
  console.print_line("One Moment Please...");
  // The names of the board's directory, taken once before anything changes.
  try {
    replace_host_file(p, "INSTALL.DIR", directory_listing(p, "INSTALL.DIR"));
  } catch (const TorvaError& error) {
    end_installer(p, "INSTALL.DIR", "write", error);
  }

  console.clear_screen();
  console.set_colour(11);
  console.move_cursor(12, 1);
  console.print_line(std::string(28, ' ') + "TORVA v1.10 INSTALLATION");
  console.print_line();
  console.print_line(std::string(26, ' ') + "Press Any Key To Continue...");
  wait_for_key(session);

  console.clear_screen();
  console.print_line("It is highly suggested that you read the documentation before running this...");
  console.set_colour(3);
  console.print_line();
  console.print_line();
  console.print_line("This installation program was made to help you, the sysop, install TORVA");
  console.print_line("much easier and faster. If this program does not work correctly, please refer");
  console.print_line("to the manual. This program will edit the following files: SFDOOR.MNU,");
  console.print_line("SF.BAT, SFSEC<x>.BAT, SFINIT.BAT and in some cases, DAILYLMT.DAT");
  console.print_line();
  console.print_line("Press Any Key To Continue...");
  wait_for_key(session);

  console.clear_screen();
  console.print_line();
  console.set_colour(12);
  console.print_line("Welcome to TORVA's installation program. This program should only be run");
  console.print_line("if it is your first time using TORVA. If you were previously using an older");
  console.print_line("version of TORVA, you will also have to run this program.");
  console.set_colour(14);
  console.print_line();
  console.print_line("Is this your first time using TORVA v1.10? [y/n]");
  Text key;
  while (key.empty()) key = upper_case(console.read_key());
  // Installing again is how a sysop changes the set-up, and it keeps every
  // record: "n" on a board that has TORVA means just that.
  const bool again = key == "N" && installed_before(p);
  if (key != "Y" && !again) {
    console.set_colour(25);
    console.print_line("Installation aborted... Returning to dos");
    console.set_colour(7);
    if (key == "N") console.print_line("TORVA is not installed on this board: answer y for a first installation.");
    return false;
  }
  if (again) {
    console.print_line("TORVA is installed on this board already: this goes on as a re-installation,");
    console.print_line("which keeps every caller's record.");
  }

  console.move_cursor(6, 1);
  console.print_line(std::string(57, ' '));
  for (int i = 0; i < 5; ++i) console.print_line();
  console.set_colour(7);
  console.print_line("Great, now that we have accomplished that, I would like to say a few things!");
  console.print_line();
  for (std::string_view line : maker_note) console.print_line(line);
  console.print_line();
  for (std::string_view line : contact_lines) console.print_line(line);
  console.print_line();  // row 24: the screen scrolls from here
  console.set_colour(15);
  console.print_line("  Press Any Key to Continue Installation");
  console.wait_seconds(1);
  spin_until_key(session, SpinKind::after_note);
  return true;
}

// The form's command, and the file it writes: its name as the form takes
// it from the command tail, upper-cased. Read back under the same spelling,
// it is the very file the form wrote, even beside another spelling of it.
constexpr std::string_view kFormCommand = "torva config trv.cfg";

// The configuration as the form left it: fifteen raw lines, no number read.
ConfigAnswers read_back_config(Platform& p) {
  std::optional<ConfigText> text;
  try {
    text = read_config_text(p.disk, kFormFile);
  } catch (const TorvaError& error) {
    end_installer(kFormFile, "read", error);
  }
  if (!text) end_installer("torva: TRV.CFG was not written by the configuration form; nothing else was changed");
  if (text->present < kConfigLines) {
    end_installer("torva: TRV.CFG holds fewer than fifteen lines; nothing else was changed");
  }
  return text->lines;
}

// Why a form that did not end normally ended, from its exit status.
std::string form_end_reason(int status) {
  switch (status) {
    case -1: return "it could not be started";
    case static_cast<int>(ExitStatus::input_ended): return "the keyboard input ended";
    case static_cast<int>(ExitStatus::refused):
      return "it refused to start: a screen smaller than 80 by 25, or a TRV.CFG it cannot show";
    case static_cast<int>(ExitStatus::hangup): return "the terminal hung up";
    case static_cast<int>(ExitStatus::interrupted): return "it was interrupted";
    case static_cast<int>(ExitStatus::terminated): return "it was terminated";
    default: return "it failed with status " + std::to_string(status);
  }
}

// Runs the form as a child of this same program, then shows what the
// sysop must see to about the file. A form that did not end normally
// saved nothing the installer could go on with.
void configure(InstallSession& session) {
  Platform& p = session.p;
  Console& console = p.console;
  setenv(kFormOfInstaller, "1", 1);
  p.run_command(kFormCommand);
  unsetenv(kFormOfInstaller);
  if (int status = p.interpreter.last_exit_status(); status == static_cast<int>(ExitStatus::not_done)) {
    // The sysop's choice, as Esc in torva config is: the status an N to
    // the first-use question gives, and one line (the form was told to
    // leave it to the installer). INSTALL.DIR, the listing taken first, is
    // all the installer has written by now.
    throw ProgramExit{ExitStatus::not_done,
                      "torva: the configuration form was left with Esc, so the installation stops; nothing was "
                      "changed but INSTALL.DIR (the listing of the board's directory), and TRV.CFG was not saved"};
  } else if (status != 0) {
    // A window too small for the form is the installer's own refusal too,
    // with the status a start in that window gives.
    throw ProgramExit{status == static_cast<int>(ExitStatus::refused) ? ExitStatus::refused : ExitStatus::error_report,
                      "torva: the configuration form did not end normally (" + form_end_reason(status) +
                          "), so nothing was saved; the installation stops before any host file is changed"};
  }
  session.changed(kFormFile);
  const ConfigAnswers lines = read_back_config(p);
  place_config_texts(session.config_text, lines);
  console.clear_screen();
  console.print_line("All the information you entered has been saved to TRV.CFG");
  console.print_line();
  // Refused while no host file has been touched: installed as it stands,
  // such a configuration would give the board lines that cannot work.
  if (const std::vector<Text> faults = install_faults(lines); !faults.empty()) {
    console.set_colour(12);
    console.print_line("TORVA cannot be installed with it as it stands:");
    for (const Text& fault : faults) console.print_wrapped(fault);
    console.print_line();
    console.print_line("No host file was changed. Run torva install again and fill in these lines.");
    console.set_colour(7);
    throw ProgramExit{ExitStatus::not_done,
                      "torva: TRV.CFG cannot be installed as it stands; no host file was changed"};
  }
  const Config& c = session.config_text;
  console.print_text("The following file: ");
  console.print_text(c.ansi_display_file);
  console.print_line(" should not already exist. It should");
  console.print_line("only be created by TORVA when it's run");
  console.print_text("Make sure that you setup Security ");
  console.print_text(c.violator_level);
  console.print_line(" in DAILYLMT.DAT");
  console.print_line();
  console.set_colour(14);
}

// TRV.CFG as it stands when the installer could install it: the one a
// board TORVA runs on reads at every log-on.
std::optional<std::string> installable_config(Platform& p) {
  try {
    // Read once: the bytes put back are the very ones judged.
    const std::optional<FileBytes> bytes = read_host_file(p, kFormFile);
    if (bytes && install_faults(split_config(*bytes).lines).empty()) return std::string(bytes->view());
  } catch (const TorvaError&) {
  }
  return std::nullopt;
}

// A refusal after the form saved leaves the board reading what the form
// saved: a ratio of "1:3" the door reads as 1, a work directory that is not
// there. The configuration it worked with goes back over it.
void put_config_back(InstallSession& session, const std::string& config, ProgramExit& exit) {
  Platform& p = session.p;
  try {
    replace_host_file(p, kFormFile, config);
  } catch (const TorvaError&) {
    return;
  }
  std::erase(session.edited, std::string(kFormFile));
  session.unedited.insert(session.unedited.begin(), std::string(kFormFile));
  p.console.print_line("TRV.CFG was put back as it was before, so the board goes on as it did.");
  exit.message += "; TRV.CFG was put back as it was before";
}

}  // namespace

void run_installer(Platform& platform) {
  if (!platform.console.fits(25, 80)) {
    throw ProgramExit{ExitStatus::refused,
                      "torva: the installer needs a screen of 80 columns by 25 rows; enlarge the window and try again"};
  }
  InstallSession session(platform);
  session.board_directory = platform.disk.current_directory();
  check_sf_bat_first(session);
  // Looked at before anything is written, and again below once the form
  // has named the log-on batches: a file that cannot be written would stop
  // the installation half way.
  if (const Text why = install_write_check(platform, {}); !why.empty()) {
    throw ProgramExit{ExitStatus::not_done, "torva: " + why + "; nothing was changed"};
  }
  session.keep_stop_note();
  // Each step leaves a board whose next log-on works: the user file is
  // there before the first log-on line that needs it, and the door line
  // before the menu entry that offers it.
  size_t before_host_files = 0;
  std::optional<std::string> config_before;
  try {
    config_before = installable_config(platform);
    if (!introduce(session)) {
      throw ProgramExit{ExitStatus::not_done,
                        "torva: installation aborted at the first-use question (answer y for a first installation); "
                        "nothing was changed"};
    }
    configure(session);
    std::vector<std::string> batches;
    for (const Text& level : logon_levels(session.config_text)) batches.push_back("SFSEC" + level + ".BAT");
    if (const Text why = install_write_check(platform, batches); !why.empty()) refuse_before_host_files(session, why);
    prepare_user_file(session);
    before_host_files = session.edited.size();
    session.will_change("SFSEC<x>.BAT", batches);
    add_to_security_batches(session);
    spin_until_key(session, SpinKind::after_batches);
    ask_door_letter(session);
    insert_door_in_sf_bat(session);
    edit_door_menu(session);
    finish_host_setup(session);
  } catch (ProgramExit& exit) {
    set_stop_note({});
    if (config_before && before_host_files == 0 && exit.status != ExitStatus::ok &&
        std::find(session.edited.begin(), session.edited.end(), kFormFile) != session.edited.end()) {
      put_config_back(session, *config_before, exit);
    }
    // Each end says where the board stands: as the other commands do, when
    // nothing was changed, or else the files changed so far.
    if (session.edited.empty() && exit.status == ExitStatus::error_report &&
        exit.message.find("changed") == std::string::npos) {
      exit.message += "; nothing was changed";
    }
    if (!session.edited.empty() && !exit.message.empty()) {
      exit.message += ". " + session.where_it_stands() +
                      (session.edited.size() > before_host_files && before_host_files > 0
                           ? " Run torva install again, or torva uninstall."
                           : "");
    }
    throw;
  }
  set_stop_note({});
}

}  // namespace torva
