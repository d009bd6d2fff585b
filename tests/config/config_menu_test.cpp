/*
 * Drives the CONFIG form on a simulated screen and keyboard and checks the cells it draws, the
 * file it saves, and the status and report it ends with. Keys are queued before run is called, and
 * run uses them up; a queue that runs dry before the last field ends the form with input_ended.
 * Line n of the file stands in row n + 4 of the screen, rows and columns counted from 1. kLabels
 * and kAnswers share the file's order, so one index reaches a line's label, its answer and its
 * row.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/error.h"
#include "ratio/config_file.h"
#include "support/line_model.h"
#include "support/test_platform.h"

namespace torva {
namespace {

using testing::crlf;
using testing::crlf_joined;
using testing::file_exists;
using testing::read_file;
using testing::TestPlatform;
using testing::write_file;

// Padded on the left to 47 characters each, so that every label drawn from column 3 ends in column
// 49. The padding is compared as well: a label one column off fails.
const std::array<std::string, 15> kLabels = {
    "   Drive, Path & Filename To Ansi Display File:",  "  Drive, Path & Filename To Ascii Display File:",
    "   Security Level Given If TRVUSER.DAT Deleted:",  "  Security Level To Give Users Who Violate TRV:",
    "                               POST CALL RATIO:",  "Calls A User Must Make Before TORVA Checks TRV:",
    " Ansi Path & Display File To Show If Skips TRV:",  "Ascii Path & Display File To Show If Skips TRV:",
    "Spitfire Work Directory: (include trailing '\\')", "                 First Security Level To Check:",
    "(Put 0 For None)Second Security Level To Check:",  "(Put 0 For None) Third Security Level To Check:",
    "(Put 0 For None) Forth Security Level To Check:",  "(Put 0 For None) Fifth Security Level To Check:",
    "(Put 0 For None) Sixth Security Level To Check:",
};

const std::array<std::string, 15> kAnswers = {
    "C:\\SF\\TRV.ANS",
    "C:\\SF\\TRV.ASC",
    "10",
    "5",
    "3",
    "4",
    "C:\\SF\\SKIP.ANS",
    "C:\\SF\\SKIP.ASC",
    "C:\\SF\\WORK\\",
    "20",
    "30",
    "",
    "",
    "",
    "0",
};

// Only queues the keys: the form takes them once run is called. The "\n" after each answer is its
// Enter, so an empty answer is Enter alone.
void type_answers(TestPlatform& tp, const std::array<std::string, 15>& answers) {
  for (const std::string& answer : answers) tp.face.type(answer + "\n");
}

// Reads length cells rightwards from the given column. Each cell is narrowed to one byte, so the
// result compares directly with a byte string, blanks included.
std::string text_at(const Screen& screen, int row, int column, size_t length) {
  std::string text;
  for (size_t i = 0; i < length; ++i) text += static_cast<char>(screen.cell(row, column + static_cast<int>(i)).ch);
  return text;
}

// Both ends count: 2 to 77 checks 76 cells. EXPECT rather than ASSERT lets the loop go on, so one
// run names every cell that is off.
void expect_colours(const Screen& screen, int row, int first, int last, int fg, int bg) {
  for (int column = first; column <= last; ++column) {
    const Cell& cell = screen.cell(row, column);
    EXPECT_EQ(cell.fg, fg) << "row " << row << " column " << column;
    EXPECT_EQ(cell.bg, bg) << "row " << row << " column " << column;
  }
}

TEST(ConfigForm, DrawsTheBlueBoxWithBlackLines) {
  TestPlatform tp;
  type_answers(tp, kAnswers);
  ASSERT_EQ(tp.run("config trv.cfg"), 0) << tp.report;
  const Screen& s = tp.platform.console.screen();

  struct Corner {
    int row, column;
    unsigned char ch;
  };
  // The frame runs along rows 1, 3 and 21 and columns 1 and 78. The first six entries are its
  // corners and joints, the rest samples of the edges between them, some right beside a corner,
  // where a line drawn one cell short would show.
  for (Corner c : {Corner{1, 1, 218},
                   {1, 78, 191},
                   {3, 1, 195},
                   {3, 78, 180},
                   {21, 1, 192},
                   {21, 78, 217},
                   {2, 1, 179},
                   {2, 78, 179},
                   {4, 1, 179},
                   {20, 78, 179},
                   {1, 40, 196},
                   {3, 2, 196},
                   {21, 77, 196}}) {
    EXPECT_EQ(s.cell(c.row, c.column).ch, c.ch) << "row " << c.row << " column " << c.column;
    EXPECT_EQ(s.cell(c.row, c.column).fg, 0);
    EXPECT_EQ(s.cell(c.row, c.column).bg, 1);
  }
  // The inside is blue; nothing right of the box is.
  expect_colours(s, 4, 2, 77, 0, 1);
  // Rows 4 and 20 held the keys and the messages while the form ran. Foreground 0 here shows that
  // the colour of that text went along with the text.
  expect_colours(s, 20, 2, 50, 0, 1);
  // The box ends at column 78 of 80, so a blue fill running on to the screen's edge would show in
  // one of these two columns.
  for (int row = 1; row <= 21; ++row) {
    EXPECT_EQ(s.cell(row, 79).bg, 0) << row;
    EXPECT_EQ(s.cell(row, 80).bg, 0) << row;
  }
}

TEST(ConfigForm, TitleLabelsAnswersAndClosingLineStandWhereTheyBelong) {
  TestPlatform tp;
  type_answers(tp, kAnswers);
  ASSERT_EQ(tp.run("config trv.cfg"), 0) << tp.report;
  const Screen& s = tp.platform.console.screen();

  EXPECT_EQ(text_at(s, 2, 30, 18), "CONFIGURATION MENU");
  expect_colours(s, 2, 30, 47, 12, 1);
  EXPECT_EQ(s.cell(2, 29).ch, ' ');

  // For each line the label fills columns 3 to 49, column 50 stays blank and the answer starts at
  // 51.
  for (int i = 0; i < 15; ++i) {
    const int row = 5 + i;
    EXPECT_EQ(text_at(s, row, 3, 47), kLabels[static_cast<size_t>(i)]) << row;
    expect_colours(s, row, 3, 49, 15, 1);
    EXPECT_EQ(s.cell(row, 50).ch, ' ') << row;
    const std::string& answer = kAnswers[static_cast<size_t>(i)];
    // Row 9 is the ratio. Its fixed "1:" takes columns 51 and 52, which moves the answer to 53;
    // the prefix is only on the screen, and the file holds "3" alone.
    const int from = row == 9 ? 53 : 51;
    EXPECT_EQ(text_at(s, row, from, answer.size()), answer) << row;
    if (!answer.empty()) expect_colours(s, row, from, from + static_cast<int>(answer.size()) - 1, 13, 1);
    // The right border has to survive whatever was written into the field before it.
    EXPECT_EQ(s.cell(row, 78).ch, 179) << row;
  }
  EXPECT_EQ(text_at(s, 9, 51, 3), "1:3");
  expect_colours(s, 9, 51, 52, 13, 1);

  EXPECT_EQ(s.row_text(22), "                 READ TORVA.DOC IF YOU COME ACROSS ANY PROBLEMS");
  expect_colours(s, 22, 18, 63, 12, 0);
  // One line says what was saved where; the key and message lines are gone.
  EXPECT_EQ(s.row_text(23), testing::saved_line(tp.dir / "TRV.CFG"));
  // The cursor ends below the saved line, so what is printed next does not write over it.
  EXPECT_EQ(s.row(), 24);
  EXPECT_EQ(text_at(s, 4, 2, 76), std::string(76, ' '));
  EXPECT_EQ(text_at(s, 20, 2, 76), std::string(76, ' '));
}

TEST(ConfigForm, SavesTheFifteenAnswersExactlyAsTyped) {
  TestPlatform tp;
  std::array<std::string, 15> answers = kAnswers;
  answers[0] = " C:\\SF\\TRV.ANS ";  // blanks stay part of the answer
  answers[4] = " 3 ";                // the door reads 3 all the same
  answers[13] = "";                  // no level: empty, as 0
  type_answers(tp, answers);
  ASSERT_EQ(tp.run("config trv.cfg"), 0) << tp.report;
  std::string expected;
  // An empty answer still makes a line of its own, CR LF alone, which keeps answer n on line n of
  // the file.
  for (const std::string& answer : answers) expected += answer + "\r\n";
  EXPECT_EQ(read_file(tp.dir / "TRV.CFG"), expected);
}

// A number or level line the door would read as another value than the one
// typed keeps the cursor in its field, the reason on the message line, until
// it is mended; every other line takes what is typed.
TEST(ConfigForm, AnAnswerTheDoorWouldReadOtherwiseIsRefusedAtItsField) {
  struct Case {
    int line;
    const char* typed;
    const char* says;
  };
  const Case cases[] = {
      {5, "1:3", "Type the number after 1: alone, such as 3 (the door reads 1)"},
      {5, "2.5", "Not a whole number (the door reads 2): type one, such as 3"},
      {5, "three", "Not a whole number (the door reads 0): type one, such as 3"},
      {6, "-2147483648x", "Not a whole number (the door reads -2147483648): type one, such as 5"},
      {5, "", "The door needs a number here: type a whole number, such as 3"},
      {5, "0", "It must be 1 or more: type a whole number, such as 3"},
      {6, "-1", "It must be 0 or more: type a whole number, such as 5"},
      {6, "99999999999", "Too large for the door: type a whole number, such as 5"},
      {4, "", "The level is empty: type digits alone, such as 5"},
      {4, " 5", "The level holds blanks: type digits alone, such as 5"},
      {4, "05", "The level has a leading zero: type digits alone, such as 5"},
      {10, "ten", "The level is not a whole number: type digits alone, or 0 for none"},
      {15, "1;0", "The level holds a \";\": type digits alone, or 0 for none"},
  };
  for (const Case& c : cases) {
    TestPlatform tp;
    for (int n = 1; n <= 15; ++n) {
      // Refused, then taken back and mended in the same field.
      if (n == c.line) tp.face.type(std::string(c.typed) + "\n" + std::string(strlen(c.typed), '\b'));
      tp.face.type(kAnswers[static_cast<size_t>(n - 1)] + "\n");
    }
    ASSERT_EQ(tp.run("config trv.cfg"), 0) << c.typed << ": " << tp.report;
    // The transcript is searched, not the screen, because the message row is blank again by the
    // time the form has saved.
    EXPECT_NE(tp.face.transcript().find(c.says), std::string::npos) << c.typed << "\n" << tp.face.transcript();
    std::string expected;
    for (const std::string& answer : kAnswers) expected += answer + "\r\n";
    EXPECT_EQ(read_file(tp.dir / "TRV.CFG"), expected) << c.typed;
  }
}

TEST(ConfigForm, BackspaceTakesBackTheLastCharacterOnScreenAndInTheFile) {
  TestPlatform tp;
  // Two backspaces cut "C:\X" to "C:", and the last one takes the X off "TRV.ANSX", which leaves
  // C:TRV.ANS.
  tp.face.type("C:\\X\b\bTRV.ANSX\b\n");
  tp.face.type("\b\bab\n");  // nothing to take back at first
  for (size_t i = 2; i < 15; ++i) tp.face.type(kAnswers[i] + "\n");
  ASSERT_EQ(tp.run("config trv.cfg"), 0) << tp.report;
  std::string file = read_file(tp.dir / "TRV.CFG");
  // Seventeen bytes reach into the third line: 9 + 2 for the first answer with its CR LF, 2 + 2
  // for "ab", and 2 for "10".
  EXPECT_EQ(file.substr(0, 17), "C:TRV.ANS\r\nab\r\n10");
  const Screen& s = tp.platform.console.screen();
  // The X taken back stood in column 60, the tenth of the field. That cell has to be blank again
  // and still blue.
  EXPECT_EQ(text_at(s, 5, 51, 10), "C:TRV.ANS ");
  EXPECT_EQ(s.cell(5, 60).bg, 1);
}

// On a new file the message line gives an example for each field, above
// it the keys; Enter on an empty line 4 keeps the cursor there. Input that
// ends there leaves no file.
TEST(ConfigForm, ANewFileShowsTheKeysAnExampleForEachFieldAndWhyAnAnswerIsRefused) {
  TestPlatform tp;
  // No key is queued, so the run ends at the first field and the screen is left as the form
  // opened, help rows and all.
  EXPECT_EQ(tp.run("CONFIG TRV.CFG"), static_cast<int>(ExitStatus::input_ended));
  const Screen& first = tp.platform.console.screen();
  EXPECT_EQ(text_at(first, 4, 2, 76), " Enter next    Up back    Esc leaves without saving" + std::string(25, ' '));
  EXPECT_EQ(first.cell(4, 3).fg, 11);
  EXPECT_EQ(text_at(first, 20, 2, 76),
            " Example: TRVRES.ANS (TORVA writes the caller's panel here, with colours)" + std::string(3, ' '));
  EXPECT_EQ(first.cell(20, 3).bg, 1);
  EXPECT_EQ(first.cell(20, 78).ch, 179);
  // Row 5, column 51 is the start of the first answer.
  EXPECT_EQ(first.row(), 5);
  EXPECT_EQ(first.column(), 51);

  TestPlatform refused;
  refused.face.type("\n\n\n\n");
  EXPECT_EQ(refused.run("CONFIG TRV.CFG"), static_cast<int>(ExitStatus::input_ended));
  const Screen& s = refused.platform.console.screen();
  // 48 characters of message and one blank. The blank shows that the message stops there.
  EXPECT_EQ(text_at(s, 20, 3, 49), "The level is empty: type digits alone, such as 5 ");
  EXPECT_EQ(s.cell(20, 3).fg, 14);
  EXPECT_EQ(s.row(), 8);
  EXPECT_EQ(s.column(), 51);
  EXPECT_FALSE(file_exists(refused.dir / "TRV.CFG"));

  // Lines left empty where the door takes any text, and 0 for no level.
  TestPlatform saved;
  saved.face.type("\n\n\n\n5\n3\n0\n\n\n\n\n0\n\n\n\n\n");
  ASSERT_EQ(saved.run("CONFIG TRV.CFG"), 0) << saved.report;
  EXPECT_EQ(read_file(saved.dir / "TRV.CFG"), crlf({"", "", "", "5", "3", "0", "", "", "", "", "0", "", "", "", ""}));
}

// Up goes back a line with what was typed kept, and Enter takes the lines
// again from there; Up on the first line stays on it.
TEST(ConfigForm, UpGoesBackALineAndKeepsWhatWasTyped) {
  TestPlatform tp;
  tp.face.key(scan_key(72));
  tp.face.type("A.ANS\nB.ASC");
  tp.face.key(scan_key(72));
  tp.face.type("\bX\n\b\b\bANS");  // line 1 becomes A.ANX; line 2 keeps B. and its new end
  tp.face.key(scan_key(72));
  tp.face.key(scan_key(72));
  tp.face.type("\n\n");
  for (size_t i = 2; i < 15; ++i) tp.face.type(kAnswers[i] + "\n");
  ASSERT_EQ(tp.run("config trv.cfg"), 0) << tp.report;
  std::vector<std::string> lines(kAnswers.begin(), kAnswers.end());
  lines[0] = "A.ANX";
  lines[1] = "B.ANS";
  EXPECT_EQ(read_file(tp.dir / "TRV.CFG"), crlf_joined(lines));
}

// Esc leaves at once: an old file stays byte for byte, a new one is not made.
TEST(ConfigForm, EscLeavesWithoutSaving) {
  TestPlatform tp;
  const std::string old = crlf_joined({kAnswers.begin(), kAnswers.end()});
  write_file(tp.dir / "TRV.CFG", old);
  tp.face.type("\bX\n\b\x1b");
  EXPECT_EQ(tp.run("config trv.cfg"), static_cast<int>(ExitStatus::not_done));
  EXPECT_EQ(tp.report, "torva: the form was left with Esc; nothing was saved, and TRV.CFG is as it was");
  EXPECT_EQ(read_file(tp.dir / "TRV.CFG"), old);
  EXPECT_EQ(text_at(tp.platform.console.screen(), 4, 2, 76), std::string(76, ' '));

  // With no old file the report ends in other words: the file was not made, rather than is as it
  // was.
  TestPlatform fresh;
  fresh.face.type("A.ANS\n\x1b");
  EXPECT_EQ(fresh.run("config trv.cfg"), static_cast<int>(ExitStatus::not_done));
  EXPECT_EQ(fresh.report, "torva: the form was left with Esc; nothing was saved, and TRV.CFG was not made");
  EXPECT_FALSE(file_exists(fresh.dir / "TRV.CFG"));
}

// Started by the installer, the form leaves the one line to it.
TEST(ConfigForm, EscInTheInstallersFormLeavesTheLineToTheInstaller) {
  TestPlatform tp;
  tp.face.type("A.ANS\n\x1b");
  // The variable belongs to the whole process. It is unset right after run, ahead of the checks,
  // so that no later test runs as the installer's form; the status is kept in a local for that
  // reason.
  setenv(kFormOfInstaller, "1", 1);
  const int status = tp.run("config trv.cfg");
  unsetenv(kFormOfInstaller);
  EXPECT_EQ(status, static_cast<int>(ExitStatus::not_done));
  EXPECT_EQ(tp.report, "");
  EXPECT_FALSE(file_exists(tp.dir / "TRV.CFG"));
}

// An existing file: every answer starts as its line, so Enter keeps it.
TEST(ConfigForm, AnExistingFileFillsTheFormAndFifteenEntersKeepItByteForByte) {
  TestPlatform tp;
  std::array<std::string, 15> lines = kAnswers;
  lines[0] = " C:\\SF\\TRV.ANS ";
  lines[6] = "SKIP\x01.ANS";  // a byte nobody can type stays too
  const std::string old = crlf_joined({lines.begin(), lines.end()});
  // The name on disk is in small letters, and the result is read back under that same name: the
  // form saves to the file it found.
  write_file(tp.dir / "trv.cfg", old);
  tp.face.type(std::string(15, '\n'));
  ASSERT_EQ(tp.run("config trv.cfg"), 0) << tp.report;
  EXPECT_EQ(read_file(tp.dir / "trv.cfg"), old);

  const Screen& s = tp.platform.console.screen();
  for (int i = 0; i < 15; ++i) {
    const int row = 5 + i, from = row == 9 ? 53 : 51;
    const std::string& line = lines[static_cast<size_t>(i)];
    EXPECT_EQ(text_at(s, row, 3, 47), kLabels[static_cast<size_t>(i)]) << row;
    // One cell more than the line is read, so a character left standing after the value would
    // show. For an empty line that one blank is the whole check.
    EXPECT_EQ(text_at(s, row, from, line.size() + 1), line + " ") << row;
    if (!line.empty()) expect_colours(s, row, from, from + static_cast<int>(line.size()) - 1, 13, 1);
  }
  EXPECT_EQ(text_at(s, 9, 51, 3), "1:3");
}

TEST(ConfigForm, OneEditedAnswerChangesOnlyItsLine) {
  struct Case {
    int line;
    const char* keys;
    const char* becomes;
  };
  for (Case c : {Case{1, "\b\b\bASX\b\b\bANX\n", "C:\\SF\\TRV.ANX"},
                 {5, "\b12\n", "12"},
                 {9, "\b\b\b\b\bBBS\\\n", "C:\\SF\\BBS\\"},
                 {12, "40\n", "40"}}) {
    TestPlatform tp;
    std::vector<std::string> lines(kAnswers.begin(), kAnswers.end());
    write_file(tp.dir / "TRV.CFG", crlf_joined(lines));
    for (int i = 1; i <= 15; ++i) tp.face.type(i == c.line ? c.keys : "\n");
    ASSERT_EQ(tp.run("config trv.cfg"), 0) << tp.report;
    lines[static_cast<size_t>(c.line - 1)] = c.becomes;
    EXPECT_EQ(read_file(tp.dir / "TRV.CFG"), crlf_joined(lines)) << "line " << c.line;
  }
}

// Whatever the old file's shape, what is saved is fifteen CR LF lines, and
// the sysop's notes below them as they stood.
TEST(ConfigForm, AnOldFileOfAnotherShapeIsSavedAsFifteenLines) {
  // Lines 4 to 6 filled in where the old file has none.
  const std::string numbers = "\n\n\n5\n3\n5\n" + std::string(9, '\n');
  std::vector<std::string> empty(15, "");
  empty[3] = "5";
  empty[4] = "3";
  empty[5] = "5";
  // The same result with the two lines the short files do have, which the first two Enters keep.
  std::vector<std::string> two = empty;
  two[0] = "A.ANS";
  two[1] = "A.ASC";
  std::vector<std::string> sixteen(kAnswers.begin(), kAnswers.end());
  const std::string enters(15, '\n');
  struct Case {
    std::string old, keys, saved;
  };
  // In turn: an empty file; two lines, the last without a line end; the same with bare LF and a
  // closing 0x1A byte, which is not saved; fifteen lines and one more; and notes with a bare LF, a
  // control byte, an empty line and no final line end, all of which come back unchanged.
  for (const Case& c : {Case{"", numbers, crlf_joined(empty)},
                        {"A.ANS\r\nA.ASC", numbers, crlf_joined(two)},
                        {"A.ANS\nA.ASC\n\x1a", numbers, crlf_joined(two)},
                        {crlf_joined(sixteen) + "line 16\r\n", enters, crlf_joined(sixteen) + "line 16\r\n"},
                        {crlf_joined(sixteen) + "notes\nsaid \x01\r\n\r\nlast", enters,
                         crlf_joined(sixteen) + "notes\nsaid \x01\r\n\r\nlast"}}) {
    TestPlatform tp;
    write_file(tp.dir / "TRV.CFG", c.old);
    tp.face.type(c.keys);
    ASSERT_EQ(tp.run("config trv.cfg"), 0) << tp.report;
    EXPECT_EQ(read_file(tp.dir / "TRV.CFG"), c.saved) << c.old;
  }
  // The line that says so names the notes too, and keeps to its row: a
  // long path is shown by its end.
  TestPlatform notes;
  // The long folder name makes the path too wide for one 80-column row, which forces the
  // shortening.
  const std::string deep = "a-folder-of-the-board-with-a-long-name";
  std::filesystem::create_directory(notes.dir / deep);
  write_file(notes.dir / (deep + "/TRV.CFG"), crlf_joined(sixteen) + "notes\r\n");
  notes.face.type(enters);
  ASSERT_EQ(notes.run("config " + deep + "/trv.cfg"), 0) << notes.report;
  const std::string said = notes.platform.console.screen().row_text(23);
  EXPECT_EQ(said.size(), 80u) << said;
  EXPECT_TRUE(said.starts_with("Saved the fifteen settings, and the notes below them, to ...")) << said;
  EXPECT_TRUE(said.ends_with("-long-name/TRV.CFG")) << said;
  // 0xDA is 218, the box's top left corner. It is still in row 1, so the full 80 columns of row 23
  // did not scroll the screen.
  EXPECT_EQ(notes.platform.console.screen().row_text(1).substr(0, 1), "\xDA");
}

// Refused before the form is drawn, the old file left as it was.
TEST(ConfigForm, AFileTheFormCannotShowIsRefusedBeforeAnythingIsTyped) {
  TestPlatform tp;
  // 256 characters is one more than a field holds.
  const std::string old = crlf({"A.ANS", std::string(256, 'x'), "10"});
  write_file(tp.dir / "TRV.CFG", old);
  tp.face.type(std::string(15, '\n'));
  EXPECT_EQ(tp.run("config trv.cfg"), static_cast<int>(ExitStatus::refused));
  EXPECT_EQ(tp.report,
            "torva: line 2 of TRV.CFG is longer than the form's 255 characters; shorten it in a text "
            "editor, or remove the file");
  // No poll means the form never asked for a key, although fifteen Enters were waiting.
  EXPECT_EQ(tp.face.polls(), 0);
  EXPECT_EQ(read_file(tp.dir / "TRV.CFG"), old);

  // A folder in the file's place gives error_report, not refused, and again the box is not drawn.
  TestPlatform folder;
  std::filesystem::create_directory(folder.dir / "TRV.CFG");
  folder.face.type(std::string(15, '\n'));
  EXPECT_EQ(folder.run("config trv.cfg"), static_cast<int>(ExitStatus::error_report));
  EXPECT_NE(folder.report.find("TRV.CFG"), std::string::npos) << folder.report;
  EXPECT_EQ(folder.face.polls(), 0);
  EXPECT_EQ(folder.platform.console.screen().cell(1, 1).ch, ' ');
}

// The longest line the form can show is shown and kept whole; one more
// character is refused, on the last line too where no line end follows.
TEST(ConfigForm, ALineOfTheFormsLongestIsKeptAndOneMoreRefused) {
  std::vector<std::string> lines(kAnswers.begin(), kAnswers.end());
  // 255 characters in all. The closing Z differs from the rest, so a lost or changed last
  // character cannot pass unnoticed.
  lines[1] = std::string(254, 'x') + "Z";
  const std::string longest = crlf_joined(lines);
  TestPlatform tp;
  write_file(tp.dir / "TRV.CFG", longest);
  tp.face.type(std::string(15, '\n'));
  ASSERT_EQ(tp.run("config trv.cfg"), 0) << tp.report;
  EXPECT_EQ(read_file(tp.dir / "TRV.CFG"), longest);

  // Typed, a field takes no more than that, so what it saves opens again.
  TestPlatform typed;
  std::vector<std::string> answers(kAnswers.begin(), kAnswers.end());
  // The field stops at 255 and the other 45 keys have no effect; the Enter after them still ends
  // the answer.
  std::string keys = std::string(300, 'y') + "\n";
  for (size_t n = 1; n < answers.size(); ++n) keys += answers[n] + "\n";
  typed.face.type(keys);
  ASSERT_EQ(typed.run("config trv.cfg"), 0) << typed.report;
  answers[0] = std::string(255, 'y');
  const std::string saved = crlf_joined(answers);
  EXPECT_EQ(read_file(typed.dir / "TRV.CFG"), saved);
  // Fifteen Enters on the file just saved, in the same folder: its 255-character line has to open
  // and come back unchanged.
  typed.face.type(std::string(15, '\n'));
  EXPECT_EQ(typed.run("config trv.cfg"), 0) << typed.report;
  EXPECT_EQ(read_file(typed.dir / "TRV.CFG"), saved);

  struct Case {
    size_t line;
    std::string old;
  };
  std::vector<std::string> last_too_long(kAnswers.begin(), kAnswers.end());
  last_too_long[14] = std::string(256, '0');
  std::string unended = crlf_joined(last_too_long);
  unended.resize(unended.size() - 2);
  lines[1] += "!";
  for (const Case& c : {Case{2, crlf_joined(lines)}, {15, unended}}) {
    TestPlatform refused;
    write_file(refused.dir / "TRV.CFG", c.old);
    refused.face.type(std::string(15, '\n'));
    EXPECT_EQ(refused.run("config trv.cfg"), static_cast<int>(ExitStatus::refused)) << c.line;
    // rfind with position 0 can only match at the very start, so this tests how the report begins,
    // with the right line number in it.
    EXPECT_EQ(refused.report.rfind("torva: line " + std::to_string(c.line) + " of TRV.CFG is longer", 0), 0u)
        << refused.report;
    EXPECT_EQ(read_file(refused.dir / "TRV.CFG"), c.old);
  }
}

TEST(ConfigForm, FileNameIsWhatFollowsConfigAndOneCharacter) {
  struct Case {
    const char* tail;
    const char* file;
  };
  // Blanks before the word are skipped, and a new file gets its name in capitals. In "CONFIGURE X"
  // the U right after CONFIG is the one character dropped, which leaves "RE X".
  for (Case c : {Case{"config trv.cfg", "TRV.CFG"}, {"  Config my.cfg", "MY.CFG"}, {"CONFIGURE X", "RE X"}}) {
    TestPlatform tp;
    type_answers(tp, kAnswers);
    ASSERT_EQ(tp.run(c.tail), 0) << c.tail << ": " << tp.report;
    EXPECT_TRUE(file_exists(tp.dir / c.file)) << c.tail;
  }
}

TEST(ConfigForm, NoFileNameEndsWithErrorSixtyFourBeforeTheFormIsDrawn) {
  TestPlatform tp;
  tp.face.type(std::string(15, '\n'));
  EXPECT_EQ(tp.run("CONFIG"), static_cast<int>(ExitStatus::error_report));
  EXPECT_NE(tp.report.find("error 64"), std::string::npos) << tp.report;
  EXPECT_EQ(tp.face.polls(), 0);  // not one answer was asked for
  EXPECT_EQ(tp.platform.console.screen().cell(1, 1).ch, ' ');
  EXPECT_EQ(tp.face.transcript(), "");
}

TEST(ConfigForm, RefusesASmallTerminalInOneLineWithoutWritingAnything) {
  // Each size falls short of 25 by 80 in one direction only, first a row and then a column, so
  // both limits are tested.
  for (auto [rows, columns] : {std::pair{24, 80}, std::pair{25, 79}}) {
    TestPlatform tp;
    tp.face.set_size(rows, columns);
    tp.face.type(std::string(15, '\n'));
    EXPECT_EQ(tp.run("config trv.cfg"), static_cast<int>(ExitStatus::refused));
    EXPECT_NE(tp.report.find("80 columns by 25 rows"), std::string::npos) << tp.report;
    EXPECT_EQ(tp.report.find('\n'), std::string::npos);
    EXPECT_EQ(tp.face.polls(), 0);
    EXPECT_FALSE(file_exists(tp.dir / "TRV.CFG"));
  }
}

TEST(ConfigForm, InputEndingMidwayLeavesAnOldFileAsItWas) {
  TestPlatform tp;
  write_file(tp.dir / "TRV.CFG", crlf({"keep me"}));
  // Three answers replace nothing, since the file is written only once the last field is passed.
  tp.face.type("a\nb\nc\n");
  EXPECT_EQ(tp.run("config trv.cfg"), static_cast<int>(ExitStatus::input_ended));
  EXPECT_EQ(read_file(tp.dir / "TRV.CFG"), crlf({"keep me"}));
}

}  // namespace
}  // namespace torva
