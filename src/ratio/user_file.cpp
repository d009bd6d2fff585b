#include "ratio/user_file.h"

#include <algorithm>

#include "base/error.h"
#include "base/numbers.h"
#include "files/file_stamp.h"
#include "files/system_calls.h"
#include "files/work_directory.h"
#include "ratio/door_trap.h"
#include "ratio/locations.h"

namespace torva {

Text user_file_name(const Config& config) { return work_file_name(config.work_directory, "trvuser.dat"); }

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

bool unchanged_since_lookup(const DoorRun& run, const Text& caller_name, const ChangeStamp& stamp) {
  const DoorRun::RecordPlace& place = run.record_place;
  return place.line > 0 && place.stamp == stamp && place.caller_name == caller_name;
}

LineCursor::Found find_record(LineCursor& cursor, const RecordKeys& keys) {
  return cursor.find([&](std::string_view line) { return keys.matches(line); });
}

std::optional<Text> find_user_record(DoorRun& run, const Config& config, const Text& caller_name) {
  RecordKeys keys(config, caller_name);
  TextFile file = run.p.files.open(user_file_name(config), FileMode::read);
  ChangeStamp stamp = change_stamp_of(file);
  if (unchanged_since_lookup(run, caller_name, stamp)) return run.record_place.text;
  if (file.at_end()) raise_error(kInputPastEnd, file.path());
  if (keys.empty()) return std::nullopt;
  LineCursor cursor(file);
  LineCursor::Found found = find_record(cursor, keys);
  file.close();
  if (found.line == 0) return std::nullopt;
  run.record_place = {found.line, stamp, caller_name, found.text};
  return found.text;
}

CallerRecord caller_record(const Text& line) {
  const UserRecord record = parse_record(line);
  return {record.level_given_back(), record.calls, record.base_value};
}

bool checked_level(const Config& config, std::string_view level) {
  for (const Text& checked : config.checked_levels)
    if (checked == level) return true;
  return false;
}

bool held_at_violator_level(const Config& config, const DoorSys& door) { return door.level == config.violator_value; }

bool trackable(const Config& config, const Text& caller_name, const DoorSys& door) {
  RecordKeys keys(config, caller_name);
  for (const Text& level : config.checked_levels)
    if (level == door.level_text) return keys.matches(level + "," + caller_name + ";");
  return false;
}

UserFileChange::UserFileChange(Files& files, const Text& name) : files_(files), name_(name) {
  for (;;) {
    locked_ = files_.open(name_, FileMode::read);
    locked_.lock();
    if (still_named(locked_)) break;
    locked_.close();  // replaced while we waited: lock the new file
  }
  path_ = locked_.path();
}

TextFile UserFileChange::open_scan_file() {
  // The scan reads the locked file through a second opening, so that the
  // locked one stays at the top for the copy. No writer replaces the file
  // while the lock is held; one that ignores the lock is caught here.
  TextFile scan = files_.open(name_, FileMode::read);
  const FileStamp scanned = stamp_of(scan), held = stamp();
  if (scanned.device != held.device || scanned.inode != held.inode) raise_error(kDeviceError, path_);
  return scan;
}

TextFile UserFileChange::open_scan() {
  TextFile scan = open_scan_file();
  line_ = 0;
  text_.clear();
  looked_at_all_ = false;
  marks_ = false;
  last_kept_ = -1;
  kept_end_ = 0;
  return scan;
}

void UserFileChange::note_marks(std::string_view ahead, long long offset) {
  marks_ = marks_ || holds_end_mark(ahead);
  const size_t last = ahead.find_last_not_of(kEndMark);
  if (last == std::string_view::npos) return;
  last_kept_ = static_cast<unsigned char>(ahead[last]);
  kept_end_ = offset + static_cast<long long>(last) + 1;
}

void UserFileChange::copy_without_marks(TextFile& replacement, long long from, long long to) {
  if (!marks_) {
    if (to > from) replacement.copy_bytes(locked_, from, to - from);
    return;
  }
  TextFile scan = open_scan_file();
  for (std::string_view ahead; !(ahead = scan.lines_ahead()).empty();) {
    const long long offset = scan.read_offset(), ahead_end = offset + static_cast<long long>(ahead.size());
    const long long a = std::max(from, offset), b = std::min(to, ahead_end);
    if (a < b) {
      std::string_view part = ahead.substr(static_cast<size_t>(a - offset), static_cast<size_t>(b - a));
      for (size_t at; (at = part.find(kEndMark)) != std::string_view::npos; part.remove_prefix(at + 1))
        replacement.print_text(part.substr(0, at));
      replacement.print_text(part);
    }
    if (ahead_end >= to) break;
    scan.skip_read(ahead.size());
  }
}

void UserFileChange::known_at(long line, Text text) {
  line_ = line;
  text_ = std::move(text);
  start_ = end_ = -1;
  looked_at_all_ = false;
}

void UserFileChange::commit(Lines lines, const std::optional<Text>& in_place, const std::optional<Text>& at_end) {
  TextFile replacement = files_.open(name_, FileMode::replace);
  if (lines == Lines::kept) {
    write_kept(replacement, in_place, at_end);
  } else {
    write_crlf(replacement, in_place, at_end);
  }
  replacement.commit();  // in place here, flushed with its folder
}

void UserFileChange::write_kept(TextFile& replacement, const std::optional<Text>& in_place,
                                const std::optional<Text>& at_end) {
  // A record known without a look has no bytes, and a look that stopped
  // at the record knows no marks after it.
  if (!looked_at_all_) raise_error(kBadSlot, path_);
  // The file's last byte, which the look never sees: a mark there too.
  const long long size = stamp().size;
  const long long text_end = last_byte(locked_) == kEndMark ? size - 1 : size;
  const bool found = line_ > 0;
  copy_without_marks(replacement, 0, found ? start_ : text_end);
  if (found && in_place) replacement.write_line(*in_place);
  if (found) copy_without_marks(replacement, end_, text_end);
  if (!at_end) return;
  // The new file ends as the old one does, unless the record's own line,
  // ended there, was its end.
  const int last = found && end_ >= kept_end_ ? '\n' : last_kept_;
  if (!(last < 0 || last == '\n' || last == '\r')) replacement.print_text("\r\n");
  replacement.write_line(*at_end);
}

void UserFileChange::write_crlf(TextFile& replacement, const std::optional<Text>& in_place,
                                const std::optional<Text>& at_end) {
  LineCursor locked(locked_);
  if (line_ > 0) {
    locked.copy_to(replacement, line_ - 1);
    // The record itself, which must be the line the look found: a file
    // changed without its stamp showing it is not written over.
    if (locked.take() != text_) raise_error(kDeviceError, path_);
    if (in_place) replacement.write_line(*in_place);
  }
  locked.copy_to(replacement, -1);
  if (at_end) replacement.write_line(*at_end);
}

std::optional<Text> append_user_record(DoorRun& run, const Config& config, const Text& caller_name,
                                       const DoorSys& door) {
  TrapLocation here(run.location, kLocNewRecord);
  // The look and the addition under one lock: two first log-ons of one
  // caller on two nodes add one record between them, and the run that
  // finds the other's counts its call on it.
  UserFileChange change(run.p.files, user_file_name(config));
  change.find(RecordKeys(config, caller_name));
  sys::point("user-file.looked");
  if (change.line() != 0) {
    run.record_place = {change.line(), change.change_stamp(), caller_name, change.text()};
    return change.text();
  }
  change.commit(UserFileChange::Lines::kept, std::nullopt,
                format_record(door.level_text, caller_name, 0, base_text(door.message_total_text, door.message_total)));
  return std::nullopt;
}

}  // namespace torva
