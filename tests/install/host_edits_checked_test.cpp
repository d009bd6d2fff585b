// Hand-made host files as sysops' boards hold them, put through the
// installer's edit of that file and then through torva check: the check
// must call the board sound only when the host would run the door as it
// says, before the edit and after it.
#include <gtest/gtest.h>

#include <functional>

#include "check/fixture_board.h"
#include "install/host_setup.h"
#include "install/security_batches.h"
#include "install/sf_bat.h"

namespace torva {
namespace {

using testing::CheckBoard;
using testing::crlf;
using testing::read_file;
using testing::write_file;

// These four lines are the exact bytes the edits are expected to write. The door line and the
// remark go in as a pair right under the label, so the expected files compare byte for byte.
const std::string kDoor = "TORVA TRV.CFG /D";
const std::string kRem = "REM Please Refer to TORVA.DOC if you come across any problems";
const std::string kAnsi = "IF EXIST TRVRES.ANS DEL TRVRES.ANS";
const std::string kAscii = "IF EXIST TRVRES.ASC DEL TRVRES.ASC";

enum class Edit { sf_bat, logon_line, sfinit };

// Sends the board's file through the same functions the installer uses, one route per kind. A
// refusal comes out as ProgramExit, which the caller must expect.
void edit(CheckBoard& board, Edit kind) {
  Platform& p = board.tp.platform;
  if (kind == Edit::sf_bat) {
    InstallSession session(p);
    // The letter has to be set before the call, since the insertion works on the session's door.
    // It must agree with the :DOOR_D labels and the /D of the door line in the cases.
    session.door_letter = 'D';
    insert_door_in_sf_bat(session);
  } else if (kind == Edit::logon_line) {
    add_logon_line(p, "SFSEC10.BAT");
  } else {
    // This edit maps text to text, so the file is read and written back here. The bare file names
    // make its delete lines equal kAnsi and kAscii.
    std::string old = read_file(board.tp.dir / "SFINIT.BAT");
    write_file(board.tp.dir / "SFINIT.BAT", sfinit_with_cleanup(old, "TRVRES.ANS", "TRVRES.ASC"));
  }
}

// Joins the check's findings one to a line. An empty result means the board is sound, and a filled
// one doubles as the failure message.
std::string problems_of(CheckBoard& board) {
  std::string out;
  for (const Problem& problem : board.check().problems) out += problem_line(problem) + "\n";
  return out;
}

TEST(HostEditsChecked, TheCheckAgreesWithTheHostBeforeAndAfterTheInstallersEdit) {
  struct Case {
    const char* name;
    const char* file;
    std::string before;
    Edit kind;
    const char* problem_before;  // the start of the check's line before the edit, "" for sound
    // An empty text marks a case the edit must refuse, so no case can expect an empty file as its
    // result.
    std::string after;           // the file after the edit
  };
  // The shared head has a section for door A only and jumps back after it, so the tail of a case
  // alone decides whether door D is reachable.
  const std::string start = crlf({"@ECHO OFF", ":START", "SF", ":DOOR_A", "GAME.EXE", "GOTO START"});
  const Case cases[] = {
      {"a remark naming the label is no label", "SF.BAT",
       start + crlf({"REM :DOOR_D was the old trading game until 1995", ":DOOR_D", "GOTO START"}), Edit::sf_bat,
       "SF.BAT: has no line TORVA TRV.CFG /D",
       start + crlf({"REM :DOOR_D was the old trading game until 1995", ":DOOR_D", kDoor, kRem, "GOTO START"})},
      {"the door line under a remark is not run", "SF.BAT",
       start + crlf({"REM :DOOR_D old", kDoor, "GOTO START", ":DOOR_D", "GOTO START"}), Edit::sf_bat,
       "SF.BAT: has no line TORVA TRV.CFG /D",
       start + crlf({"REM :DOOR_D old", kDoor, "GOTO START", ":DOOR_D", kDoor, kRem, "GOTO START"})},
      {"a longer label is no door's", "SF.BAT",
       start + crlf({":DOOR_DX", kDoor, "GOTO START", ":DOOR_D", "GOTO START"}), Edit::sf_bat,
       "SF.BAT: has no line TORVA TRV.CFG /D",
       start + crlf({":DOOR_DX", kDoor, "GOTO START", ":DOOR_D", kDoor, kRem, "GOTO START"})},
      {"a label in small letters", "SF.BAT", start + crlf({"  :door_d", "GOTO START"}), Edit::sf_bat,
       "SF.BAT: has no line TORVA TRV.CFG /D", start + crlf({"  :door_d", kDoor, kRem, "GOTO START"})},
      {"a section after the Ctrl-Z is never reached", "SF.BAT",
       start + "\x1A" + crlf({":DOOR_D", kDoor, "GOTO START"}) + "\x1A", Edit::sf_bat, "SF.BAT: has no line", ""},
      {"padded with Ctrl-Z", "SF.BAT", start + crlf({":DOOR_D", "GOTO START"}) + "\x1A\x1A\x1A\x1A", Edit::sf_bat,
       "SF.BAT: has no line TORVA TRV.CFG /D",
       start + crlf({":DOOR_D", kDoor, kRem, "GOTO START"}) + "\x1A\x1A\x1A\x1A"},
      {"a log-on line after the first of four Ctrl-Z", "SFSEC10.BAT", "@ECHO OFF\r\n\x1A\x1A\x1A\x1ATORVA TRV.CFG\r\n",
       Edit::logon_line, "SFSEC10.BAT: has no line TORVA TRV.CFG",
       "@ECHO OFF\r\nTORVA TRV.CFG\r\n\x1A\x1A\x1A\x1ATORVA TRV.CFG\r\n"},
      {"a log-on line with .EXE, @ and a path", "SFSEC10.BAT", crlf({"@ECHO OFF", "@C:\\BBS\\TORVA.EXE trv.cfg"}),
       Edit::logon_line, "", crlf({"@ECHO OFF", "@C:\\BBS\\TORVA.EXE trv.cfg"})},
      {"a log-on line in small letters", "SFSEC10.BAT", crlf({"torva trv.cfg"}), Edit::logon_line, "",
       crlf({"torva trv.cfg"})},
      {"the start-up lines after the Ctrl-Z are never run", "SFINIT.BAT",
       crlf({"@ECHO OFF"}) + "\x1A\x1A\x1A\x1A" + crlf({kAnsi, kAscii}), Edit::sfinit, "SFINIT.BAT: has no line",
       crlf({"@ECHO OFF", "REM", kAnsi, kAscii}) + "\x1A\x1A\x1A\x1A" + crlf({kAnsi, kAscii})},
  };
  for (const Case& c : cases) {
    // A new board for each case keeps one edit out of the next. Its other files must be sound, as
    // the cases with no expected problem allow no line at all.
    CheckBoard board;
    board.put(c.file, c.before);
    const std::string before = problems_of(board);
    if (*c.problem_before) {
      // Searching backwards from position 0 can match only at the very start, so the first problem
      // must open with this text while the rest of the output stays free.
      EXPECT_EQ(before.rfind(c.problem_before, 0), 0u) << c.name << "\n" << before;
    } else {
      EXPECT_EQ(before, "") << c.name;
    }
    if (c.after.empty()) {
      // No label the host would jump to: the installer stops, changing nothing.
      EXPECT_THROW(edit(board, c.kind), ProgramExit) << c.name;
      EXPECT_EQ(read_file(board.tp.dir / c.file), c.before) << c.name;
      continue;
    }
    edit(board, c.kind);
    // The comparison covers bytes after a Ctrl-Z too: with four of them, the new log-on line goes
    // before the first and the old copy behind the last stays as it was. A log-on line that
    // already works must come through unchanged.
    EXPECT_EQ(read_file(board.tp.dir / c.file), c.after) << c.name;
    EXPECT_EQ(problems_of(board), "") << c.name;
  }
}

}  // namespace
}  // namespace torva
