// One whole installation in a real terminal (tmux, 80 by 25) on the fixture
// board, answered key by key, then a door run with what it left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "support/board.h"
#include "support/installer_board.h"
#include "support/line_model.h"
#include "support/process.h"
#include "support/small_disk.h"
#include "support/test_platform.h"
#include "support/tmux.h"

namespace torva::testing {
namespace {

const std::string kTorva = TORVA_BINARY;

// A fresh copy of the fixture board for one test. The member dir is built before the constructor
// body runs, so the copy has its directory, and the installer's edits stay out of the fixture that
// the checks compare with.
struct TerminalBoard {
  TerminalBoard() { copy_fixture_board(dir.path()); }
  // No file but the fixture's, the work directory and those named.
  std::set<std::string> names() const {
    // A set makes the comparison independent of the order in which the directory is read. The walk
    // does not go into WORK, so files made there do not show up here.
    std::set<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) out.insert(entry.path().filename());
    return out;
  }
  TempDir dir;
};

// Up to the first-use question's answer and the first key wait.
void through_introduction(TmuxSession& tmux) {
  // Each key is sent only once the screen that takes it is shown, so none is read by an earlier
  // prompt. A failed ASSERT leaves just this helper; a caller that must stop as well wraps the
  // call in ASSERT_NO_FATAL_FAILURE. The small "to" in the last text marks the first spinner, as
  // the second one writes "To".
  ASSERT_TRUE(tmux.wait_for("TORVA v1.10 INSTALLATION")) << tmux.screen();
  tmux.send_text("k");
  ASSERT_TRUE(tmux.wait_for("Press Any Key To Continue...")) << tmux.screen();
  tmux.send_text("k");
  ASSERT_TRUE(tmux.wait_for("[y/n]")) << tmux.screen();
  EXPECT_EQ(tmux.row(6), "Is this your first time using TORVA v1.10? [y/n]");
  tmux.send_text("y");
  ASSERT_TRUE(tmux.wait_for("Press Any Key to Continue Installation")) << tmux.screen();
}

// The form, run as a child of the installer, answered line by line, up to
// the installer's first question after it.
void fill_in_the_form(TmuxSession& tmux) {
  ASSERT_TRUE(tmux.wait_for("Sixth Security Level To Check:")) << tmux.screen();
  for (std::string_view answer :
       {"TRV.ANS", "TRV.ASC", "10", "20", "3", "5", "SKIP.ANS", "SKIP.ASC", "WORK\\", "10", "0", "", "", "", ""}) {
    type_line(tmux, answer);
  }
  ASSERT_TRUE(tmux.wait_for("SFSEC20.BAT ?")) << tmux.screen();
}

TEST(InstallTerminal, AWholeInstallationKeyByKeyAndADoorRunAfterIt) {
  TerminalBoard board;
  TmuxSession tmux(board.dir.path(), torva_in_shell("INSTALL"));
  through_introduction(tmux);

  // The spinner turns through its four glyphs at both ends of row 23, and
  // the banner on row 21 changes colour meanwhile.
  const std::string press = "Press Any Key to Continue Installation";
  std::set<std::string> banner_looks;
  for (std::string glyph : {"|", "\\", "-", "/"}) {
    EXPECT_TRUE(tmux.wait_for(glyph + " " + press + " " + glyph, 3000)) << glyph << "\n" << tmux.screen();
    std::string styled = tmux.styled_screen();
    CellStyle look = style_of(styled, "TORVA Board");
    banner_looks.insert(std::to_string(look.fg) + (look.bold ? "b" : "") + (look.blink ? "k" : ""));
  }
  EXPECT_EQ(tmux.row(21).substr(0, 11), "TORVA Board");
  EXPECT_GT(banner_looks.size(), 1u);
  tmux.send_text("k");

  ASSERT_NO_FATAL_FAILURE(fill_in_the_form(tmux));
  EXPECT_EQ(tmux.row(1), "All the information you entered has been saved to TRV.CFG");
  EXPECT_EQ(tmux.row(3), "The following file: TRV.ANS should not already exist. It should");
  EXPECT_EQ(tmux.row(5), "Make sure that you setup Security 20 in DAILYLMT.DAT");
  EXPECT_EQ(tmux.row(8), "Created TRVUSER.DAT in work directory");
  type_line(tmux, "y");
  ASSERT_TRUE(tmux.wait_for("SFSEC10.BAT ?")) << tmux.screen();
  type_line(tmux, "y");
  ASSERT_TRUE(tmux.wait_for("Press Any Key To Continue Installation")) << tmux.screen();
  EXPECT_TRUE(tmux.wait_for("| Press Any Key To Continue Installation |", 3000)) << tmux.screen();
  tmux.send_text("k");

  ASSERT_TRUE(tmux.wait_for("What Door do you wish")) << tmux.screen();
  tmux.send_text("q1");
  tmux.send_key("Enter");
  tmux.send_text("d");
  ASSERT_TRUE(tmux.wait_for("DAILYLMT.COM, if it exists.")) << tmux.screen();
  std::string screen = tmux.screen();
  EXPECT_EQ(tmux.row(15), "SFDOOR.MNU has now been updated correctly");
  EXPECT_EQ(screen.find("ERROR"), std::string::npos) << screen;
  tmux.send_text("k");
  ASSERT_EQ(shell_exit_status(tmux), 0) << tmux.screen();
  EXPECT_NE(tmux.screen().find("more messages."), std::string::npos);

  const TempDir& dir = board.dir;
  EXPECT_EQ(read_file(dir / "TRV.CFG"), crlf({"TRV.ANS", "TRV.ASC", "10", "20", "3", "5", "SKIP.ANS", "SKIP.ASC",
                                              "WORK\\", "10", "0", "", "", "", ""}));
  EXPECT_EQ(read_file(dir / "SFSEC20.BAT"), crlf({"TORVA TRV.CFG"}));
  EXPECT_EQ(read_file(dir / "SFSEC10.BAT"), crlf({"REM Log-on batch for level 10", "TORVA TRV.CFG"}));
  EXPECT_EQ(read_file(dir / "SFBAT.BAK"), fixture_file("SF.BAT"));
  std::string sf_bat = fixture_file("SF.BAT");
  sf_bat.insert(sf_bat.find(":DOOR_D\r\n") + 9,
                crlf({"TORVA TRV.CFG /D", "REM Please Refer to TORVA.DOC if you come across any problems"}));
  EXPECT_EQ(read_file(dir / "SF.BAT"), sf_bat);
  EXPECT_EQ(read_file(dir / "SFDOOR.MNU"),
            crlf({"Adventure Game,SEC=10", "Door,SEC=9999", "Door,SEC=9999", "TORVA Fix Security,SEC=20"}));
  EXPECT_EQ(read_file(dir / "SFDOOR.BAK"), fixture_file("SFDOOR.MNU"));
  EXPECT_EQ(read_file(dir / "SFINIT.BAT"),
            crlf({"@ECHO OFF", "DEL *.TMP", "REM", "IF EXIST TRV.ANS DEL TRV.ANS", "IF EXIST TRV.ASC DEL TRV.ASC"}));
  std::string users = read_file(dir / "WORK/TRVUSER.DAT");
  EXPECT_EQ(users.substr(0, 26), "--- TORVA v1.10 ---\r\n----[");
  EXPECT_EQ(users.size(), 21u + 5 + 10 + 9);
  EXPECT_EQ(users.substr(users.size() - 9), "]----- \r\n");
  EXPECT_EQ(board.names(),
            (std::set<std::string>{"INSTALL.DIR", "SF.BAT", "SFBAT.BAK", "SFBAT.ORG", "SFDOOR.BAK", "SFDOOR.MNU",
                                   "SFDOOR.ORG", "SFINIT.BAT", "SFSEC10.BAT", "SFSEC20.BAT", "TRV.CFG", "WORK"}));

  // The host logs a level-10 caller on: the door finds its files and
  // starts the caller's record.
  write_file(dir / "DOOR.SYS", door_sys("10", "3"));
  write_file(dir / "SFDOORS.DAT", sfdoors("JOHN DOE", "10"));
  Captured door = run_captured({kTorva, "TRV.CFG"}, dir.path());
  EXPECT_EQ(door.status, 0) << door.output;
  EXPECT_EQ(read_file(dir / "WORK/TRVUSER.DAT"), users + crlf({"10,JOHN DOE;00000;3"}));
  EXPECT_FALSE(file_exists(dir / "TRV.LOG"));
}

// From the first screen to the end, door D, in a terminal: the status
// torva ended with; in `screen`, the screen before the last key press (the
// host steps' lines) and the last one.
// `at_letter` runs at the door letter prompt.
int install_in_terminal(const std::string& board, std::string& screen, const std::function<void()>& at_letter = {}) {
  TmuxSession tmux(board, torva_in_shell("INSTALL"));
  through_introduction(tmux);
  tmux.send_text("k");
  fill_in_the_form(tmux);
  type_line(tmux, "y");
  EXPECT_TRUE(tmux.wait_for("SFSEC10.BAT ?")) << tmux.screen();
  type_line(tmux, "y");
  EXPECT_TRUE(tmux.wait_for("Press Any Key To Continue Installation")) << tmux.screen();
  tmux.send_text("k");
  EXPECT_TRUE(tmux.wait_for("What Door do you wish")) << tmux.screen();
  if (at_letter) at_letter();
  tmux.send_text("d");
  EXPECT_TRUE(tmux.wait_for("DAILYLMT.COM, if it exists.")) << tmux.screen();
  screen = tmux.screen();
  tmux.send_text("k");
  const int status = shell_exit_status(tmux);
  screen += tmux.screen();
  return status;
}

TEST(InstallTerminal, AnInstallationThatMetAFailureEndsWithStatusOneNamingWhatWasNotDone) {
  {
    // Write-protected at the start, they are refused before anything is
    // written, in one line that names the fix.
    TerminalBoard board;
    for (const char* name : {"SFDOOR.MNU", "SFINIT.BAT"}) chmod((board.dir / name).c_str(), 0444);
    TmuxSession tmux(board.dir.path(), torva_in_shell("INSTALL"));
    EXPECT_EQ(shell_exit_status(tmux), 1) << tmux.screen();
    // Wrapped at the terminal's width.
    EXPECT_NE(tmux.screen().find("torva: SFDOOR.MNU may not be written (it is read-only); give write access to it\n"
                                 "(chmod u+w SFDOOR.MNU) and run torva install again; nothing was changed\n"),
              std::string::npos)
        << tmux.screen();
    EXPECT_EQ(board.names(), (std::set<std::string>{"SF.BAT", "SFDOOR.MNU", "SFINIT.BAT", "SFSEC10.BAT", "WORK"}));
  }
  {
    // Write-protected while the installer runs, after its look at them:
    // each step that meets one is named as not done.
    TerminalBoard board;
    std::string screen;
    EXPECT_EQ(install_in_terminal(board.dir.path(), screen,
                                  [&] {
                                    for (const char* name : {"SFDOOR.MNU", "SFINIT.BAT"})
                                      chmod((board.dir / name).c_str(), 0444);
                                  }),
              1)
        << screen;
    EXPECT_NE(screen.find("ERROR:  75"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Not done, so run torva install again once it is mended:\n"
                          "  the door's entry in SFDOOR.MNU (error 75)\n  the delete lines in SFINIT.BAT (error 75)\n"),
              std::string::npos)
        << screen;
    EXPECT_EQ(read_file(board.dir / "SFINIT.BAT"), fixture_file("SFINIT.BAT"));
  }
  {
    TerminalBoard board;  // and a sound one ends with 0
    std::string screen;
    EXPECT_EQ(install_in_terminal(board.dir.path(), screen), 0) << screen;
    EXPECT_EQ(screen.find("Not done"), std::string::npos) << screen;
  }
}

// The work directory's disk is full: the installation stops right after the
// form, with the line the other commands give for a full disk, before any
// log-on line that would end every log-on in error 53.
TEST(InstallTerminal, AFullDiskForTheUserFileStopsItBeforeAnyHostFile) {
  TerminalBoard board;
  SmallDisk disk(board.dir / "WORK");
  if (!disk.refusal().empty()) GTEST_SKIP() << disk.refusal();
  disk.fill();
  TmuxSession tmux(board.dir.path(), torva_in_shell("INSTALL"));
  through_introduction(tmux);
  tmux.send_text("k");
  ASSERT_TRUE(tmux.wait_for("Sixth Security Level To Check:")) << tmux.screen();
  for (std::string_view answer :
       {"TRV.ANS", "TRV.ASC", "10", "20", "3", "5", "SKIP.ANS", "SKIP.ASC", "WORK\\", "10", "0", "", "", "", ""}) {
    type_line(tmux, answer);
  }
  EXPECT_EQ(shell_exit_status(tmux), 2) << tmux.screen();
  const std::string screen = tmux.screen();
  // Its lines broken between words at the window's edge, joined again.
  std::string joined = screen;
  std::replace(joined.begin(), joined.end(), '\n', ' ');
  EXPECT_NE(joined.find("disk full; make room on the disk and run the command again. Changed so far: TRV.CFG. Not "
                        "changed: TRVUSER.DAT,"),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("SFSEC20.BAT ?"), std::string::npos) << screen;
  for (const char* name : {"SF.BAT", "SFDOOR.MNU", "SFINIT.BAT", "SFSEC10.BAT"}) {
    EXPECT_EQ(read_file(board.dir / name), fixture_file(name)) << name;
  }
  EXPECT_FALSE(file_exists(board.dir / "SFSEC20.BAT"));
  EXPECT_FALSE(file_exists(board.dir / "WORK/TRVUSER.DAT"));
}

TEST(InstallTerminal, ASmallTerminalIsRefusedInOneLine) {
  TerminalBoard board;
  // One column short of 80, with rows enough, so the width alone causes the refusal.
  TmuxSession tmux(board.dir.path(), torva_in_shell("INSTALL"), {}, 79, 25);
  EXPECT_EQ(shell_exit_status(tmux), 4) << tmux.screen();
  EXPECT_NE(tmux.screen().find("80 columns by 25 rows"), std::string::npos) << tmux.screen();
  // INSTALL.DIR is there by the time the title screen shows, so its absence places the size check
  // before that write.
  EXPECT_FALSE(file_exists(board.dir / "INSTALL.DIR"));
}

TEST(InstallTerminal, CtrlCInTheChildFormChangesNoHostFile) {
  TerminalBoard board;
  TmuxSession tmux(board.dir.path(), torva_in_shell("INSTALL"));
  through_introduction(tmux);
  tmux.send_text("k");
  ASSERT_TRUE(tmux.wait_for("Sixth Security Level To Check:")) << tmux.screen();
  type_line(tmux, "TRV.ANS");
  tmux.send_key("C-c");
  EXPECT_EQ(shell_exit_status(tmux), 130) << tmux.screen();
  for (const char* name : {"SF.BAT", "SFDOOR.MNU", "SFINIT.BAT", "SFSEC10.BAT"}) {
    EXPECT_EQ(read_file(board.dir / name), fixture_file(name)) << name;
  }
  EXPECT_EQ(board.names(),
            (std::set<std::string>{"INSTALL.DIR", "SF.BAT", "SFDOOR.MNU", "SFINIT.BAT", "SFSEC10.BAT", "WORK"}));
}

// The form is a child of its own: its Esc line is left to the installer,
// so the sysop reads one line, and the status is the sysop's choice's.
TEST(InstallTerminal, EscInTheChildFormEndsItWithOneLineAndStatusOne) {
  TerminalBoard board;
  TmuxSession tmux(board.dir.path(), torva_in_shell("INSTALL"));
  through_introduction(tmux);
  tmux.send_text("k");
  ASSERT_TRUE(tmux.wait_for("Sixth Security Level To Check:")) << tmux.screen();
  type_line(tmux, "TRV.ANS");
  tmux.send_key("Escape");
  EXPECT_EQ(shell_exit_status(tmux), 1) << tmux.screen();
  const std::string screen = tmux.screen();
  EXPECT_NE(screen.find("the configuration form was left with Esc"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("the form was left with Esc"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("did not end normally"), std::string::npos) << screen;
  EXPECT_EQ(board.names(),
            (std::set<std::string>{"INSTALL.DIR", "SF.BAT", "SFDOOR.MNU", "SFINIT.BAT", "SFSEC10.BAT", "WORK"}));
}

// The installer from a shell that then prints its status and the
// terminal's line editing and echo as stty has them: "tty: icanon echo."
// when the terminal was given back as it was.
std::vector<std::string> installer_then_terminal_mode() {
  // The installer is not started with exec, so the shell outlives it and can print the status. tr
  // puts each word of stty's output on its own line, and grep -x keeps whole words only, so echo
  // matches but echoe and echok do not; a raw terminal would give "tty: -icanon -echo." The
  // unquoted $( ) joins the words again with a blank. The final sleep keeps the pane open for
  // reading.
  return {"sh", "-c",
          "'" + kTorva + "' INSTALL; echo torva-status=$?; " +
              "echo tty: $(stty -a | tr ' ;' '\\n\\n' | grep -x -e '-*icanon' -e '-*echo'). ; exec sleep 600"};
}

// A kill of the installer alone while its form is on the screen: the form
// ends with it, and the shell after it finds the terminal as it was (line
// editing and echo on), not raw.
TEST(InstallTerminal, AKillOfTheInstallerEndsTheFormAndGivesTheTerminalBack) {
  for (int signal : {SIGTERM, SIGHUP}) {
    TerminalBoard board;
    TmuxSession tmux(board.dir.path(), installer_then_terminal_mode());
    through_introduction(tmux);
    tmux.send_text("k");
    ASSERT_TRUE(tmux.wait_for("Sixth Security Level To Check:")) << tmux.screen();
    // pane_pid is the shell that tmux started in the pane; its one child is the installer, whose
    // child is the form. The form's id must not be 0, because kill(0, ...) at the end would signal
    // the test's own process group.
    pid_t shell = std::atoi(tmux.format("#{pane_pid}").c_str());
    std::vector<pid_t> installer = children_of(shell);
    ASSERT_EQ(installer.size(), 1u);
    pid_t form = wait_for_child_of(installer.front());
    ASSERT_NE(form, 0);

    // The signal goes to the installer's process alone, not to a process group, so the form hears
    // nothing from the test itself. The shell reports 128 plus the signal: 143 for SIGTERM, 129
    // for SIGHUP.
    kill(installer.front(), signal);
    EXPECT_EQ(shell_exit_status(tmux), 128 + signal) << tmux.screen();
    EXPECT_FALSE(process_exists(form)) << "the form outlived the installer after signal " << signal;
    ASSERT_TRUE(tmux.wait_for("tty: ")) << tmux.screen();
    EXPECT_NE(tmux.screen().find("tty: icanon echo."), std::string::npos) << tmux.screen();
    if (process_exists(form)) kill(form, SIGKILL);
  }
}

// A board program the installer runs (DAILYLMT.COM) that ignores the
// signal and leaves the terminal raw: it is given its moment, then killed,
// and the installer puts the terminal back itself.
TEST(InstallTerminal, AChildThatIgnoresTheKillIsEndedAndTheTerminalStillComesBack) {
  TerminalBoard board;
  write_file(board.dir / "DAILYLMT.COM",
             "#!/bin/sh\ntrap '' TERM HUP\nstty raw -echo\necho daily-limits-up\nexec sleep 60\n");
  std::filesystem::permissions(board.dir / "DAILYLMT.COM", std::filesystem::perms::owner_all);
  TmuxSession tmux(board.dir.path(), installer_then_terminal_mode());
  through_introduction(tmux);
  tmux.send_text("k");
  ASSERT_NO_FATAL_FAILURE(fill_in_the_form(tmux));
  type_line(tmux, "n");
  ASSERT_TRUE(tmux.wait_for("SFSEC10.BAT ?")) << tmux.screen();
  type_line(tmux, "n");
  ASSERT_TRUE(tmux.wait_for("Press Any Key To Continue Installation")) << tmux.screen();
  tmux.send_text("k");
  ASSERT_TRUE(tmux.wait_for("What Door do you wish")) << tmux.screen();
  tmux.send_text("d");
  ASSERT_TRUE(tmux.wait_for("DAILYLMT.COM, if it exists.")) << tmux.screen();
  tmux.send_text("k");
  ASSERT_TRUE(tmux.wait_for("daily-limits-up")) << tmux.screen();
  pid_t shell = std::atoi(tmux.format("#{pane_pid}").c_str());
  pid_t installer = children_of(shell).at(0);
  pid_t daily = children_of(installer).at(0);

  kill(installer, SIGTERM);
  EXPECT_EQ(shell_exit_status(tmux), 143) << tmux.screen();
  EXPECT_FALSE(process_exists(daily));
  ASSERT_TRUE(tmux.wait_for("tty: ")) << tmux.screen();
  EXPECT_NE(tmux.screen().find("tty: icanon echo."), std::string::npos) << tmux.screen();
  if (process_exists(daily)) kill(daily, SIGKILL);
}

}  // namespace
}  // namespace torva::testing

namespace torva::testing {
namespace {

TEST(InstallTerminal, OutsideABoardItEndsInOneLineBeforeWritingAnything) {
  TempDir dir;
  TmuxSession tmux(dir.path(), torva_in_shell("INSTALL"));
  EXPECT_EQ(shell_exit_status(tmux), 2) << tmux.screen();
  EXPECT_NE(tmux.screen().find("SF.BAT is not in this directory"), std::string::npos) << tmux.screen();
  // A default-made directory_iterator is the end iterator, so equality means that the directory is
  // still empty: not even INSTALL.DIR was written.
  EXPECT_EQ(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator());
}

TEST(InstallTerminal, YesNoAnswersAndTheLetterPromptSayWhatTheyDid) {
  TerminalBoard board;
  TmuxSession tmux(board.dir.path(), torva_in_shell("INSTALL"));
  ASSERT_TRUE(tmux.wait_for("TORVA v1.10 INSTALLATION")) << tmux.screen();
  // One Alt+X is one key: it passes the title, not the second screen too.
  tmux.send_key("M-x");
  ASSERT_TRUE(tmux.wait_for("Press Any Key To Continue...")) << tmux.screen();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(tmux.screen().find("[y/n]"), std::string::npos) << tmux.screen();
  tmux.send_text("k");
  ASSERT_TRUE(tmux.wait_for("[y/n]")) << tmux.screen();
  tmux.send_text("y");
  ASSERT_TRUE(tmux.wait_for("Press Any Key to Continue Installation")) << tmux.screen();
  tmux.send_text("k");
  ASSERT_TRUE(tmux.wait_for("Sixth Security Level To Check:")) << tmux.screen();
  for (std::string_view answer :
       {"TRV.ANS", "TRV.ASC", "10", "20", "3", "5", "SKIP.ANS", "SKIP.ASC", "WORK\\", "10", "0", "", "", "", ""}) {
    type_line(tmux, answer);
  }
  // Yes and no in any case, a word for each, and anything else asked again.
  ASSERT_TRUE(tmux.wait_for("SFSEC20.BAT ?")) << tmux.screen();
  type_line(tmux, "YES");
  ASSERT_TRUE(tmux.wait_for("SFSEC10.BAT ?")) << tmux.screen();
  type_line(tmux, "sure");
  ASSERT_TRUE(tmux.wait_for("Please answer y or n.")) << tmux.screen();
  type_line(tmux, "No");
  ASSERT_TRUE(tmux.wait_for("Press Any Key To Continue Installation")) << tmux.screen();
  EXPECT_EQ(tmux.row(7), "Now updating Work Directory...");
  EXPECT_EQ(tmux.row(8), "Created TRVUSER.DAT in work directory");
  EXPECT_EQ(tmux.row(9), "Do you want us to automatically add TORVA to SFSEC20.BAT ?YES");
  EXPECT_EQ(tmux.row(10), "SFSEC20.BAT: TORVA added");
  EXPECT_EQ(tmux.row(11), "Do you want us to automatically add TORVA to SFSEC10.BAT ?sure");
  EXPECT_EQ(tmux.row(12), "Please answer y or n.");
  EXPECT_EQ(tmux.row(13), "Do you want us to automatically add TORVA to SFSEC10.BAT ?No");
  EXPECT_EQ(tmux.row(14), "SFSEC10.BAT: left as it was");
  tmux.send_text("k");

  // Door A runs a game and has its menu line; B and D are free. Each key
  // the prompt does not take is answered with a line.
  ASSERT_TRUE(tmux.wait_for("Free door letters")) << tmux.screen();
  EXPECT_EQ(tmux.row(4), "Free door letters in SF.BAT: B D; taken: A");
  tmux.send_key("M-b");  // Alt+B is no letter
  ASSERT_TRUE(tmux.wait_for("That key is no door letter; press one of the letters above")) << tmux.screen();
  tmux.send_text("c");  // SF.BAT has no label for C
  ASSERT_TRUE(tmux.wait_for("C: SF.BAT has no :DOOR_C label")) << tmux.screen();
  tmux.send_text("a");
  ASSERT_TRUE(tmux.wait_for("Replace it with TORVA? [y/n]")) << tmux.screen();
  EXPECT_EQ(tmux.row(5), "That key is no door letter; press one of the letters above");
  EXPECT_EQ(tmux.row(6), "C: SF.BAT has no :DOOR_C label");
  EXPECT_EQ(tmux.row(7), "Door A is used by another door:");
  EXPECT_EQ(tmux.row(8), "  SF.BAT: GAME.EXE");
  EXPECT_EQ(tmux.row(9), "  SFDOOR.MNU line 1: Adventure Game,SEC=10");
  type_line(tmux, "n");
  ASSERT_TRUE(tmux.wait_for("Then choose another letter.")) << tmux.screen();
  tmux.send_text("d");
  ASSERT_TRUE(tmux.wait_for("DAILYLMT.COM, if it exists.")) << tmux.screen();
  tmux.send_text("k");
  // Level 10 is to be checked, but its log-on batch was left without the
  // door: the closing check names it, and the installation is not done.
  ASSERT_EQ(shell_exit_status(tmux), 1) << tmux.screen();
  EXPECT_NE(tmux.screen().find("Installed, but 1 problem above changes what the door does"), std::string::npos)
      << tmux.screen();

  std::string sf_bat = fixture_file("SF.BAT");
  sf_bat.insert(sf_bat.find(":DOOR_D\r\n") + 9,
                crlf({"TORVA TRV.CFG /D", "REM Please Refer to TORVA.DOC if you come across any problems"}));
  EXPECT_EQ(read_file(board.dir / "SF.BAT"), sf_bat);
  EXPECT_EQ(read_file(board.dir / "SFDOOR.MNU"),
            crlf({"Adventure Game,SEC=10", "Door,SEC=9999", "Door,SEC=9999", "TORVA Fix Security,SEC=20"}));
  EXPECT_EQ(read_file(board.dir / "SFSEC20.BAT"), crlf({"TORVA TRV.CFG"}));
  EXPECT_EQ(read_file(board.dir / "SFSEC10.BAT"), fixture_file("SFSEC10.BAT"));
}

// The form holds the numbers and levels to what the door reads; what it
// leaves empty beyond them, the installer refuses.
TEST(InstallTerminal, AFormLeftEmptyIsRefusedLineByLineWithTheBoardUntouched) {
  TerminalBoard board;
  TmuxSession tmux(board.dir.path(), torva_in_shell("INSTALL"));
  through_introduction(tmux);
  tmux.send_text("k");
  ASSERT_TRUE(tmux.wait_for("Sixth Security Level To Check:")) << tmux.screen();
  const std::vector<std::string> typed = {"", "", "", "5", "3", "5", "", "", "", "", "", "", "", "", ""};
  for (const std::string& line : typed) type_line(tmux, line);
  EXPECT_EQ(shell_exit_status(tmux), 1) << tmux.screen();
  EXPECT_EQ(tmux.row(3), "TORVA cannot be installed with it as it stands:");
  EXPECT_EQ(tmux.row(4), "TRV.CFG line 1: no ANSI display file is named; fix: type one, such as TRV.ANS");
  EXPECT_EQ(tmux.row(5), "TRV.CFG line 2: no ASCII display file is named; fix: type one, such as TRV.ASC");
  EXPECT_NE(tmux.screen().find("TRV.CFG line 10: no level to check is given"), std::string::npos) << tmux.screen();
  EXPECT_NE(tmux.screen().find("TRV.CFG cannot be installed as it stands; no host file was changed"), std::string::npos)
      << tmux.screen();
  EXPECT_EQ(read_file(board.dir / "TRV.CFG"), crlf_joined(typed));  // the form still saves what was typed
  for (const char* name : {"SF.BAT", "SFDOOR.MNU", "SFINIT.BAT", "SFSEC10.BAT"}) {
    EXPECT_EQ(read_file(board.dir / name), fixture_file(name)) << name;
  }
  EXPECT_EQ(board.names(), (std::set<std::string>{"INSTALL.DIR", "SF.BAT", "SFDOOR.MNU", "SFINIT.BAT", "SFSEC10.BAT",
                                                  "TRV.CFG", "WORK"}));
}

TEST(InstallTerminal, AWindowMadeSmallerBeforeTheFormEndsItWithNothingSaved) {
  TerminalBoard board;
  TmuxSession tmux(board.dir.path(), torva_in_shell("INSTALL"));
  through_introduction(tmux);
  tmux.resize(70, 20);
  tmux.send_text("k");
  // The status a start in a small window gives.
  EXPECT_EQ(shell_exit_status(tmux), 4) << tmux.screen();
  std::string screen = tmux.screen();
  EXPECT_NE(screen.find("the configuration form did not end normally"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("has been saved"), std::string::npos) << screen;
  for (const char* name : {"SF.BAT", "SFDOOR.MNU", "SFINIT.BAT", "SFSEC10.BAT"}) {
    EXPECT_EQ(read_file(board.dir / name), fixture_file(name)) << name;
  }
  EXPECT_EQ(board.names(),
            (std::set<std::string>{"INSTALL.DIR", "SF.BAT", "SFDOOR.MNU", "SFINIT.BAT", "SFSEC10.BAT", "WORK"}));
}

}  // namespace
}  // namespace torva::testing

namespace torva::testing {
namespace {

// A whole installation in tmux with the usual form, up to the letter
// prompt; `on_prompt` presses the letter and reads the screen there.
template <typename OnPrompt>
void install_in_terminal(TerminalBoard& board, OnPrompt on_prompt) {
  // Shares its name with the function above that takes a path and returns the status; the argument
  // types choose between them. This one returns nothing, so it can use ASSERT, and its callers
  // wrap it in ASSERT_NO_FATAL_FAILURE.
  TmuxSession tmux(board.dir.path(), torva_in_shell("INSTALL"));
  through_introduction(tmux);
  // Asked before the key that opens the form, because the form writes TRV.CFG and the answer could
  // then be yes on a first run too.
  const bool again = file_exists(board.dir / "TRV.CFG");
  tmux.send_text("k");
  if (again) {
    // The form starts from the saved answers: Enter keeps each.
    ASSERT_TRUE(tmux.wait_for("Sixth Security Level To Check:")) << tmux.screen();
    for (int i = 0; i < 15; ++i) type_line(tmux, "");
    ASSERT_TRUE(tmux.wait_for("SFSEC20.BAT ?")) << tmux.screen();
  } else {
    ASSERT_NO_FATAL_FAILURE(fill_in_the_form(tmux));
  }
  type_line(tmux, "y");
  ASSERT_TRUE(tmux.wait_for("SFSEC10.BAT ?")) << tmux.screen();
  type_line(tmux, "y");
  ASSERT_TRUE(tmux.wait_for("Press Any Key To Continue Installation")) << tmux.screen();
  tmux.send_text("k");
  ASSERT_TRUE(tmux.wait_for("Free door letters")) << tmux.screen();
  // The callback must leave the prompt answered, the letter and any question after it, or the next
  // wait runs out.
  on_prompt(tmux);
  ASSERT_TRUE(tmux.wait_for("DAILYLMT.COM, if it exists.")) << tmux.screen();
  tmux.send_text("k");
  ASSERT_EQ(shell_exit_status(tmux), 0) << tmux.screen();
}

// Installed under D, then again choosing B: the door moves, with the
// backups holding the files as the first installation left them.
TEST(InstallTerminal, AReinstallWithAnotherLetterMovesTheDoor) {
  TerminalBoard board;
  const TempDir& dir = board.dir;
  ASSERT_NO_FATAL_FAILURE(install_in_terminal(board, [](TmuxSession& tmux) { tmux.send_text("d"); }));
  const std::string installed_sf_bat = read_file(dir / "SF.BAT");
  const std::string installed_menu = read_file(dir / "SFDOOR.MNU");

  ASSERT_NO_FATAL_FAILURE(install_in_terminal(board, [](TmuxSession& tmux) {
    EXPECT_EQ(tmux.row(4), "Free door letters in SF.BAT: B; taken: A");
    EXPECT_EQ(tmux.row(5), "D: TORVA's door now");
    tmux.send_text("b");
    ASSERT_TRUE(tmux.wait_for("TORVA's door moves from D to B")) << tmux.screen();
    EXPECT_EQ(tmux.row(6), "TORVA's door moves from D to B: its lines under :DOOR_D and menu line 4 go");
  }));
  EXPECT_EQ(read_file(dir / "SF.BAT"),
            crlf({"@ECHO OFF", "REM Spitfire start-up and door sections", ":START", "SF", "IF ERRORLEVEL 1 GOTO END",
                  "GOTO START", ":DOOR_A", "CD DOORS", "GAME.EXE", "CD ..", "GOTO START", ":DOOR_B", "TORVA TRV.CFG /D",
                  "REM Please Refer to TORVA.DOC if you come across any problems", "GOTO START", ":DOOR_D",
                  "GOTO START", ":END"}));
  EXPECT_EQ(read_file(dir / "SFDOOR.MNU"),
            crlf({"Adventure Game,SEC=10", "TORVA Fix Security,SEC=20", "Door,SEC=9999", "Door,SEC=9999"}));
  EXPECT_EQ(read_file(dir / "SFBAT.BAK"), installed_sf_bat);
  EXPECT_EQ(read_file(dir / "SFDOOR.BAK"), installed_menu);
  write_file(dir / "SKIP.ANS", "skipped\r\n");
  write_file(dir / "SKIP.ASC", "skipped\r\n");
  Captured check = run_captured({kTorva, "check"}, dir.path());
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_NE(check.output.find("door B)"), std::string::npos) << check.output;
}

}  // namespace
}  // namespace torva::testing
