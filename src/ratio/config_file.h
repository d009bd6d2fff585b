// The fifteen-line configuration file: written by the form as typed, read
// by the door run into Config.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "frame/platform.h"
#include "ratio/door_state.h"
#include "ratio/locations.h"

namespace torva {

constexpr int kConfigLines = 15;
using ConfigAnswers = std::array<Text, kConfigLines>;

// How the door run takes a line: as text; as text whose value counts too
// (the violator's level); or as the number it holds (the ratio and the
// calls before checking), which must be there.
enum class ConfigRead { text, level, number };

// One line of the file, in line order: the Config field it fills, how the
// door reads it, and how the form asks for it.
struct ConfigLine {
  Text Config::*text = nullptr;                 // the text field, for text and level lines
  std::int32_t Config::*number = nullptr;       // the number, for level and number lines
  int checked_level = -1;                       // lines 10 to 15: the checked_levels entry
  ConfigRead read = ConfigRead::text;
  Location location = kLocConfigText;           // where the door run stands while reading it
  std::string_view label;                       // on the form, right-aligned to end in column 49
  std::string_view prompt = "";                 // typed after it on the form
};

// The form asks line n on row 4 + n, from column 51.
constexpr int kConfigFormRow = 4;

inline constexpr std::array<ConfigLine, kConfigLines> kConfigTable = {{
    {&Config::ansi_display_file, nullptr, -1, ConfigRead::text, kLocConfigText,
     "   Drive, Path & Filename To Ansi Display File:"},
    {&Config::ascii_display_file, nullptr, -1, ConfigRead::text, kLocConfigText,
     "  Drive, Path & Filename To Ascii Display File:"},
    {&Config::level_if_user_file_deleted, nullptr, -1, ConfigRead::text, kLocConfigText,
     "   Security Level Given If TRVUSER.DAT Deleted:"},
    {&Config::violator_level, &Config::violator_value, -1, ConfigRead::level, kLocConfigText,
     "  Security Level To Give Users Who Violate TRV:"},
    {nullptr, &Config::required_ratio, -1, ConfigRead::number, kLocConfigNumbers,
     "                               POST CALL RATIO:", "1:"},
    {nullptr, &Config::calls_before_check, -1, ConfigRead::number, kLocConfigNumbers,
     "Calls A User Must Make Before TORVA Checks TRV:"},
    {&Config::ansi_skip_file, nullptr, -1, ConfigRead::text, kLocConfigRest,
     " Ansi Path & Display File To Show If Skips TRV:"},
    {&Config::ascii_skip_file, nullptr, -1, ConfigRead::text, kLocConfigRest,
     "Ascii Path & Display File To Show If Skips TRV:"},
    {&Config::work_directory, nullptr, -1, ConfigRead::text, kLocConfigRest,
     "Spitfire Work Directory: (include trailing '\\')"},
    {nullptr, nullptr, 0, ConfigRead::text, kLocConfigRest, "                 First Security Level To Check:"},
    {nullptr, nullptr, 1, ConfigRead::text, kLocConfigRest, "(Put 0 For None)Second Security Level To Check:"},
    {nullptr, nullptr, 2, ConfigRead::text, kLocConfigRest, "(Put 0 For None) Third Security Level To Check:"},
    {nullptr, nullptr, 3, ConfigRead::text, kLocConfigRest, "(Put 0 For None) Forth Security Level To Check:"},
    {nullptr, nullptr, 4, ConfigRead::text, kLocConfigRest, "(Put 0 For None) Fifth Security Level To Check:"},
    {nullptr, nullptr, 5, ConfigRead::text, kLocConfigRest, "(Put 0 For None) Sixth Security Level To Check:"},
}};

// Fills run.config from the file named run.config_name (slot 1, left closed).
void read_config(DoorRun& run);
// The same for any reader: `location` follows the line being read.
Config read_config_file(Files& files, std::string_view name, int& location);
// Puts each line's text in its field as it stands, reading no number: the
// installer's read-back of the form's file, and the check's before it
// judges the numbers. Lines 5 and 6, numbers only, have no text field and
// are passed over.
void place_config_texts(Config& config, const ConfigAnswers& lines);
// Creates the file anew with the fifteen texts, each ended by CR LF, then
// `notes` as they stand; an existing file is replaced in one step.
void write_config(Platform& platform, std::string_view name, const ConfigAnswers& answers,
                  std::string_view notes = {});
// The bytes after the file's fifteenth line (a sysop's notes, which the door
// never reads), "" when there are none or there is no such file.
Text config_notes(Platform& platform, std::string_view name);
// The file's first fifteen lines as texts, "" for lines it does not have;
// nothing when there is no such file. Other failures raise their error.
std::optional<ConfigAnswers> read_config_lines(Files& files, std::string_view name);
// The value of a numeric line: its first item (after leading blanks, up to
// a blank, a comma or the end), rounded to a 32-bit integer; 0 when the item
// is not a number. Error 62 for a line that is empty or only blanks.
std::int32_t config_line_number(std::string_view line);

}  // namespace torva
