// What the host's batch files say to the door: the lines that run it, and
// how a line reads to the host's command interpreter.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/text.h"

namespace torva {

// The configuration the installer's form writes (its name as the form takes
// it from "torva config trv.cfg", upper-cased) and the one the batch lines
// it adds run the door with.
inline constexpr std::string_view kFormFile = "TRV.CFG";
// The log-on line the installer adds to SFSEC<level>.BAT, and the door line
// and remark it puts under the door's label in SF.BAT.
inline constexpr std::string_view kLogonLine = "TORVA TRV.CFG";
inline constexpr std::string_view kDoorLine = "TORVA TRV.CFG /D";
inline constexpr std::string_view kDoorRemark = "REM Please Refer to TORVA.DOC if you come across any problems";

// The command word of a batch line (after blanks and an "@"), as written;
// `text` is left holding what follows it.
std::string_view command_word(std::string_view& text);
// Whether the line is a jump (GOTO).
bool is_goto(std::string_view line);
// Whether the line is a label: its first word, after blanks, starts with ":".
bool is_label(std::string_view line);
// The label a line is, as the host's interpreter takes it: the word after
// the ":", upper case (labels match whatever their letter case). Nothing
// for a line that is no label.
std::optional<std::string> label_of(std::string_view line);
// Whether a batch line starts a program of its own: neither a command the
// command interpreter carries out itself nor TORVA (IF conditions are
// looked through to their command).
bool starts_other_program(std::string_view line);

// The longest batch line the host runs. DOS itself cut a line at 127
// characters; this leaves room for every line the installer writes (a
// delete line names a display file of up to 255 characters twice) and for
// the longer lines of other command interpreters, and stops a line of
// hundreds of thousands of characters before anything works through it.
inline constexpr size_t kLongestBatchLine = 1024;
// A line of a batch file's text (see batch_text) longer than that: the
// first one, its number from 1 and its length.
struct LongLine {
  long number = 0;
  size_t length = 0;
};
std::optional<LongLine> first_long_line(std::string_view batch);
// The one line that says so, after the file's name and the line's number.
std::string long_line_text(size_t length);

// What a batch line runs the door with, when it runs TORVA (in any case,
// with ".EXE", after an "@", with a path before the name), read as the door
// reads its tail: the configuration named ("" for none) and whether the
// door switch "/D" follows it (see dos/command_tail.h).
struct DoorCommand {
  bool torva = false;
  Text config;
  bool door_switch = false;
};
DoorCommand door_command(std::string_view line);
// Whether the line runs TORVA as a door ("/D"), in any of those forms and
// with any configuration: the rule that finds the door line in SF.BAT, as
// first_logon_line finds the log-on line.
bool runs_door(std::string_view line);
// The line the installer adds to SFINIT.BAT for each display file, so that
// a panel left from an earlier call is not shown after the board restarts.
std::string cleanup_line(std::string_view display_file);
// Whether a batch line is that line in a form the host runs the same: any
// letter case, any blanks between the words.
bool is_cleanup_line(std::string_view line, std::string_view display_file);
// Whether the batch file's text (see batch_text) holds that line.
bool has_cleanup_line(std::string_view batch, std::string_view display_file);

// The first line of a batch file's text (see batch_text) that runs the door
// at log-on: TORVA in any of the forms above, without "/D".
std::optional<std::string_view> first_logon_line(std::string_view batch);

}  // namespace torva
