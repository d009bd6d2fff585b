/*
 * Feeds single batch lines and short batch texts to the line readers of hostfiles/batch_lines.h
 * and pins their answers. The tests share no state: four of them walk a table in one loop and
 * print the line that failed, so a new form is covered by adding a row. The functions that take a
 * whole text are tried with mixed line ends and with a Ctrl-Z, which ends the text.
 */
#include "hostfiles/batch_lines.h"

#include <gtest/gtest.h>

namespace torva {
namespace {

// The condition of an IF is passed over and the command behind it decides: IF EXIST X.TMP DEL
// X.TMP is false because of DEL, IF NOT ERRORLEVEL 1 LORD is true because of LORD. TORVA itself is
// not another program, whatever its path, case or configuration.
TEST(BatchLines, WhatCountsAsAnotherProgram) {
  struct Case {
    const char* line;
    bool other;
  };
  const Case cases[] = {
      {"GAME.EXE", true},
      {"  @call chat.bat", true},
      {"IF EXIST GAME.EXE GAME.EXE /N", true},
      {"IF NOT ERRORLEVEL 1 LORD", true},
      {"IF ERRORLEVEL 1 GOTO END", false},
      {"IF %1==X PLAY", true},
      {"TORVA TRV.CFG /D", false},
      {"torva.exe other.cfg", false},
      {"C:\\BBS\\TORVA.EXE TRV.CFG /D", false},
      {"REM GAME.EXE", false},
      {"@ECHO OFF", false},
      {"echo.", false},
      {"CD \\DOORS", false},
      {"GOTO START", false},
      {"IF EXIST X.TMP DEL X.TMP", false},
      {":DOOR_B", false},
      {"", false},
      {"   ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(starts_other_program(c.line), c.other) << c.line;
  // Looked through IF after IF, however many stand before the command.
  std::string ifs;
  // Sixteen characters 80000 times make a line of 1280000, with the command at its very end. A
  // reader that called itself once for each IF would need 80000 nested calls here and could run
  // out of stack.
  for (int i = 0; i < 80000; ++i) ifs += "IF EXIST SF.BAT ";
  EXPECT_TRUE(starts_other_program(ifs + "GAME.EXE"));
  EXPECT_FALSE(starts_other_program(ifs + "TORVA TRV.CFG /D"));
}

TEST(BatchLines, TheFirstLineTooLongForTheHostIsFoundWithItsNumber) {
  // A line of exactly the limit still passes, also as a last line without a line end. The delete
  // line below comes to 9 + 255 + 5 + 255 = 524 characters, so the limit may not drop under that.
  const std::string longest(kLongestBatchLine, 'x');
  EXPECT_FALSE(first_long_line("@ECHO OFF\r\n" + longest + "\r\n" + longest));
  // A delete line of two display files of 255 characters each is not too long.
  EXPECT_LE(cleanup_line(std::string(255, 'A')).size(), kLongestBatchLine);
  // CR LF, a lone LF and a lone CR each end one line, so the line one character over is number 3,
  // counted from 1. The fourth is longer still but is not the one reported, and the length leaves
  // out the line end.
  const std::optional<LongLine> found = first_long_line("@ECHO OFF\r\nREM\n" + longest + "x\r" + longest + "xx\r\n");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->number, 3);
  EXPECT_EQ(found->length, kLongestBatchLine + 1);
}

// The line that deletes a display file, in every form the host runs the
// same: torva check counts it, torva uninstall takes it out.
TEST(BatchLines, ACleanupLineIsKnownInAnyCaseAndSpacing) {
  struct Case {
    const char* line;
    bool cleanup;
  };
  const Case cases[] = {
      {"IF EXIST TRV.ANS DEL TRV.ANS", true},      {"if exist trv.ans del trv.ans", true},
      {"  IF  EXIST\tTRV.ANS DEL TRV.ANS ", true}, {"IF EXIST TRV.ANS DEL TRV.ASC", false},
      {"IF EXIST TRV.ANS DEL TRV.ANSI", false},    {"REM IF EXIST TRV.ANS DEL TRV.ANS", false},
  };
  EXPECT_EQ(cleanup_line("TRV.ANS"), "IF EXIST TRV.ANS DEL TRV.ANS");
  // Case and extra blanks do not matter, but both names have to be the one asked for, and no other
  // word may stand before the IF.
  for (const Case& c : cases) EXPECT_EQ(is_cleanup_line(c.line, "TRV.ANS"), c.cleanup) << c.line;
  EXPECT_TRUE(has_cleanup_line("@ECHO OFF\r\nif exist trv.ans del trv.ans\r\n", "TRV.ANS"));
  EXPECT_FALSE(has_cleanup_line("@ECHO OFF\r\n", "TRV.ANS"));
}

TEST(BatchLines, EveryFormThatRunsTheDoorIsRecognisedWithItsConfiguration) {
  struct Case {
    const char* line;
    bool torva;
    const char* config;
    bool door_switch;
  };
  // /D is the switch only where a blank or the end of the line follows it. So trv.cfg/d gives
  // trv.cfg with the switch, while /DX and the /D in /SRV/DOORS stay part of the name. The name
  // keeps its case, and a command behind an IF is not looked for here, unlike in
  // starts_other_program.
  const Case cases[] = {
      {"TORVA TRV.CFG", true, "TRV.CFG", false},
      {"torva trv.cfg", true, "trv.cfg", false},
      {"TORVA.EXE TRV.CFG", true, "TRV.CFG", false},
      {"@TORVA TRV.CFG", true, "TRV.CFG", false},
      {"  @ Torva.Exe\tTRV.CFG ", true, "TRV.CFG", false},
      {"C:\\BBS\\TORVA.EXE TRV.CFG", true, "TRV.CFG", false},
      {"..\\torva trv.cfg", true, "trv.cfg", false},
      {"TORVA TRV.CFG /d", true, "TRV.CFG", true},
      {"TORVA", true, "", false},
      {"TORVA A.CFG B", true, "A.CFG B", false},
      // As the door reads its tail: the switch ends the name, whatever follows it.
      {"TORVA TRV.CFG /D X", true, "TRV.CFG", true},
      {"torva trv.cfg/d", true, "trv.cfg", true},
      {"TORVA TRV.CFG\t/D", true, "TRV.CFG", true},
      {"TORVA /D", true, "", true},
      {"TORVA /SRV/DOORS/TRV.CFG", true, "/SRV/DOORS/TRV.CFG", false},
      {"TORVA TRV.CFG /DX", true, "TRV.CFG /DX", false},
      {"REM TORVA TRV.CFG", false, "", false},
      {"TORVAX TRV.CFG", false, "", false},
      {"IF EXIST X TORVA TRV.CFG", false, "", false},
      {"", false, "", false},
  };
  for (const Case& c : cases) {
    const DoorCommand command = door_command(c.line);
    EXPECT_EQ(command.torva, c.torva) << c.line;
    EXPECT_EQ(command.config, c.config) << c.line;
    EXPECT_EQ(command.door_switch, c.door_switch) << c.line;
  }
  // A line with /D is no logon line, so the second is passed over. The third is returned as
  // written, with its @ and its case, before B.CFG is reached.
  EXPECT_EQ(first_logon_line("REM\r\nTORVA TRV.CFG /D\r\n@torva.exe trv.cfg\r\nTORVA B.CFG\r\n"), "@torva.exe trv.cfg");
  EXPECT_EQ(first_logon_line("SF\r\n\x1ATORVA TRV.CFG\r\n"), std::nullopt);
}

TEST(BatchLines, ALabelIsTheWordAfterTheColonOfALinesFirstWord) {
  struct Case {
    const char* line;
    std::optional<std::string> label;
  };
  // The label comes back in upper case and without its colon, so :door_c and :DOOR_C compare
  // equal.
  const Case cases[] = {
      {":DOOR_C", "DOOR_C"},
      {"  :door_c  ", "DOOR_C"},
      {"\t:Door_C rest", "DOOR_C"},
      {":DOOR_END", "DOOR_END"},
      {"REM :DOOR_C was the old trading game", std::nullopt},
      {"GOTO :DOOR_C", std::nullopt},
      {"DOOR_C", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(label_of(c.line), c.label) << c.line;
}

}  // namespace
}  // namespace torva
