/*
 * Runs the installer against a board set up in a test directory and checks what it leaves behind.
 * Keys are queued on an in-memory face, the program runs until it returns or the keys run out, and
 * a test then reads the screen, the transcript, the one-line report, the exit status and the files
 * on disk. Files, queued keys and the stub that stands in for the configuration form must be in
 * place before the run, since the run consumes them. The screen tests stop the run at a chosen
 * wait so that its screen is still standing, while the refusal tests compare the whole board
 * directory with the fixture.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>

#include "base/text.h"
#include "install/config_faults.h"
#include "install/maker_texts.h"
#include "ratio/config_file.h"
#include "support/installer_board.h"

namespace torva {
namespace {

using testing::crlf;
using testing::file_exists;
using testing::read_file;
using testing::TestPlatform;
using testing::write_file;

// The first of the two leading blanks is the cell the spinner draws in, so the spinner test drops
// it with substr(1) and puts "/" there. The words themselves begin in column 3.
const std::string kPressKey = "  Press Any Key to Continue Installation";

// Compares the text of a whole row, but the colour of its first non-blank cell alone. An empty
// text skips the colour check, as there is no such cell; a text of nothing but blanks must not be
// passed, because the search would then find no position.
void expect_row(const Screen& s, int row, std::string_view text, int fg) {
  EXPECT_EQ(s.row_text(row), text) << "row " << row;
  if (!text.empty()) {
    size_t first = text.find_first_not_of(' ');
    // Text positions count from 0 and screen columns from 1. With 28 leading blanks, as in the
    // title line, first is 28 and the cell looked at is column 29.
    EXPECT_EQ(s.cell(row, static_cast<int>(first) + 1).fg, fg) << "row " << row;
  }
}

// Runs the installer on the fixture board with the keys given; the run ends
// where the keys run out.
int install(TestPlatform& tp, std::string_view keys) {
  testing::set_up_board(tp);
  tp.face.type(keys);
  return tp.run("install");
}

TEST(InstallerScreens, TitleScreenAndTheListingOfTheBoard) {
  TestPlatform tp;
  // With no keys queued the run stops at the title's wait, so the status is input_ended and the
  // title screen is what remains to be read.
  EXPECT_EQ(install(tp, ""), static_cast<int>(ExitStatus::input_ended));
  const Screen& s = tp.platform.console.screen();
  expect_row(s, 12, std::string(28, ' ') + "TORVA v1.10 INSTALLATION", 11);
  EXPECT_EQ(s.row_text(11), "");
  // The wait says so, as every other one does.
  expect_row(s, 14, std::string(26, ' ') + "Press Any Key To Continue...", 11);
  EXPECT_EQ(s.row(), 15);
  // The message is 20 characters and a newline, hence 21. Comparing the start of the transcript
  // proves it was the first thing put out, whatever the title screen did to it afterwards.
  EXPECT_EQ(tp.face.transcript().substr(0, 21), "One Moment Please...\n");
  // The listing includes INSTALL.DIR itself and the WORK directory beside the host files, in name
  // order.
  EXPECT_EQ(read_file(tp.dir / "INSTALL.DIR"),
            crlf({"INSTALL.DIR", "SF.BAT", "SFDOOR.MNU", "SFINIT.BAT", "SFSEC10.BAT", "WORK"}));
}

TEST(InstallerScreens, SecondScreenNamesTheFilesItEdits) {
  TestPlatform tp;
  // One key gets past the title, and the run then ends at the wait on row 9 with this screen
  // intact.
  install(tp, "k");
  const Screen& s = tp.platform.console.screen();
  expect_row(s, 1, "It is highly suggested that you read the documentation before running this...", 11);
  expect_row(s, 4, "This installation program was made to help you, the sysop, install TORVA", 3);
  expect_row(s, 5, "much easier and faster. If this program does not work correctly, please refer", 3);
  expect_row(s, 6, "to the manual. This program will edit the following files: SFDOOR.MNU,", 3);
  expect_row(s, 7, "SF.BAT, SFSEC<x>.BAT, SFINIT.BAT and in some cases, DAILYLMT.DAT", 3);
  expect_row(s, 9, "Press Any Key To Continue...", 3);
}

TEST(InstallerScreens, TheFirstUseQuestionStandsOnRowSix) {
  TestPlatform tp;
  // Enter serves for the second wait, which shows that a wait takes it like another key. The run
  // ends at the question, which has no answer queued.
  install(tp, "k\r");
  const Screen& s = tp.platform.console.screen();
  EXPECT_EQ(s.row_text(1), "");
  expect_row(s, 2, "Welcome to TORVA's installation program. This program should only be run", 12);
  expect_row(s, 3, "if it is your first time using TORVA. If you were previously using an older", 12);
  expect_row(s, 4, "version of TORVA, you will also have to run this program.", 12);
  EXPECT_EQ(s.row_text(5), "");
  expect_row(s, 6, "Is this your first time using TORVA v1.10? [y/n]", 14);
}

TEST(InstallerScreens, AnyAnswerButYAbortsWithNothingChanged) {
  for (const std::string& answer : {std::string("n"), std::string("N"), kEnterKey, std::string(" "), scan_key(59)}) {
    TestPlatform tp;
    testing::set_up_board(tp);
    tp.face.type("kk");
    tp.face.idle(2);
    tp.face.key(answer);
    tp.face.type("y");  // never read
    EXPECT_EQ(tp.run("install"), 1);
    const Screen& s = tp.platform.console.screen();
    expect_row(s, 7, "Installation aborted... Returning to dos", 25);
    // No TORVA here: n is no re-installation, and the screen says what is.
    EXPECT_EQ(s.row_text(8), answer == "n" || answer == "N"
                                 ? "TORVA is not installed on this board: answer y for a first installation."
                                 : "");
    // The report carries the advice for each of the five answers, while row 8 of the screen shows
    // it for n and N alone. A change to one of the two places must keep this difference.
    EXPECT_NE(tp.report.find("answer y for a first installation"), std::string::npos) << tp.report;
    EXPECT_EQ(s.foreground(), 7);
    // No child program was started, so the configuration form never ran. The two file checks that
    // follow confirm that the host's batch file is unchanged and no configuration appeared.
    EXPECT_EQ(tp.face.children(), 0);
    EXPECT_EQ(read_file(tp.dir / "SF.BAT"), testing::fixture_file("SF.BAT"));
    EXPECT_FALSE(file_exists(tp.dir / "TRV.CFG"));
  }
}

// Keeps a copy of the screen as it was when the second contact line had
// just been written on row 23, before the two scrolls.
class NoteFace : public MemoryFace {
 public:
  // The copy is taken once: without the test for an earlier one, a later change of the screen
  // while the line is still on row 23 would replace it. The finished screen cannot serve instead,
  // because by then the line has moved up to row 21.
  void screen_changed(const Screen& screen) override {
    if (!before_scrolls && screen.row_text(23) == contact_lines[1]) before_scrolls = screen;
  }
  std::optional<Screen> before_scrolls;
};

TEST(InstallerScreens, TheMakersNoteThenTheScrollsThenTheSpinnerBelowTheBanner) {
  NoteFace face;
  FixedClock clock(LocalTime{1996, 7, 4, 21, 5, 9, 0.0});
  testing::FakePrograms programs;
  testing::TempDir dir;
  // One door label is all this small board needs: the installer stops before its first screen when
  // SF.BAT is absent or has no door label.
  write_file(dir / "SF.BAT", ":DOOR_A\r\n");
  Platform platform(face, clock, programs, Disk(dir.path()));
  // The keys pass the two waits and answer the first-use question. None is left for the press-key
  // line, so the run ends there after the spinner's first pass.
  face.type("kky");
  std::string report;
  EXPECT_EQ(run_program(platform, "INSTALL", report), static_cast<int>(ExitStatus::input_ended));

  ASSERT_TRUE(face.before_scrolls);
  const Screen& before = *face.before_scrolls;
  EXPECT_EQ(before.row_text(6), "");  // the question is blanked out
  expect_row(before, 12, "Great, now that we have accomplished that, I would like to say a few things!", 7);
  for (int i = 0; i < 7; ++i) expect_row(before, 14 + i, maker_note[static_cast<size_t>(i)], 7);
  EXPECT_EQ(before.row_text(21), "");
  expect_row(before, 22, contact_lines[0], 7);

  const Screen& s = platform.console.screen();
  // Two scrolls move each row up by two: the note goes from rows 14 to 20 to rows 12 to 18, and
  // the contact lines from 22 and 23 to 20 and 21. That frees row 23 for the press-key line.
  EXPECT_EQ(s.scrolls(), 2u);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(s.row_text(12 + i), maker_note[static_cast<size_t>(i)]);
  EXPECT_EQ(s.row_text(20), contact_lines[0]);
  EXPECT_EQ(s.row_text(21), contact_lines[1]);
  EXPECT_EQ(s.row_text(22), "");
  // The first pass of the spinner: "/" at both ends of the press-key line.
  EXPECT_EQ(s.row_text(23), "/" + kPressKey.substr(1) + " /");
  EXPECT_EQ(s.cell(23, 3).fg, 15);
  // Columns count from 1 and the banner's characters from 0, hence the subtraction. Blanks are
  // passed over, and for the other cells a range of colours is checked, so the test does not
  // depend on which colour a letter has at that moment.
  for (int column = 1; column <= kBannerColumns; ++column) {
    if (banner_text()[static_cast<size_t>(column - 1)] == ' ') continue;
    EXPECT_GE(s.cell(21, column).fg, 2) << column;
    EXPECT_LE(s.cell(21, column).fg, 16) << column;
  }
  EXPECT_GE(clock.slept_ms(), 1000);  // the one-second pause before the spinner
}

// The layout tests index seven note lines and two contact lines, so a changed count breaks them as
// well as the screen. Staying under 80 characters keeps a line within one row; a wrapped line
// would push everything below it down.
TEST(MakerTexts, FitTheLayoutAndNameNoNumber) {
  EXPECT_EQ(maker_note.size(), 7u);
  EXPECT_EQ(contact_lines.size(), 2u);
  for (std::string_view line : maker_note) EXPECT_LT(line.size(), 80u) << line;
  for (std::string_view line : contact_lines) {
    EXPECT_LT(line.size(), 80u) << line;
    // Three digits in a row are enough to fail a contact line, so "12" would pass and "123" would
    // not.
    EXPECT_FALSE(std::regex_search(std::string(line), std::regex("[0-9]{3}"))) << line;
  }
  // The banner has to equal the start of the second contact line, because it is drawn over that
  // line: row 21 must still read as the full contact line once the banner has been coloured.
  EXPECT_EQ(banner_text(), contact_lines[1].substr(0, 12));
  EXPECT_NE(banner_text()[0], ' ');
}

TEST(InstallerScreens, ReadBackNoticesNameTheDisplayFileAndTheViolatorLevel) {
  TestPlatform tp;
  // The four keys before the answers are the title wait, the second screen's wait, y to the
  // first-use question and the press-key line. The form then reads its answers from the same
  // queue, and the run ends at the first log-on question. TRV.ANS and level 20 on this screen come
  // from the saved file, not from fixed text.
  install(tp, std::string("kkyk") + testing::kFormAnswers);
  const Screen& s = tp.platform.console.screen();
  expect_row(s, 1, "All the information you entered has been saved to TRV.CFG", 15);
  EXPECT_EQ(s.row_text(2), "");
  expect_row(s, 3, "The following file: TRV.ANS should not already exist. It should", 15);
  expect_row(s, 4, "only be created by TORVA when it's run", 15);
  expect_row(s, 5, "Make sure that you setup Security 20 in DAILYLMT.DAT", 15);
  EXPECT_EQ(s.row_text(6), "");
  // The user file before the first log-on line that needs it.
  expect_row(s, 7, "Now updating Work Directory...", 14);
  expect_row(s, 8, "Created TRVUSER.DAT in work directory", 14);
  expect_row(s, 9, "Do you want us to automatically add TORVA to SFSEC20.BAT ?", 14);
}

TEST(Installer, AMissingOrShortConfigurationEndsItNamingTheFile) {
  struct Case {
    const char* name;
    // No value means that the form ends normally but leaves no file at all; a value is what it
    // leaves in TRV.CFG.
    std::optional<std::string> cfg;
    const char* wanted;
  };
  std::string fourteen;
  for (int i = 0; i < 14; ++i) fourteen += "x\r\n";
  const Case cases[] = {
      {"missing", std::nullopt, "TRV.CFG was not written"},
      {"fourteen lines", fourteen, "TRV.CFG holds fewer than fifteen lines"},
  };
  for (const Case& c : cases) {
    TestPlatform tp;
    testing::set_up_board(tp);
    // Takes the place of the form: it reports success whatever it wrote, so the installer can
    // notice the trouble only by reading TRV.CFG back. Fourteen lines is one short of what it
    // needs.
    tp.programs.on_self = [&](std::string_view) {
      if (c.cfg) write_file(tp.dir / "TRV.CFG", *c.cfg);
      return 0;
    };
    tp.face.type("kkyk");
    EXPECT_EQ(tp.run("install"), static_cast<int>(ExitStatus::error_report)) << c.name;
    EXPECT_NE(tp.report.find(c.wanted), std::string::npos) << tp.report;
    EXPECT_EQ(tp.report.find('\n'), std::string::npos);
    // Four polls are the four keys of "kkyk", so nothing was read after the form returned.
    EXPECT_EQ(tp.face.polls(), 4) << c.name;  // no question was asked
    for (const char* host_file : {"SF.BAT", "SFDOOR.MNU", "SFINIT.BAT", "SFSEC10.BAT"}) {
      EXPECT_EQ(read_file(tp.dir / host_file), testing::fixture_file(host_file)) << host_file;
    }
  }
}

// The host's files as the fixture board has them, and nothing written
// beside them but what `made` names.
void expect_board_untouched(const TestPlatform& tp, std::set<std::string> made, const std::string& name) {
  for (const char* host_file : {"SF.BAT", "SFDOOR.MNU", "SFINIT.BAT", "SFSEC10.BAT"}) {
    EXPECT_EQ(read_file(tp.dir / host_file), testing::fixture_file(host_file)) << name << ": " << host_file;
  }
  // The set is passed by value, so adding the names that are on each board changes nothing for the
  // caller. Comparing whole sets then catches a missing file as well as an extra one.
  made.insert({"SF.BAT", "SFDOOR.MNU", "SFINIT.BAT", "SFSEC10.BAT", "WORK"});
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(tp.dir.path())) names.insert(entry.path().filename());
  EXPECT_EQ(names, made) << name;
  // The directory walk above does not go into WORK, so a user file created there has to be looked
  // for by name.
  EXPECT_FALSE(file_exists(tp.dir / "WORK/TRVUSER.DAT")) << name;
}

// The form's fifteen answers with some lines changed (line number, text).
std::string form_with(std::initializer_list<std::pair<int, std::string>> changed) {
  std::vector<std::string> lines = {"TRV.ANS", "TRV.ASC", "10", "20", "3", "5", "SKIP.ANS", "SKIP.ASC",
                                    "WORK\\",  "10",      "0",  "",   "",  "",  ""};
  // Line numbers count from 1 as in the installer's messages: {10, "0"} replaces lines[9]. A
  // number outside 1 to 15 would index outside the vector.
  for (const auto& [n, text] : changed) lines[static_cast<size_t>(n - 1)] = text;
  std::string keys;
  for (const std::string& line : lines) keys += line + "\n";
  return keys;
}

TEST(Installer, AConfigurationItCannotInstallIsRefusedLineByLineBeforeAnyHostFile) {
  struct Case {
    const char* name;
    std::string form;
    std::vector<std::string> faults;
  };
  const Case cases[] = {
      // What the form takes empty, past the numbers and levels it holds to
      // what the door reads.
      {"the form left empty",
       form_with({{1, ""}, {2, ""}, {3, ""}, {7, ""}, {8, ""}, {9, ""}, {10, ""}, {11, ""}}),
       {"TRV.CFG line 1: no ANSI display file is named; fix: type one, such as TRV.ANS",
        "TRV.CFG line 2: no ASCII display file is named; fix: type one, such as TRV.ASC",
        "TRV.CFG line 10: no level to check is given; fix: type the level of the callers to watch, such as 10"}},
      {"a display file of blanks",
       form_with({{2, "  "}, {10, "0"}, {15, "30"}}),
       {"TRV.CFG line 2: no ASCII display file is named; fix: type one, such as TRV.ASC"}},
      {"display files named by blanks alone",
       form_with({{1, "   "}, {2, " "}}),
       {"TRV.CFG line 1: no ANSI display file is named; fix: type one, such as TRV.ANS",
        "TRV.CFG line 2: no ASCII display file is named; fix: type one, such as TRV.ASC"}},
      {"every level to check empty or 0",
       form_with({{10, ""}, {11, "0"}}),
       {"TRV.CFG line 10: no level to check is given; fix: type the level of the callers to watch, such as 10"}},
  };
  for (const Case& c : cases) {
    TestPlatform tp;
    testing::set_up_board(tp);
    tp.face.type("kkyk" + c.form);
    EXPECT_EQ(tp.run("install"), 1) << c.name;
    EXPECT_NE(tp.report.find("TRV.CFG cannot be installed as it stands; no host file was changed"), std::string::npos)
        << tp.report;
    const std::string& shown = tp.face.transcript();
    // Builds the expected text as one block, each fault broken at 80 columns with
    // broken_at_blanks, and looks for it directly behind the saved notice. Extra, missing or
    // reordered faults therefore fail, which separate searches for each line would not show.
    std::string listed = "TORVA cannot be installed with it as it stands:\n";
    for (const std::string& fault : c.faults) {
      for (const std::string& line : broken_at_blanks(fault, 80)) listed += line + "\n";
    }
    listed += "\nNo host file was changed. Run torva install again and fill in these lines.\n";
    EXPECT_NE(shown.find("saved to TRV.CFG\n\n" + listed), std::string::npos) << c.name << "\n" << shown;
    EXPECT_EQ(shown.find("Do you want us"), std::string::npos) << c.name;  // no question was asked
    expect_board_untouched(tp, {"INSTALL.DIR", "TRV.CFG"}, c.name);
  }
}

// The form holds its number lines to what the door reads; a TRV.CFG that
// reaches the installer otherwise is refused all the same, line by line.
TEST(Installer, NumberLinesTheDoorWouldReadOtherwiseAreRefused) {
  // Same defaults and counting from 1 as form_with, but the result goes straight to
  // install_faults. That reaches values the form itself would not let through.
  auto answers = [](std::initializer_list<std::pair<int, std::string>> changed) {
    ConfigAnswers lines = {"TRV.ANS", "TRV.ASC", "10", "20", "3", "5", "SKIP.ANS", "SKIP.ASC",
                           "WORK\\",  "10",      "0",  "",   "",  "",  ""};
    for (const auto& [n, text] : changed) lines[static_cast<size_t>(n - 1)] = text;
    return lines;
  };
  struct Case {
    const char* name;
    ConfigAnswers lines;
    std::vector<std::string> faults;
  };
  // The ratio and the count are reported with the value the door would make of them: "1:3" is read
  // as 1 and "five" as 0. Levels are held more strictly, so that even " 20 " is refused for its
  // blanks.
  const Case cases[] = {
      {"lines 4, 5 and 6 empty",
       answers({{4, ""}, {5, ""}, {6, ""}}),
       {"TRV.CFG line 4: the violator level is empty; fix: type digits alone, such as 5",
        "TRV.CFG line 5: the post/call ratio is empty; the door stops with error 62 at every log-on (location "
        "1420); fix: type a whole number, such as 3 (one message every 3 calls)",
        "TRV.CFG line 6: the calls before checking is empty; the door stops with error 62 at every log-on "
        "(location 1420); fix: type a whole number, such as 5"}},
      // The form shows "1:" before the ratio's field, so a sysop types 1:3,
      // which the door reads as 1.
      {"a ratio typed as 1:3, calls before checking below 0",
       answers({{5, "1:3"}, {6, "-1"}}),
       {"TRV.CFG line 5: the post/call ratio \"1:3\" is not a whole number; the door reads it as 1; fix: type a "
        "whole number, such as 3 (one message every 3 calls)",
        "TRV.CFG line 6: the calls before checking \"-1\" is below 0; the door reads it as -1 and checks callers "
        "from their first counted call; fix: type a whole number, such as 5"}},
      {"a ratio of 0, a count that is no number",
       answers({{5, "0"}, {6, "five"}}),
       {"TRV.CFG line 5: the post/call ratio \"0\" is below 1; the door reads it as 0, a ratio below 1, and every "
        "tested caller fails; fix: type a whole number, such as 3 (one message every 3 calls)",
        "TRV.CFG line 6: the calls before checking \"five\" is not a whole number; the door reads it as 0; fix: "
        "type a whole number, such as 5"}},
      {"levels that are no whole numbers",
       answers({{4, " 20 "}, {11, "ten"}}),
       {"TRV.CFG line 4: the violator level \" 20 \" holds blanks; fix: type digits alone, such as 5",
        "TRV.CFG line 11: the level to check \"ten\" is not a whole number; fix: type digits alone, such as 10, "
        "or 0 for none"}},
  };
  // Whole lists are compared, so the faults must come in line order with none added.
  for (const Case& c : cases) EXPECT_EQ(install_faults(c.lines), c.faults) << c.name;
}

// On a board that works with its TRV.CFG, a refusal after the form saved
// puts that TRV.CFG back: the door would read what the form saved at the
// next log-on.
TEST(Installer, ARefusedReinstallationPutsTheWorkingConfigurationBack) {
  struct Case {
    const char* name;
    std::string form;
    const char* told;
  };
  const Case cases[] = {
      {"no ASCII display file", "\n" + std::string(7, '\b') + "\n" + std::string(13, '\n'),
       "TRV.CFG line 2: no ASCII display file is named"},
      {"a work directory that is not there", std::string(8, '\n') + "\b\b\b\b\bNOWORK\\\n" + std::string(6, '\n'),
       "the work directory NOWORK (TRV.CFG line 9) does not exist"},
  };
  for (const Case& c : cases) {
    TestPlatform tp;
    testing::set_up_board(tp);
    const std::string working = crlf({"TRV.ANS", "TRV.ASC", "10", "20", "3", "5", "SKIP.ANS", "SKIP.ASC", "WORK\\",
                                      "10", "0", "", "", "", ""});
    write_file(tp.dir / "TRV.CFG", working);
    tp.face.type("kkyk" + c.form);
    EXPECT_EQ(tp.run("install"), 1) << c.name << "\n" << tp.report;
    EXPECT_NE(tp.face.transcript().find(c.told), std::string::npos) << c.name << "\n" << tp.face.transcript();
    EXPECT_NE(tp.face.transcript().find("TRV.CFG was put back as it was before, so the board goes on as it did.\n"),
              std::string::npos)
        << c.name;
    EXPECT_NE(tp.report.find("TRV.CFG was put back as it was before"), std::string::npos) << tp.report;
    // TRV.CFG must match byte for byte, since the form had already saved over it when the refusal
    // came.
    EXPECT_EQ(read_file(tp.dir / "TRV.CFG"), working) << c.name;
    expect_board_untouched(tp, {"INSTALL.DIR", "TRV.CFG"}, c.name);
  }
}

TEST(Installer, LooksAtSfBatBeforeWritingAnything) {
  struct Case {
    const char* name;
    // No value means no SF.BAT, an empty string means a folder of that name, and anything else is
    // the file's content. An empty SF.BAT therefore cannot be expressed as a case here.
    std::optional<std::string> sf_bat;
    const char* wanted;
  };
  // A door label is a line that starts with :DOOR_ and one letter other than G or Q, in either
  // case; a bare :DOOR_ or two letters do not count. Ctrl-Z ends a DOS text file, so the label
  // behind it is not seen.
  const Case cases[] = {
      {"no SF.BAT: no board here", std::nullopt, "SF.BAT is not in this directory"},
      {"no label at all", crlf({"@ECHO OFF", "SF", "GOTO START"}), "SF.BAT has no door label"},
      {"labels of G and Q only", crlf({":DOOR_G", ":door_q", ":DOOR_", ":DOOR_AB"}), "SF.BAT has no door label"},
      {"labels in remarks, jumps or after the Ctrl-Z", crlf({"REM :DOOR_A", "GOTO :DOOR_B"}) + "\x1A:DOOR_C\r\n",
       "SF.BAT has no door label"},
      {"SF.BAT a folder", std::string(), "cannot read SF.BAT"},
  };
  for (const Case& c : cases) {
    TestPlatform tp;
    testing::set_up_board(tp);
    std::filesystem::remove(tp.dir / "SF.BAT");
    if (c.sf_bat && c.sf_bat->empty())
      std::filesystem::create_directory(tp.dir / "SF.BAT");
    else if (c.sf_bat)
      write_file(tp.dir / "SF.BAT", *c.sf_bat);
    // Enough keys are queued for a complete installation, so a run that went on by mistake would
    // really change files instead of stopping for want of input. The zero polls below show that
    // not one was read.
    tp.face.type(std::string("kkyk") + testing::kFormAnswers + "y\nY\nkAk");
    EXPECT_EQ(tp.run("install"), static_cast<int>(ExitStatus::error_report)) << c.name;
    EXPECT_NE(tp.report.find(c.wanted), std::string::npos) << tp.report;
    EXPECT_EQ(tp.report.find('\n'), std::string::npos);
    EXPECT_EQ(tp.face.polls(), 0) << c.name;
    EXPECT_EQ(tp.face.transcript(), "") << c.name;
    // The test itself altered SF.BAT, so the fixture's copy goes back before the board is
    // compared. remove_all copes with a file, a folder or nothing there. The empty set that
    // follows means that not even INSTALL.DIR may have been written.
    std::filesystem::remove_all(tp.dir / "SF.BAT");
    std::filesystem::copy(testing::fixture_board() + "/SF.BAT", tp.dir / "SF.BAT");
    expect_board_untouched(tp, {}, c.name);
  }
}

TEST(Installer, AFormThatDidNotEndNormallyEndsItWithoutAWordOfSaving) {
  struct Case {
    const char* name;
    // What the form's process returns; -1 stands for one that could not be started.
    int status;
    const char* wanted;
  };
  const Case cases[] = {
      {"refused: the screen was made smaller", static_cast<int>(ExitStatus::refused), "a screen smaller than 80 by 25"},
      {"a write failed", static_cast<int>(ExitStatus::error_report), "failed"},
      {"interrupted", static_cast<int>(ExitStatus::interrupted), "interrupted"},
      {"could not start", -1, "could not be started"},
  };
  for (const Case& c : cases) {
    TestPlatform tp;
    testing::set_up_board(tp);
    // An old configuration stays beside it; the installer must not go on with it.
    write_file(tp.dir / "TRV.CFG",
               crlf({"A", "B", "1", "2", "3", "4", "C", "D", "WORK\\", "1", "0", "0", "0", "0", "0"}));
    // Returns the status and writes nothing, so the fifteen lines already in TRV.CFG would look
    // like a fresh result to an installer that did not check how the form ended.
    tp.programs.on_self = [&](std::string_view) { return c.status; };
    tp.face.type(std::string("kkyk") + "y\nY\nkAk");
    // A form refused for the window's size ends the installer with the
    // status a start in that window gives; any other end with 2.
    const ExitStatus wanted = c.status == static_cast<int>(ExitStatus::refused) ? ExitStatus::refused
                                                                                : ExitStatus::error_report;
    EXPECT_EQ(tp.run("install"), static_cast<int>(wanted)) << c.name;
    EXPECT_NE(tp.report.find("the configuration form did not end normally"), std::string::npos) << tp.report;
    EXPECT_NE(tp.report.find(c.wanted), std::string::npos) << tp.report;
    EXPECT_EQ(tp.report.find('\n'), std::string::npos);
    EXPECT_EQ(tp.face.transcript().find("saved"), std::string::npos) << c.name;
    EXPECT_EQ(tp.face.polls(), 4) << c.name;  // no question was asked
    expect_board_untouched(tp, {"INSTALL.DIR", "TRV.CFG"}, c.name);
  }
}

// Esc in the form is the sysop's choice, as N to the first-use question
// is: status 1 and one line that says what stands, a TRV.CFG from before
// kept as it was.
TEST(Installer, EscInTheFormEndsItWithStatusOneAndOneLine) {
  for (const bool old_config : {false, true}) {
    TestPlatform tp;
    testing::set_up_board(tp);
    const std::string old = crlf({"A", "B", "1", "2", "3", "4", "C", "D", "WORK\\", "1", "0", "0", "0", "0", "0"});
    if (old_config) write_file(tp.dir / "TRV.CFG", old);
    tp.face.type(std::string("kkyk") + "A.ANS\n\x1b" + "y\nY\nkAk");
    EXPECT_EQ(tp.run("install"), static_cast<int>(ExitStatus::not_done)) << old_config;
    EXPECT_EQ(tp.report,
              "torva: the configuration form was left with Esc, so the installation stops; nothing was changed but "
              "INSTALL.DIR (the listing of the board's directory), and TRV.CFG was not saved");
    // The environment belongs to the whole process, so a variable left set by this run would still
    // be there for the tests that follow.
    EXPECT_EQ(std::getenv(kFormOfInstaller), nullptr);
    if (old_config) {
      EXPECT_EQ(read_file(tp.dir / "TRV.CFG"), old);
      expect_board_untouched(tp, {"INSTALL.DIR", "TRV.CFG"}, "with TRV.CFG");
    } else {
      expect_board_untouched(tp, {"INSTALL.DIR"}, "without TRV.CFG");
    }
  }
}

// A host file the installer would write and may not is found before the
// first write, by the run and its dry run alike; the file names the fix.
TEST(Installer, AWriteProtectedHostFileIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* file;  // made read-only, as spelt on the disk
    bool after_form;   // a log-on batch is known once the form has named its level
    const char* line;
  };
  // The message names a file in capitals, but the chmod command uses the spelling on the disk: for
  // sfinit.bat the capital form would miss the file where case matters.
  const Case cases[] = {
      {"SF.BAT", false, "SF.BAT may not be written (it is read-only); give write access to it (chmod u+w SF.BAT)"},
      {"SFDOOR.MNU", false,
       "SFDOOR.MNU may not be written (it is read-only); give write access to it (chmod u+w "
       "SFDOOR.MNU)"},
      {"sfinit.bat", false,
       "SFINIT.BAT may not be written (it is read-only); give write access to it (chmod u+w "
       "sfinit.bat)"},
      {"SFSEC10.BAT", true,
       "SFSEC10.BAT may not be written (it is read-only); give write access to it (chmod u+w "
       "SFSEC10.BAT)"},
  };
  for (const Case& c : cases) {
    for (const bool dry : {false, true}) {
      TestPlatform tp;
      testing::set_up_board(tp);
      // The comparison goes through std::string because two const char pointers would be compared
      // by address, not by text.
      if (c.file == std::string("sfinit.bat")) std::filesystem::rename(tp.dir / "SFINIT.BAT", tp.dir / c.file);
      const std::string protect = tp.dir / c.file;
      if (dry)
        write_file(tp.dir / "TRV.CFG", crlf({"TRV.ANS", "TRV.ASC", "10", "20", "3", "5", "SKIP.ANS", "SKIP.ASC",
                                             "WORK\\", "10", "0", "", "", "", ""}));
      chmod(protect.c_str(), 0444);
      tp.face.type(std::string("kkyk") + testing::kFormAnswers + "y\ny\nkDk");
      const int status = tp.run(dry ? "install --dry-run" : "install");
      // Write access comes back before any check, so a failed one does not leave a protected file
      // behind.
      chmod(protect.c_str(), 0644);
      EXPECT_EQ(status, static_cast<int>(ExitStatus::not_done)) << c.file << dry << tp.report;
      const std::string fix = std::string(c.line) + " and run torva install again";
      if (dry) {
        EXPECT_NE(tp.face.transcript().find(fix), std::string::npos) << c.file << "\n" << tp.face.transcript();
        EXPECT_NE(tp.report.find("torva install would refuse this before changing any host file"), std::string::npos)
            << tp.report;
        EXPECT_EQ(tp.face.transcript().find("would add"), std::string::npos) << c.file;
      } else {
        // After the form, the report goes on with what stands, as the
        // installer's other refusals there do.
        const std::string wanted = "torva: " + fix +
                                   (c.after_form ? "; no host file was changed. Changed so far: "
                                                   "TRV.CFG."
                                                 : "; nothing was changed");
        // Only the beginning is compared, which leaves the report free to continue after the part
        // that matters.
        EXPECT_EQ(tp.report.substr(0, wanted.size()), wanted) << c.file;
        EXPECT_EQ(tp.report.find('\n'), std::string::npos);
        // For files known from the start no key may be read, while the log-on batch is refused
        // only after the questions and the form have used some.
        EXPECT_EQ(tp.face.polls() > 0, c.after_form) << c.file;
        if (c.file == std::string("sfinit.bat")) {
          // The board check looks for the capital name, so the file gets it back first.
          std::filesystem::rename(tp.dir / c.file, tp.dir / "SFINIT.BAT");
        }
        expect_board_untouched(tp,
                               c.after_form ? std::set<std::string>{"INSTALL.DIR", "TRV.CFG"} : std::set<std::string>{},
                               c.file);
      }
    }
  }
}

TEST(Installer, ReadsBackTheVeryFileTheFormWrote) {
  TestPlatform tp;
  testing::set_up_board(tp);
  // Two spellings of one name, as a board copied from a DOS disk can hold:
  // the form writes TRV.CFG (starting from its empty lines), and that is
  // the one to read.
  std::string empty_lines;
  for (int i = 0; i < 15; ++i) empty_lines += "\r\n";
  write_file(tp.dir / "TRV.CFG", empty_lines);
  // If this file were read instead, the screen would name OLD.ANS and Security 99, so rows 3, 5
  // and 9 tell the two files apart.
  write_file(tp.dir / "trv.cfg",
             crlf({"OLD.ANS", "OLD.ASC", "1", "99", "3", "5", "A", "B", "WORK\\", "1", "0", "0", "0", "0", "0"}));
  tp.face.type(std::string("kkyk") + testing::kFormAnswers);
  tp.run("install");
  const Screen& s = tp.platform.console.screen();
  EXPECT_EQ(s.row_text(3), "The following file: TRV.ANS should not already exist. It should");
  EXPECT_EQ(s.row_text(5), "Make sure that you setup Security 20 in DAILYLMT.DAT");
  EXPECT_EQ(s.row_text(9), "Do you want us to automatically add TORVA to SFSEC20.BAT ?");
}

TEST(Installer, RefusesASmallTerminalBeforeTouchingAnything) {
  TestPlatform tp;
  // Rows come first: 132 columns are plenty, but 24 rows are one short of the 25 required, so the
  // height alone causes the refusal.
  tp.face.set_size(24, 132);
  tp.face.type("kky");
  EXPECT_EQ(tp.run("install"), static_cast<int>(ExitStatus::refused));
  EXPECT_NE(tp.report.find("80 columns by 25 rows"), std::string::npos);
  EXPECT_FALSE(file_exists(tp.dir / "INSTALL.DIR"));
  EXPECT_EQ(tp.face.polls(), 0);
  EXPECT_EQ(tp.face.transcript(), "");
}

}  // namespace
}  // namespace torva

namespace torva {
namespace {

// Seven questions and their answers fill the screen down to the press-key
// line: what they said is scrolled up, not written over.
TEST(InstallerScreens, TheLastAnswerStaysInSightAboveTheSecondKeyWait) {
  TestPlatform tp;
  testing::set_up_board(tp);
  std::string keys = "kkyk" + form_with({{10, "10"}, {11, "11"}, {12, "12"}, {13, "13"}, {14, "14"}, {15, "15"}});
  for (int i = 0; i < 7; ++i) keys += "y\n";
  tp.face.type(keys);
  EXPECT_EQ(tp.run("install"), static_cast<int>(ExitStatus::input_ended));
  const Screen& s = tp.platform.console.screen();
  // The first character is left out because the spinner occupies it. The text is spelt out here
  // since this wait writes "To" with a capital, unlike kPressKey.
  EXPECT_EQ(s.row_text(20).substr(1), " Press Any Key To Continue Installation /");
  EXPECT_EQ(s.row_text(19), "SFSEC15.BAT: TORVA added");
  EXPECT_EQ(s.row_text(18), "Do you want us to automatically add TORVA to SFSEC15.BAT ?y");
}

}  // namespace
}  // namespace torva
