// The configuration read over arbitrary bytes: it ends in error 62 or 6 or
// gives exactly the file's lines; and fifteen answers the form saves come
// back from the door run's read as typed.
#include "frame/error.h"
#include "frame/numbers.h"
#include "ratio/config_file.h"
#include "sandbox.h"

using namespace torva;

namespace {

std::vector<Text> texts_of(const Config& c) {
  std::vector<Text> texts = {c.ansi_display_file, c.ascii_display_file, c.level_if_user_file_deleted,
                             c.violator_level,    c.ansi_skip_file,     c.ascii_skip_file,
                             c.work_directory};
  texts.insert(texts.end(), c.checked_levels.begin(), c.checked_levels.end());
  return texts;
}

// The thirteen text lines of fifteen: all but the two numbers.
std::vector<Text> text_lines(const std::vector<std::string>& lines) {
  std::vector<Text> texts(lines.begin(), lines.begin() + 4);
  texts.insert(texts.end(), lines.begin() + 6, lines.begin() + 15);
  return texts;
}

// Reads the file; the error number, or 0.
int read_back(fuzz::FuzzPlatform& fp, DoorRun& run) {
  run.config_name = "TRV.CFG";
  try {
    read_config(run);
  } catch (const TorvaError& error) {
    fp.platform.files.close_all();
    FUZZ_CHECK(error.number() == kInputPastEnd || error.number() == kOverflow);
    return error.number();
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  fuzz::reset_sandbox();
  fuzz::put("TRV.CFG", bytes);
  fuzz::FuzzPlatform fp;
  DoorRun run(fp.platform);
  std::vector<std::string> lines = fuzz::model_lines(bytes);
  if (read_back(fp, run) == 0) {
    FUZZ_CHECK(lines.size() >= 15);
    FUZZ_CHECK(texts_of(run.config) == text_lines(lines));
    FUZZ_CHECK(run.config.required_ratio == config_line_number(lines[4]));
    FUZZ_CHECK(run.config.calls_before_check == config_line_number(lines[5]));
  }

  // The same bytes as fifteen typed answers (an answer holds no line end).
  ConfigAnswers answers{};
  size_t next = 0;
  for (Text& answer : answers) {
    size_t end = std::min(bytes.find('\n', next), bytes.size());
    if (next < bytes.size()) answer = bytes.substr(next, end - next);
    std::erase(answer, '\r');
    next = end + 1;
  }
  write_config(fp.platform, "TRV.CFG", answers);
  DoorRun again(fp.platform);
  int error = read_back(fp, again);
  std::vector<std::string> typed(answers.begin(), answers.end());
  if (error == 0) {
    FUZZ_CHECK(texts_of(again.config) == text_lines(typed));
  } else {
    // A violator level past 32 bits, or a blank or too large ratio or threshold.
    bool bad_number = false;
    try {
      to_int32(number_value(typed[3]));
      config_line_number(typed[4]);
      config_line_number(typed[5]);
    } catch (const TorvaError&) {
      bad_number = true;
    }
    FUZZ_CHECK(bad_number);
  }
  return 0;
}
