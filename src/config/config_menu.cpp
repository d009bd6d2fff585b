// The configuration form: a blue box drawn through the console device, the
// fifteen settings asked from top to bottom (Up goes back, Esc leaves
// without saving), saved as typed. An answer the door would read as another
// value than the one typed is refused at its field. When the file is there
// already, each answer starts as its current line.
#include "config/config_menu.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/text.h"
#include "console/face.h"
#include "dos/command_line.h"
#include "ratio/config_file.h"

namespace torva {

namespace {

constexpr std::string_view kClosingLine = "                 READ TORVA.DOC IF YOU COME ACROSS ANY PROBLEMS";

// An answer's columns: from 51 up to the box's right border at 78.
constexpr int kFieldWidth = 27;

constexpr char kVertical = '\xB3', kHorizontal = '\xC4';

std::string box_line(std::string_view start, char left, char fill, char right, std::string_view end) {
  std::string line;
  line += kEsc;
  line += start;
  line += left;
  line += std::string(76, fill);
  line += right;
  line += kEsc;
  line += end;
  return line;
}

// Black lines on a blue inside, 78 columns by 21 rows; each line goes back
// to a black background before its end so nothing right of the box turns blue.
void draw_box(Files& files) {
  TextFile screen = files.open("cons:", FileMode::write);
  screen.write_line(box_line("[0;30;44m", '\xDA', kHorizontal, '\xBF', "[40m"));
  const std::string side = box_line("[44m", kVertical, ' ', kVertical, "[40m");
  screen.write_line(side);
  screen.write_line(box_line("[44m", '\xC3', kHorizontal, '\xB4', "[40m"));
  for (int row = 4; row <= 20; ++row) screen.write_line(side);
  screen.write_line(box_line("[44m", '\xC0', kHorizontal, '\xD9', "[0m"));
  screen.commit();
}

// A line longer than the line editor takes could be neither shown nor
// kept as it stands.
void refuse_lines_too_long(const ConfigAnswers& lines, std::string_view name) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].size() <= Console::kLongestLine) continue;
    throw ProgramExit{ExitStatus::refused, "torva: line " + std::to_string(i + 1) + " of " + std::string(name) +
                                               " is longer than the form's " + std::to_string(Console::kLongestLine) +
                                               " characters; shorten it in a text editor, or remove the file"};
  }
}

// The rows inside the box above and below the fields: the keys the form
// takes, and the line that says what an answer wants.
constexpr int kKeyRow = kConfigFormRow;
constexpr int kMessageRow = kConfigFormRow + kConfigLines + 1;
constexpr int kLineColumn = 3;
constexpr int kLineWidth = 75;  // up to the column before the right border
constexpr std::string_view kKeyLine = "Enter next    Up back    Esc leaves without saving";

// Puts `text` on a row inside the box, blanks after it to the border.
void show_in_box(Console& console, int row, std::string_view text, int fg) {
  console.set_colour(fg, 1);
  console.print_in_place(row, kLineColumn, kLineWidth, text);
}

// Blanks again, black on blue as the box's inside, once the form is done.
void clear_box_lines(Console& console) {
  show_in_box(console, kKeyRow, "", 0);
  show_in_box(console, kMessageRow, "", 0);
}

// On a new file, the message line of each field.
Text example_line(const ConfigLine& line) {
  return "Example: " + std::string(line.example) + " (" + std::string(line.about) + ")";
}

// Why the form will not take an answer: the door would read it as another
// value than the one typed, or not at all. Nothing when it takes it.
std::optional<Text> answer_fault(const ConfigLine& line, std::string_view answer) {
  const Text such_as = "such as " + std::string(line.example);
  switch (line.rule) {
    case AnswerRule::free: return std::nullopt;
    case AnswerRule::level_or_none:
      if (answer.empty() || answer == "0") return std::nullopt;
      if (std::optional<Text> reason = level_reason(answer)) {
        return "The level " + *reason + ": type digits alone, or 0 for none";
      }
      return std::nullopt;
    case AnswerRule::level:
      if (std::optional<Text> reason = level_reason(answer)) {
        return "The level " + *reason + ": type digits alone, " + such_as;
      }
      return std::nullopt;
    case AnswerRule::number: break;
  }
  const NumberAnswer read = read_number_answer(answer, line.least);
  const Text type = "type a whole number, " + such_as;
  switch (read.fault) {
    case NumberAnswer::Fault::none: return std::nullopt;
    case NumberAnswer::Fault::empty: return "The door needs a number here: " + type;
    case NumberAnswer::Fault::out_of_range: return "Too large for the door: " + type;
    case NumberAnswer::Fault::below_least: return "It must be " + std::to_string(line.least) + " or more: " + type;
    case NumberAnswer::Fault::not_whole: break;
  }
  const Text reads = "the door reads " + std::to_string(read.value);
  if (!line.prompt.empty() && skip_blanks(answer).starts_with(line.prompt)) {
    return "Type the number after " + std::string(line.prompt) + " alone, " + such_as + " (" + reads + ")";
  }
  return "Not a whole number (" + reads + "): type one, " + such_as;
}

