// One record of the user file, "level,name;ccccc;base": each field's text
// as found in the line and its value as the door reads it. One parse, one
// format, for the door run and the sysop's commands alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/text.h"

namespace torva {

struct UserRecord {
  // Views into the parsed line.
  std::string_view key;    // up to and with the first ";": the record's key, written back as found
  std::string_view level;  // the key up to its first "," (the whole key without ";" when it has none)
  std::string_view name;   // the key after that ","
  std::string_view count;  // up to the next ";": five digits as this door writes it, six as an older one wrote 100000
  std::string_view base;   // the message base: the rest of the line
  // The line holds a ";" at all; and it holds the ",", the second ";" too.
  bool has_key = false;
  bool complete = false;

  // The values as the door reads the texts. A count or base past the
  // 32-bit range is the range's end; a level past it has no value.
  std::optional<std::int32_t> level_value;
  std::int32_t calls = 0;
  std::int32_t base_value = 0;

  // The level the door gives back at a PASSED: the level's value as plain
  // digits (010 gives 10). Error 6 for a level past the 32-bit range.
  Text level_given_back() const;
};

// The fields of `line`; all empty (has_key false) for a line without ";".
// The record is valid as long as the line's bytes are.
UserRecord parse_record(std::string_view line);

// A record as the door writes one: the count in five digits (see
// count_text), the base as given.
Text format_record(std::string_view level, std::string_view name, std::int32_t calls, std::string_view base);

// The five-digit count field; a count past 99999 stays 99999, since a sixth
// digit would shift the message field.
Text count_text(std::int32_t count);

// The value of a count or message base field; past the 32-bit range, the
// range's end.
std::int32_t field_value(std::string_view field);

// Whether a text can stand in a line of the user file: it holds no CR or
// LF, which end lines there, and no Ctrl-Z, which ends the file for DOS
// readers and for COPY, losing every record after it.
bool fits_in_a_line(std::string_view text);

// The message base as a record holds it: the text as read (DOOR.SYS line
// 52, or the record's own field), or the number the door reads in it when
// the text holds a byte that would end the line or the file.
Text base_text(std::string_view text, std::int32_t value);

}  // namespace torva
