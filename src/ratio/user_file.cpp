#include "ratio/user_file.h"

#include "frame/error.h"
#include "frame/file_queries.h"
#include "frame/numbers.h"
#include "frame/work_directory.h"
#include "ratio/locations.h"

namespace torva {

Text user_file_name(const Config& config) { return work_file_name(config.work_directory, "trvuser.dat"); }

namespace {
// A key with a CR or LF in it could never be a line of the user file, which
// ends lines there; one with a Ctrl-Z would end the file for DOS readers and
// for COPY, losing every record after it.
bool fits_in_a_line(std::string_view key) { return key.find_first_of(std::string_view("\r\n\x1a")) == std::string_view::npos; }
}  // namespace

RecordKeys::RecordKeys(const Config& config, const Text& caller_name) {
  for (const Text& level : config.checked_levels) {
    // A level with a "," would be read only up to it (1,0 as 1), and its
    // key would be another name's under the shorter level.
    if (level.find(',') != Text::npos) continue;
    Text key = level + "," + caller_name + ";";
    if (key.find(';') + 1 != key.size() || !fits_in_a_line(key)) continue;
    bool known = false;
    for (size_t i = 0; i < count_; ++i) known = known || keys_[i] == key;
    if (!known) keys_[count_++] = std::move(key);
  }
}

bool RecordKeys::matches(std::string_view line) const {
  for (size_t i = 0; i < count_; ++i) {
    const Text& k = keys_[i];
    // The ";" first: most lines fail there.
    if (line.size() >= k.size() && line[k.size() - 1] == ';' && line.compare(0, k.size(), k) == 0) return true;
  }
  return false;
}

bool unchanged_since_lookup(const DoorRun& run, const FileStamp& stamp) {
  const DoorRun::RecordPlace& place = run.record_place;
  return place.line > 0 && place.stamp == stamp && place.caller_name == run.caller_name;
}

LineCursor::Found find_record(LineCursor& cursor, const RecordKeys& keys) {
  return cursor.find([&](std::string_view line) { return keys.matches(line); });
}

std::optional<Text> find_user_record(DoorRun& run) {
  Files& files = run.p.files;
  RecordKeys keys(run.config, run.caller_name);
  files.open_text(user_file_name(run.config), 1, FileMode::read);
  FileStamp stamp = stamp_of(files, 1);
  if (unchanged_since_lookup(run, stamp)) {
    files.close_file(1);
    return run.record_place.text;
  }
  if (files.at_end(1)) raise_error(kInputPastEnd, files.path(1));
  if (keys.empty()) {
    files.close_file(1);
    return std::nullopt;
  }
  LineCursor cursor(files, 1);
  LineCursor::Found found = find_record(cursor, keys);
  files.close_file(1);
  if (found.line == 0) return std::nullopt;
  run.record_place = {found.line, stamp, run.caller_name, found.text};
  return found.text;
}

Text record_level_text(std::string_view line) {
  size_t comma = line.find(',');
  return plain_digits(to_int32(number_value(line.substr(0, comma))));
}

RecordFields record_fields(std::string_view line) {
  RecordFields fields;
  size_t key_end = line.find(';');
  if (key_end == std::string_view::npos) return fields;
  fields.key = line.substr(0, key_end + 1);
  std::string_view rest = line.substr(key_end + 1);
  size_t count_end = rest.find(';');
  fields.count = rest.substr(0, count_end);
  if (count_end != std::string_view::npos) fields.message_base = rest.substr(count_end + 1);
  return fields;
}

std::int32_t field_value(std::string_view field) {
  // A field too long for 32 bits is as good as the range's end; a record
  // spoilt so is not worth a trap at every call.
  double value = number_value(field);
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return to_int32(value);
}

void read_user_record(DoorRun& run, const Text& line) {
  RecordFields fields = record_fields(line);
  run.record_line = line;
  run.stored_level = record_level_text(line);
  run.count_field_start = static_cast<long>(fields.key.size()) + 1;
  run.call_count = field_value(fields.count);
  run.message_base_text = Text(fields.message_base);
  run.message_base = field_value(run.message_base_text);
}

bool trackable(const DoorRun& run) {
  RecordKeys keys(run.config, run.caller_name);
  for (const Text& level : run.config.checked_levels)
    if (level == run.door_level_text) return keys.matches(level + "," + run.caller_name + ";");
  return false;
}

void open_locked(DoorRun& run, int slot) {
  Files& files = run.p.files;
  Text name = user_file_name(run.config);
  for (;;) {
    files.open_text(name, slot, FileMode::read);
    files.lock(slot);
    if (slot_still_named(files, slot)) return;
    files.close_file(slot);  // replaced while we waited: lock the new file
  }
}

void append_user_record(DoorRun& run) {
  run.location = kLocNewRecord;
  Files& files = run.p.files;
  open_locked(run, 1);
  RecordKeys keys(run.config, run.caller_name);
  LineCursor cursor(files, 1);
  const bool present = find_record(cursor, keys).line != 0;
  // read_line drops the line end, so look at the file's last byte itself.
  int last = last_byte(files, 1);
  bool ends_with_line_end = last < 0 || last == '\n' || last == '\r';
  if (!present) {
    files.open_text(user_file_name(run.config), 2, FileMode::append);
    if (!ends_with_line_end) files.print_text(2, "\r\n");
    files.write_line(2, run.door_level_text + "," + run.caller_name + ";00000;" + run.door_message_total_text);
    files.close_file(2);
  }
  files.close_file(1);
}

}  // namespace torva
