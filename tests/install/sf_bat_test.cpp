#include "install/sf_bat.h"

#include <gtest/gtest.h>

#include "frame/error.h"
#include "support/test_platform.h"

namespace torva {
namespace {

using testing::TestPlatform;
using testing::crlf;
using testing::file_exists;
using testing::read_file;
using testing::write_file;

const std::string kDoor = "TORVA TRV.CFG /D";
const std::string kRem = "REM Please Refer to TORVA.DOC if you come across any problems";

TEST(DoorLetter, IgnoresQGDigitsEnterAndFunctionKeysAndTakesALetterInEitherCase) {
  TestPlatform tp;
  InstallSession session(tp.platform);
  for (const char* key : {"Q", "G", "q", "g", "1", "\r", " ", "[", "@"}) tp.face.key(key);
  tp.face.key(scan_key(59));  // F1
  tp.face.idle(3);
  tp.face.type("bz");
  ask_door_letter(session);
  EXPECT_EQ(session.door_letter, 'B');
  EXPECT_EQ(tp.face.transcript(),
            "What Door do you wish to have TORVA set up as. (This door must not\n"
            "already exist (valid options, A-Z, not include 'Q' and 'G'))\n"
            "[[[ DO NOT PRESS ANY OTHER KEY BESIDES A to Z or it will not work ]]]\n");  // nothing echoed
  EXPECT_EQ(tp.platform.console.screen().cell(1, 1).fg, 15);
  ask_door_letter(session);
  EXPECT_EQ(session.door_letter, 'Z');
}

TEST(SfBat, PutsTheDoorLinesRightUnderTheFirstLineHoldingTheLabel) {
  struct Case { const char* name; char letter; std::string before; std::string after; };
  const Case cases[] = {
      {"label in the middle", 'B', crlf({"@ECHO OFF", ":DOOR_A", "CALL A.BAT", ":DOOR_B", "GOTO END", ":END"}),
       crlf({"@ECHO OFF", ":DOOR_A", "CALL A.BAT", ":DOOR_B", kDoor, kRem, "GOTO END", ":END"})},
      {"label line last", 'C', crlf({"@ECHO OFF", ":DOOR_C"}), crlf({"@ECHO OFF", ":DOOR_C", kDoor, kRem})},
      {"label line last, unended", 'C', "@ECHO OFF\r\n:DOOR_C", crlf({"@ECHO OFF", ":DOOR_C", kDoor, kRem})},
      {"a jump before the label counts", 'B', crlf({"IF %1==B GOTO :DOOR_B", ":DOOR_B", "GOTO END"}),
       crlf({"IF %1==B GOTO :DOOR_B", kDoor, kRem, ":DOOR_B", "GOTO END"})},
      {"a longer label counts", 'B', crlf({":DOOR_BB", ":DOOR_B"}), crlf({":DOOR_BB", kDoor, kRem, ":DOOR_B"})},
      {"an old door line after the label goes", 'B', crlf({":DOOR_B", kDoor, "GOTO END"}),
       crlf({":DOOR_B", kDoor, kRem, "GOTO END"})},
      {"an old remark after the label goes", 'B', crlf({":DOOR_B", kRem, "GOTO END"}),
       crlf({":DOOR_B", kDoor, kRem, "GOTO END"})},
      {"the end mark goes", 'B', crlf({":DOOR_B", "GOTO END"}) + "\x1A", crlf({":DOOR_B", kDoor, kRem, "GOTO END"})},
      {"other lines keep their line ends", 'B', "A\n:DOOR_B\nGOTO END\nEND",
       "A\n:DOOR_B\n" + kDoor + "\r\n" + kRem + "\r\nGOTO END\nEND"},
  };
  for (const Case& c : cases) {
    std::optional<std::string> after = sf_bat_with_door(c.before, c.letter);
    ASSERT_TRUE(after) << c.name;
    EXPECT_EQ(*after, c.after) << c.name;
  }
}

TEST(SfBat, ASecondRunLeavesOneDoorLineAndAddsASecondRemark) {
  std::string once = *sf_bat_with_door(crlf({":DOOR_B", "GOTO END", ":END"}), 'B');
  EXPECT_EQ(*sf_bat_with_door(once, 'B'), crlf({":DOOR_B", kDoor, kRem, kRem, "GOTO END", ":END"}));
}

TEST(SfBat, TheLabelMustMatchInCase) {
  EXPECT_FALSE(sf_bat_with_door(crlf({":door_b", ":DOOR_A"}), 'B'));
  EXPECT_FALSE(sf_bat_with_door("", 'B'));
}

TEST(SfBat, RewritesSfBatAndKeepsTheOldOneAsSfbatBak) {
  TestPlatform tp;
  const std::string old = crlf({"@ECHO OFF", ":DOOR_B", "GOTO END", ":END"}) + "\x1A";
  write_file(tp.dir / "sf.bat", old);
  write_file(tp.dir / "install$.tmp", "left from before");
  InstallSession session(tp.platform);
  session.door_letter = 'B';
  insert_door_in_sf_bat(session);
  EXPECT_EQ(read_file(tp.dir / "sf.bat"), crlf({"@ECHO OFF", ":DOOR_B", kDoor, kRem, "GOTO END", ":END"}));
  EXPECT_EQ(read_file(tp.dir / "SFBAT.BAK"), old);
  EXPECT_FALSE(file_exists(tp.dir / "install$.tmp"));
  EXPECT_EQ(tp.face.transcript(),
            "Making backup of current SF.BAT. Backup will be saved as SFBAT.BAK\n"
            "All Done updating SF.BAT, now updating SFDOOR.MNU, SFDOOR.BAK will be\n"
            "created in case you do not like what TORVA does to it\n");
}

TEST(SfBat, AMissingFileOrLabelEndsTheInstallerNamingItAndChangesNothing) {
  struct Case { const char* name; std::optional<std::string> sf_bat; const char* wanted; };
  const Case cases[] = {
      {"no SF.BAT", std::nullopt, "SF.BAT"},
      {"no label for the letter", crlf({":DOOR_A", ":DOOR_C"}), ":DOOR_B"},
  };
  for (const Case& c : cases) {
    TestPlatform tp;
    if (c.sf_bat) write_file(tp.dir / "SF.BAT", *c.sf_bat);
    InstallSession session(tp.platform);
    session.door_letter = 'B';
    try {
      insert_door_in_sf_bat(session);
      FAIL() << c.name << ": the installer went on";
    } catch (const ProgramExit& exit) {
      EXPECT_EQ(exit.status, ExitStatus::error_report) << c.name;
      EXPECT_NE(exit.message.find(c.wanted), std::string::npos) << exit.message;
      EXPECT_EQ(exit.message.find('\n'), std::string::npos) << exit.message;
    }
    if (c.sf_bat) {
      EXPECT_EQ(read_file(tp.dir / "SF.BAT"), *c.sf_bat) << c.name;
    }
    EXPECT_FALSE(file_exists(tp.dir / "SFBAT.BAK")) << c.name;
  }
}

}  // namespace
}  // namespace torva
