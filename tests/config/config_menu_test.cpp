#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/error.h"
#include "support/line_model.h"
#include "support/test_platform.h"

namespace torva {
namespace {

using testing::TestPlatform;
using testing::crlf;
using testing::crlf_joined;
using testing::file_exists;
using testing::read_file;
using testing::write_file;

const std::array<std::string, 15> kLabels = {
    "   Drive, Path & Filename To Ansi Display File:",
    "  Drive, Path & Filename To Ascii Display File:",
    "   Security Level Given If TRVUSER.DAT Deleted:",
    "  Security Level To Give Users Who Violate TRV:",
    "                               POST CALL RATIO:",
    "Calls A User Must Make Before TORVA Checks TRV:",
    " Ansi Path & Display File To Show If Skips TRV:",
    "Ascii Path & Display File To Show If Skips TRV:",
    "Spitfire Work Directory: (include trailing '\\')",
    "                 First Security Level To Check:",
    "(Put 0 For None)Second Security Level To Check:",
    "(Put 0 For None) Third Security Level To Check:",
    "(Put 0 For None) Forth Security Level To Check:",
    "(Put 0 For None) Fifth Security Level To Check:",
    "(Put 0 For None) Sixth Security Level To Check:",
};

const std::array<std::string, 15> kAnswers = {
    "C:\\SF\\TRV.ANS", "C:\\SF\\TRV.ASC", "10", "5", "3", "4", "C:\\SF\\SKIP.ANS", "C:\\SF\\SKIP.ASC",
    "C:\\SF\\WORK\\", "20", "30", "", "", "", "0",
};

void type_answers(TestPlatform& tp, const std::array<std::string, 15>& answers) {
  for (const std::string& answer : answers) tp.face.type(answer + "\n");
}

std::string text_at(const Screen& screen, int row, int column, size_t length) {
  std::string text;
  for (size_t i = 0; i < length; ++i) text += static_cast<char>(screen.cell(row, column + static_cast<int>(i)).ch);
  return text;
}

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

  struct Corner { int row, column; unsigned char ch; };
  for (Corner c : {Corner{1, 1, 218}, {1, 78, 191}, {3, 1, 195}, {3, 78, 180}, {21, 1, 192}, {21, 78, 217},
                   {2, 1, 179}, {2, 78, 179}, {4, 1, 179}, {20, 78, 179}, {1, 40, 196}, {3, 2, 196}, {21, 77, 196}}) {
    EXPECT_EQ(s.cell(c.row, c.column).ch, c.ch) << "row " << c.row << " column " << c.column;
    EXPECT_EQ(s.cell(c.row, c.column).fg, 0);
    EXPECT_EQ(s.cell(c.row, c.column).bg, 1);
  }
  // The inside is blue; nothing right of the box is.
  expect_colours(s, 4, 2, 77, 0, 1);
  expect_colours(s, 20, 2, 50, 0, 1);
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

  for (int i = 0; i < 15; ++i) {
    const int row = 5 + i;
    EXPECT_EQ(text_at(s, row, 3, 47), kLabels[static_cast<size_t>(i)]) << row;
    expect_colours(s, row, 3, 49, 15, 1);
    EXPECT_EQ(s.cell(row, 50).ch, ' ') << row;
    const std::string& answer = kAnswers[static_cast<size_t>(i)];
    const int from = row == 9 ? 53 : 51;
    EXPECT_EQ(text_at(s, row, from, answer.size()), answer) << row;
    if (!answer.empty()) expect_colours(s, row, from, from + static_cast<int>(answer.size()) - 1, 13, 1);
    EXPECT_EQ(s.cell(row, 78).ch, 179) << row;
  }
  EXPECT_EQ(text_at(s, 9, 51, 3), "1:3");
  expect_colours(s, 9, 51, 52, 13, 1);

