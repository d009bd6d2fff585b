// The configuration form: a blue box drawn through the console device, the
// fifteen settings asked once each from top to bottom, saved as typed. When
// the file is there already, each answer starts as its current line.
#include "config/config_menu.h"

#include <optional>
#include <string>
#include <string_view>

#include "frame/error.h"
#include "frame/text.h"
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
  files.open_text("cons:", 1, FileMode::write);
  files.write_line(1, box_line("[0;30;44m", '\xDA', kHorizontal, '\xBF', "[40m"));
  const std::string side = box_line("[44m", kVertical, ' ', kVertical, "[40m");
  files.write_line(1, side);
  files.write_line(1, box_line("[44m", '\xC3', kHorizontal, '\xB4', "[40m"));
  for (int row = 4; row <= 20; ++row) files.write_line(1, side);
  files.write_line(1, box_line("[44m", '\xC0', kHorizontal, '\xD9', "[0m"));
  files.close_file(1);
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

}  // namespace

void run_config(Platform& platform, std::string_view tail) {
  // Whatever follows "CONFIG" and one separating character.
  const Text name = middle_part(tail, 8);
  // Refused before the form is drawn, so that nobody types fifteen answers
  // that cannot be saved.
  if (name.empty()) raise_error(kBadFileName, "no file name after CONFIG");
  Console& console = platform.console;
  if (!console.fits(25, 80)) {
    throw ProgramExit{ExitStatus::refused,
                      "torva: the configuration form needs a screen of 80 columns by 25 rows; enlarge the window and try again"};
  }

  // The current values, read before anything is drawn: a file the form
  // cannot read or show is refused while nothing has been typed.
  const std::optional<ConfigAnswers> current = read_config_lines(platform.files, name);
  if (current) refuse_lines_too_long(*current, name);
  // Kept below the fifteen lines as they were.
  const Text notes = current ? config_notes(platform, name) : Text();

  console.clear_screen();
  draw_box(platform.files);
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
  ConfigAnswers answers{};
  for (size_t i = 0; i < kConfigTable.size(); ++i) {
    console.move_cursor(kConfigFormRow + 1 + static_cast<int>(i), 51);
    answers[i] = console.read_console_line(kConfigTable[i].prompt, current ? (*current)[i] : Text(), kFieldWidth);
  }
  write_config(platform, name, answers, notes);

  console.set_colour(12, 0);
  console.print_line();
  console.print_line();
  console.print_line(kClosingLine);
}

}  // namespace torva
