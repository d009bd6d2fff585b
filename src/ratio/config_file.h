// The fifteen-line configuration file: written by the form as typed, read
// by the door run into Config.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "frame/platform.h"
#include "ratio/door_state.h"
#include "ratio/locations.h"

namespace torva {

constexpr int kConfigLines = 15;

// Set in the environment of the form the installer starts: Esc there is
// for the installer to tell, in its own one line (it knows what else it
// wrote), so the form ends with its status and no line of its own.
inline constexpr const char* kFormOfInstaller = "TORVA_FORM_OF_INSTALL";
using ConfigAnswers = std::array<Text, kConfigLines>;

// How the door run takes a line: as text; as text whose value counts too
// (the violator's level); or as the number it holds (the ratio and the
// calls before checking), which must be there.
enum class ConfigRead { text, level, number };

// What the form holds an answer to, so that the door reads it as typed: a
// level as level_reason allows it; the same or none (empty or 0); a whole
// number of at least the line's `least`; anything at all.
enum class AnswerRule { free, level, level_or_none, number };

// One line of the file, in line order: the Config field it fills, how the
// door reads it, and how the form asks for it.
struct ConfigLine {
  Text Config::*text = nullptr;            // the text field, for text and level lines
  std::int32_t Config::*number = nullptr;  // the number, for level and number lines
  int checked_level = -1;                  // lines 10 to 15: the checked_levels entry
  ConfigRead read = ConfigRead::text;
  Location location = kLocConfigText;  // where the door run stands while reading it
  std::string_view label;              // on the form, right-aligned to end in column 49
  std::string_view prompt;             // typed after it on the form
  AnswerRule rule = AnswerRule::free;
  std::int32_t least = 0;    // of a number line
  std::string_view example;  // a value that works
  std::string_view about;    // what the value is, in a few words
};

// The form asks line n on row 4 + n, from column 51.
constexpr int kConfigFormRow = 4;

inline constexpr std::array<ConfigLine, kConfigLines> kConfigTable = {{
    {&Config::ansi_display_file, nullptr, -1, ConfigRead::text, kLocConfigText,
     "   Drive, Path & Filename To Ansi Display File:", "", AnswerRule::free, 0, "TRVRES.ANS",
     "TORVA writes the caller's panel here, with colours"},
    {&Config::ascii_display_file, nullptr, -1, ConfigRead::text, kLocConfigText,
     "  Drive, Path & Filename To Ascii Display File:", "", AnswerRule::free, 0, "TRVRES.ASC",
     "the same panel in plain text"},
    {&Config::level_if_user_file_deleted, nullptr, -1, ConfigRead::text, kLocConfigText,
     "   Security Level Given If TRVUSER.DAT Deleted:", "", AnswerRule::free, 0, "10",
     "kept for your notes; TORVA does not use it"},
    {&Config::violator_level, &Config::violator_value, -1, ConfigRead::level, kLocConfigText,
     "  Security Level To Give Users Who Violate TRV:", "", AnswerRule::level, 0, "5",
     "the level a caller who posts too little is lowered to"},
    {nullptr, &Config::required_ratio, -1, ConfigRead::number, kLocConfigNumbers,
     "                               POST CALL RATIO:", "1:", AnswerRule::number, 1, "3", "one message every 3 calls"},
    {nullptr, &Config::calls_before_check, -1, ConfigRead::number, kLocConfigNumbers,
     "Calls A User Must Make Before TORVA Checks TRV:", "", AnswerRule::number, 0, "5",
     "calls only counted before checking starts"},
    {&Config::ansi_skip_file, nullptr, -1, ConfigRead::text, kLocConfigRest,
     " Ansi Path & Display File To Show If Skips TRV:", "", AnswerRule::free, 0, "SKIP.ANS",
     "your own file, shown while a caller is not checked yet"},
    {&Config::ascii_skip_file, nullptr, -1, ConfigRead::text, kLocConfigRest,
     "Ascii Path & Display File To Show If Skips TRV:", "", AnswerRule::free, 0, "SKIP.ASC", "the same in plain text"},
    {&Config::work_directory, nullptr, -1, ConfigRead::text, kLocConfigRest,
     "Spitfire Work Directory: (include trailing '\\')", "", AnswerRule::free, 0, "WORK\\", "where TRVUSER.DAT lies"},
    {nullptr, nullptr, 0, ConfigRead::text, kLocConfigRest, "                 First Security Level To Check:", "",
     AnswerRule::level_or_none, 0, "10", "callers at this level are watched"},
    {nullptr, nullptr, 1, ConfigRead::text, kLocConfigRest, "(Put 0 For None)Second Security Level To Check:", "",
     AnswerRule::level_or_none, 0, "20", "another level to watch, or 0 for none"},
    {nullptr, nullptr, 2, ConfigRead::text, kLocConfigRest, "(Put 0 For None) Third Security Level To Check:", "",
     AnswerRule::level_or_none, 0, "0", "none; or another level to watch"},
    {nullptr, nullptr, 3, ConfigRead::text, kLocConfigRest, "(Put 0 For None) Forth Security Level To Check:", "",
     AnswerRule::level_or_none, 0, "0", "none; or another level to watch"},
    {nullptr, nullptr, 4, ConfigRead::text, kLocConfigRest, "(Put 0 For None) Fifth Security Level To Check:", "",
     AnswerRule::level_or_none, 0, "0", "none; or another level to watch"},
    {nullptr, nullptr, 5, ConfigRead::text, kLocConfigRest, "(Put 0 For None) Sixth Security Level To Check:", "",
     AnswerRule::level_or_none, 0, "0", "none; or another level to watch"},
}};

// What is wrong with a level as typed, if anything ("holds blanks", "has a
// leading zero", ...): the door takes levels as text, so a level is sound
// as digits alone, without a leading zero, in the 32-bit range.
std::optional<Text> level_reason(std::string_view level);

// The levels to check that name a level to watch (lines 10 to 15, in line
// order): neither empty nor "0", the form's "Put 0 For None". Every reader
// of the sysop's intent goes by these: the check, the installer's refusals
// and its log-on batches. (The door itself compares all six texts with a
// record's level, as they stand: see checked_level.) A watched level may
// still be unsound (see level_reason); a reader that names a host file
// after it looks at sound ones only.
struct WatchedLevel {
  int line = 0;
  Text level;
  bool sound = false;  // digits alone, as the host writes a level
};
std::vector<WatchedLevel> watched_levels(const Config& config);

// A number line (5 or 6) as the door reads it, and what keeps it from being
// the whole number typed: nothing there, a number out of the 32-bit range,
// more than a whole number (the door reads "1:3" as 1, "2.5" as 2), or a
// whole number below the line's least.
struct NumberAnswer {
  enum class Fault { none, empty, out_of_range, not_whole, below_least };
  Fault fault = Fault::none;
  std::int32_t value = 0;  // as the door reads it, unless empty or out of range
};
NumberAnswer read_number_answer(std::string_view text, std::int32_t least);

// The door run's step that reads the configuration file `name`: the run's
// location follows the line being read.
Config read_config(DoorRun& run, std::string_view name);
// The same for any reader: `location` follows the line being read. The
// bytes are taken as read_config_text takes them; anything but a plain
// file raises NotPlainFile (75), a FIFO is not waited on.
Config read_config_file(Disk& disk, std::string_view name, int& location);
// Puts each line's text in its field as it stands, reading no number: the
// installer's read-back of the form's file, and the check's before it
// judges the numbers. Lines 5 and 6, numbers only, have no text field and
// are passed over.
void place_config_texts(Config& config, const ConfigAnswers& lines);
// Creates the file anew with the fifteen texts, each ended by CR LF, then
// `notes` as they stand; an existing file is replaced in one step.
void write_config(Platform& platform, std::string_view name, const ConfigAnswers& answers, std::string_view notes = {});
// The file as every reader but the door run takes it, from its bytes: the
// first fifteen lines ("" for lines it does not have; a Ctrl-Z that ends
// the file, as a DOS editor leaves one, is no part of them), how many of
// them the file has, and the bytes after the fifteenth (a sysop's notes,
// which the door never reads, kept as they stand).
struct ConfigText {
  ConfigAnswers lines{};
  size_t present = 0;
  Text notes;
};
ConfigText split_config(std::string_view bytes);
// The same read from the file; nothing when there is no such file. Other
// failures raise their error, as the door's open would (76 for a folder
// that is not there); anything but a plain file in its place raises
// NotPlainFile (75) at once, never waiting on a FIFO.
std::optional<ConfigText> read_config_text(Disk& disk, std::string_view name);
// The value of a numeric line: its first item (after leading blanks, up to
// a blank, a comma or the end), rounded to a 32-bit integer; 0 when the item
// is not a number. Error 62 for a line that is empty or only blanks.
std::int32_t config_line_number(std::string_view line);

}  // namespace torva
