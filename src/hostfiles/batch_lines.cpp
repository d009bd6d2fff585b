/*
 * Reads single batch lines much as the command interpreter would and answers questions about them.
 * The command tests start from command_word, which takes one word off the front of a view and
 * leaves the rest, so repeated calls walk along a line. door_command builds on it to describe a
 * TORVA line, and the tests for door and log-on lines go by its answer. The cleanup line is
 * recognised by comparing with the text that cleanup_line writes, so the two stay in step.
 */
#include "hostfiles/batch_lines.h"

#include <array>
#include <vector>

#include "dos/command_line.h"
#include "dos/command_names.h"
#include "dos/command_tail.h"
#include "dos/programs.h"
#include "hostfiles/host_text.h"

namespace torva {

std::string_view command_word(std::string_view& text) {
  text = skip_blanks(text);
  // Takes off a single "@". "@ECHO off" gives "ECHO" and leaves " off", whose blank the next call
  // skips.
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

std::optional<std::string> label_of(std::string_view line) {
  line = skip_blanks(line);
  if (line.empty() || line.front() != ':') return std::nullopt;
  return upper_case(first_word(line.substr(1)).word);
}

bool starts_other_program(std::string_view line) {
  static constexpr std::array<std::string_view, 30> kBuiltIn = {"BREAK", "CD",   "CHDIR", "CLS",    "COPY",   "CTTY",
                                                                "DATE",  "DEL",  "DIR",   "ECHO",   "ERASE",  "EXIT",
                                                                "GOTO",  "MD",   "MKDIR", "PATH",   "PAUSE",  "PROMPT",
                                                                "RD",    "REM",  "REN",   "RENAME", "RMDIR",  "SET",
                                                                "SHIFT", "TIME", "TYPE",  "VER",    "VERIFY", "VOL"};
  std::string word = upper_case(command_word(line));
  // Through every IF in turn, however many a line holds.
  while (word == "IF") {
    // Each pass drops one IF with its condition. In "IF NOT EXIST A.TXT DEL B.TXT" it takes NOT,
    // EXIST and A.TXT, which leaves DEL. A comparison such as "%1==X" is one word and needs no
    // further step. A line that runs out gives an empty word, which ends the loop.
    std::string condition = upper_case(command_word(line));
    if (condition == "NOT") condition = upper_case(command_word(line));
    if (condition == "EXIST" || condition == "ERRORLEVEL") command_word(line);
    word = upper_case(command_word(line));
  }
  if (word.empty() || word.front() == ':' || word.starts_with("ECHO.")) return false;
  const std::string name = upper_case(split_name(word).last);
  if (name == "TORVA" || name == "TORVA.EXE") return false;
  for (std::string_view built_in : kBuiltIn) {
    // Compared with the whole word, path included, so "C:\BIN\MD" counts as a program though "MD"
    // does not.
    if (word == built_in) return false;
  }
  return true;
}

std::optional<LongLine> first_long_line(std::string_view batch) {
  long number = 0;
  for (std::string_view rest = batch; !rest.empty();) {
    const HostLine line = take_host_line(rest);
    ++number;
    // A line of exactly 1024 characters passes and one of 1025 is reported; the line end is not
    // counted.
    if (line.text.size() > kLongestBatchLine) return LongLine{number, line.text.size()};
  }
  return std::nullopt;
}

std::string long_line_text(size_t length) {
  return "is " + std::to_string(length) + " characters long, more than the " + std::to_string(kLongestBatchLine) +
         " a batch line may have";
}

DoorCommand door_command(std::string_view line) {
  DoorCommand command;
  // This must come before the tail is split, as command_word moves `line` past the name. Only the
  // last part of a path counts, so "@C:\BBS\torva.exe" matches.
  const std::string name = upper_case(split_name(command_word(line)).last);
  if (name != "TORVA" && name != "TORVA.EXE") return command;
  command.torva = true;
  // The tail as the door is handed it: the words, one blank between them.
  std::string tail;
  for (const std::string& word : split_tail(line)) tail += (tail.empty() ? "" : " ") + word;
  command.config = door_config_name(tail);
  command.door_switch = door_switch_position(tail) > 0;
  return command;
}

bool runs_door(std::string_view line) {
  const DoorCommand command = door_command(line);
  return command.torva && command.door_switch;
}

std::optional<std::string_view> first_logon_line(std::string_view batch) {
  for (std::string_view rest = batch_text(batch); !rest.empty();) {
    const std::string_view line = take_host_line(rest).text;
    const DoorCommand command = door_command(line);
    // The line returned is a view, so the batch file's bytes must outlive it.
    if (command.torva && !command.door_switch) return line;
  }
  return std::nullopt;
}

std::string cleanup_line(std::string_view display_file) {
  return "IF EXIST " + std::string(display_file) + " DEL " + std::string(display_file);
}

bool is_cleanup_line(std::string_view line, std::string_view display_file) {
  std::string joined;
  // Joining with single blanks evens out the spacing, so "if  exist a.ans  del a.ans" matches for
  // A.ANS.
  for (const std::string& word : split_words(line)) joined += (joined.empty() ? "" : " ") + word;
  return upper_case(joined) == upper_case(cleanup_line(display_file));
}

bool has_cleanup_line(std::string_view batch, std::string_view display_file) {
  for (std::string_view rest = batch; !rest.empty();)
    if (is_cleanup_line(take_host_line(rest).text, display_file)) return true;
  return false;
}

}  // namespace torva
