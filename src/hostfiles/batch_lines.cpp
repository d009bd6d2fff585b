#include "hostfiles/batch_lines.h"

#include <array>
#include <vector>

#include "frame/programs.h"

namespace torva {

namespace {

std::string_view skip_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

}  // namespace

std::string_view command_word(std::string_view& text) {
  text = skip_blanks(text);
  if (!text.empty() && text.front() == '@') text = skip_blanks(text.substr(1));
  size_t end = text.find_first_of(" \t");
  std::string_view word = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end);
  return word;
}

bool is_goto(std::string_view line) { return upper_case(command_word(line)) == "GOTO"; }

bool is_label(std::string_view line) {
  line = skip_blanks(line);
  return !line.empty() && line.front() == ':';
}

bool starts_other_program(std::string_view line) {
  static constexpr std::array<std::string_view, 30> kBuiltIn = {
      "BREAK", "CD",    "CHDIR", "CLS",    "COPY",  "CTTY", "DATE",   "DEL",   "DIR",    "ECHO",
      "ERASE", "EXIT",  "GOTO",  "MD",     "MKDIR", "PATH", "PAUSE",  "PROMPT", "RD",    "REM",
      "REN",   "RENAME", "RMDIR", "SET",   "SHIFT", "TIME", "TYPE",   "VER",   "VERIFY", "VOL"};
  std::string word = upper_case(command_word(line));
  if (word == "IF") {
    std::string_view rest = line;
    std::string condition = upper_case(command_word(rest));
    if (condition == "NOT") condition = upper_case(command_word(rest));
    if (condition == "EXIST" || condition == "ERRORLEVEL") command_word(rest);
    return starts_other_program(rest);
  }
  if (word.empty() || word.front() == ':' || word.starts_with("ECHO.")) return false;
  if (word == "TORVA" || word == "TORVA.EXE") return false;
  for (std::string_view built_in : kBuiltIn) {
    if (word == built_in) return false;
  }
  return true;
}

DoorCommand door_command(std::string_view line) {
  std::vector<std::string> words = split_tail(line);
  DoorCommand command;
  if (words.empty()) return command;
  std::string first = upper_case(words[0]);
  if (!first.empty() && first.front() == '@') first.erase(0, 1);
  if (first != "TORVA" && first != "TORVA.EXE") return command;
  command.torva = true;
  if (words.size() >= 2) command.config = words[1];
  command.door_switch = words.size() == 3 && upper_case(words[2]) == "/D";
  if (words.size() > 3 || (words.size() == 3 && !command.door_switch)) command.config += " ...";
  return command;
}

}  // namespace torva
