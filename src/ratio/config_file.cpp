#include "ratio/config_file.h"

#include <cerrno>

#include "base/error.h"
#include "base/line_split.h"
#include "base/numbers.h"
#include "base/text.h"
#include "files/file_bytes.h"
#include "ratio/door_trap.h"
#include "ratio/locations.h"

namespace torva {

std::int32_t config_line_number(std::string_view line) {
  size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) raise_error(kInputPastEnd);
  size_t end = line.find_first_of(" ,", start);
  // For "  30,5" start is 2 and end is 4, so the item is "30"; without a blank or comma after it,
  // the item runs to the end of the line.
  return to_int32(number_value(line.substr(start, end == std::string_view::npos ? end : end - start)));
}

std::optional<Text> level_reason(std::string_view level) {
  if (level.empty()) return "is empty";
  if (level.find(' ') != std::string_view::npos || level.find('\t') != std::string_view::npos) return "holds blanks";
  if (size_t at = level.find_first_of(";,"); at != std::string_view::npos) {
    return "holds a \"" + std::string(1, level[at]) + "\"";
  }
  if (!all_digits(level)) return "is not a whole number";
  if (level.size() > 1 && level.front() == '0') return "has a leading zero";
  if (level.size() > 10 || (level.size() == 10 && level > "2147483647")) return "is too large";
  return std::nullopt;
}

std::vector<WatchedLevel> watched_levels(const Config& config) {
  std::vector<WatchedLevel> levels;
  for (size_t i = 0; i < config.checked_levels.size(); ++i) {
    const Text& level = config.checked_levels[i];
    if (level.empty() || level == "0") continue;
    levels.push_back({static_cast<int>(10 + i), level, !level_reason(level)});
  }
  return levels;
}

namespace {

// Digits alone, a sign before them allowed, blanks around them too: what
// the door reads as the very number typed.
bool plain_whole_number(std::string_view text) {
  size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return false;
  size_t end = text.find_last_not_of(' ') + 1;
  std::string_view item = text.substr(start, end - start);
  if (item.front() == '-' || item.front() == '+') item.remove_prefix(1);
  return all_digits(item);
}

}  // namespace

NumberAnswer read_number_answer(std::string_view text, std::int32_t least) {
  NumberAnswer answer;
  try {
    answer.value = config_line_number(text);
  } catch (const TorvaError& error) {
    answer.fault = error.number() == kInputPastEnd ? NumberAnswer::Fault::empty : NumberAnswer::Fault::out_of_range;
    return answer;
  }
  if (!plain_whole_number(text)) {
    answer.fault = NumberAnswer::Fault::not_whole;
  } else if (answer.value < least) {
    answer.fault = NumberAnswer::Fault::below_least;
  }
  return answer;
}

Config read_config(DoorRun& run, std::string_view name) {
  TrapLocation here(run.location, kLocConfigOpen);
  return read_config_file(run.p.disk, name, run.location);
}

namespace {

void read_config_line(Config& c, const ConfigLine& line, Text text) {
  switch (line.read) {
    case ConfigRead::text:
      (line.text ? c.*line.text : c.checked_levels[static_cast<size_t>(line.checked_level)]) = std::move(text);
      break;
    case ConfigRead::level:
      c.*line.number = to_int32(number_value(text));
      c.*line.text = std::move(text);
      break;
    case ConfigRead::number:
      // From its own line, so that an empty line 5 cannot shift every
      // later field up by one.
      c.*line.number = config_line_number(text);
      break;
  }
}

}  // namespace

Config read_config_file(Disk& disk, std::string_view name, int& location) {
  location = kLocConfigOpen;
  const std::optional<ConfigText> file = read_config_text(disk, name);
  if (!file) raise_error(kFileNotFound, std::string(name));
  // Line by line as the door has always read them: a line the file does
  // not have is error 62 at that line, after the numbers above it.
  Config c;
  for (size_t i = 0; i < kConfigTable.size(); ++i) {
    const ConfigLine& line = kConfigTable[i];
    location = line.location;
    if (i >= file->present) raise_error(kInputPastEnd, disk.resolve(name));
    Text text = file->lines[i];
    try {
      read_config_line(c, line, std::move(text));
    } catch (const TorvaError& error) {
      // A number out of range says where it stands.
      if (error.number() != kOverflow) throw;
      raise_error(kOverflow, std::string(name) + " line " + std::to_string(i + 1));
    }
  }
  return c;
}

void place_config_texts(Config& config, const ConfigAnswers& lines) {
  for (size_t i = 0; i < kConfigTable.size(); ++i) {
    const ConfigLine& line = kConfigTable[i];
    if (line.text) {
      // Answers are matched to fields by position: lines[i] belongs to entry i of kConfigTable.
      config.*line.text = lines[i];
    } else if (line.checked_level >= 0) {
      config.checked_levels[static_cast<size_t>(line.checked_level)] = lines[i];
    }
  }
}

void write_config(Platform& platform, std::string_view name, const ConfigAnswers& answers, std::string_view notes) {
  // Replaced whole, so a form broken off while saving leaves the old file.
  TextFile file = platform.files.open(name, FileMode::replace);
  for (const Text& answer : answers) file.write_line(answer);
  if (!notes.empty()) file.print_text(notes);
  file.commit();
}

ConfigText split_config(std::string_view bytes) {
  ConfigText text;
  std::string_view rest = bytes;
  for (std::string_view lines = without_end_mark(bytes); text.present < kConfigLines && !lines.empty();) {
    text.lines[text.present++] = Text(take_line(lines).text);
  }
  // Counted over the bytes as they stand: a Ctrl-Z after the fifteenth
  // line is part of the notes, and written back with them.
  for (size_t line = 0; line < kConfigLines && !rest.empty(); ++line) take_line(rest);
  text.notes = Text(rest);
  return text;
}

std::optional<ConfigText> read_config_text(Disk& disk, std::string_view name) {
  const std::string path = disk.resolve(name);
  const std::optional<FileBytes> bytes = read_file_bytes(path, name, true);
  if (!bytes) {
    if (const int error = Disk::error_for(ENOENT, path); error != kFileNotFound) raise_error(error, std::string(name));
    return std::nullopt;
  }
  return split_config(*bytes);
}

}  // namespace torva
