#include "program/modes.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <exception>

#include "base/command_words.h"
#include "base/error.h"
#include "base/text.h"
#include "check/check_command.h"
#include "config/config_menu.h"
#include "dos/command_line.h"
#include "dos/command_tail.h"
#include "dos/programs.h"
#include "files/disk.h"
#include "files/system_calls.h"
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
    "usage: torva [--] CONFIG [/D] | config FILE | install | check | report | user NAME\n"
    "       | uninstall | --help | --version; torva COMMAND --help tells more";

// The name a command is typed as, for its messages and its --help.
std::string_view command_name(RunMode mode) {
  switch (mode) {
    case RunMode::install:
    case RunMode::install_dry_run: return "install";
    case RunMode::config: return "config";
    case RunMode::board_check: return "check";
    case RunMode::report: return "report";
    case RunMode::user: return "user";
    case RunMode::uninstall: return "uninstall";
    default: return {};
  }
}

// The command's own line about its words, before anything is read.
ModeChoice refused_alone(std::string line) {
  ModeChoice choice;
  choice.mode = RunMode::usage;
  choice.refusal = std::move(line);
  return choice;
}

// A line about the first word, then the usage.
ModeChoice refused_with_usage(std::string line) { return refused_alone(std::move(line) + "\n" + std::string(kUsage)); }

// The words after the mode word, as the shell passed them (leading empty
// words are no words).
std::vector<std::string> words_after_mode_word(const std::vector<std::string>& words) {
  auto first = std::find_if(words.begin(), words.end(),
                            [](const std::string& word) { return !strip_leading_blanks(word).empty(); });
  return std::vector<std::string>(first == words.end() ? first : first + 1, words.end());
}

// Whether `name` is a file the door could take for its configuration.
bool names_a_file(const Disk& disk, std::string_view name) { return !name.empty() && disk.exists(name); }

// Neighbours swapped count as one edit: "reprot" is one slip of the
// fingers, not two.
size_t edits_between(std::string_view a, std::string_view b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

RunMode choose_mode(std::string_view tail) {
  // The installer and the form keep their old tests: the installer runs
  // "torva config trv.cfg", and any tail that begins with CONFIG is the form.
  if (tail.substr(0, 6) == "CONFIG") return RunMode::config;
  // The other commands: a word of its own at the front of the tail.
  const std::string word = first_word(tail).word;
  if (word == "INSTALL") return RunMode::install;
  if (word == "REPORT") return RunMode::report;
  if (word == "CHECK") return RunMode::board_check;
  if (word == "USER") return RunMode::user;
  if (word == "UNINSTALL") return RunMode::uninstall;
  if (word == "--HELP" || word == "-H") return RunMode::help;
  if (word == "--VERSION") return RunMode::version;
  if (word.starts_with("-") && word != "--") return RunMode::usage;
  return RunMode::door;
}

std::string near_command(std::string_view word) {
  if (word.find_first_of(".\\/:") != std::string_view::npos) return {};
  // What each name is suggested as.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kNames = {{
      {"CONFIG", "config"},
      {"INSTALL", "install"},
      {"CHECK", "check"},
      {"REPORT", "report"},
      {"USER", "user"},
      {"UNINSTALL", "uninstall"},
      {"HELP", "--help"},
      {"VERSION", "--version"},
  }};
  const std::string upper = upper_case(word);
  std::string_view best;
  size_t best_edits = 3;
  for (const auto& [name, typed] : kNames) {
    // A short name two edits away is too many other words: "US", "USA".
    const size_t allowed = name.size() >= 5 ? 2 : 1;
    if (upper.size() > name.size() + allowed || upper.size() + allowed < name.size()) continue;
    const size_t edits = edits_between(upper, name);
    if (edits <= allowed && edits < best_edits) {
      best = typed;
      best_edits = edits;
    }
  }
  return std::string(best);
}

namespace {

// The installer takes one option: --dry-run, which writes nothing.
ModeChoice with_install_options(ModeChoice choice, std::string_view command, const std::vector<std::string>& after) {
  for (Words w(command, after); !w.done();) {
    const Words::Word word = w.next();
    if (!word.option || upper_case(word.text) != "--DRY-RUN") w.unknown(word);
    choice.mode = RunMode::install_dry_run;
  }
  return choice;
}

ModeChoice with_config_name(ModeChoice choice, std::string_view command, const std::vector<std::string>& after) {
  std::string name;
  for (Words w(command, after); !w.done();) {
    const Words::Word word = w.next();
    if (word.option) w.unknown(word);
    name += (name.empty() ? "" : " ") + word.text;
  }
  // After "--" the name is the words that follow, "--HELP" too; the
  // form takes it from the tail's eighth character.
  if (std::find(after.begin(), after.end(), "--") != after.end()) {
    choice.tail = "CONFIG " + upper_case(name);
  } else if (const Text file = strip_leading_blanks(middle_part(choice.tail, 8)); file.starts_with("-")) {
    // CONFIG--HELP: the form would write a file named -HELP.
    return refused_alone(unknown_option_line(command, first_word(file).word));
  }
  return choice;
}

ModeChoice door_choice(ModeChoice choice, const std::string& typed, const Disk& disk) {
  if (typed == "--") {
    // What follows is the door's tail as it stands: a configuration whose
    // name begins with "-" or is a command's.
    choice.tail = strip_leading_blanks(first_word(choice.tail).rest);
    if (choice.tail.empty()) return refused_with_usage("torva: -- names no configuration file");
    return choice;
  }
  // A word that names a file is a configuration name, whatever it looks
  // like. The disk is looked at only for a near miss: the host's own runs
  // (TRV.CFG) go to the door as they always went.
  const std::string meant = near_command(typed);
  if (meant.empty() || names_a_file(disk, first_word(choice.tail).word) ||
      names_a_file(disk, door_config_name(choice.tail)))
    return choice;
  return refused_with_usage("torva: unknown command \"" + typed + "\"; did you mean \"" + meant + "\"?");
}

}  // namespace

