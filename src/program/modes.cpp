#include "program/modes.h"

#include <exception>

#include "check/check_command.h"
#include "config/config_menu.h"
#include "frame/command_line.h"
#include "frame/disk.h"
#include "frame/error.h"
#include "frame/programs.h"
#include "frame/text.h"
#include "install/installer.h"
#include "install/uninstaller.h"
#include "ratio/door_run.h"
#include "sysop/help.h"
#include "sysop/report_command.h"
#include "sysop/user_edit.h"

namespace torva {

namespace {

// Said after a door run started with no word at all: most likely a sysop
// trying the program by hand.
constexpr std::string_view kHelpPointer = "torva: no configuration file was named; torva --help lists the commands";
constexpr std::string_view kUsage =
    "usage: torva CONFIG [/D] | config FILE | install | check | report | user NAME | --help | --version";

int run_mode(Platform& platform, std::string_view raw_tail, const std::vector<std::string>& words,
             std::string& error_report) {
  ExitStatus status = ExitStatus::ok;
  std::string tail = command_tail(raw_tail);
  const RunMode mode = choose_mode(tail);
  // The words after the mode word (leading empty words are no words).
  auto first = words.begin();
  while (first != words.end() && strip_leading_blanks(*first).empty()) ++first;
  const std::vector<std::string> after_mode_word(first == words.end() ? first : first + 1, words.end());
  try {
    switch (mode) {
      case RunMode::install: run_installer(platform); break;
      case RunMode::install_dry_run: run_install_dry_run(platform); break;
      case RunMode::config: run_config(platform, tail); break;
      case RunMode::door: run_door(platform, tail); break;
      case RunMode::board_check: run_board_check(platform, after_mode_word); break;
      case RunMode::report: run_report(platform, after_mode_word); break;
      case RunMode::user: run_user_edit(platform, after_mode_word); break;
      case RunMode::uninstall: run_uninstaller(platform, after_mode_word); break;
      case RunMode::help: print_help(platform); break;
      case RunMode::version: print_version(platform); break;
      case RunMode::usage:
        // Not taken for a configuration name: the door would log an error
        // entry in whatever folder the sysop typed it in.
        throw ProgramExit{ExitStatus::error_report,
                          "torva: unknown option \"" + (first == words.end() ? std::string() : *first) +
                              "\" (a configuration file whose name begins with \"-\" is given as ./NAME)\n" +
                              std::string(kUsage)};
    }
  } catch (const ProgramExit& exit) {
    status = exit.status;
    error_report = exit.message;
  } catch (const std::exception& error) {
    // An untrapped service failure (TorvaError) or a fault of the program:
    // either way the files are closed below and the report is one line.
    status = ExitStatus::error_report;
    error_report = std::string("torva: ") + error.what();
  } catch (...) {
    status = ExitStatus::error_report;
    error_report = "torva: unexpected failure";
  }
  platform.files.close_all();
  platform.console.finish();
  if (tail.empty()) error_report += (error_report.empty() ? "" : "\n") + std::string(kHelpPointer);
  return static_cast<int>(status);
}

}  // namespace

std::string command_tail(std::string_view raw_tail) { return upper_case(strip_leading_blanks(raw_tail)); }

RunMode choose_mode(std::string_view tail) {
  if (tail == "INSTALL") return RunMode::install;
  if (tail.substr(0, 6) == "CONFIG") return RunMode::config;
  // The sysop's commands: a word of its own at the front of the tail.
  const std::string word = first_word(tail).word;
  if (word == "REPORT") return RunMode::report;
  if (word == "CHECK") return RunMode::board_check;
  if (word == "USER") return RunMode::user;
  if (word == "UNINSTALL") return RunMode::uninstall;
  if (tail == "INSTALL --DRY-RUN") return RunMode::install_dry_run;
  if (word == "--HELP" || word == "-H") return RunMode::help;
  if (word == "--VERSION") return RunMode::version;
  if (word.starts_with("-")) return RunMode::usage;
  return RunMode::door;
}

bool writes_plain_stream(RunMode mode) {
  return mode == RunMode::install_dry_run || mode == RunMode::board_check || mode == RunMode::report || mode == RunMode::user ||
         mode == RunMode::uninstall || mode == RunMode::help || mode == RunMode::version || mode == RunMode::usage;
}

std::string unwritten_output_line(RunMode mode, int error) {
  std::string command = "torva";
  switch (mode) {
    case RunMode::board_check: command += " check"; break;
    case RunMode::report: command += " report"; break;
    case RunMode::user: command += " user"; break;
    case RunMode::uninstall: command += " uninstall"; break;
    case RunMode::install_dry_run: command += " install --dry-run"; break;
    case RunMode::help: command += " --help"; break;
    case RunMode::version: command += " --version"; break;
    default: break;
  }
  const int number = Disk::error_for(error, {});
  return command + ": standard output could not be written: " + error_meaning(number) + " (error " +
         std::to_string(number) + "); what it printed is not whole";
}

int run_program(Platform& platform, std::string_view raw_tail, std::string& error_report) {
  return run_mode(platform, raw_tail, split_tail(raw_tail), error_report);
}

int run_program(Platform& platform, const std::vector<std::string>& words, std::string& error_report) {
  std::string tail;
  for (size_t i = 0; i < words.size(); ++i) tail += (i > 0 ? " " : "") + words[i];
  return run_mode(platform, tail, words, error_report);
}

}  // namespace torva
