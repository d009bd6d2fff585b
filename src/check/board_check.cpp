/*
 * Runs the check of one configuration and puts its outcome into words and a status. check_board
 * reads the configuration file, has its lines parsed into a Config, then hands that Config to the
 * parts that need it, while every part adds to the same BoardCheck. summary_line and check_status
 * read the finished BoardCheck and must look at `checked` before `problems`, since a configuration
 * that could not be read leaves that list empty too.
 */
#include "check/board_check.h"

#include "base/error.h"
#include "base/text.h"
#include "files/file_bytes.h"
#include "ratio/board_file_fix.h"

namespace torva {

BoardCheck check_board(Platform& p, std::string_view config_name) {
  BoardCheck check;
  check.config_name = Text(config_name);
  check.config_file = upper_case(config_name);
  std::optional<FileBytes> bytes;
  try {
    // Plain files only: read, a FIFO would hold the check until another program wrote to it.
    bytes = read_file_bytes(p.disk.resolve(check.config_file), config_name, true);
  } catch (const NotPlainFile& error) {
    // Each early return leaves `checked` false and puts both the reason and the fix in `cannot`,
    // which summary_line shows as it stands.
    check.cannot = check.config_name + " is " + Text(error.kind()) + ", not a plain file; " +
                   board_file_fix(p.disk, BoardFile::config, config_name, error, config_name);
    return check;
  } catch (const TorvaError& error) {
    check.cannot = check.config_name + ": " + error_meaning(error.number()) + "; ";
    // Both conditions are needed: the drive advice fits only when the read failed with error 71
    // and the name's drive has no mapping. Any other failure gets the fix for the file itself.
    if (const char drive = p.disk.unmapped_drive(config_name); drive && error.number() == kDriveNotReady) {
      check.cannot += "drive " + std::string(1, drive) + ": is not mapped: " + drive_mapping_fix(drive);
    } else {
      check.cannot += board_file_fix(p.disk, BoardFile::config, config_name, error, config_name);
    }
    return check;
  }
  if (!bytes) {
    check.cannot = check.config_name +
                   " is not in this directory; run torva check in the board's directory, or name the "
                   "configuration: torva check FILE";
    return check;
  }
  // Set before the parts run, so a part that fails later counts as a problem (status 1), not as a
  // board that could not be checked (status 2).
  check.checked = true;
  Config config;
  // Must come before the guarded parts, which read the Config it fills.
  check_config_lines(*bytes, check, config);
  // A part that meets a failure no part foresaw still lets the others run.
  auto guarded = [&](auto&& part) {
    try {
      part();
    } catch (const TorvaError& error) {
      check.problems.push_back({error.file().empty() ? check.config_name : error.file(), 0,
                                "cannot be checked: " + error_meaning(error.number()),
                                "the door meets the same failure",
                                "see TORVA.DOC, section 9, error " + std::to_string(error.number())});
    }
  };
  guarded([&] { check_user_file(p, config, check); });
  guarded([&] { check_board_files(p, config, check); });
  guarded([&] { check_host_batches(p, config, check); });
  guarded([&] { check_log_lines(p, check); });
  guarded([&] { check_door_writes(p, config, check); });
  return check;
}

bool unmapped_drive_problem(Platform& p, BoardCheck& check, int line, std::string_view what, std::string_view name,
                            std::string_view door) {
  // A zero character means there is no unmapped drive to report; nothing is added and the caller
  // goes on to its own tests.
  const char drive = p.disk.unmapped_drive(name);
  if (!drive) return false;
  check.problems.push_back({check.config_name, line,
                            std::string(what) + " " + quoted(name) + " is on drive " + drive + ":, which is not mapped",
                            Text(door), drive_mapping_fix(drive)});
  return true;
}

Text problem_line(const Problem& problem) {
  Text line = problem.file;
  if (problem.line > 0) line += " line " + std::to_string(problem.line);
  return line + ": " + problem.what + "; " + problem.door + "; fix: " + problem.fix;
}

Text summary_line(const BoardCheck& check, bool lines_shown) {
  if (!check.checked) {
    return "torva check: cannot check: " + check.cannot;
  }
  if (check.problems.empty()) {
    Text line = "torva check: " + check.config_name + " and the board are sound (" + std::to_string(check.records) +
                (check.records == 1 ? " record" : " records");
    if (check.door_letter) line += std::string(", door ") + check.door_letter;
    return line + ")";
  }
  const size_t n = check.problems.size();
  return "torva check: " + std::to_string(n) + (n == 1 ? " problem" : " problems") + " with " + check.config_name +
         " and the board; " +
         (lines_shown ? "each line above names its fix" : "type torva check in the board's directory to see them");
}

// 2 and 1 are the numbers of ExitStatus::error_report and not_done, with which run_board_check
// ends in the same cases. A host_only problem counts here like any other.
int check_status(const BoardCheck& check) {
  if (!check.checked) return 2;
  return check.problems.empty() ? 0 : 1;
}

}  // namespace torva
