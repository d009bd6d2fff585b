// Batch files as the host runs them: labels, jumps, door sections, and the
// lines handed to the command interpreter.
#include <gtest/gtest.h>

#include "host/batch.h"
#include "host/host_drop_files.h"
#include "hostfiles/batch_lines.h"
#include "support/board.h"
#include "support/line_cases.h"
#include "support/test_platform.h"

namespace torva::host {
namespace {

using testing::crlf;
using testing::TestPlatform;
using testing::write_file;

const std::string kSfBat = crlf({"@ECHO OFF", "REM doors", ":DOOR_A", "ECHO in A", "GOTO END", ":door_b",
                                 "TORVA TRV.CFG /D", "REM Please Refer to TORVA.DOC", "GOTO END", ":DOOR_C", ":DOOR_D",
                                 "ECHO in D", ":END", "ECHO after END"});

TEST(Batch, ASectionRunsUpToItsJumpOrTheNextLabel) {
  struct Case {
    const char* label;
    BatchResult result;
    const char* printed;
    std::vector<std::string> started;
  };
  const Case cases[] = {
      {"DOOR_A", BatchResult::ran, "in A\n", {}},
      {"DOOR_B", BatchResult::ran, "", {"self TRV.CFG /D"}},  // labels match in any case
      {"DOOR_C", BatchResult::ran, "", {}},                   // ends at the next label
      {"DOOR_D", BatchResult::ran, "in D\n", {}},
      {"DOOR_E", BatchResult::no_label, "", {}},
  };
  for (const Case& c : cases) {
    TestPlatform tp;
    write_file(tp.dir / "sf.bat", kSfBat);
    BatchRunner batch(tp.platform);
    EXPECT_EQ(batch.run_section("SF.BAT", c.label), c.result) << c.label;
    EXPECT_EQ(tp.face.transcript(), c.printed) << c.label;
    EXPECT_EQ(tp.programs.started, c.started) << c.label;
  }
}

TEST(Batch, AWholeFileFollowsItsJumps) {
  TestPlatform tp;
  write_file(tp.dir / "SFSEC10.BAT",
             crlf({"@echo off", "goto :skip", "ECHO jumped over", ":SKIP", "ECHO one", "  GOTO   Last  ", ":MIDDLE",
                   "ECHO never", ":LAST", "TORVA TRV.CFG", "COPY SFSEC10.BAT COPY.BAT > NUL"}));
  BatchRunner batch(tp.platform);
  EXPECT_EQ(batch.run_file("sfsec10.bat"), BatchResult::ran);
  EXPECT_EQ(tp.face.transcript(), "one\n");
  EXPECT_EQ(tp.programs.started, std::vector<std::string>{"self TRV.CFG"});
  EXPECT_TRUE(testing::file_exists(tp.dir / "COPY.BAT"));
  EXPECT_EQ(batch.run_file("SFSEC20.BAT"), BatchResult::no_file);
}

TEST(Batch, AJumpToNowhereOrInACircleEndsTheFile) {
  TestPlatform tp;
  write_file(tp.dir / "LOST.BAT", crlf({"GOTO NOWHERE", "ECHO not reached"}));
  write_file(tp.dir / "LOOP.BAT", "\n:AGAIN\r\nGOTO AGAIN");
  BatchRunner batch(tp.platform);
  batch.run_file("LOST.BAT");
  EXPECT_EQ(tp.face.transcript(), "Label not found\n");
  tp.face.clear_transcript();
  batch.run_file("LOOP.BAT");
  EXPECT_EQ(tp.face.transcript(), "Batch file stopped: too many jumps\n");
}

// The host reads the door's data files by the door's own line rules, so that
// both take the same line 11 of SFDOORS.DAT, whatever its other lines hold.
TEST(Batch, DataFilesSplitAsTheDoorReadsThem) {
  EXPECT_EQ(level_from_sfdoors(testing::sfdoors("JOHN\nDOE", "12")), 12);
  EXPECT_EQ(level_from_sfdoors(testing::sfdoors("JOHN\rDOE", "12") + "\x1a"), 12);
  EXPECT_EQ(level_from_sfdoors(testing::sfdoors("JOHN", "12", 10)), std::nullopt);
  // A batch file keeps its own rule: only LF ends a line, any Ctrl-Z the file.
  EXPECT_EQ(batch_lines("a\rb\nc\x1a"
                        "d"),
            (std::vector<std::string>{"a\rb", "c"}));
}

// The table every reader of the board's files is held to: the batch reader
// gives the same lines but where a lone CR or a Ctrl-Z inside the file meets
// DOS's rule.
TEST(Batch, SplitsTheLineTableByDosRule) {
  for (const testing::LineCase& c : testing::line_cases())
    EXPECT_EQ(batch_lines(c.bytes), c.batch_lines.value_or(c.lines)) << c.what;
}

TEST(Batch, LinesEndAtLfOrCrLfAndTheFileAtCtrlZ) {
  EXPECT_EQ(batch_lines("a\r\nb\nc"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(batch_lines("a\r\n\x1a"
                        "ECHO junk\r\n"),
            std::vector<std::string>{"a"});
  EXPECT_EQ(jump_of("@GOTO end"), "END");
  EXPECT_EQ(jump_of("GOTO"), "");
  EXPECT_EQ(jump_of("GOTOEND"), std::nullopt);
  EXPECT_EQ(label_of("  :Door_A rest"), "DOOR_A");
  EXPECT_EQ(label_of("ECHO :DOOR_A"), std::nullopt);
}

}  // namespace
}  // namespace torva::host
