// The fifteen-line configuration file: written by the form as typed, read
// by the door run into Config.
#pragma once

#include <array>
#include <string_view>

#include "frame/platform.h"
#include "ratio/door_state.h"

namespace torva {

constexpr int kConfigLines = 15;
using ConfigAnswers = std::array<Text, kConfigLines>;

// Fills run.config from the file named run.config_name (slot 1, left closed).
void read_config(DoorRun& run);
// Creates the file anew with the fifteen texts, each ended by CR LF; an
// existing file is replaced in one step.
void write_config(Platform& platform, std::string_view name, const ConfigAnswers& answers);
// The value of a numeric line: its first item (after leading blanks, up to
// a blank, a comma or the end), rounded to a 32-bit integer; 0 when the item
// is not a number. Error 62 for a line that is empty or only blanks.
std::int32_t config_line_number(std::string_view line);

}  // namespace torva
