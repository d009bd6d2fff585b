// TRVUSER.DAT in the work directory: two header lines, then one record per
// watched caller, "level,name;ccccc;base". A caller's record is the first
// line whose text up to its first ";" is a checked level, ",", the caller's
// name and ";".
#pragma once

#include <array>
#include <optional>

#include "frame/line_cursor.h"
#include "ratio/door_state.h"

namespace torva {

Text user_file_name(const Config& config);
// The first header line, as the installer writes it.
inline constexpr std::string_view kUserFileTitle = "--- TORVA v1.10 ---";
// The six keys the caller's record may carry, one per checked level. A line
// matches when its text up to and including its first ";" is one of them.
// A key that no line could be (a name with ";", CR, LF or Ctrl-Z) is left
// out, and so is a level holding a "," or ";".
class RecordKeys {
 public:
  RecordKeys(const Config& config, const Text& caller_name);
  bool matches(std::string_view line) const;
  // No key at all: the caller can have no record.
  bool empty() const { return count_ == 0; }

 private:
  // Only keys whose one ";" is their last character can be a line's text up
  // to its first ";": a line matches exactly when it begins with one of them.
  std::array<Text, 6> keys_;
  size_t count_ = 0;
};

// Walks `cursor` up to and over the caller's record: its number among the
// lines walked over (0 when the file ends first) and its text.
LineCursor::Found find_record(LineCursor& cursor, const RecordKeys& keys);

// Scans the user file from the top (slot 1, closed again); the caller's
// record, or nothing. Errors: 53 or 76 for a missing file or directory, 62
// for a file with no line.
std::optional<Text> find_user_record(DoorRun& run);
// Whether the user file open with `stamp` is as it was when the record was
// found, so that the record still stands where it stood.
bool unchanged_since_lookup(const DoorRun& run, const FileStamp& stamp);
// The fields of a record line, as views into it: the key (up to and with
// the first ";"), the count (up to the next ";": five digits as this door
// writes it, six as an older one wrote 100000) and the message base (the
// rest of the line). All empty for a line without ";".
struct RecordFields {
  std::string_view key, count, message_base;
};
RecordFields record_fields(std::string_view line);
// The value of a count or message base field; past the 32-bit range, the
// range's end.
std::int32_t field_value(std::string_view field);
// Sets stored_level, count_field_start, call_count, message_base_text and
// message_base from the found line.
void read_user_record(DoorRun& run, const Text& line);
// The record's own level: the text before its first ",", as digits.
Text record_level_text(std::string_view line);

// Whether a new record for this caller could ever be found again: the
// caller's level is exactly a checked level and its key is kept (the name
// holds no ";", CR, LF or Ctrl-Z, the level no "," or ";").
bool trackable(const DoorRun& run);
// Appends the caller's new record under the user file's lock, unless a
// record for the caller is there by now. A file whose last line lacks its
// line end gets one first, so the new record stays a line of its own.
void append_user_record(DoorRun& run);

// Holds the user file's exclusive lock on `slot`, opened for reading. The
// lock is on the file that the name names at that moment: a file replaced
// while we waited is opened again.
void open_locked(DoorRun& run, int slot);

}  // namespace torva