// Esc: the form is left, and the file stays as it was (or is not made).
[[noreturn]] void leave_without_saving(Console& console, std::string_view name, bool existed) {
  clear_box_lines(console);
  console.move_cursor(kMessageRow + 2, 1);
  console.set_colour(7, 0);
  const char* installer = std::getenv(kFormOfInstaller);
  throw ProgramExit{ExitStatus::not_done, installer && *installer
                                              ? std::string()
                                              : "torva: the form was left with Esc; nothing was saved, and " +
                                                    std::string(name) + (existed ? " is as it was" : " was not made")};
}

// The box, its title and labels, and the current values when there are any.
void draw_form(Console& console, Files& files, const std::optional<ConfigAnswers>& current) {
  console.clear_screen();
  draw_box(files);
  console.move_cursor(2, 30);
  console.set_colour(12, 1);
  console.print_line("CONFIGURATION MENU");
  console.set_colour(15, 1);
  for (size_t i = 0; i < kConfigTable.size(); ++i) {
    console.move_cursor(kConfigFormRow + 1 + static_cast<int>(i), 3);
    console.print_line(kConfigTable[i].label);
  }

  console.set_colour(13, 1);
  if (current) {
    // The whole of the current configuration at a glance, before the first question.
    for (size_t i = 0; i < kConfigTable.size(); ++i) {
      console.move_cursor(kConfigFormRow + 1 + static_cast<int>(i), 51);
      console.print_field(kConfigTable[i].prompt, (*current)[i], kFieldWidth);
    }
  }
  show_in_box(console, kKeyRow, kKeyLine, 11);
}

// The fifteen answers, each taken as the door will read it. Each starts as
// its current line; Up goes back to the one above with what was typed
// kept, and an answer the door would read as another value keeps the
// cursor in its field until it is mended. Esc leaves the command.
ConfigAnswers ask_answers(Console& console, const std::optional<ConfigAnswers>& current, std::string_view name) {
  ConfigAnswers answers = current ? *current : ConfigAnswers{};
  std::optional<Text> refused;
  for (size_t i = 0; i < kConfigTable.size();) {
    const ConfigLine& line = kConfigTable[i];
    if (refused) {
      show_in_box(console, kMessageRow, *refused, 14);
    } else {
      show_in_box(console, kMessageRow, current ? Text() : example_line(line), 15);
    }
    console.move_cursor(kConfigFormRow + 1 + static_cast<int>(i), 51);
    console.set_colour(13, 1);
    std::string key;
    answers[i] = console.read_form_field(line.prompt, answers[i], kFieldWidth, key);
    refused.reset();
    if (key == kEscapeKey) leave_without_saving(console, name, current.has_value());
    if (key != kEnterKey) {
      if (i > 0) --i;
      continue;
    }
    refused = answer_fault(line, answers[i]);
    if (!refused) ++i;
  }
  return answers;
}

// The closing lines under the box, with the file's path.
void show_saved(Console& console, const Text& path, bool with_notes) {
  clear_box_lines(console);
  // The two empty lines take the cursor from below the last field to the
  // row under the box.
  console.move_cursor(kMessageRow, 1);
  console.set_colour(12, 0);
  console.print_line();
  console.print_line();
  console.print_line(kClosingLine);
  console.set_colour(7, 0);
  // On one row, so that the box does not scroll away: a long path is shown
  // by its end.
  const Text saved = "Saved the fifteen settings" + std::string(with_notes ? ", and the notes below them," : "") +
                     " to ";
  const size_t room = kColumns - saved.size();
  console.print_line(saved + (path.size() <= room ? path : "..." + path.substr(path.size() - (room - 3))));
}

}  // namespace

void run_config(Platform& platform, std::string_view tail) {
  // Whatever follows "CONFIG" and one separating character.
  const Text name = middle_part(tail, 8);
  // Refused before the form is drawn, so that nobody types fifteen answers
  // that cannot be saved.
  if (name.empty()) raise_error(kBadFileName, "no file name after CONFIG");
  Console& console = platform.console;
  if (!console.fits(25, 80)) {
    throw ProgramExit{
        ExitStatus::refused,
        "torva: the configuration form needs a screen of 80 columns by 25 rows; enlarge the window and try again"};
  }

  // The current values, read before anything is drawn: a file the form
  // cannot read or show is refused while nothing has been typed.
  const std::optional<ConfigText> file = read_config_text(platform.disk, name);
  const std::optional<ConfigAnswers> current = file ? std::optional(file->lines) : std::nullopt;
  if (current) refuse_lines_too_long(*current, name);
  // Kept below the fifteen lines as they were.
  const Text notes = file ? file->notes : Text();

  draw_form(console, platform.files, current);
  const ConfigAnswers answers = ask_answers(console, current, name);
  write_config(platform, name, answers, notes);
  show_saved(console, platform.disk.resolve(name), !notes.empty());
}

}  // namespace torva
