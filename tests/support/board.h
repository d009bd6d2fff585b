// A small board in a temporary directory for door-run tests: the drop files
// the host writes, a configuration, a work directory with TRVUSER.DAT.
#pragma once

#include <string>
#include <vector>

#include "support/test_platform.h"

namespace torva::testing {

struct BoardConfig {
  std::string ansi_display = "TRVRES.ANS";
  std::string ascii_display = "TRVRES.ASC";
  std::string level_if_deleted = "10";
  std::string violator_level = "5";
  std::string required_ratio = "3";
  std::string calls_before_check = "5";
  std::string ansi_skip = "SKIP.ANS";
  std::string ascii_skip = "SKIP.ASC";
  std::string work_directory = "WORK\\";
  std::vector<std::string> checked_levels = {"10", "20", "0", "0", "0", "0"};
  std::vector<std::string> lines() const;
  // The fifteen lines as TRV.CFG holds them, each ended by CR LF.
  std::string bytes() const;
};

// DOOR.SYS of 52 lines with the level on line 15 and the message total on 52.
std::string door_sys(std::string_view level, std::string_view messages);
// SFDOORS.DAT of `total` lines (34 by default) with the name on line 2 and the
// level on line 11; the other lines are recognisable fillers.
std::string sfdoors(std::string_view name, std::string_view level, int total = 34);
// The two header lines of a new user file, then the records.
std::string user_file(std::initializer_list<std::string_view> records);

class Board {
 public:
  Board();
  // The caller the host has logged on.
  void caller(std::string_view name, std::string_view level, std::string_view messages);
  void config(const BoardConfig& config);
  void users(const std::string& bytes);
  int run(std::string_view tail = "TRV.CFG");

  std::string path(std::string_view name) const { return tp.dir / name; }
  std::string file(std::string_view name) const { return read_file(path(name)); }
  bool has(std::string_view name) const { return file_exists(path(name)); }
  void put(std::string_view name, std::string_view bytes) { write_file(path(name), bytes); }
  std::string users_text() const { return file("WORK/TRVUSER.DAT"); }
  std::string transcript() const { return tp.face.transcript(); }
  // Line n (from 1) of a CR LF file.
  std::string line_of(std::string_view name, int n) const;

  TestPlatform tp;
};

}  // namespace torva::testing
