#include "ratio/config_file.h"

#include "frame/error.h"
#include "frame/numbers.h"
#include "ratio/locations.h"

namespace torva {

std::int32_t config_line_number(std::string_view line) {
  size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) raise_error(kInputPastEnd);
  size_t end = line.find_first_of(" ,", start);
  return to_int32(number_value(line.substr(start, end == std::string_view::npos ? end : end - start)));
}

void read_config(DoorRun& run) {
  Files& files = run.p.files;
  Config& c = run.config;
  run.location = kLocConfigOpen;
  files.open_text(run.config_name, 1, FileMode::read);

  run.location = kLocConfigText;
  c.ansi_display_file = files.read_line(1);
  c.ascii_display_file = files.read_line(1);
  c.level_if_user_file_deleted = files.read_line(1);
  c.violator_level = files.read_line(1);
  c.violator_value = to_int32(number_value(c.violator_level));

  // Each numeric setting is read from its own line, so that an empty line 5
  // cannot shift every later field up by one.
  run.location = kLocConfigNumbers;
  c.required_ratio = config_line_number(files.read_line(1));
  c.calls_before_check = config_line_number(files.read_line(1));

  run.location = kLocConfigRest;
  c.ansi_skip_file = files.read_line(1);
  c.ascii_skip_file = files.read_line(1);
  c.work_directory = files.read_line(1);
  for (Text& level : c.checked_levels) level = files.read_line(1);
  files.close_file(1);
}

void write_config(Platform& platform, std::string_view name, const ConfigAnswers& answers) {
  Files& files = platform.files;
  // Replaced whole, so a form broken off while saving leaves the old file.
  files.open_text(name, 1, FileMode::replace);
  for (const Text& answer : answers) files.write_line(1, answer);
  files.close_file(1);
}

}  // namespace torva
