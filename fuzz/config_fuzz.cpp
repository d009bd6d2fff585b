// The configuration read over arbitrary bytes, held to a model of the
// fifteen lines written apart from the program: it ends in error 62 or 6
// exactly where the model says, or gives the file's lines and the numbers
// the model works out; every other reader (split_config) takes the same
// bytes as the same lines, with the notes after the fifteenth kept byte for
// byte; and fifteen answers the form saves come back from the door run's
// read as typed.
#include <optional>

#include "base/error.h"
#include "ratio/config_file.h"
#include "sandbox.h"

using namespace torva;

namespace {

// What a numeric text comes to by the model: a value, an error number, or
// nothing known (more significant digits than a double keeps, where the
// program's rounding through a double may differ from the exact one).
struct Outcome {
  std::int32_t value = 0;
  int error = 0;  // 62 or 6; 0 for a value
  bool known = true;
};
const Outcome kUnknown{0, 0, false};

Outcome value_of(long long value) { return {static_cast<std::int32_t>(value)}; }
Outcome error_of(int error) { return {0, error}; }

// The value of a text as BASIC's VAL reads it, rounded half to even into
// 32 bits, worked out on the decimal digits themselves: blanks, tabs and line
// feeds are dropped, then an optional sign, digits with at most one point
// (at least one digit, else 0), and an optional exponent E or e with its
// own sign and digits.
Outcome model_value(std::string_view text) {
  std::string clean;
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n') clean += c;
  }
  size_t i = 0;
  bool negative = false;
  if (i < clean.size() && (clean[i] == '+' || clean[i] == '-')) negative = clean[i++] == '-';
  std::string digits;    // every digit, the point left out
  long long point = -1;  // digits before the point
  while (i < clean.size()) {
    if (clean[i] >= '0' && clean[i] <= '9') {
      digits += clean[i];
    } else if (clean[i] == '.' && point < 0) {
      point = static_cast<long long>(digits.size());
    } else {
      break;
    }
    ++i;
  }
  if (digits.empty()) return value_of(0);
  if (point < 0) point = static_cast<long long>(digits.size());
  long long exponent = 0;
  if (i < clean.size() && (clean[i] == 'E' || clean[i] == 'e')) {
    size_t j = i + 1;
    bool down = false;
    if (j < clean.size() && (clean[j] == '+' || clean[j] == '-')) down = clean[j++] == '-';
    for (; j < clean.size() && clean[j] >= '0' && clean[j] <= '9'; ++j) {
      exponent = std::min(exponent * 10 + (clean[j] - '0'), 1000000000LL);
    }
    if (down) exponent = -exponent;
  }
  // The value is 0.DIGITS times ten to the power `point + exponent`.
  size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return value_of(0);
  size_t last = digits.find_last_not_of('0');
  std::string significant = digits.substr(first, last - first + 1);
  long long magnitude = point + exponent - static_cast<long long>(first);  // digits before the point
  if (significant.size() > 14) return kUnknown;
  if (magnitude > 11) return error_of(kOverflow);
  if (magnitude < 0) return value_of(0);  // below 0.1
  std::string whole = significant.substr(0, std::min<size_t>(significant.size(), static_cast<size_t>(magnitude)));
  whole.append(static_cast<size_t>(magnitude) - whole.size(), '0');
  std::string fraction = significant.size() > whole.size() && magnitude >= 0
                             ? significant.substr(static_cast<size_t>(magnitude))
                             : std::string();
  long long value = whole.empty() ? 0 : std::stoll(whole);
  bool half = !fraction.empty() && fraction[0] == '5' && fraction.size() == 1;
  bool above_half = !fraction.empty() && (fraction[0] > '5' || (fraction[0] == '5' && fraction.size() > 1));
  if (above_half || (half && value % 2 == 1)) ++value;
  if (negative) value = -value;
  if (value < -2147483648LL || value > 2147483647LL) return error_of(kOverflow);
  return value_of(value);
}

// A numeric line: its first item after leading blanks, up to a blank, a
// comma or the end; a line of blanks only is error 62.
Outcome model_line_number(std::string_view line) {
  size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return error_of(kInputPastEnd);
  line.remove_prefix(start);
  return model_value(line.substr(0, line.find_first_of(" ,")));
}

struct Expected {
  int error = 0;      // the error the read must end in, 0 for none
  bool known = true;  // false: the model cannot tell
  std::int32_t violator = 0, ratio = 0, calls = 0;
};

// The read goes line by line: a missing line is error 62 where it is
// missed, and each number is converted as soon as its line is read.
Expected model_config(const std::vector<std::string>& lines) {
  Expected e;
  const struct {
    size_t line;
    Outcome (*model)(std::string_view);
    std::int32_t* value;
  } numbers[] = {{3, model_value, &e.violator}, {4, model_line_number, &e.ratio}, {5, model_line_number, &e.calls}};
  for (const auto& n : numbers) {
    if (lines.size() <= n.line) {
      e.error = kInputPastEnd;
      return e;
    }
    Outcome o = n.model(lines[n.line]);
    if (!o.known || o.error != 0) {
      e.known = o.known;
      e.error = o.error;
      return e;
    }
    *n.value = o.value;
  }
  if (lines.size() < 15) e.error = kInputPastEnd;
  return e;
}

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

// Reads the file back and holds the outcome to the model of `lines`.
void check_read(fuzz::FuzzPlatform& fp, const std::vector<std::string>& lines) {
  DoorRun run(fp.platform);
  Expected expected = model_config(lines);
  int error = 0;
  Config config;
  try {
    config = read_config(run, "TRV.CFG");
  } catch (const TorvaError& raised) {
    error = raised.number();
  }
  FUZZ_CHECK(error == kInputPastEnd || error == kOverflow || error == 0);
  if (!expected.known) return;
  FUZZ_CHECK(error == expected.error);
  if (error != 0) return;
  FUZZ_CHECK(texts_of(config) == text_lines(lines));
  FUZZ_CHECK(config.violator_value == expected.violator);
  FUZZ_CHECK(config.required_ratio == expected.ratio);
  FUZZ_CHECK(config.calls_before_check == expected.calls);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  fuzz::reset_sandbox();
  fuzz::put("TRV.CFG", bytes);
  fuzz::FuzzPlatform fp;
  check_read(fp, fuzz::model_lines(bytes));
  const std::vector<std::string> model = fuzz::model_lines(bytes);
  const ConfigText text = split_config(bytes);
  FUZZ_CHECK(text.present == std::min(model.size(), static_cast<size_t>(kConfigLines)));
  for (size_t i = 0; i < text.lines.size(); ++i) FUZZ_CHECK(text.lines[i] == (i < model.size() ? model[i] : ""));
  FUZZ_CHECK(bytes.ends_with(text.notes));
  if (!text.notes.empty()) {
    const std::vector<std::string> head = fuzz::model_lines(std::string_view(bytes).substr(0, bytes.size() -
                                                                                                  text.notes.size()));
    FUZZ_CHECK(head.size() == static_cast<size_t>(kConfigLines));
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
  check_read(fp, std::vector<std::string>(answers.begin(), answers.end()));
  return 0;
}
