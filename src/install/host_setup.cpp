/*
 * Carries out the closing steps of an installation in the board's directory and then in the work
 * directory, and ends with a check of the whole board. The order matters: making the user file
 * changes the current directory, so SFINIT.BAT is edited before it and the board's directory is
 * entered again before the check. A step left undone does not stop those after it; what gathers in
 * the session's not_done list decides at the very end whether the installer leaves with an error.
 */
#include "install/host_setup.h"


#include "check/board_check.h"
#include "frame/file_queries.h"
#include "frame/work_directory.h"
#include "hostfiles/batch_lines.h"
#include "install/host_edit.h"
#include "install/spinner.h"
#include "ratio/user_file.h"

namespace torva {

namespace {

void run_daily_limits(InstallSession& session) {
  Console& console = session.p.console;
  console.print_line("You will now be entered into a program called DAILYLMT.COM, if it exists.");
  console.print_line("Here you will have a chance to add any new security levels which are ");
  console.print_line("required.");
  console.print_line();
  console.print_line("Press Any Key To Continue...");
  wait_for_key(session);
  // The command itself tests for the program, so a board without it goes straight on.
  session.p.run_command("IF EXIST DAILYLMT.COM DAILYLMT.COM");
  console.print_line();
}

void add_cleanup_to_sfinit(InstallSession& session) {
  Platform& p = session.p;
  p.console.print_line("Adding appropriate information to SFINIT.BAT");
  // Reading, editing and writing share one attempt: a read that fails leaves it before the write,
  // so the file is not replaced by lines made from nothing.
  const bool done = session.trap.attempt([&] {
    std::optional<FileBytes> old = read_host_file(p, "SFINIT.BAT");
    // A missing file is passed as no value, not as empty text, because only a missing one is
    // started with "@ECHO OFF".
    std::string bytes = sfinit_with_cleanup(old ? std::optional(old->view()) : std::nullopt,
                                            session.config_text.ansi_display_file,
                                            session.config_text.ascii_display_file);
    replace_host_file(p, "SFINIT.BAT", bytes);
  });
  if (!done) session.failed("the delete lines in SFINIT.BAT");
}

// The names of the current directory, one a line, upper case, as DIR /B
// lists them; the listing names itself, since DOS creates it first.
std::string directory_listing(Platform& p, std::string_view listing_name) {
  std::string out;
  for (const std::string& name : names_listed_with(p.disk, ".", listing_name)) out += name + "\r\n";
  return out;
}

void create_user_file(InstallSession& session) {
  Platform& p = session.p;
  p.console.print_line("Now updating Work Directory...");
  std::string directory = work_folder_name(session.config_text.work_directory);
  // An empty name means the current directory and is not entered. A change made here outlasts this
  // function, and finish_host_setup goes back afterwards.
  if (!directory.empty() && !p.disk.change_directory(directory)) {
    p.console.print_line("The work directory " + directory + " does not exist, so TRVUSER.DAT was not created");
    // This return comes before any attempt is made, so the step is put on the list by hand;
    // otherwise the installer would end as if it had been done.
    session.not_done.push_back("TRVUSER.DAT (no work directory " + directory + ")");
    return;
  }
  const bool done = session.trap.attempt([&] {
    std::string listing = directory_listing(p, "install.inf");
    replace_host_file(p, "install.inf", listing);
    // Leaves only the lambda, with the step counted as done. The test must come before the open
    // below, whose replace mode would wipe the records of an existing user file. It compares
    // letter for letter and so relies on the listing's upper case names.
    if (has_line(listing, "TRVUSER.DAT")) return;
    Files& files = p.files;
    files.open_text("TRVUSER.DAT", 1, FileMode::replace);
    files.write_line(1, kUserFileTitle);
    files.write_line(1, "----[" + p.today() + "]----- ");
    files.close_file(1);
    p.console.print_line("Created TRVUSER.DAT in work directory");
  });
  if (!done) session.failed("TRVUSER.DAT in the work directory");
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

// Splits the file at its first Ctrl-Z, adds to the front part and puts the rest back behind it.
// For "CLS" and a Ctrl-Z the result is "CLS", "REM" and the two delete lines, each ended by CR LF,
// and then the Ctrl-Z.
std::string sfinit_with_cleanup(std::optional<std::string_view> sfinit, std::string_view ansi_display_file,
                                std::string_view ascii_display_file) {
  // The lines go before the first Ctrl-Z, where the host still reads them.
  const std::string_view text = sfinit ? batch_text(*sfinit) : std::string_view();
  const std::string_view tail = sfinit ? sfinit->substr(text.size()) : std::string_view();
  std::string bytes = sfinit ? with_last_line_ended(std::string(text)) : std::string("@ECHO OFF\r\n");
  // Taken once the last line has been ended, so the added lines follow the file's own style; an
  // empty file gives CR LF.
  const std::string end(line_end_of(bytes));
  bytes += "REM" + end;
  // Present only as written, letter for letter: a line of another form
  // (torva check and torva uninstall know it too) gets the pair after it.
  const std::string ansi_line = cleanup_line(ansi_display_file), ascii_line = cleanup_line(ascii_display_file);
  if (!has_line(bytes, ansi_line) && !has_line(bytes, ascii_line)) bytes += ansi_line + end + ascii_line + end;
  // Empty without a Ctrl-Z; otherwise it starts with that byte, and bytes the host does not read
  // are kept too.
  bytes += tail;
  return bytes;
}

void finish_host_setup(InstallSession& session) {
  run_daily_limits(session);
  add_cleanup_to_sfinit(session);
  create_user_file(session);
  give_closing_advice(session.p.console);
  // The same check as torva check, from the board's directory, so that a
  // set-up that cannot work is told now, not at the first log-on.
  Platform& p = session.p;
  p.disk.change_directory(session.board_directory);
  p.console.set_colour(15);
  const BoardCheck check = check_board(p, kFormFile);
  for (const Problem& problem : check.problems) p.console.print_line(problem_line(problem));
  p.console.print_line(summary_line(check, !check.problems.empty()));
  // Problems found by the check are only printed; steps not done are what make the installer end
  // with an error.
  if (session.not_done.empty()) return;
  p.console.print_line("Not done, so run torva install again once it is mended:");
  std::string steps;
  for (const std::string& step : session.not_done) {
    p.console.print_line("  " + step);
    // The separator goes before each step but the first, so steps A and B read "A; B" in the
    // closing message.
    steps += (steps.empty() ? "" : "; ") + step;
  }
  throw ProgramExit{ExitStatus::not_done, "torva: the installation did not finish: not done: " + steps};
}

}  // namespace torva
