// The display files of lines 1 and 2, which the door writes, and the skip
// files of lines 7 and 8, which it copies over them.
#include "check/board_check.h"
#include "files/folder_access.h"
#include "ratio/result_panels.h"

namespace torva {

namespace {

// The folder part of a host name ("" for the current directory).
Text host_folder_of(std::string_view name) {
  // Either separator counts, and the last one ends the folder: "C:\BBS\X.ANS" gives "C:\BBS".
  // Without one, a drive prefix is kept, so "C:X.ANS" gives "C:" and "X.ANS" gives "".
  size_t cut = name.find_last_of("\\/");
  if (cut == std::string_view::npos) {
    return name.size() >= 2 && name[1] == ':' ? Text(name.substr(0, 2)) : Text();
  }
  // A separator in first place is itself the folder: "\X.ANS" gives "\", as an empty result would
  // mean the current directory.
  return Text(name.substr(0, cut == 0 ? 1 : cut));
}

// Tests run from the name itself outward to its drive and folder, and the first that fails ends
// the check, so a display file gets one problem at most from here. The file need not exist, since
// the door writes it; what matters is that its folder can take it.
void check_display_file(Platform& p, const Config& config, BoardCheck& check, int n, const Text& name) {
  auto problem = [&](Text what, Text door, Text fix) {
    check.problems.push_back({check.config_name, n, std::move(what), std::move(door), std::move(fix)});
  };
  const char* kind = n == 1 ? "ANSI" : "plain";
  if (names_no_file(name)) {
    problem(std::string("no ") + kind + " display file is named",
            "the door stops with error 64 at every tested log-on (location 1950)",
            "type a file name, such as TRVRES." + std::string(n == 1 ? "ANS" : "ASC"));
    return;
  }
  // The value held is a phrase that completes "is ..." in the message. This is asked before the
  // folder tests, because a name in a good, writable folder is still refused when it belongs to a
  // file the door keeps.
  if (const std::optional<Text> kept = kept_file_at(p.disk, config, check.config_name, name)) {
    problem("the " + std::string(kind) + " display file " + quoted(name) + " is " + *kept,
            "the door stops with error 75 at every tested log-on (location 1950) rather than write its panel over it",
            "name a file of its own, such as TRVRES." + std::string(n == 1 ? "ANS" : "ASC"));
    return;
  }
  if (unmapped_drive_problem(p, check, n, std::string("the ") + kind + " display file", name,
                             "the door stops with error 71 at every tested log-on (location 1950)")) {
    return;
  }
  const Text folder = host_folder_of(name);
  // An empty folder is the current directory, so its existence is not asked; it still goes on to
  // the write test below, where it is shown as ".".
  if (!folder.empty() && !p.disk.is_directory(folder)) {
    problem("the folder " + quoted(folder) + " of the display file does not exist",
            "the door stops with error 76 at every tested log-on (location 1950)",
            "make the folder, or name another on line " + std::to_string(n));
  } else if (!folder_writable(p.disk, folder)) {
    problem("the folder " + quoted(folder.empty() ? "." : folder) + " of the display file cannot be written",
            "the door stops with error 75 at every tested log-on (location 1950)",
            "give the board's user write permission on the folder");
  }
}

// The reverse of a display file: the door reads this one, so the file itself must exist, and its
// folder is not looked at.
void check_skip_file(Platform& p, BoardCheck& check, int n, const Text& name) {
  const char* kind = n == 7 ? "ANSI" : "plain";
  if (!name.empty() && p.disk.exists(name)) return;
  // The door's copy of it fails on the local screen ("Invalid drive") and goes on.
  if (unmapped_drive_problem(p, check, n, std::string("the ") + kind + " skip file", name,
                             "a caller who is not checked yet is shown no panel at all")) {
    return;
  }
  check.problems.push_back({check.config_name, n,
                            name.empty()
                                ? std::string("no ") + kind + " skip file is named"
                                : "the " + std::string(kind) + " skip file " + quoted(name) + " does not exist",
                            "a caller who is not checked yet is shown no panel at all",
                            "make the file (what a new caller is to see), or name it on line " + std::to_string(n)});
}

}  // namespace

void check_board_files(Platform& p, const Config& config, BoardCheck& check) {
  // The number passed must match the field's line in the configuration: it is printed in the
  // problem and also picks the wording, 1 and 7 for ANSI, 2 and 8 for plain.
  check_display_file(p, config, check, 1, config.ansi_display_file);
  check_display_file(p, config, check, 2, config.ascii_display_file);
  check_skip_file(p, check, 7, config.ansi_skip_file);
  check_skip_file(p, check, 8, config.ascii_skip_file);
}

}  // namespace torva