ModeChoice choose(std::string_view raw_tail, const std::vector<std::string>& words, const Disk& disk) {
  ModeChoice choice;
  choice.tail = command_tail(raw_tail);
  choice.mode = choose_mode(choice.tail);
  // The words after the mode word. The form and the installer read the
  // tail as one text, so theirs are the tail's words however the shell
  // split them: torva "config --help" is help too.
  const bool tail_read = choice.mode == RunMode::install || choice.mode == RunMode::config;
  const std::vector<std::string> after = tail_read ? split_words(first_word(raw_tail).rest)
                                                   : words_after_mode_word(words);
  const std::string typed = first_word(strip_leading_blanks(raw_tail)).word;
  const std::string_view command = command_name(choice.mode);
  if (!command.empty() && asks_for_help(after)) {
    choice.help = true;
    return choice;
  }
  try {
    switch (choice.mode) {
      case RunMode::install: return with_install_options(choice, command, after);
      case RunMode::config: return with_config_name(choice, command, after);
      case RunMode::usage: return refused_with_usage(unknown_option_line({}, typed));
      case RunMode::door: break;
      default: return choice;
    }
  } catch (const ProgramExit& exit) {
    return refused_alone(exit.message);
  }
  return door_choice(choice, typed, disk);
}

bool writes_plain_stream(const ModeChoice& choice) {
  const RunMode mode = choice.mode;
  return choice.help || mode == RunMode::install_dry_run || mode == RunMode::board_check || mode == RunMode::report ||
         mode == RunMode::user || mode == RunMode::uninstall || mode == RunMode::help || mode == RunMode::version ||
         mode == RunMode::usage;
}

std::string unwritten_output_line(const ModeChoice& choice, int error) {
  std::string command = "torva";
  if (const std::string_view name = command_name(choice.mode); !name.empty()) command += " " + std::string(name);
  if (choice.help || choice.mode == RunMode::help) command += " --help";
  if (choice.mode == RunMode::version) command += " --version";
  if (choice.mode == RunMode::install_dry_run) command += " --dry-run";
  const int number = Disk::error_for(error, {});
  return command + ": standard output could not be written: " + error_meaning(number) + " (error " +
         std::to_string(number) + "); what it printed is not whole";
}

int run_program(Platform& platform, const std::vector<std::string>& words, const ModeChoice& choice,
                std::string& error_report) {
  ExitStatus status = ExitStatus::ok;
  const std::vector<std::string> after_mode_word = words_after_mode_word(words);
  try {
    if (choice.help) {
      print_help(platform, command_name(choice.mode));
    } else {
      switch (choice.mode) {
        case RunMode::install: run_installer(platform); break;
        case RunMode::install_dry_run: run_install_dry_run(platform); break;
        case RunMode::config: run_config(platform, choice.tail); break;
        case RunMode::door: run_door(platform, choice.tail); break;
        case RunMode::board_check: run_board_check(platform, after_mode_word); break;
        case RunMode::report: run_report(platform, after_mode_word); break;
        case RunMode::user: run_user_edit(platform, after_mode_word); break;
        case RunMode::uninstall: run_uninstaller(platform, after_mode_word); break;
        case RunMode::help: print_help(platform, {}); break;
        case RunMode::version: print_version(platform); break;
        // Not taken for a configuration name: the door would log an error
        // entry in whatever folder the sysop typed it in.
        case RunMode::usage: throw ProgramExit{ExitStatus::error_report, choice.refusal};
      }
    }
  } catch (const ProgramExit& exit) {
    status = exit.status;
    error_report = exit.message;
  } catch (const std::exception& error) {
    // An untrapped service failure (TorvaError) or a fault of the program:
    // either way its files were closed as it unwound, and the report is one
    // line.
    status = ExitStatus::error_report;
    error_report = std::string("torva: ") + error.what();
  } catch (...) {
    status = ExitStatus::error_report;
    error_report = "torva: unexpected failure";
  }
  platform.console.finish();
  if (choice.mode == RunMode::door && choice.tail.empty())
    error_report += (error_report.empty() ? "" : "\n") + std::string(kHelpPointer);
  return static_cast<int>(status);
}

int close_plain_output(const ModeChoice& choice, int fd, int output_failure, int status, std::string& report) {
  // A command whose output did not arrive whole has failed, even when all
  // else went well: a report cut short on a full disk must not pass for the
  // whole report, nor one whose last bytes a file system lost at the close.
  if (sys::close(fd) != 0 && output_failure == 0 && errno != EINTR) output_failure = errno;
  if (output_failure == 0 || output_failure == EPIPE) return status;
  report += (report.empty() ? "" : "\n") + unwritten_output_line(choice, output_failure);
  return static_cast<int>(ExitStatus::error_report);
}

int run_program(Platform& platform, std::string_view raw_tail, std::string& error_report) {
  const std::vector<std::string> words = split_tail(raw_tail);
  return run_program(platform, words, choose(raw_tail, words, platform.disk), error_report);
}

int run_program(Platform& platform, const std::vector<std::string>& words, std::string& error_report) {
  std::string tail;
  for (size_t i = 0; i < words.size(); ++i) tail += (i > 0 ? " " : "") + words[i];
  return run_program(platform, words, choose(tail, words, platform.disk), error_report);
}

}  // namespace torva