  EXPECT_EQ(s.row_text(22), "                 READ TORVA.DOC IF YOU COME ACROSS ANY PROBLEMS");
  expect_colours(s, 22, 18, 63, 12, 0);
  EXPECT_EQ(s.row(), 23);
}

TEST(ConfigForm, SavesTheFifteenAnswersExactlyAsTyped) {
  TestPlatform tp;
  std::array<std::string, 15> answers = kAnswers;
  answers[0] = " C:\\SF\\TRV.ANS ";  // blanks stay part of the answer
  answers[4] = "1:3";                  // the prompt is not part of line 5, but typed text is
  type_answers(tp, answers);
  ASSERT_EQ(tp.run("config trv.cfg"), 0) << tp.report;
  std::string expected;
  for (const std::string& answer : answers) expected += answer + "\r\n";
  EXPECT_EQ(read_file(tp.dir / "TRV.CFG"), expected);
}

TEST(ConfigForm, BackspaceTakesBackTheLastCharacterOnScreenAndInTheFile) {
  TestPlatform tp;
  tp.face.type("C:\\X\b\bTRV.ANSX\b\n");
  tp.face.type("\b\bab\n");  // nothing to take back at first
  for (int i = 2; i < 15; ++i) tp.face.type("\n");
  ASSERT_EQ(tp.run("config trv.cfg"), 0) << tp.report;
  std::string file = read_file(tp.dir / "TRV.CFG");
  EXPECT_EQ(file.substr(0, 16), "C:TRV.ANS\r\nab\r\n\r");
  const Screen& s = tp.platform.console.screen();
  EXPECT_EQ(text_at(s, 5, 51, 10), "C:TRV.ANS ");
  EXPECT_EQ(s.cell(5, 60).bg, 1);
}

TEST(ConfigForm, EmptyAnswersToANewFileGiveFifteenEmptyLines) {
  TestPlatform tp;
  tp.face.type(std::string(15, '\n'));
  ASSERT_EQ(tp.run("CONFIG TRV.CFG"), 0) << tp.report;
  std::string expected;
  for (int i = 0; i < 15; ++i) expected += "\r\n";
  EXPECT_EQ(read_file(tp.dir / "TRV.CFG"), expected);
}

// An existing file: every answer starts as its line, so Enter keeps it.
TEST(ConfigForm, AnExistingFileFillsTheFormAndFifteenEntersKeepItByteForByte) {
  TestPlatform tp;
  std::array<std::string, 15> lines = kAnswers;
  lines[0] = " C:\\SF\\TRV.ANS ";
  lines[6] = "SKIP\x01.ANS";  // a byte nobody can type stays too
  const std::string old = crlf_joined({lines.begin(), lines.end()});
  write_file(tp.dir / "trv.cfg", old);
  tp.face.type(std::string(15, '\n'));
  ASSERT_EQ(tp.run("config trv.cfg"), 0) << tp.report;
  EXPECT_EQ(read_file(tp.dir / "trv.cfg"), old);

  const Screen& s = tp.platform.console.screen();
  for (int i = 0; i < 15; ++i) {
    const int row = 5 + i, from = row == 9 ? 53 : 51;
    const std::string& line = lines[static_cast<size_t>(i)];
    EXPECT_EQ(text_at(s, row, 3, 47), kLabels[static_cast<size_t>(i)]) << row;
    EXPECT_EQ(text_at(s, row, from, line.size() + 1), line + " ") << row;
    if (!line.empty()) expect_colours(s, row, from, from + static_cast<int>(line.size()) - 1, 13, 1);
  }
  EXPECT_EQ(text_at(s, 9, 51, 3), "1:3");
}

TEST(ConfigForm, OneEditedAnswerChangesOnlyItsLine) {
  struct Case { int line; const char* keys; const char* becomes; };
  for (Case c : {Case{1, "\b\b\bASX\b\b\bANX\n", "C:\\SF\\TRV.ANX"}, {5, "\b12\n", "12"},
                 {9, "\b\b\b\b\bBBS\\\n", "C:\\SF\\BBS\\"}, {12, "40\n", "40"}}) {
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
  const std::string fifteen_empty = crlf_joined(std::vector<std::string>(15, ""));
  std::vector<std::string> two(15, "");
  two[0] = "A.ANS";
  two[1] = "A.ASC";
  std::vector<std::string> sixteen(kAnswers.begin(), kAnswers.end());
  struct Case { std::string old, saved; };
  for (const Case& c : {Case{"", fifteen_empty}, {"A.ANS\r\nA.ASC", crlf_joined(two)}, {"A.ANS\nA.ASC\n\x1a", crlf_joined(two)},
                        {crlf_joined(sixteen) + "line 16\r\n", crlf_joined(sixteen) + "line 16\r\n"},
                        {crlf_joined(sixteen) + "notes\nsaid \x01\r\n\r\nlast", crlf_joined(sixteen) + "notes\nsaid \x01\r\n\r\nlast"}}) {
    TestPlatform tp;
    write_file(tp.dir / "TRV.CFG", c.old);
    tp.face.type(std::string(15, '\n'));
    ASSERT_EQ(tp.run("config trv.cfg"), 0) << tp.report;
    EXPECT_EQ(read_file(tp.dir / "TRV.CFG"), c.saved) << c.old;
  }
}

// Refused before the form is drawn, the old file left as it was.
TEST(ConfigForm, AFileTheFormCannotShowIsRefusedBeforeAnythingIsTyped) {
  TestPlatform tp;
  const std::string old = crlf({"A.ANS", std::string(256, 'x'), "10"});
  write_file(tp.dir / "TRV.CFG", old);
  tp.face.type(std::string(15, '\n'));
  EXPECT_EQ(tp.run("config trv.cfg"), static_cast<int>(ExitStatus::refused));
  EXPECT_EQ(tp.report, "torva: line 2 of TRV.CFG is longer than the form's 255 characters; shorten it in a text "
                       "editor, or remove the file");
  EXPECT_EQ(tp.face.polls(), 0);
  EXPECT_EQ(read_file(tp.dir / "TRV.CFG"), old);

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
  lines[1] = std::string(254, 'x') + "Z";
  const std::string longest = crlf_joined(lines);
  TestPlatform tp;
  write_file(tp.dir / "TRV.CFG", longest);
  tp.face.type(std::string(15, '\n'));
  ASSERT_EQ(tp.run("config trv.cfg"), 0) << tp.report;
  EXPECT_EQ(read_file(tp.dir / "TRV.CFG"), longest);

  // Typed, a field takes no more than that, so what it saves opens again.
  TestPlatform typed;
  typed.face.type(std::string(300, 'y') + std::string(15, '\n'));
  ASSERT_EQ(typed.run("config trv.cfg"), 0) << typed.report;
  const std::string saved = std::string(255, 'y') + "\r\n" + crlf_joined(std::vector<std::string>(14, ""));
  EXPECT_EQ(read_file(typed.dir / "TRV.CFG"), saved);
  typed.face.type(std::string(15, '\n'));
  EXPECT_EQ(typed.run("config trv.cfg"), 0) << typed.report;
  EXPECT_EQ(read_file(typed.dir / "TRV.CFG"), saved);

  struct Case { size_t line; std::string old; };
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
    EXPECT_EQ(refused.report.rfind("torva: line " + std::to_string(c.line) + " of TRV.CFG is longer", 0), 0u)
        << refused.report;
    EXPECT_EQ(read_file(refused.dir / "TRV.CFG"), c.old);
  }
}

TEST(ConfigForm, FileNameIsWhatFollowsConfigAndOneCharacter) {
  struct Case { const char* tail; const char* file; };
  for (Case c : {Case{"config trv.cfg", "TRV.CFG"}, {"  Config my.cfg", "MY.CFG"}, {"CONFIGURE X", "RE X"}}) {
    TestPlatform tp;
    tp.face.type(std::string(15, '\n'));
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
  tp.face.type("a\nb\nc\n");
  EXPECT_EQ(tp.run("config trv.cfg"), static_cast<int>(ExitStatus::input_ended));
  EXPECT_EQ(read_file(tp.dir / "TRV.CFG"), crlf({"keep me"}));
}

}  // namespace
}  // namespace torva
