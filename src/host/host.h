// The host stand-in's commands over one board directory: a caller logs on,
// enters messages, picks a door; the board starts. Each command is one call
// of the board's, run to its end.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "frame/platform.h"
#include "host/batch.h"
#include "host/host_programs.h"
#include "host/local_screen.h"
#include "host/user_base.h"
#include "hostfiles/door_letters.h"

namespace torva::host {

// The board or the caller is not as the command needs: one line for the sysop.
class HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The door's display files: lines 1 (ANSI) and 2 (plain) of its configuration.
struct DisplayNames {
  std::string ansi, plain;
};

struct HostOptions {
  bool quiet = false;      // hide the local screen
  bool terminal = false;   // the caller sees the ANSI display file, drawn in colour
  std::string torva_path;  // the door program TORVA starts
};

// Lays out a new board in `directory` (created when missing): SF.BAT with
// the door sections A to F, SFDOOR.MNU, SFINIT.BAT, SFSEC10.BAT and
// SFSEC20.BAT, the work directory WORK/ and an empty user base. Refuses a
// directory that already holds a board.
void lay_out_board(const std::string& directory);

class Host {
 public:
  Host(const std::string& directory, const HostOptions& options);

  // The caller logs on: drop files, SFSEC<level>.BAT, the level read back,
  // the display file the caller is shown, the level before and after. A
  // caller the board has not seen is made, at `new_level` when given.
  void logon(std::string_view name, std::optional<std::int32_t> new_level = std::nullopt);
  void post(std::string_view name, std::int32_t count);
  // The caller picks door `letter` from the menu: its SF.BAT section runs.
  void door(std::string_view name, char letter);
  // The sysop gives a caller another level.
  void set_level(std::string_view name, std::int32_t level);
  // The board starts: SFINIT.BAT runs.
  void start();

 private:
  Caller& known_caller(UserBase& users, std::string_view name);
  void write_drop_files(const UserBase& users, const Caller& caller);
  // SFDOORS.DAT line 11 becomes the caller's level, when it holds one.
  void read_level_back(Caller& caller);
  // The display files named in the configuration of the first TORVA line
  // among `lines`; nothing when no line runs TORVA.
  std::optional<DisplayNames> display_names(const std::vector<std::string>& lines);
  void show_display_file(const Caller& caller, const std::string& name);
  void remove_display_files(const DisplayNames& names);
  std::string path_of(std::string_view name) const;
  std::string user_base_path() const { return path_of(kUserBaseName); }

  std::string directory_;
  HostOptions options_;
  LocalScreen local_;
  LocalFace face_;
  SystemClock clock_;
  HostPrograms programs_;
  Platform platform_;
  BatchRunner batch_;
};

}  // namespace torva::host
