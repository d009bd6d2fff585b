// torva report [CONFIG] [--lowered] [--csv] [--log FILE]... [--bulletin ANSI ASCII]
#include "sysop/report_command.h"

#include "base/command_words.h"
#include "base/error.h"
#include "ratio/user_file.h"
#include "sysop/bulletin.h"
#include "sysop/report.h"
#include "sysop/sysop_board.h"

namespace torva {

namespace {

constexpr std::string_view kCommand = "report";

struct ReportOptions {
  Text config_name = "TRV.CFG";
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

void write_display_file(Platform& platform, const Text& name, const Text& bytes, std::string_view config_name) {
  try {
    TextFile file = platform.files.open(name, FileMode::replace);
    file.print_text(bytes);
    file.commit();
  } catch (const TorvaError& error) {
    give_up_on(platform, kCommand, BoardFile::output, name, error, config_name);
  }
}

void write_bulletin(Platform& platform, const Standing& standing, const Config& config, const ReportOptions& options) {
  std::vector<BulletinEntry> lowered;
  for (std::uint32_t i : standing.order)
    if (const ReportRow& row = standing.rows[i]; row.lowered())
      lowered.push_back({Text(row.name()), Text(row.check()->date), Text(row.check()->ratio_text)});
  write_display_file(platform, options.bulletin_ansi, bulletin_ansi(lowered, config), options.config_name);
  write_display_file(platform, options.bulletin_ascii, bulletin_ascii(lowered, config), options.config_name);
  platform.console.print_line("torva report: " + options.bulletin_ansi + " and " + options.bulletin_ascii + " list " +
                              std::to_string(lowered.size()) + (lowered.size() == 1 ? " caller" : " callers") +
                              " whose last check FAILED");
}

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
