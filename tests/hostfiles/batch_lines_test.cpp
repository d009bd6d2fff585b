#include "hostfiles/batch_lines.h"

#include <gtest/gtest.h>

namespace torva {
namespace {

TEST(BatchLines, WhatCountsAsAnotherProgram) {
  struct Case { const char* line; bool other; };
  const Case cases[] = {
      {"GAME.EXE", true}, {"  @call chat.bat", true}, {"IF EXIST GAME.EXE GAME.EXE /N", true},
      {"IF NOT ERRORLEVEL 1 LORD", true}, {"IF %1==X PLAY", true},
      {"TORVA TRV.CFG /D", false}, {"torva.exe other.cfg", false}, {"REM GAME.EXE", false},
      {"@ECHO OFF", false}, {"echo.", false}, {"CD \\DOORS", false}, {"GOTO START", false},
      {"IF EXIST X.TMP DEL X.TMP", false}, {":DOOR_B", false}, {"", false}, {"   ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(starts_other_program(c.line), c.other) << c.line;
}

}  // namespace
}  // namespace torva
