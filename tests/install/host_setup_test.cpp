/*
 * Runs the host set-up against temporary boards and compares the files, the screen text and the
 * way the step ended. The SFINIT.BAT edit is tested as a plain text function. The user file step
 * and the closing step run through a fixture that fills an installer session, starts the step,
 * keeps a ProgramExit if one is thrown and returns the transcript. A test therefore arranges the
 * board's files first, runs one step, and only then looks at the result.
 */
#include "install/host_setup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/error.h"
#include "support/test_platform.h"

namespace torva {
namespace {

using testing::crlf;
using testing::file_exists;
using testing::read_file;
using testing::TestPlatform;
using testing::write_file;

// The paths are the same as the display files HostSetup puts in its session, so these lines serve
// both the text tests and the tests of the whole step.
const std::string kAnsiDelete = "IF EXIST C:\\SF\\TRV.ANS DEL C:\\SF\\TRV.ANS";
const std::string kAsciiDelete = "IF EXIST C:\\SF\\TRV.ASC DEL C:\\SF\\TRV.ASC";

// Passing nullopt stands for the fresh case, which gets a whole file opening with @ECHO OFF. Text
// that is passed in keeps its own lines and gets no such opening.
std::string sfinit(std::optional<std::string> before) {
  return sfinit_with_cleanup(std::move(before), "C:\\SF\\TRV.ANS", "C:\\SF\\TRV.ASC");
}

TEST(Sfinit, GetsOneRemarkEachRunAndTheDeleteLinesOnlyOnce) {
  struct Case {
    const char* name;
    std::optional<std::string> before;
    std::string after;
  };
  const std::string fresh = crlf({"@ECHO OFF", "REM", kAnsiDelete, kAsciiDelete});
  // One delete line already present, of either kind, is enough to keep both from being added, but
  // the remark is still appended. The match is on the whole line: one trailing blank makes it a
  // different line, and the pair is added. A second run over the four fresh lines thus gives five.
  const Case cases[] = {
      {"fresh", std::nullopt, fresh},
      {"second run", fresh, fresh + crlf({"REM"})},
      {"only the ANSI line there", crlf({"@ECHO OFF", kAnsiDelete}), crlf({"@ECHO OFF", kAnsiDelete, "REM"})},
      {"only the ASCII line there", crlf({kAsciiDelete}), crlf({kAsciiDelete, "REM"})},
      {"a board's own file", crlf({"@ECHO OFF", "CD \\SF"}),
       crlf({"@ECHO OFF", "CD \\SF", "REM", kAnsiDelete, kAsciiDelete})},
      {"last line unended", "@ECHO OFF", crlf({"@ECHO OFF", "REM", kAnsiDelete, kAsciiDelete})},
      {"a delete line with a blank more does not count", crlf({kAnsiDelete + " "}),
       crlf({kAnsiDelete + " ", "REM", kAnsiDelete, kAsciiDelete})},
  };
  for (const Case& c : cases) EXPECT_EQ(sfinit(c.before), c.after) << c.name;
}

// The host set-up over a board directory, with a key for the daily-limit wait.
struct HostSetup {
  // Members are built in the order they are declared, and the session is made from the platform
  // inside tp, so tp must stay first.
  TestPlatform tp;
  InstallSession session{tp.platform};
  explicit HostSetup(std::string work_directory) {
    session.config_text.ansi_display_file = "C:\\SF\\TRV.ANS";
    session.config_text.ascii_display_file = "C:\\SF\\TRV.ASC";
    session.config_text.work_directory = std::move(work_directory);
    tp.face.type("k");
  }
  std::string run() { return run_step(finish_host_setup); }
  std::string run_user_file() { return run_step(prepare_user_file); }
  // The transcript is returned whether the step finished or stopped, so a test can see what was
  // shown before a refusal. Only ProgramExit is caught; another exception fails the test.
  std::string run_step(void (*step)(InstallSession&)) {
    session.board_directory = tp.dir.path();
    try {
      step(session);
    } catch (const ProgramExit& exit) {
      ended = exit;
    }
    return tp.face.transcript();
  }
  std::optional<ProgramExit> ended;  // an installation that met a failure
};

// The blank at the end of the second line is part of the expected bytes, and the fixed date has to
// agree with the test platform's clock.
const std::string kUserFile = crlf({"--- TORVA v1.10 ---", "----[07-04-1996]----- "});
const char* const kCreated = "Created TRVUSER.DAT in work directory\n";

TEST(UserFile, IsCreatedInTheWorkDirectoryWithItsTwoHeaderLines) {
  // Spellings of one folder, with a backslash, a slash, no ending, small letters or a leading dot.
  // The folder on disk is called WORK, so "work/" also needs a lookup that ignores case.
  for (std::string typed : {"WORK\\", "work/", "WORK", "./WORK\\"}) {
    HostSetup h(typed);
    std::filesystem::create_directory(h.tp.dir / "WORK");
    std::string shown = h.run_user_file();
    EXPECT_FALSE(h.ended) << typed;
    EXPECT_EQ(read_file(h.tp.dir / "WORK/TRVUSER.DAT"), kUserFile) << typed;
    EXPECT_EQ(shown, "Now updating Work Directory...\n" + std::string(kCreated)) << typed;
    // The listing is taken before the user file is made, and names itself.
    EXPECT_EQ(read_file(h.tp.dir / "WORK/install.inf"), crlf({"INSTALL.INF"})) << typed;
    // Neither file may land in the board directory, and the current directory must be the board's
    // again after the step.
    EXPECT_FALSE(file_exists(h.tp.dir / "TRVUSER.DAT")) << typed;
    EXPECT_FALSE(file_exists(h.tp.dir / "install.inf")) << typed;
    EXPECT_EQ(h.tp.platform.disk.current_directory(), h.tp.dir.path()) << typed;
  }
}

TEST(UserFile, AnAbsoluteWorkDirectoryAndAnEmptyOneForTheCurrentDirectory) {
  testing::TempDir elsewhere;
  {
    HostSetup h(elsewhere.path() + "/");
    h.run_user_file();
    EXPECT_EQ(read_file(elsewhere / "TRVUSER.DAT"), kUserFile);
  }
  {
    // An empty work directory means the current one, which is the board directory here.
    HostSetup h("");
    EXPECT_NE(h.run_user_file().find(kCreated), std::string::npos);
    EXPECT_EQ(read_file(h.tp.dir / "TRVUSER.DAT"), kUserFile);
  }
}

// What is there already: records are kept, an empty file (every log-on
// would end in error 62) is made whole, a file without the title lines is
// refused with its fix, before any host file is touched.
TEST(UserFile, AnExistingOneIsKeptAnEmptyOneMadeWholeAndOneWithoutTitlesRefused) {
  const std::string records = kUserFile + crlf({"20,JOHN DOE;00003;12"});
  struct Case {
    const char* name;
    std::string before, after, shown;
    std::optional<ExitStatus> ended;
  };
  const Case cases[] = {
      {"records", records, records, "", std::nullopt},
      {"title line alone", crlf({"--- TORVA v1.10 ---"}), crlf({"--- TORVA v1.10 ---"}), "", std::nullopt},
      {"0 bytes", "", kUserFile, "TRVUSER.DAT was empty: gave it its two title lines\n", std::nullopt},
      {"records without titles", crlf({"20,JOHN DOE;00003;12"}), crlf({"20,JOHN DOE;00003;12"}),
       "WORK\\TRVUSER.DAT holds lines but not its two title lines", ExitStatus::not_done},
      {"a blank first line", crlf({"", "20,JOHN DOE;00003;12"}), crlf({"", "20,JOHN DOE;00003;12"}),
       "not its two title lines", ExitStatus::not_done},
  };
  for (const Case& c : cases) {
    HostSetup h("WORK\\");
    std::filesystem::create_directory(h.tp.dir / "WORK");
    // The name is in small letters on disk, so the step has to find it as TRVUSER.DAT and mend it
    // in place, without making a second file beside it.
    write_file(h.tp.dir / "WORK/trvuser.dat", c.before);
    const std::string shown = h.run_user_file();
    EXPECT_EQ(read_file(h.tp.dir / "WORK/trvuser.dat"), c.after) << c.name;
    // An empty expected text is found in any output, so for the kept files the proof lies in the
    // unchanged bytes and in the missing "Created" line.
    EXPECT_NE(shown.find(c.shown), std::string::npos) << c.name << "\n" << shown;
    EXPECT_EQ(shown.find("Created TRVUSER.DAT"), std::string::npos) << c.name;
    // Whether the step ended is compared first; the status and message are looked at only when
    // both sides have one.
    EXPECT_EQ(h.ended.has_value(), c.ended.has_value()) << c.name;
    if (h.ended && c.ended) {
      EXPECT_EQ(h.ended->status, *c.ended) << c.name;
      EXPECT_NE(shown.find("No host file was changed."), std::string::npos) << c.name;
      EXPECT_NE(h.ended->message.find("fix: put the lines --- TORVA v1.10 --- and ----[mm-dd-yyyy]----- at its top"),
                std::string::npos)
          << h.ended->message;
    }
    // The listing is written even when the user file is refused, and it gives the name in capitals
    // although the file on disk has small letters.
    EXPECT_EQ(read_file(h.tp.dir / "WORK/install.inf"), crlf({"INSTALL.INF", "TRVUSER.DAT"})) << c.name;
  }
}

TEST(UserFile, AMissingWorkDirectoryIsRefusedAndNothingIsWrittenElsewhere) {
  HostSetup h("NOWORK\\");
  std::string shown = h.run_user_file();
  EXPECT_NE(shown.find("Now updating Work Directory...\nthe work directory NOWORK (TRV.CFG line 9) does not exist; "
                       "fix: make the folder"),
            std::string::npos)
      << shown;
  EXPECT_FALSE(file_exists(h.tp.dir / "TRVUSER.DAT"));
  EXPECT_FALSE(file_exists(h.tp.dir / "install.inf"));
  EXPECT_EQ(h.tp.platform.disk.current_directory(), h.tp.dir.path());
  ASSERT_TRUE(h.ended);
  EXPECT_EQ(h.ended->status, ExitStatus::not_done);
}

TEST(UserFile, OneThatCannotBeReadEndsTheInstallationNamingIt) {
  HostSetup h("WORK\\");
  // A directory under the file's name makes reading fail whatever rights the test runs with, which
  // removing permissions would not do for root.
  std::filesystem::create_directories(h.tp.dir / "WORK/TRVUSER.DAT");
  h.run_user_file();
  ASSERT_TRUE(h.ended);
  // A read failure ends with error_report, unlike the refusals above, which end with not_done. The
  // current directory must be restored on this path too.
  EXPECT_EQ(h.ended->status, ExitStatus::error_report);
  EXPECT_NE(h.ended->message.find("torva: cannot read WORK\\TRVUSER.DAT: "), std::string::npos) << h.ended->message;
  EXPECT_EQ(h.tp.platform.disk.current_directory(), h.tp.dir.path());
}

TEST(HostSetup, ShowsItsStepsAndClosingAdviceInOrder) {
  // The fixture writes no TRV.CFG, so the closing check cannot start. That counts as the 1 problem
  // in the last lines and turns the ending into not_done, although SFINIT.BAT was edited.
  HostSetup h("");
  write_file(h.tp.dir / "SFINIT.BAT", crlf({"@ECHO OFF"}));
  // A colour set beforehand shows whether the step's first text keeps what it finds or sets its
  // own.
  h.tp.platform.console.set_colour(11);
  std::string shown = h.run();
  EXPECT_EQ(shown,
            "You will now be entered into a program called DAILYLMT.COM, if it exists.\n"
            "Here you will have a chance to add any new security levels which are \n"
            "required.\n"
            "\n"
            "Press Any Key To Continue...\n"
            "\n"
            "Adding appropriate information to SFINIT.BAT\n"
            "Now you must edit your Spitfire menu files. If you do not wish users who\n"
            "have violated their message ratio to access the file area, you should edit\n"
            "your SFMAIN.MNU to require an access level higher than the security level\n"
            "you defined in line 4 of TRV.CFG. You should also edit your display files\n"
            "warning users that their ratio has been violated and that they should enter\n"
            "more messages.\n"
            "torva check: cannot check: TRV.CFG is not in this directory; run torva check in\n"
            "the board's directory, or name the configuration: torva check FILE\n"
            "Installed, but 1 problem above changes what the door does: mend each as its line\n"
            "says, then run torva check.\n");
  ASSERT_TRUE(h.ended);
  EXPECT_EQ(h.ended->status, ExitStatus::not_done);
  EXPECT_EQ(read_file(h.tp.dir / "SFINIT.BAT"), crlf({"@ECHO OFF", "REM", kAnsiDelete, kAsciiDelete}));
  const Screen& s = h.tp.platform.console.screen();
  EXPECT_EQ(s.cell(1, 1).fg, 11);   // the colour the menu step left
  EXPECT_EQ(s.foreground(), 15);    // the check's summary
  EXPECT_EQ(h.tp.face.polls(), 1);  // the one key of the daily-limit wait
}

TEST(HostSetup, AFailingSfinitIsReportedByTheTrapAndTheClosingAdviceStillComes) {
  HostSetup h("");
  // A directory in the place of SFINIT.BAT makes the edit fail with error 75.
  std::filesystem::create_directory(h.tp.dir / "SFINIT.BAT");
  // Armed before the run, so that the failure is shown as an ERROR line and the step carries on to
  // its advice.
  h.session.trap.arm();
  std::string shown = h.run();
  // The searched text spans the announcement, the error and the start of the advice, which proves
  // that they follow each other directly.
  EXPECT_NE(shown.find("Adding appropriate information to SFINIT.BAT\nERROR:  75 \nNow you must"), std::string::npos)
      << shown;
  EXPECT_TRUE(shown.ends_with(
      "\nNot done, so run torva install again once it is mended:\n  the delete lines in SFINIT.BAT (error 75)\n"))
      << shown;
  ASSERT_TRUE(h.ended);
  // Carrying on does not count as success: the skipped work is listed at the end of the screen and
  // again in the exit message.
  EXPECT_EQ(h.ended->status, ExitStatus::not_done);
  EXPECT_EQ(h.ended->message,
            "torva: the installation did not finish: not done: the delete lines in SFINIT.BAT (error 75)");
}

}  // namespace
}  // namespace torva
