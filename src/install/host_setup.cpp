/*
 * Makes the user file ready before the first host file is edited, and closes the installation
 * after the last edit. Both stretches work on the one InstallSession: prepare_user_file enters the
 * work directory, writes there and comes back, or ends the installer; finish_host_setup edits
 * SFINIT.BAT, checks the board and throws ProgramExit if a step failed or the door would
 * misbehave. The functions that only build or judge text, such as sfinit_with_cleanup and
 * user_file_finding, write nothing, so the dry run calls them too and shows the same result.
 */
#include "install/host_setup.h"

#include "check/board_check.h"
#include "dos/dir_listing.h"
#include "files/file_bytes.h"
#include "files/work_directory.h"
#include "hostfiles/batch_edit.h"
#include "hostfiles/batch_lines.h"
#include "install/host_edit.h"
#include "install/spinner.h"
#include "ratio/user_file.h"

namespace torva {

namespace {

// The command's own IF EXIST decides whether the program runs, so a board without it just goes on.
// The key is waited for first, so that the text can be read before the program takes the screen.
void run_daily_limits(InstallSession& session) {
  Console& console = session.p.console;
  console.print_line("You will now be entered into a program called DAILYLMT.COM, if it exists.");
  console.print_line("Here you will have a chance to add any new security levels which are ");
  console.print_line("required.");
  console.print_line();
  console.print_line("Press Any Key To Continue...");
  wait_for_key(session);
  session.p.run_command("IF EXIST DAILYLMT.COM DAILYLMT.COM");
  console.print_line();
}

// A failure inside the attempt does not end the installer: the step is noted in not_done and
// finish_host_setup goes on to the advice and the check.
void add_cleanup_to_sfinit(InstallSession& session) {
  Platform& p = session.p;
  p.console.print_line("Adding appropriate information to SFINIT.BAT");
  const bool done = session.trap.attempt([&] {
    std::optional<FileBytes> old = read_host_file(p, "SFINIT.BAT");
    // A missing file and an empty one are kept apart: nothing starts from "@ECHO OFF", while an
    // empty file is added to as it is.
    std::string bytes = sfinit_with_cleanup(old ? std::optional(old->view()) : std::nullopt,
                                            session.config_text.ansi_display_file,
                                            session.config_text.ascii_display_file);
    replace_host_file(p, "SFINIT.BAT", bytes);
    // Only reached once the file is replaced, so a write that raised leaves SFINIT.BAT among the
    // files not changed.
    session.changed("SFINIT.BAT");
  });
  if (!done) session.failed("the delete lines in SFINIT.BAT");
}

// Whether the problem changes what the door does with a caller: an error
// at log-on, a level never checked, a ratio read as another number. The
// skip files, which the sysop writes afterwards, change only what a caller
// not checked yet is shown, TRV.LOG's damaged lines only the report, and
// a host's line too long for it only what the host runs of its own.
bool changes_the_door(const Problem& problem) {
  if (problem.host_only) return false;
  if (problem.file == kFormFile && (problem.line == 7 || problem.line == 8)) return false;
  return problem.file != "TRV.LOG";
}

void give_closing_advice(Console& console) {
  console.set_colour(7);
  console.print_line("Now you must edit your Spitfire menu files. If you do not wish users who");
  console.print_line("have violated their message ratio to access the file area, you should edit");
  console.print_line("your SFMAIN.MNU to require an access level higher than the security level");
  console.print_line("you defined in line 4 of TRV.CFG. You should also edit your display files");
  console.print_line("warning users that their ratio has been violated and that they should enter");
  console.print_line("more messages.");
}

}  // namespace

// Lists ".", so the caller must already stand in the directory it wants listed, as
// prepare_user_file does.
std::string directory_listing(Platform& p, std::string_view listing_name) {
  std::string out;
  for (const std::string& name : names_listed_with(p.disk, ".", listing_name)) out += name + "\r\n";
  return out;
}

// Judges by the first line alone, which must equal the title exactly; the dated second line is not
// looked at. A file holding just a line end is not empty, so it goes to the title comparison.
UserFileFinding user_file_finding(std::optional<std::string_view> bytes) {
  if (!bytes) return UserFileFinding::missing;
  if (bytes->empty()) return UserFileFinding::empty;
  std::string_view rest = *bytes;
  return take_host_line(rest).text == kUserFileTitle ? UserFileFinding::whole : UserFileFinding::untitled;
}

Text user_file_title_fault(std::string_view user_file) {
  return std::string(user_file) +
         " holds lines but not its two title lines, so it is no file the door made; fix: " + "put the lines " +
         std::string(kUserFileTitle) + " and ----[mm-dd-yyyy]----- at its top (TORVA.DOC, " +
         "section 5), or move it away for a new one";
}

// The first line is the one user_file_finding compares, so a file written from this is found whole
// by the next installation.
std::string user_file_titles(Platform& p) {
  return std::string(kUserFileTitle) + "\r\n" + "----[" + p.today() + "]----- \r\n";
}

void refuse_before_host_files(InstallSession& session, const Text& line) {
  Console& console = session.p.console;
  // The caller may stand in the work directory by now, so the board's directory is restored before
  // anything is thrown.
  session.p.disk.change_directory(session.board_directory);
  console.set_colour(12);
  console.print_wrapped(line);
  console.print_line("No host file was changed. Mend it and run torva install again.");
  console.set_colour(7);
  throw ProgramExit{ExitStatus::not_done, "torva: " + line + "; no host file was changed"};
}

void prepare_user_file(InstallSession& session) {
  Platform& p = session.p;
  Console& console = p.console;
  console.print_line("Now updating Work Directory...");
  const std::string directory = work_folder_name(session.config_text.work_directory);
  const std::string user_file = work_file_name(session.config_text.work_directory, "TRVUSER.DAT");
  // Stopped here, before any log-on line, the board still works as it did:
  // a log-on line without its user file would end every log-on in error.
  auto refuse = [&](const Text& line) { refuse_before_host_files(session, line); };
  // An empty name means there is no folder to enter, and the files go where the installer stands.
  // Otherwise the change of directory is itself the test that the folder exists.
  if (!directory.empty() && !p.disk.change_directory(directory)) {
    refuse("the work directory " + directory + " (TRV.CFG line 9) does not exist; fix: make the folder, or type " +
           "the right one on line 9");
  }
  // These two name the operation under way for the catch below, so they must be set before each
  // call that can raise: an error from read_host_file is then told as "read" of TRVUSER.DAT, not
  // as "write" of install.inf.
  std::string failing = work_file_name(session.config_text.work_directory, "install.inf");
  const char* doing = "write";
  try {
    // Written before the user file is touched, so a directory that takes no files stops the
    // installer here.
    replace_host_file(p, "install.inf", directory_listing(p, "install.inf"));
    failing = user_file;
    doing = "read";
    std::optional<FileBytes> old = read_host_file(p, "TRVUSER.DAT");
    const UserFileFinding finding = user_file_finding(old ? std::optional(old->view()) : std::nullopt);
    if (finding == UserFileFinding::untitled) refuse(user_file_title_fault(user_file));
    if (finding == UserFileFinding::missing || finding == UserFileFinding::empty) {
      doing = "write";
      replace_host_file(p, "TRVUSER.DAT", user_file_titles(p));
      console.print_line(finding == UserFileFinding::missing ? "Created TRVUSER.DAT in work directory"
                                                             : "TRVUSER.DAT was empty: gave it its two title lines");
      // The path goes into the list of changed files, while the bare name is what is struck off
      // the list of files still to change.
      session.changed(user_file, "TRVUSER.DAT");
    } else {
      // An empty list strikes the name off without calling it changed: a whole user file is left
      // as it is.
      session.will_change("TRVUSER.DAT", {});
    }
  } catch (const TorvaError& error) {
    // `failing` is named from the board's directory, so that directory is restored before the name
    // is handed on with the platform.
    p.disk.change_directory(session.board_directory);
    end_installer(p, failing, doing, error);
  }
  p.disk.change_directory(session.board_directory);
}

std::string sfinit_with_cleanup(std::optional<std::string_view> sfinit, std::string_view ansi_display_file,
                                std::string_view ascii_display_file) {
  const std::string_view batch = sfinit ? *sfinit : std::string_view("@ECHO OFF\r\n");
  // Present only as written, letter for letter: a line of another form
  // (torva check and torva uninstall know it too) gets the pair after it.
  const std::string ansi_line = cleanup_line(ansi_display_file), ascii_line = cleanup_line(ascii_display_file);
  // Added on each run, so a second installation still changes the file. A missing file gets "REM"
  // and both delete lines; a file with just one of the two delete lines gets "REM" alone.
  std::vector<std::string_view> lines{"REM"};
  // The vector holds views of ansi_line and ascii_line, which must therefore live until
  // with_lines_added has returned its own string.
  if (!has_line(batch, ansi_line) && !has_line(batch, ascii_line)) lines.insert(lines.end(), {ansi_line, ascii_line});
  return with_lines_added(batch, lines);
}

void finish_host_setup(InstallSession& session) {
  run_daily_limits(session);
  add_cleanup_to_sfinit(session);
  give_closing_advice(session.p.console);
  // The same check as torva check, from the board's directory, so that a
  // set-up that cannot work is told now, not at the first log-on.
  Platform& p = session.p;
  p.console.set_colour(15);
  // Stands after the SFINIT.BAT step, so the check sees the files as the installation leaves them.
  const BoardCheck check = check_board(p, kFormFile);
  size_t door_problems = 0;
  for (const Problem& problem : check.problems) {
    p.console.print_wrapped(problem_line(problem));
    if (changes_the_door(problem)) ++door_problems;
  }
  p.console.print_wrapped(summary_line(check, !check.problems.empty()));
  // A board that could not be checked counts as a problem of its own: with no problem listed,
  // door_problems is 1 and the installer still ends as not done.
  if (!check.checked) ++door_problems;
  for (const std::string& line : session.backups_withheld) p.console.print_wrapped(line);
  // Failed steps are told before the door's problems and end the installer here, so the count
  // below is given only when each step was done.
  if (!session.not_done.empty()) {
    p.console.print_line("Not done, so run torva install again once it is mended:");
    std::string steps;
    for (const std::string& step : session.not_done) {
      p.console.print_wrapped("  " + step);
      steps += (steps.empty() ? "" : "; ") + step;
    }
    throw ProgramExit{ExitStatus::not_done, "torva: the installation did not finish: not done: " + steps};
  }
  // Problems that do not change the door have been printed above but do not alter the status.
  if (door_problems == 0) return;
  const std::string count = std::to_string(door_problems) + (door_problems == 1 ? " problem" : " problems");
  p.console.print_wrapped("Installed, but " + count + " above " + (door_problems == 1 ? "changes" : "change") +
                          " what the door does: mend each as its line says, then run torva check.");
  throw ProgramExit{ExitStatus::not_done, "torva: installed, but torva check names " + count + " that " +
                                              (door_problems == 1 ? "changes" : "change") +
                                              " what the door does; mend each as its line says"};
}

}  // namespace torva
