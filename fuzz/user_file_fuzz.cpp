// The user file over arbitrary bytes: the lookup finds the first line whose
// key is a checked level, ",", the caller's name and ";"; a new record is
// appended as a line of its own; and a counted call rewrites the caller's
// record on its line with every other line kept; neither leaves a DOS end
// mark in the file.
//
// Input: "name\ndoor level\nlevel 1\n...level 6" "####" TRVUSER.DAT "####" flags.
#include "base/error.h"
#include "base/line_split.h"
#include "base/numbers.h"
#include "ratio/record_rewrite.h"
#include "ratio/user_file.h"
#include "sandbox.h"

using namespace torva;

namespace {

bool model_match(const std::string& line, const Config& config, const Text& name) {
  size_t semicolon = line.find(';');
  if (semicolon == std::string::npos) return false;
  std::string_view key = std::string_view(line).substr(0, semicolon + 1);
  for (const Text& level : config.checked_levels) {
    // No record is kept under a key the door could never write whole (a DOS
    // end mark in it), nor under a level holding a ",".
    const Text wanted = level + "," + name + ";";
    if (level.find(',') != Text::npos || wanted.find('\x1a') != Text::npos) continue;
    if (key == wanted) return true;
  }
  return false;
}

long first_match(const std::vector<std::string>& lines, const Config& config, const Text& name) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (model_match(lines[i], config, name)) return static_cast<long>(i);
  return -1;
}

// The caller, the level DOOR.SYS gives and the checked levels, from `head`.
struct Caller {
  Text name;
  DoorSys door;
  Config config;
};

Caller set_up(const std::string& head) {
  std::vector<std::string> words = fuzz::model_lines(head);
  words.resize(8);
  Caller c;
  c.name = words[0];
  c.door.level_text = words[1];
  for (size_t i = 0; i < 6; ++i) c.config.checked_levels[i] = words[2 + i].empty() ? "0" : words[2 + i];
  c.config.work_directory = "";
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto pieces = fuzz::split_pieces(data, size, 3);
  fuzz::reset_sandbox();
  if (pieces[1]) fuzz::put("TRVUSER.DAT", *pieces[1]);
  const int flags = pieces[2] && !pieces[2]->empty() ? static_cast<unsigned char>((*pieces[2])[0]) : 0;
  fuzz::FuzzPlatform fp;
  DoorRun run(fp.platform);
  const Caller c = set_up(*pieces[0]);

  const std::string old = pieces[1].value_or("");
  std::vector<std::string> lines = fuzz::model_lines(old);
  std::optional<Text> found;
  try {
    found = find_user_record(run, c.config, c.name);
  } catch (const TorvaError& error) {
    FUZZ_CHECK(error.number() == (pieces[1] ? kInputPastEnd : kFileNotFound));
    FUZZ_CHECK(!pieces[1] || lines.empty());
    return 0;
  }
  long at = first_match(lines, c.config, c.name);
  FUZZ_CHECK(found.has_value() == (at >= 0));

  if (!found) {
    if (!trackable(c.config, c.name, c.door)) return 0;
    append_user_record(run, c.config, c.name, c.door);
    std::string record = c.door.level_text + "," + c.name + ";00000;" + c.door.message_total_text;
    // Every DOS end mark goes, so that a DOS reader reads the new record.
    const std::string kept = without_end_marks(old);
    bool ended = kept.empty() || kept.back() == '\r' || kept.back() == '\n';
    FUZZ_CHECK(fuzz::get("TRVUSER.DAT") == kept + (ended ? "" : "\r\n") + record + "\r\n");
    return 0;
  }
  FUZZ_CHECK(*found == lines[static_cast<size_t>(at)]);
  try {
    caller_record(*found);
  } catch (const TorvaError& error) {
    FUZZ_CHECK(error.number() == kOverflow);  // a count field such as 9E999
    return 0;
  }

  // Another node's new record arrives between the lookup and the rewrite.
  std::string now = old;
  if (flags & 1) {
    // As append_user_record adds it: on a line of its own.
    if (!now.empty() && now.back() != '\r' && now.back() != '\n') now += "\r\n";
    now += "20,ANOTHER NODE;00001;7\r\n";
    fuzz::put("TRVUSER.DAT", now);
    lines = fuzz::model_lines(now);
    at = first_match(lines, c.config, c.name);
  }
  const RewritePass pass = flags & 2 ? RewritePass::after_check : RewritePass::counting;
  try {
    rewrite_user_record(run, c.config, c.name, c.door, pass);
  } catch (...) {
    FUZZ_CHECK(!"the rewrite of a record that is there must not fail");
  }
  const std::string written = fuzz::get("TRVUSER.DAT").value_or("");
  FUZZ_CHECK(written.find('\x1a') == std::string::npos);
  std::vector<std::string> after = fuzz::model_lines(written);
  FUZZ_CHECK(after.size() == lines.size());
  // Every other line stays on its line, without its DOS end marks.
  const std::string moved = lines[static_cast<size_t>(at)];
  for (size_t k = 0; k < lines.size(); ++k)
    if (k != static_cast<size_t>(at)) FUZZ_CHECK(after[k] == without_end_marks(lines[k]));
  // The key goes back as found: the level text too (010 stays 010).
  const std::string key = moved.substr(0, moved.find(';') + 1);
  // The count is the whole field up to the next ";", the base the rest of
  // the line, as the record stands at the rewrite; a value past 32 bits
  // stands for the end of the range.
  auto value_of = [](const std::string& field) {
    const double value = number_value(field);
    return value >= 2147483647.0 ? 2147483647 : value <= -2147483648.0 ? -2147483647 - 1 : to_int32(value);
  };
  const size_t count_start = moved.find(';') + 1, count_end = moved.find(';', count_start);
  const std::string count_field = moved.substr(count_start,
                                               count_end == std::string::npos ? count_end : count_end - count_start);
  const std::string base_field = count_end == std::string::npos ? "" : moved.substr(count_end + 1);
  const std::int32_t count = value_of(count_field);
  Text counted = count_text(count >= 99999 ? 99999 : count + 1);
  // The base as it stands, or its number where it holds a mark.
  const std::string base = holds_end_mark(base_field) ? plain_digits(value_of(base_field)) : base_field;
  FUZZ_CHECK(after[static_cast<size_t>(at)] == key + counted + ";" + base);
  FUZZ_CHECK(fuzz::sandbox_names() == std::vector<std::string>{"TRVUSER.DAT"});
  return 0;
}
