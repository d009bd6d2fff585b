// A board as torva install leaves it, sound, for the check's tests to
// spoil one mistake at a time.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "check/board_check.h"
#include "support/test_platform.h"

namespace torva::testing {

inline const std::vector<std::string> kSoundConfig = {"TRVRES.ANS", "TRVRES.ASC", "10",       "5",      "3",
                                                      "5",          "SKIP.ANS",   "SKIP.ASC", "WORK\\", "10",
                                                      "20",         "0",          "0",        "0",      "0"};

struct CheckBoard {
  CheckBoard() {
    // The folder is made first because TRVUSER.DAT is put into it below.
    std::filesystem::create_directory(tp.dir / "WORK");
    config(kSoundConfig);
    put("WORK/TRVUSER.DAT",
        crlf({"--- TORVA v1.10 ---", "----[07-04-1996]----- ", "10,JOHN DOE;00003;12", "20,JANE ROE;00010;40"}));
    put("SKIP.ANS", "counting\r\n");
    put("SKIP.ASC", "counting\r\n");
    put("SFSEC10.BAT", crlf({"@ECHO OFF", "TORVA TRV.CFG"}));
    put("SFSEC20.BAT", crlf({"TORVA TRV.CFG"}));
    put("SF.BAT", crlf({"@ECHO OFF", ":START", "SF", ":DOOR_A", "GAME.EXE", "GOTO START", ":DOOR_D", "TORVA TRV.CFG /D",
                        "REM Please Refer to TORVA.DOC if you come across any problems", "GOTO START", ":END"}));
    put("SFDOOR.MNU", crlf({"Adventure,SEC=10", "Door,SEC=9999", "Door,SEC=9999", "TORVA Fix Security,SEC=5"}));
    put("SFINIT.BAT", crlf({"@ECHO OFF", "IF EXIST TRVRES.ANS DEL TRVRES.ANS", "IF EXIST TRVRES.ASC DEL TRVRES.ASC"}));
  }
  void put(const std::string& name, const std::string& bytes) { write_file(tp.dir / name, bytes); }
  void config(std::vector<std::string> lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    put("TRV.CFG", bytes);
  }
  void config_line(int n, const std::string& text) {
    std::vector<std::string> lines = kSoundConfig;
    lines[static_cast<size_t>(n - 1)] = text;
    config(lines);
  }
  BoardCheck check(std::string_view name = "TRV.CFG") { return check_board(tp.platform, name); }
  TestPlatform tp;
};

}  // namespace torva::testing
