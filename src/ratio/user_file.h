// TRVUSER.DAT in the work directory: two header lines, then one record per
// watched caller, "level,name;ccccc;base" (see user_record.h). A caller's
// record is the first line whose text up to its first ";" is a checked
// level, ",", the caller's name and ";".
#pragma once

#include <array>
#include <optional>

#include "base/line_split.h"
#include "files/line_cursor.h"
#include "ratio/door_state.h"
#include "ratio/user_record.h"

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

// Whether `level` is one of the configuration's checked levels, as text.
bool checked_level(const Config& config, std::string_view level);

// Walks `cursor` up to and over the caller's record: its number among the
// lines walked over (0 when the file ends first) and its text.
LineCursor::Found find_record(LineCursor& cursor, const RecordKeys& keys);

// Scans the user file from the top, without its lock; the caller's record,
// or nothing. Errors: 53 or 76 for a missing file or directory, 62 for a
// file with no line.
std::optional<Text> find_user_record(DoorRun& run, const Config& config, const Text& caller_name);
// Whether the user file open with `stamp` is as it was when the record was
// found, so that the record still stands where it stood.
bool unchanged_since_lookup(const DoorRun& run, const Text& caller_name, const ChangeStamp& stamp);
// The record's fields, from the found line. Error 6 for a level past the
// 32-bit range.
CallerRecord caller_record(const Text& line);

// Whether a new record for this caller could ever be found again: the
// caller's level is exactly a checked level and its key is kept (the name
// holds no ";", CR, LF or Ctrl-Z, the level no "," or ";").
bool trackable(const Config& config, const Text& caller_name, const DoorSys& door);
// Whether the host holds the caller at the violator level: the lowered
// caller whose record's level is the one to give back.
bool held_at_violator_level(const Config& config, const DoorSys& door);
// Adds the caller's new record as the file's last line, unless a record for
// the caller is there by now: looked for and added in one locked change.
// Nothing when it added the record; the record found otherwise (another
// node's run made it since the lookup), which the run then goes on with as
// a lookup's find, and which a later lookup in the unchanged file takes
// without a look.
std::optional<Text> append_user_record(DoorRun& run, const Config& config, const Text& caller_name,
                                       const DoorSys& door);

// Every change of the user file, the door's and the sysop's: the file
// opened and its exclusive lock taken, on the file the name names at that
// moment (a file replaced while we waited is opened again); the record
// looked for; then one new file in place of the old in one durable step,
// so that the file holds its old lines or all its new ones, across a power
// cut too, and no other node's change is lost in between. The lock goes at
// release() or with the change; a new file not yet in place goes with it.
class UserFileChange {
 public:
  UserFileChange(Files& files, const Text& name);
  const Text& path() const { return path_; }
  FileStamp stamp() const { return stamp_of(locked_); }
  ChangeStamp change_stamp() const { return change_stamp_of(locked_); }

  // Looks for the record from the top: the first line `keys` match. With
  // `other`, every other line of the file is shown to it as well.
  void find(const RecordKeys& keys) {
    find(
        keys, [](std::string_view) {}, false);
  }
  template <typename Other>
  void find(const RecordKeys& keys, Other&& other, bool whole_file = true);
  // The record as a lookup in the unchanged file found it, without a look.
  void known_at(long line, Text text);
  // The record's line (0 when it is not there) and its text.
  long line() const { return line_; }
  const Text& text() const { return text_; }

  // How the lines around the record go into the new file: byte for byte,
  // or as the door's counted call has always written them, a line not
  // ended by CR LF getting CR LF. Either way without a DOS end mark (a
  // Ctrl-Z, as DOS editors leave one at the end): a DOS reader stops at
  // the first, and would never see a record written after it. Byte for
  // byte needs a look at the whole file first (find with `other`, or one
  // that found no record), which notes where the marks are.
  enum class Lines { kept, crlf };
  // Puts the new file in place: every line, but the record's line becomes
  // `in_place`, or goes when there is none; then `at_end`, when given, as
  // the last line (on a line of its own: a last line without its line end
  // gets one first).
  void commit(Lines lines, const std::optional<Text>& in_place, const std::optional<Text>& at_end);
  // The lock goes.
  void release() { locked_.close(); }

 private:
  TextFile open_scan();
  TextFile open_scan_file();
  // What a look learns of the lines read ahead at `offset`: whether they
  // hold an end mark, and their last byte that is none.
  void note_marks(std::string_view ahead, long long offset);
  // Bytes [from, to) of the locked file onto `replacement`, each end mark
  // left out: through the system when the look met no mark, read and
  // written round the marks otherwise (a rare file, and however many marks it holds, this
  // takes no more memory than a look).
  void copy_without_marks(TextFile& replacement, long long from, long long to);
  // commit's two ways of writing the new file.
  void write_kept(TextFile& replacement, const std::optional<Text>& in_place, const std::optional<Text>& at_end);
  void write_crlf(TextFile& replacement, const std::optional<Text>& in_place, const std::optional<Text>& at_end);
  Files& files_;
  Text name_, path_;
  TextFile locked_;
  long line_ = 0;
  Text text_;
  long long start_ = -1, end_ = -1;  // the record's bytes, its line end included, when found by a look
  // The last look: whether it read the whole file; whether it met an end
  // mark (the file's last byte, which the reader keeps back, it never
  // sees); the last other byte (-1 for none) and the offset just after it.
  bool looked_at_all_ = false;
  bool marks_ = false;
  int last_kept_ = -1;
  long long kept_end_ = 0;
};

template <typename Other>
void UserFileChange::find(const RecordKeys& keys, Other&& other, bool whole_file) {
  TextFile scan = open_scan();
  long n = 0;
  for (std::string_view ahead; !(ahead = scan.lines_ahead()).empty();) {
    const long long offset = scan.read_offset();
    note_marks(ahead, offset);
    for (std::string_view rest = ahead; !rest.empty();) {
      const long long start = offset + static_cast<long long>(ahead.size() - rest.size());
      std::string_view line = take_line(rest).text;
      ++n;
      if (line_ == 0 && keys.matches(line)) {
        line_ = n;
        text_ = Text(line);
        start_ = start;
        end_ = offset + static_cast<long long>(ahead.size() - rest.size());
        if (!whole_file) break;
      } else {
        other(line);
      }
    }
    if (line_ != 0 && !whole_file) return;
    scan.skip_read(ahead.size());
  }
  looked_at_all_ = true;
}

}  // namespace torva
