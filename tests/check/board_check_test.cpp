// torva check over fixture boards: a sound board checks clean, and each
// kind of set-up mistake gives its one line, naming the file and the line.
#include "check/board_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "check/fixture_board.h"

namespace torva {
namespace {

using testing::CheckBoard;
using testing::crlf;
using testing::kSoundConfig;

// Joins the problem lines in the order the check lists them, each ended by a newline. An empty
// string therefore means no problems, and text found at position 0 belongs to the first problem;
// both tests below lean on one of these.
std::string lines_of(const BoardCheck& check) {
  std::string out;
  for (const Problem& problem : check.problems) out += problem_line(problem) + "\n";
  return out;
}

// The baseline for the mistakes below: unless a sound board gives no problem at all, the counts
// expected there mean nothing, since each case changes one thing on such a board.
TEST(BoardCheck, ASoundBoardChecksClean) {
  // The same folder with a backslash, with nothing and with a slash after it. Each spelling must
  // lead the check to the user file, or it would report a problem.
  for (const char* work : {"WORK\\", "WORK", "WORK/"}) {  // one join rule, as the door's
    CheckBoard board;
    board.config_line(9, work);
    // The Ctrl-Z a DOS editor leaves after the last line ends the file.
    board.put("WORK/TRVUSER.DAT", testing::read_file(board.tp.dir / "WORK/TRVUSER.DAT") + "\x1a");
    // The check runs only after the board is fully set up, as it judges the files as they stand at
    // this moment.
    BoardCheck check = board.check();
    EXPECT_EQ(lines_of(check), "") << work;
    // Status 0 stands for a sound board, 1 for a board with problems and 2 for a check that could
    // not be made. All three are pinned in this file.
    EXPECT_EQ(check_status(check), 0);
    EXPECT_EQ(check.door_letter, 'D');
    // Compared whole, so the record count is tested too: the Ctrl-Z after the last line must not
    // be counted as a third record.
    EXPECT_EQ(summary_line(check, true), "torva check: TRV.CFG and the board are sound (2 records, door D)");
  }
}

// Each row spoils a fresh sound board in one way and pins three things: the text of the first
// problem, the number of problems and the exit status. The exact count matters as much as the
// text, for it catches a check that reports one mistake twice or adds a false alarm.
TEST(BoardCheck, EachMistakeGivesOneLineNamingTheFileTheLineAndTheFix) {
  struct Case {
    const char* name;
    // Gets the board by reference and changes its files in place, before the check runs.
    std::function<void(CheckBoard&)> spoil;
    // Only the start is compared. A row that stops at "fix:" pins that a fix is offered but leaves
    // its wording free; a row that goes on past it pins the wording as well.
    const char* line;  // the first problem line, whole or its start
    // Rows that leave this out claim that the mistake gives a single line. A row with 2 or 3 has
    // consequences that are problems of their own, and these must come after the line the row
    // names.
    size_t count = 1;  // with the problems that follow from it
  };
  // The rows build on the sound board's values: JOHN DOE at level 10, JANE ROE at level 20,
  // violator level 5, and door D. A change to the fixture's values can shift both texts and counts
  // here.
  const Case cases[] = {
      {"a ratio in words", [](CheckBoard& b) { b.config_line(5, "three"); },
       "TRV.CFG line 5: the post/call ratio \"three\" is not a whole number; the door reads it as 0, a ratio below 1, "
       "and every tested caller fails; fix: type a whole number, such as 3 (one message every 3 calls)"},
      {"a ratio typed as the screens show it", [](CheckBoard& b) { b.config_line(5, "1:3"); },
       "TRV.CFG line 5: the post/call ratio \"1:3\" is not a whole number; the door reads it as 1; fix:"},
      {"a ratio of 0", [](CheckBoard& b) { b.config_line(5, "0"); },
       "TRV.CFG line 5: the post/call ratio \"0\" is below 1; the door reads it as 0, a ratio below 1, and every "
       "tested caller fails"},
      {"an empty ratio", [](CheckBoard& b) { b.config_line(5, ""); },
       "TRV.CFG line 5: the post/call ratio is empty; the door stops with error 62 at every log-on (location 1420)"},
      {"calls with a fraction", [](CheckBoard& b) { b.config_line(6, "2.5"); },
       "TRV.CFG line 6: the calls before checking \"2.5\" is not a whole number; the door reads it as 2; fix:"},
      {"a violator level with a blank", [](CheckBoard& b) { b.config_line(4, " 5"); },
       "TRV.CFG line 4: the violator level \" 5\" holds blanks; the door writes \" 5\" as a failing caller's level "
       "into SFDOORS.DAT; fix: type the level as digits alone, such as 5"},
      {"a level with a leading zero", [](CheckBoard& b) { b.config_line(10, "010"); },
       "TRV.CFG line 10: the level to check \"010\" has a leading zero; the door compares levels as text, so no "
       "caller's level ever matches \"010\"; fix:",
       2},  // JOHN DOE's record lost; SFSEC010.BAT, which the
            // host never runs, is not asked for
      {"a level with a separator", [](CheckBoard& b) { b.config_line(12, "1;0"); },
       "TRV.CFG line 12: the level to check \"1;0\" holds a \";\"; the door tracks no caller at this level; fix: type "
       "the level as digits alone, such as 10"},  // and no SFSEC1;0.BAT asked for
      {"a level with a blank after it", [](CheckBoard& b) { b.config_line(11, "20 "); },
       "TRV.CFG line 11: the level to check \"20 \" holds blanks;", 2},  // JANE ROE's record lost
      {"no level at all",
       [](CheckBoard& b) {
         // Two lines change together, so the row edits a copy of the sound configuration and
         // writes it in one go.
         std::vector<std::string> l = kSoundConfig;
         l[9] = "";
         // A level of 0 counts as none given, just like the empty line above it. With levels 10
         // and 20 both gone, the two records are lost as well, which makes three problems: 1 + 2.
         l[10] = "0";
         b.config(l);
       },
       "TRV.CFG line 10: no level to check is given; the door tracks no caller at all; fix:", 3},
      {"fourteen lines",
       [](CheckBoard& b) {
         std::vector<std::string> l = kSoundConfig;
         // Takes off the fifteenth line. The problem names the file without a line number, since
         // the line at fault is not there to point to.
         l.pop_back();
         b.config(l);
       },
       "TRV.CFG: has 14 lines, not the fifteen the door reads; the door stops with error 62 at every log-on; fix: run "
       "torva config TRV.CFG and fill in every line"},
      {"no work directory", [](CheckBoard& b) { b.config_line(9, "NOWHERE\\"); },
       "TRV.CFG line 9: the work directory \"NOWHERE\" does not exist; the door stops with error 76 at every log-on "
       "(location 1500); fix:"},
      // Not a missing folder: the drive is not mapped, as the door finds too (error 71).
      {"a work directory on an unmapped drive", [](CheckBoard& b) { b.config_line(9, "C:\\SF\\WORK\\"); },
       "TRV.CFG line 9: the work directory \"C:\\SF\\WORK\" is on drive C:, which is not mapped; the door stops with "
       "error 71 at every log-on (location 1500); fix: "},
      {"a display file on an unmapped drive", [](CheckBoard& b) { b.config_line(2, "d:TRVRES.ASC"); },
       "TRV.CFG line 2: the plain display file \"d:TRVRES.ASC\" is on drive D:, which is not mapped; the door stops "
       "with error 71 at every tested log-on (location 1950); fix: ",
       2},  // and SFINIT.BAT deletes another file
      {"a display file of blanks alone", [](CheckBoard& b) { b.config_line(1, "   "); },
       "TRV.CFG line 1: no ANSI display file is named; the door stops with error 64 at every tested log-on "
       "(location 1950); fix: type a file name, such as TRVRES.ANS"},  // and no delete line of it asked for
      {"a skip file on an unmapped drive", [](CheckBoard& b) { b.config_line(7, "E:\\SKIP.ANS"); },
       "TRV.CFG line 7: the ANSI skip file \"E:\\SKIP.ANS\" is on drive E:, which is not mapped; a caller who is not "
       "checked yet is shown no panel at all; fix: "},
      {"no user file", [](CheckBoard& b) { std::filesystem::remove(b.tp.dir / "WORK/TRVUSER.DAT"); },
       "WORK\\TRVUSER.DAT: is missing; the door stops with error 53 at every log-on (location 1500); fix: run torva "
       "install, or make it with its two header lines"},
      {"no header", [](CheckBoard& b) { b.put("WORK/TRVUSER.DAT", crlf({"10,JOHN DOE;00003;12"})); },
       "WORK\\TRVUSER.DAT line 1: the header line --- TORVA v1.10 --- is missing;"},
      {"a line that is no record",
       [](CheckBoard& b) {
         b.put("WORK/TRVUSER.DAT", crlf({"--- TORVA v1.10 ---", "----[07-04-1996]----- ", "JOHN DOE 3"}));
       },
       "WORK\\TRVUSER.DAT line 3: is not a record (level,name;ccccc;base); the door never finds it"},
      {"a record without its comma",
       [](CheckBoard& b) {
         // Everything but the comma is right, with both semicolons and a five-digit count in
         // place, so the comma alone decides that this is no record.
         b.put("WORK/TRVUSER.DAT", crlf({"--- TORVA v1.10 ---", "----[07-04-1996]----- ", "10JANE;00003;12"}));
       },
       "WORK\\TRVUSER.DAT line 3: is not a record (level,name;ccccc;base); the door never finds it"},
      {"a name twice",
       [](CheckBoard& b) {
         b.put("WORK/TRVUSER.DAT",
               crlf({"--- TORVA v1.10 ---", "----[07-04-1996]----- ", "10,JOHN DOE;00003;12", "20,JOHN DOE;00001;15"}));
       },
       "WORK\\TRVUSER.DAT line 4: \"JOHN DOE\" is also on line 3; the door counts the caller on line 3 at every "
       "call and never changes this record; fix:"},
      {"a Ctrl-Z before the last record",
       [](CheckBoard& b) {
         // Here the Ctrl-Z has a line of its own with a record after it. On the sound board above
         // it follows the last line's end, and there it is no problem.
         b.put("WORK/TRVUSER.DAT", "--- TORVA v1.10 ---\r\n----[07-04-1996]----- \r\n\x1a\r\n10,JOHN DOE;00003;12\r\n");
       },
       "WORK\\TRVUSER.DAT line 3: holds a Ctrl-Z, where a DOS reader of the file stops; the door leaves it out the "
       "next time it writes the file; fix: delete the Ctrl-Z",
       2},  // and is no record
      {"a name twice, the upper under a level the door does not check",
       [](CheckBoard& b) {
         b.put("WORK/TRVUSER.DAT",
               crlf({"--- TORVA v1.10 ---", "----[07-04-1996]----- ", "30,JOHN DOE;00003;12", "10,JOHN DOE;00001;15"}));
       },
       "WORK\\TRVUSER.DAT line 3: the record's level \"30\" is not a level TRV.CFG checks;"},
      {"a record the door can never find",
       [](CheckBoard& b) {
         b.put("WORK/TRVUSER.DAT", crlf({"--- TORVA v1.10 ---", "----[07-04-1996]----- ", "30,JOHN DOE;00003;12"}));
       },
       "WORK\\TRVUSER.DAT line 3: the record's level \"30\" is not a level TRV.CFG checks; the door never finds this "
       "record again; fix:"},
      {"a count that is not five digits",
       [](CheckBoard& b) {
         // The leading digits give the number the door reads: "3x" is read as 3.
         b.put("WORK/TRVUSER.DAT", crlf({"--- TORVA v1.10 ---", "----[07-04-1996]----- ", "10,JOHN DOE;3x;12"}));
       },
       "WORK\\TRVUSER.DAT line 3: the call count \"3x\" is not five digits; the door reads it as 3 calls; fix:"},
      {"a count of four digits",
       [](CheckBoard& b) {
         // The value is read correctly as 3, yet the width of five is still required.
         b.put("WORK/TRVUSER.DAT", crlf({"--- TORVA v1.10 ---", "----[07-04-1996]----- ", "10,JOHN DOE;0003;12"}));
       },
       "WORK\\TRVUSER.DAT line 3: the call count \"0003\" is not five digits; the door reads it as 3 calls; fix:"},
      {"a count of six digits, as an older door wrote past 99999",
       [](CheckBoard& b) {
         // The width is wrong in the other direction: six digits, still read in full as 100000.
         b.put("WORK/TRVUSER.DAT", crlf({"--- TORVA v1.10 ---", "----[07-04-1996]----- ", "10,JOHN DOE;100000;12"}));
       },
       "WORK\\TRVUSER.DAT line 3: the call count \"100000\" is not five digits; the door reads it as 100000 calls; "
       "fix:"},
      {"a display file in a missing folder", [](CheckBoard& b) { b.config_line(1, "NODIR\\TRVRES.ANS"); },
       "TRV.CFG line 1: the folder \"NODIR\" of the display file does not exist; the door stops with error 76 at every "
       "tested log-on (location 1950); fix:",
       2},  // and SFINIT.BAT deletes another file
      // The door refuses to write its panel over a file it keeps, and a
      // delete line for it in SFINIT.BAT would delete that file at every start.
      {"the user file as a display file", [](CheckBoard& b) { b.config_line(1, "work\\trvuser.dat"); },
       "TRV.CFG line 1: the ANSI display file \"work\\trvuser.dat\" is the user file WORK\\trvuser.dat; the door "
       "stops with error 75 at every tested log-on (location 1950) rather than write its panel over it; fix: name a "
       "file of its own, such as TRVRES.ANS"},
      {"a skip file as a display file", [](CheckBoard& b) { b.config_line(2, "SKIP.ASC"); },
       "TRV.CFG line 2: the plain display file \"SKIP.ASC\" is the plain skip file SKIP.ASC; the door stops"},
      {"the configuration as a display file", [](CheckBoard& b) { b.config_line(2, "trv.cfg"); },
       "TRV.CFG line 2: the plain display file \"trv.cfg\" is the configuration TRV.CFG; the door stops"},
      {"no skip file", [](CheckBoard& b) { std::filesystem::remove(b.tp.dir / "SKIP.ASC"); },
       "TRV.CFG line 8: the plain skip file \"SKIP.ASC\" does not exist; a caller who is not checked yet is shown no "
       "panel at all; fix:"},
      {"no log-on batch for a checked level", [](CheckBoard& b) { std::filesystem::remove(b.tp.dir / "SFSEC20.BAT"); },
       "SFSEC20.BAT: is missing; callers at level 20 are never checked at log-on; fix: add the line TORVA TRV.CFG to "
       "SFSEC20.BAT (torva install offers it)"},
      {"a log-on batch running another configuration",
       [](CheckBoard& b) {
         b.put("SFSEC10.BAT", crlf({"@ECHO OFF", "TORVA OLD.CFG"}));
       },
       "SFSEC10.BAT line 2: runs \"TORVA OLD.CFG\", not TORVA TRV.CFG; callers at level 10 are never checked"},
      {"no door line in SF.BAT",
       [](CheckBoard& b) {
         // The section is there but runs nothing. The menu still has its entry for door D, and
         // that must not add a second problem.
         b.put("SF.BAT", crlf({":DOOR_D", "GOTO START"}));
       },
       "SF.BAT: has no line TORVA TRV.CFG /D in a :DOOR_ section; lowered callers cannot pick the door to get their "
       "level back; fix:"},
      {"a door line past the section's jump",
       [](CheckBoard& b) {
         // The door line is in the file, but GOTO START leaves the section before reaching it. The
         // check must follow the flow of the batch file, as a plain search for the text would find
         // the line and report nothing.
         b.put("SF.BAT", crlf({":DOOR_D", "GOTO START", "TORVA TRV.CFG /D"}));
       },
       "SF.BAT: has no line TORVA TRV.CFG /D in a :DOOR_ section;"},
      {"the door under two letters",
       [](CheckBoard& b) {
         b.put("SF.BAT",
               crlf({":DOOR_C", "TORVA TRV.CFG /D", "GOTO START", ":DOOR_D", "TORVA TRV.CFG /D", "GOTO START"}));
       },
       "SF.BAT: runs TORVA's door under 2 letters, C and D; the door menu offers TORVA under each of them; fix: run "
       "torva install again and choose one of them",
       2},  // and the menu's line 3 is no entry for door C
      {"the door line twice in one section, the second in a form of the sysop's",
       [](CheckBoard& b) {
         b.put("SF.BAT",
               crlf({"@ECHO OFF", ":DOOR_D", "TORVA TRV.CFG /D", "REM x", "@torva.exe trv.cfg /d", "GOTO START"}));
       },
       "SF.BAT line 5: \"@torva.exe trv.cfg /d\" runs TORVA's door a second time under :DOOR_D, after \"TORVA "
       "TRV.CFG /D\"; each pick of door D runs the door twice; fix: take out one of the two lines"},
      {"a filler on the door's menu line",
       [](CheckBoard& b) {
         b.put("SFDOOR.MNU", crlf({"A,SEC=10", "Door,SEC=9999", "Door,SEC=9999", "Door,SEC=9999"}));
       },
       "SFDOOR.MNU line 4: \"Door,SEC=9999\" is not the entry of door D; door D is not offered to lowered callers; "
       "fix: make line 4 TORVA Fix Security,SEC=5 (torva install does it)"},
      {"a menu line asking too much",
       [](CheckBoard& b) {
         // A lowered caller is at level 5, and 10 is more than 5, so the entry is out of reach.
         // Doors A, B and C ask for 10 as well but are not TORVA's, so they are not reported.
         b.put("SFDOOR.MNU", crlf({"A,SEC=10", "B,SEC=10", "C,SEC=10", "TORVA Fix Security,SEC=10"}));
       },
       "SFDOOR.MNU line 4: the entry asks for level 10, above the violator level 5; lowered callers cannot pick the "
       "door to get their level back; fix:"},
      {"TORVA's entry left on the letter the door moved from",
       [](CheckBoard& b) {
         b.put("SFDOOR.MNU",
               crlf({"A,SEC=10", "Door,SEC=9999", "TORVA Fix Security,SEC=5", "TORVA Fix Security,SEC=5"}));
       },
       "SFDOOR.MNU line 3: \"TORVA Fix Security,SEC=5\" offers TORVA as door C, but :DOOR_C in SF.BAT does not run "
       "it; a lowered caller who picks door C is given nothing; fix: make line 3 Door,SEC=9999, a free door"},
      {"a menu too short", [](CheckBoard& b) { b.put("SFDOOR.MNU", crlf({"A,SEC=10"})); },
       "SFDOOR.MNU: has 1 line, none for door D (line 4);"},
      {"one delete line missing",
       [](CheckBoard& b) {
         // The delete line in lower case counts for TRVRES.ANS, so only the one for TRVRES.ASC is
         // missing.
         b.put("SFINIT.BAT", crlf({"@ECHO OFF", "if exist trvres.ans del trvres.ans"}));
       },
       "SFINIT.BAT: has no line IF EXIST TRVRES.ASC DEL TRVRES.ASC; a display file left from an earlier call can be "
       "shown after the board restarts; fix: add the line"},
      {"a log cut short by a power cut",
       [](CheckBoard& b) { b.put("TRV.LOG", "PASSED;10:00:00;06-14-1996;-=[ 2.5 ]=- JOHN DOE\r\nFAILED;11:0"); },
       "TRV.LOG line 2: is cut short: the log ends inside it (a power cut while it was added); the caller's check on "
       "that line is lost; torva report passes over it; fix: delete the line;"},
      {"a log ending in NUL bytes",
       [](CheckBoard& b) {
         b.put("TRV.LOG", "PASSED;10:00:00;06-14-1996;-=[ 2.5 ]=- JOHN DOE\r\n" + std::string(512, '\0'));
       },
       "TRV.LOG line 2: holds NUL bytes (blocks the disk never wrote before a power cut);"},
      {"a hole in a line's stamp",
       [](CheckBoard& b) {
         // Six NUL bytes take the place of "4-1996" in the date 06-14-1996, so the line keeps its
         // length, its semicolons and its line end. Only the bytes themselves can give it away.
         b.put("TRV.LOG", "PASSED;10:00:00;06-1" + std::string(6, '\0') + ";-=[ 2.5 ]=- JOHN DOE\r\n");
       },
       "TRV.LOG line 1: holds NUL bytes (blocks the disk never wrote before a power cut);"},
  };
  for (const Case& c : cases) {
    // A new board for each row, so that no mistake carries over into the next.
    CheckBoard board;
    c.spoil(board);
    BoardCheck check = board.check();
    const std::string lines = lines_of(check);
    EXPECT_EQ(check.problems.size(), c.count) << c.name << "\n" << lines;
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test. The same text in a later problem line fails the row.
    EXPECT_EQ(lines.rfind(c.line, 0), 0u) << c.name << "\n" << lines;
    EXPECT_EQ(check_status(check), 1) << c.name;
    // "torva check: " is 13 characters, and the fourteenth is the count, so this works for counts
    // of one digit. A row expecting 10 or more would need a longer piece.
    EXPECT_EQ(summary_line(check, true).substr(0, 14), "torva check: " + std::to_string(c.count)) << c.name;
  }
}

// Without a readable configuration there is nothing to judge the other files by, so the result is
// a status and a reason of its own rather than a problem line.
TEST(BoardCheck, AConfigurationThatCannotBeReadIsNoCheckAtAll) {
  struct Case {
    const char* name;
    std::function<void(CheckBoard&)> spoil;
    // Looked for anywhere in the summary line, so the words around the reason are left free.
    const char* why;
  };
  const Case cases[] = {
      {"missing", [](CheckBoard& b) { std::filesystem::remove(b.tp.dir / "TRV.CFG"); },
       "TRV.CFG is not in this directory"},
      {"a folder",
       [](CheckBoard& b) {
         // The file has to go first, as a folder cannot be made under a name that is still taken.
         std::filesystem::remove(b.tp.dir / "TRV.CFG");
         std::filesystem::create_directory(b.tp.dir / "TRV.CFG");
       },
       "TRV.CFG is a folder, not a plain file"},
  };
  for (const Case& c : cases) {
    CheckBoard board;
    c.spoil(board);
    BoardCheck check = board.check();
    // Status 2, not 1, lets a caller tell "could not check" from "checked and found problems".
    EXPECT_EQ(check_status(check), 2) << c.name;
    EXPECT_NE(summary_line(check, true).find(c.why), std::string::npos) << summary_line(check, true);
  }
}

}  // namespace
}  // namespace torva
