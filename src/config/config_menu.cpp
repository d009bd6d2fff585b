// The configuration form: a blue box drawn through the console device, the
// fifteen settings asked once each from top to bottom, saved as typed.
#include <array>
#include <string>
#include <string_view>

#include "frame/error.h"
#include "frame/modes.h"
#include "frame/text.h"
#include "ratio/config_file.h"

namespace torva {

namespace {

// Right-aligned so that every label ends in column 49.
constexpr std::array<std::string_view, kConfigLines> kLabels = {
    "   Drive, Path & Filename To Ansi Display File:",
    "  Drive, Path & Filename To Ascii Display File:",
    "   Security Level Given If TRVUSER.DAT Deleted:",
    "  Security Level To Give Users Who Violate TRV:",
    "                               POST CALL RATIO:",
    "Calls A User Must Make Before TORVA Checks TRV:",
    " Ansi Path & Display File To Show If Skips TRV:",
    "Ascii Path & Display File To Show If Skips TRV:",
    "Spitfire Work Directory: (include trailing '\\')",
    "                 First Security Level To Check:",
    "(Put 0 For None)Second Security Level To Check:",
    "(Put 0 For None) Third Security Level To Check:",
    "(Put 0 For None) Forth Security Level To Check:",
    "(Put 0 For None) Fifth Security Level To Check:",
    "(Put 0 For None) Sixth Security Level To Check:",
};
constexpr int kRatioField = 5;  // typed after the prompt "1:"
constexpr std::string_view kClosingLine = "                 READ TORVA.DOC IF YOU COME ACROSS ANY PROBLEMS";

constexpr char kEsc = 27;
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

  console.clear_screen();
  draw_box(platform.files);
  console.move_cursor(2, 30);
  console.set_colour(12, 1);
  console.print_line("CONFIGURATION MENU");
  console.set_colour(15, 1);
  for (int i = 1; i <= kConfigLines; ++i) {
    console.move_cursor(4 + i, 3);
    console.print_line(kLabels[static_cast<size_t>(i - 1)]);
  }

  console.set_colour(13, 1);
  ConfigAnswers answers{};
  for (int i = 1; i <= kConfigLines; ++i) {
    console.move_cursor(4 + i, 51);
    answers[static_cast<size_t>(i - 1)] = console.read_console_line(i == kRatioField ? "1:" : "");
  }
  write_config(platform, name, answers);

  console.set_colour(12, 0);
  console.print_line();
  console.print_line();
  console.print_line(kClosingLine);
}

}  // namespace torva
