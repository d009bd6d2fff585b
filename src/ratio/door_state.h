// What every step of a door run shares: the platform, the trap's location
// and where the last lookup found the record. One instance, passed by
// reference; nothing lives in globals. What a step learns it returns as a
// value (the caller's name, DoorSys, Config, CallerRecord, RatioDecision),
// and the later steps take it as an argument.
#pragma once

#include <array>
#include <cstdint>

#include "base/text.h"
#include "files/file_stamp.h"
#include "frame/platform.h"

namespace torva {

// The fifteen lines of the configuration file, as the door run reads them.
struct Config {
  Text ansi_display_file;               // line 1
  Text ascii_display_file;              // line 2
  Text level_if_user_file_deleted;      // line 3, read and not used
  Text violator_level;                  // line 4, exactly as typed
  std::int32_t violator_value = 0;      // line 4 as a number
  std::int32_t required_ratio = 0;      // line 5
  std::int32_t calls_before_check = 0;  // line 6
  Text ansi_skip_file;                  // line 7
  Text ascii_skip_file;                 // line 8
  Text work_directory;                  // line 9, see work_file_name
  std::array<Text, 6> checked_levels;   // lines 10 to 15
};

enum class Verdict { none, passed, failed };

// What DOOR.SYS says of the caller: the level (line 15) and the message
// total (line 52), each as read and as a number.
struct DoorSys {
  Text level_text;
  Text message_total_text;
  std::int32_t level = 0;
  std::int32_t message_total = 0;
};

// What the command tail says: the configuration file to read, and whether
// the door switch is there (a run from the door menu, which counts no call).
struct DoorTail {
  Text config_name;
  bool door_flag = false;
};

struct DoorRun {
  explicit DoorRun(Platform& platform) : p(platform) {}
  Platform& p;
  int location = 0;  // the current step, for the trap (see TrapLocation)

  // Where the last lookup found the record, its text there, and the state
  // of the file then: a later lookup in an unchanged file need not read it
  // again. (The text may differ from the first lookup's: another node may
  // have counted a call between two lookups.) Both lookups and the rewrite
  // share it.
  struct RecordPlace {
    long line = 0;
    ChangeStamp stamp;
    Text caller_name;
    Text text;
  } record_place;
};

// The caller's record as the first lookup found it: the level to give back
// at a PASSED, the calls counted so far and the message base.
struct CallerRecord {
  Text level_given_back;
  std::int32_t calls = 0;
  std::int32_t message_base = 0;
};

}  // namespace torva
