// The door's check lines in TRV.LOG, read back: each caller's last check.
// PASSED;hh:mm:ss;mm-dd-yyyy;-=[ ratio ]=- name. The error entries of the
// trap share the file and are counted as the door's failures.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "frame/platform.h"
#include "frame/text.h"
#include "ratio/check_lines.h"
#include "sysop/text_store.h"

namespace torva {

// A caller's last check, its texts kept in the log's store (valid as long
// as the CheckLog): the name, then the date, the time and the ratio, back
// to back, so that the report reaches a row's check in one read. A board
// of a million callers holds half a million of these.
// Four views in place of the one text cost memory and time: ReportRow
// has the figures.
class LastCheck {
 public:
  std::string_view name() const { return {text_, name_size_}; }
  std::string_view date() const { return {text_ + name_size_, date_size_}; }
  std::string_view time() const { return {text_ + name_size_ + date_size_, time_size_}; }
  // Empty after a failure with no message since the base.
  std::string_view ratio_text() const { return {text_ + name_size_ + date_size_ + time_size_, ratio_size_}; }
  float ratio = 0.0f;  // its value; infinite for no message
  bool failed = false;

 private:
  friend class CheckLog;
  char* text_ = nullptr;
  std::uint32_t name_size_ = 0, date_size_ = 0, time_size_ = 0, ratio_size_ = 0;
};

class CheckLog {
 public:
  // Takes the check lines of the log named `name` (a host name), after the
  // logs read before it. Within one log a caller's last line counts, since
  // the node's clock may have been set back between two lines (the end of
  // summer time); between the logs of different nodes the later time
  // stamp counts, and of two at the same moment the log read last. False
  // when there is no such file; other failures raise their error number.
  bool read(Platform& platform, std::string_view name);
  // Takes only the lines whose name ends in `name`: a command about one
  // caller need not index half a million checks to find one.
  void only_for(std::string_view name) { only_ = name; }
  const LastCheck* last_of(std::string_view name) const;
  // The same for many names, each with its hash_of: a look costs a few
  // reads from memory far apart, so the looks for the names ahead are
  // started early.
  void look_up(const std::string_view* names, const std::uint64_t* hashes, const LastCheck** found,
               size_t count) const;
  static std::uint64_t hash_of(std::string_view name);
  // Each caller's last check, in the order the callers first appear.
  const std::vector<LastCheck>& checks() const { return checks_; }
  // The lines passed over as damaged, in the order of the logs.
  const std::vector<DamagedLogLine>& damaged() const { return damaged_; }
  // The door's failed runs the logs tell of (none are taken with only_for).
  const DoorFailures& failures() const { return failures_; }
  // Frees the index the looks go through, once they are all made; the
  // checks stay, and a look finds nothing after.
  void drop_index() { std::vector<Slot>().swap(slots_); }

 private:
  // An open-addressed table of indexes into checks_, by the name's hash.
  // The hash's low half is kept too: a look rarely reads a check whose name
  // is another, and the table grows without reading the names again.
  // std::unordered_map<std::string_view, index> in its place took torva
  // report over a million records from 0.65 s to 0.88 s (medians of 11, in
  // turn; make bench 0.38 - 0.56 s to 0.66 - 0.82 s), 2.44 G instructions
  // to 2.79 G and its peak from 96 MB to 117 MB.
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t check = 0;  // index + 1; 0: free
  };
  Slot* slot_of(std::string_view name, std::uint64_t hash);
  const LastCheck* find(std::string_view name, std::uint64_t hash) const;
  // One log's lines, each replacing the caller's check before it.
  bool read_lines(Platform& platform, std::string_view name);
  // `by_moment`: only a check stamped no earlier than the one kept replaces it.
  void take(const CheckLine& check, std::uint64_t hash, bool by_moment);
  void grow();

  TextStore store_;
  std::vector<LastCheck> checks_;
  std::vector<Slot> slots_;
  int logs_read_ = 0;
  std::string_view only_;
  std::vector<DamagedLogLine> damaged_;
  DoorFailures failures_;
};

// The logs named after --log, or the current directory's TRV.LOG, whose
// absence is no check yet; a named log that is missing, or any log that
// cannot be read, ends `command` with its problem line.
// `only`, when not empty: the one caller whose checks are wanted.
CheckLog read_check_logs(Platform& platform, const std::vector<Text>& named, std::string_view command,
                         std::string_view config_name, std::string_view only = {});

}  // namespace torva
