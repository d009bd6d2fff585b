// torva report [CONFIG] [--lowered] [--csv] [--log FILE]... [--bulletin ANSI ASCII]
#include "sysop/report_command.h"

#include <algorithm>
#include <filesystem>

#include "base/command_words.h"
#include "base/error.h"
#include "files/same_file.h"
#include "files/write_access.h"
#include "hostfiles/batch_lines.h"
#include "hostfiles/host_files.h"
#include "ratio/user_file.h"
#include "sysop/bulletin.h"
#include "sysop/report.h"
#include "sysop/sysop_board.h"

namespace torva {

namespace {

constexpr std::string_view kCommand = "report";

// An empty bulletin_ansi means that no bulletin was asked for, and run_report then prints the
// table or the CSV.
struct ReportOptions {
  Text config_name = "TRV.CFG";
  // Set by the first plain word, so that a second one is refused even when the first was TRV.CFG,
  // the same text as the default.
  bool config_named = false;
  bool lowered_only = false, csv = false;
  std::vector<Text> logs;
  Text bulletin_ansi, bulletin_ascii;
};

ReportOptions read_options(const std::vector<std::string>& words) {
  ReportOptions options;
  Words w(kCommand, words);
  while (!w.done()) {
    const Words::Word word = w.next();
    const Text option = word.option ? lower_case(word.text) : Text();
    if (option == "--lowered") {
      options.lowered_only = true;
    } else if (option == "--csv") {
      options.csv = true;
    } else if (option == "--log") {
      options.logs.push_back(w.value_of(word.text));
    } else if (option == "--bulletin") {
      constexpr std::string_view kTwoNames =
          "--bulletin needs two file names, the ANSI one and the plain one; torva report --help lists the options";
      if (w.left() < 2) w.give_up(kTwoNames);
      options.bulletin_ansi = w.value_of(word.text);
      options.bulletin_ascii = w.value_of(word.text);
      // An option in either place is a file name forgotten, not a file to write.
      if (looks_like_option(options.bulletin_ansi) || looks_like_option(options.bulletin_ascii)) w.give_up(kTwoNames);
    } else if (word.option || options.config_named) {
      w.unknown(word);
    } else {
      options.config_name = word.text;
      options.config_named = true;
    }
  }
  if (options.csv && !options.bulletin_ansi.empty())
    w.give_up("--csv and --bulletin write different things; choose one");
  return options;
}

// A file the door or the host relies on, and what it is to the board.
struct BoardFileNamed {
  Text name;
  std::string what;
};

// Every file of the board a bulletin must not take the place of: the
// configuration, the user file, the logs, the host's files and the files
// the door shows callers (a bulletin is a display file of its own).
std::vector<BoardFileNamed> files_of_the_board(Platform& platform, const Config& config, const ReportOptions& options) {
  const std::string& cfg = options.config_name;
  std::vector<BoardFileNamed> files = {{cfg, "the configuration"},
                                       {Text(kFormFile), "the configuration the host's batch lines run the door with"},
                                       {user_file_name(config), "the user file"},
                                       {"TRV.LOG", "the door's log"}};
  for (const Text& log : options.logs) files.push_back({log, "a log named after --log"});
  for (const std::string& name : edited_host_files(platform.disk)) files.push_back({name, "a file of the host"});
  for (std::string_view name : kDropFiles) files.push_back({Text(name), "a drop file the host writes for the door"});
  files.push_back({Text(kHostUserBase), "the host's user base"});
  files.push_back({config.ansi_display_file, "the ANSI display file of line 1 of " + cfg});
  files.push_back({config.ascii_display_file, "the plain display file of line 2 of " + cfg});
  files.push_back({config.ansi_skip_file, "the ANSI skip file of line 7 of " + cfg});
  files.push_back({config.ascii_skip_file, "the plain skip file of line 8 of " + cfg});
  return files;
}

// A name as the host matches it: any letter case, either separator.
Text name_key(std::string_view name) {
  Text key = upper_case(name);
  std::replace(key.begin(), key.end(), '\\', '/');
  return key;
}

// Ends the command, before anything is written, when a bulletin's name is
// a file of the board (a log-on batch the host would run at the next
// log-on of its level, not there yet, among them) or the pair is one file.
void refuse_board_files(Platform& platform, const Config& config, const ReportOptions& options) {
  const std::vector<BoardFileNamed> board = files_of_the_board(platform, config, options);
  for (const Text& bulletin : {options.bulletin_ansi, options.bulletin_ascii}) {
    std::vector<BoardFileNamed> named = board;
    // Where it lands, through a link too, is what counts for a log-on batch's name.
    std::filesystem::path landing;
    try {
      int refusal = 0;
      landing = final_target(platform.disk.resolve(bulletin), refusal);
    } catch (const TorvaError&) {
    }
    for (const std::string& last :
         {std::filesystem::path(name_key(bulletin)).filename().string(), landing.filename().string()}) {
      if (is_security_batch_name(last)) named.push_back({last, "a log-on batch of the host"});
    }
    for (const BoardFileNamed& file : named) {
      if (file.name.empty() || !one_file(platform.disk, bulletin, file.name)) continue;
      const bool as_named = name_key(bulletin) == name_key(file.name);
      give_up(kCommand, "--bulletin " + bulletin + " is " + file.what + (as_named ? "" : " (" + file.name + ")") +
                            "; name a file of its own for the bulletin");
    }
  }
  if (one_file(platform.disk, options.bulletin_ansi, options.bulletin_ascii))
    give_up(kCommand, "--bulletin " + options.bulletin_ansi + " and " + options.bulletin_ascii +
                          " are one file; name two files, the ANSI one and the plain one");
}

// The pair, both files or neither: each written whole and on the disk
// before either is put in place, so that a failure on the way (a full
// disk, a folder not there) leaves both as they were.
void write_bulletin(Platform& platform, const Standing& standing, const Config& config, const ReportOptions& options) {
  std::vector<BulletinEntry> lowered;
  for (std::uint32_t i : standing.order)
    if (const ReportRow& row = standing.rows[i]; row.lowered())
      lowered.push_back({Text(row.name()), Text(row.check()->date), Text(row.check()->ratio_text)});
  const Text names[] = {options.bulletin_ansi, options.bulletin_ascii};
  const Text bytes[] = {bulletin_ansi(lowered, config), bulletin_ascii(lowered, config)};
  TextFile files[2];
  size_t at = 0;
  try {
    for (; at < 2; ++at) {
      files[at] = platform.files.open(names[at], FileMode::replace);
      files[at].print_text(bytes[at]);
      files[at].prepare_commit();
    }
    for (at = 0; at < 2; ++at) files[at].commit();
  } catch (const TorvaError& error) {
    if (at == 1 && !files[0].is_open()) {
      // The first is in place already (the second's rename failed): the
      // sysop is told which of the two is new.
      throw ProgramExit{ExitStatus::error_report,
                        problem_text(kCommand, names[1], error.number(),
                                     names[0] + " was written but " + names[1] +
                                         " was not, so the two differ: run the command again")};
    }
    give_up_on(platform, kCommand, BoardFile::output, names[at], error, options.config_name);
  }
  platform.console.print_line("torva report: " + options.bulletin_ansi + " and " + options.bulletin_ascii + " list " +
                              std::to_string(lowered.size()) + (lowered.size() == 1 ? " caller" : " callers") +
                              " whose last check FAILED");
}

// Gives one line without a line end; run_report puts the breaks between such lines.
std::string damaged_line_text(const DamagedLogLine& damaged) {
  return "torva report: " + damaged.log + " line " + std::to_string(damaged.line) + " " + std::string(damaged.what) +
         "; no check is read from it: delete the line (the door adds its next line on a line of its own)";
}

// The board's standing, or the command given up with the user file named.
Standing read_board_standing(Platform& platform, const Config& config, const ReportOptions& options,
                             const CheckLog& log) {
  try {
    refuse_unless_plain(platform, user_file_name(config));
    return read_standing(platform.files, config, options.config_name, log);
  } catch (const TorvaError& error) {
    give_up_on(platform, kCommand, BoardFile::user_file, error.file().empty() ? user_file_name(config) : error.file(),
               error, options.config_name);
  }
}

// The table, or the CSV, of the rows in the report's order.
void print_rows(Console& console, const Standing& standing, const Config& config, const ReportOptions& options) {
  console.print_line(options.csv ? csv_heading() : table_heading());
  std::string line;
  for (std::uint32_t i : standing.order) {
    const ReportRow& row = standing.rows[i];
    if (options.lowered_only && !row.lowered()) continue;
    if (options.csv) {
      csv_line(row, config, line);
    } else {
      table_line(row, config, line);
    }
    console.print_line(line);
  }
}

// The summary, and the door's failures the logs hold.
void print_summary(Console& console, const Standing& standing, const Config& config, const CheckLog& log,
                   const ReportOptions& options) {
  console.print_line();
  for (const std::string& summary : summary_lines(standing, config, console.on_terminal())) console.print_line(summary);
  if (const DoorFailures& failures = log.failures(); failures.count() > 0) {
    const bool one_log = options.logs.size() < 2;
    console.print_line((one_log ? (options.logs.empty() ? Text("TRV.LOG") : options.logs[0]) : Text("The logs")) +
                       ": " + failures.tally() + (failures.count() == 1 ? ":" : "; the last:"));
    console.print_line("  " + failures.last_text() + (one_log ? "" : " (" + failures.last().log + ")"));
  }
}

// The damaged log lines and the user file's problems, one a line; empty
// when there are none.
std::string problem_lines(const CheckLog& log, const Standing& standing) {
  std::string lines;
  for (const DamagedLogLine& damaged : log.damaged()) lines += (lines.empty() ? "" : "\n") + damaged_line_text(damaged);
  for (const std::string& problem : standing.problems) lines += (lines.empty() ? "" : "\n") + problem;
  return lines;
}

}  // namespace

void run_report(Platform& platform, const std::vector<std::string>& words) {
  const ReportOptions options = read_options(words);
  const Config config = load_config(platform, kCommand, options.config_name);
  if (!options.bulletin_ansi.empty()) refuse_board_files(platform, config, options);
  const CheckLog log = read_check_logs(platform, options.logs, kCommand, options.config_name);
  const Standing standing = read_board_standing(platform, config, options, log);
  if (!options.bulletin_ansi.empty()) {
    write_bulletin(platform, standing, config, options);
  } else {
    print_rows(platform.console, standing, config, options);
    if (!options.csv) print_summary(platform.console, standing, config, log, options);
  }
  if (std::string problems = problem_lines(log, standing); !problems.empty())
    throw ProgramExit{ExitStatus::not_done, std::move(problems)};
}

}  // namespace torva
