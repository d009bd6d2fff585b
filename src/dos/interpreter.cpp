#include "dos/interpreter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/error.h"
#include "base/text.h"
#include "dos/command_line.h"
#include "dos/command_names.h"
#include "dos/command_output.h"
#include "dos/dir_listing.h"
#include "files/file_bytes.h"
#include "files/replace.h"
#include "files/same_file.h"
#include "files/system_calls.h"

namespace torva {

namespace {

const char kNoneCopied[] = "        0 file(s) copied";
const char kOneCopied[] = "        1 file(s) copied";

// What one command works with: the platform's services and the line's output.
struct Shell {
  Console& console;
  Disk& disk;
  Programs& programs;
  CommandOutput& out;
  int& exit_status;  // of the program started, for last_exit_status
};

// The message DOS gives for a failure of this kind.
std::string dos_message(int error_number) {
  switch (error_number) {
    case kFileNotFound: return "File not found";
    case kPathNotFound: return "Path not found";
    case kBadFileName: return "Invalid filename";
    case kDriveNotReady: return "Invalid drive";
    case kDiskFull: return "Insufficient disk space";
    case kPermissionDenied:
    case kAccessError: return "Access denied";
    case kTooManyFiles: return "Too many open files";
    default: return "General failure";
  }
}

std::string trimmed(std::string_view text) {
  text = skip_blanks(text);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::vector<std::string> arguments_of(std::string_view rest) {
  std::vector<std::string> words;
  for (std::string& word : split_words(rest)) {
    if (!is_switch(word)) words.push_back(std::move(word));
  }
  return words;
}

// The copy's sources and its target: names joined by "+", with or without
// blanks around it, are one group; the first group is the sources.
std::vector<std::vector<std::string>> copy_groups(const std::vector<std::string>& words) {
  std::vector<std::vector<std::string>> groups;
  bool joins_next = false;
  for (const std::string& word : words) {
    if (groups.empty() || !(joins_next || word.front() == '+')) groups.emplace_back();
    size_t start = 0;
    while (start <= word.size()) {
      size_t plus = std::min(word.find('+', start), word.size());
      if (plus > start) groups.back().push_back(word.substr(start, plus - start));
      start = plus + 1;
    }
    joins_next = word.back() == '+';
  }
  return groups;
}

void run_copy(Shell& shell, std::string_view rest) {
  std::vector<std::vector<std::string>> groups = copy_groups(arguments_of(rest));
  if (groups.empty() || groups.front().empty()) return shell.out.print_line("Required parameter missing");
  if (groups.size() > 2) return shell.out.print_line("Too many parameters");
  const std::vector<std::string>& sources = groups.front();
  // Every source is read before the target is touched, so a missing source
  // leaves the target as it was, and "copy a+b a" loses nothing.
  // A join copies text, as DOS does: each source up to its own Ctrl-Z end
  // mark. A single source is copied whole, end marks and all.
  const bool joins = sources.size() > 1;
  std::string content;
  for (const std::string& source : sources) {
    if (!shell.disk.exists(source)) {
      shell.out.print_line("File not found - " + source);
      return shell.out.print_line(kNoneCopied);
    }
    std::optional<std::string> bytes = read_whole_file(shell.disk.resolve(source), source);
    if (!bytes) raise_error(kFileNotFound, source);
    std::string_view text = *bytes;
    if (joins) text = text.substr(0, text.find('\x1a'));
    content += text;
  }
  std::string own_name = split_name(sources.front()).last;
  std::string target = groups.size() > 1 ? groups[1].front() : own_name;
  if (shell.disk.is_directory(target)) target += "/" + own_name;
  std::string target_path = shell.disk.resolve(target);
  if (sources.size() == 1 && same_file_at(shell.disk.resolve(sources.front()), target_path)) {
    shell.out.print_line("File cannot be copied onto itself");
    return shell.out.print_line(kNoneCopied);
  }
  if (int error = replace_whole_file(target_path, content); error != 0) {
    shell.out.print_line(dos_message(Disk::error_for(error, target_path)));
    return shell.out.print_line(kNoneCopied);
  }
  shell.out.print_line(kOneCopied);
}

void run_del(Shell& shell, std::string_view rest) {
  std::vector<std::string> names = arguments_of(rest);
  if (names.empty()) return shell.out.print_line("Required parameter missing");
  for (const std::string& name : names) {
    std::vector<std::string> files = matching_files(shell.disk, name);
    if (files.empty()) shell.out.print_line("File not found");
    for (const std::string& path : files) {
      if (sys::unlink(path.c_str()) != 0) shell.out.print_line(dos_message(Disk::error_for(errno, path)));
    }
  }
}

// The names of a directory as DIR sees them. DOS creates the file a listing
// is redirected to before it lists, so a listing into the directory it lists
// names itself, though here the file is only written once the list is whole.
std::vector<std::string> listed_names(Shell& shell, const std::string& directory) {
  std::vector<std::string> names = shell.disk.list(directory);
  const std::string& target = shell.out.file();
  if (target.empty()) return names;
  std::string listed;
  try {
    listed = shell.disk.resolve(directory);
  } catch (const TorvaError&) {
    return names;
  }
  size_t slash = target.rfind('/');
  if (slash == std::string::npos || target.substr(0, std::max<size_t>(slash, 1)) != listed) return names;
  return names_listed_with(shell.disk, directory, target.substr(slash + 1));
}

// Bare names, whatever the switches: the program lists only with /B.
void run_dir(Shell& shell, std::string_view rest) {
  std::vector<std::string> names = arguments_of(rest);
  if (names.size() > 1) return shell.out.print_line("Too many parameters");
  std::string pattern = names.empty() ? "*.*" : names.front();
  NameParts parts = shell.disk.is_directory(pattern) ? NameParts{pattern + "/", "*.*"} : split_name(pattern);
  if (parts.directory.empty()) parts.directory = ".";
  if (parts.directory.back() == ':') parts.directory += ".";
  if (parts.last.empty()) parts.last = "*.*";
  bool found = false;
  for (const std::string& name : listed_names(shell, parts.directory)) {
    if (name[0] == '.' || !matches_pattern(parts.last, name)) continue;
    shell.out.print_line(name);
    found = true;
  }
  if (!found) shell.out.print_line("File not found");
}

void run_cd(Shell& shell, std::string_view rest) {
  std::string directory = trimmed(rest);
  if (directory.empty()) return shell.out.print_line(shell.disk.current_directory());
  if (!shell.disk.change_directory(directory)) shell.out.print_line("Invalid directory");
}

// IF [NOT] EXIST name: whether the command after it runs, with `rest` left
// holding that command; the other forms of IF are not used here.
bool if_holds(Shell& shell, std::string_view& rest) {
  FirstWord next = first_word(rest);
  bool negated = upper_case(next.word) == "NOT";
  if (negated) next = first_word(next.rest);
  FirstWord name = first_word(next.rest);
  if (upper_case(next.word) != "EXIST" || name.word.empty()) {
    shell.out.print_line("Syntax error");
    return false;
  }
  rest = name.rest;
  return matching_files(shell.disk, name.word).empty() == negated;
}

void run_echo(Shell& shell, std::string_view rest) {
  std::string text(skip_blanks(rest));
  if (text.empty()) return shell.out.print_line("ECHO is on");
  std::string word = upper_case(text);
  if (word == "ON" || word == "OFF") return;
  shell.out.print_line(text);
}

void run_pause(Shell& shell, std::string_view) {
  shell.out.print_text("Press any key to continue . . .");
  // read_key ends the program once the input has ended; a pause must not.
  while (!shell.console.input_ended()) {
    if (!shell.console.read_key().empty()) break;
  }
  shell.out.print_line();
}

void run_rem(Shell&, std::string_view) {}

// The console is handed to the child and taken back even when the start fails.
class ChildOnConsole {
 public:
  explicit ChildOnConsole(Console& console) : console_(console) { console_.child_starting(); }
  ~ChildOnConsole() { console_.child_ended(); }
  ChildOnConsole(const ChildOnConsole&) = delete;
  ChildOnConsole& operator=(const ChildOnConsole&) = delete;

 private:
  Console& console_;
};

// "torva" is this program, wherever a path before it says it is (the board
// runs one TORVA, as the installer and the check take it); any other word
// names an executable file in the current directory, as given or with .COM
// or .EXE added.
void run_named_program(Shell& shell, const std::string& word, std::string_view rest) {
  std::string upper = upper_case(split_name(word).last);
  const std::string& directory = shell.disk.current_directory();
  if (upper == "TORVA" || upper == "TORVA.EXE") {
    ChildOnConsole child(shell.console);
    shell.exit_status = shell.programs.run_self(trimmed(rest), directory);
    return;
  }
  std::vector<std::string> candidates{word};
  if (split_name(word).last.find('.') == std::string::npos) {
    candidates.push_back(word + ".COM");
    candidates.push_back(word + ".EXE");
  }
  for (const std::string& candidate : candidates) {
    if (!shell.disk.exists(candidate)) continue;
    bool ran = false;
    {
      ChildOnConsole child(shell.console);
      ran = shell.programs.run_file(shell.disk.resolve(candidate), split_tail(rest), directory);
    }
    if (!ran) shell.out.print_line("Cannot run " + upper_case(split_name(candidate).last) + " on this system");
    return;
  }
  shell.out.print_line("Bad command or file name");
}

struct Command {
  const char* name;
  void (*run)(Shell&, std::string_view rest);
};

constexpr Command kCommands[] = {
    {"CD", run_cd},     {"CHDIR", run_cd},  {"COPY", run_copy},   {"DEL", run_del}, {"DIR", run_dir},
    {"ECHO", run_echo}, {"ERASE", run_del}, {"PAUSE", run_pause}, {"REM", run_rem},
};

// The command word, after blanks and the "@" that keeps a batch line from
// being echoed (nothing is echoed here).
FirstWord command_of(std::string_view text) {
  text = skip_blanks(text);
  if (!text.empty() && text.front() == '@') text.remove_prefix(1);
  return first_word(text);
}

void execute(Shell& shell, std::string_view text) {
  FirstWord first = command_of(text);
  // Each IF's command may be another IF: taken in turn, so that a line of
  // thousands of them needs no more stack than one.
  while (upper_case(first.word) == "IF") {
    std::string_view rest = first.rest;
    if (!if_holds(shell, rest)) return;
    first = command_of(rest);
  }
  if (first.word.empty()) return;
  std::string name = upper_case(first.word);
  for (const Command& command : kCommands) {
    if (name == command.name) return command.run(shell, first.rest);
  }
  run_named_program(shell, first.word, first.rest);
}

}  // namespace

void Interpreter::run_command(std::string_view line) {
  last_exit_status_ = -1;
  CommandLine parsed = parse_command_line(line);
  if (parsed.bad_redirection) return console_.print_line("Syntax error");
  try {
    std::string path;
    if (parsed.output == OutputKind::replace || parsed.output == OutputKind::append) {
      path = disk_.resolve(parsed.output_name);
    }
    CommandOutput out(console_, parsed.output, path);
    Shell shell{console_, disk_, programs_, out, last_exit_status_};
    try {
      execute(shell, parsed.text);
    } catch (const TorvaError& error) {
      out.print_line(dos_message(error.number()));
    }
    out.commit();
  } catch (const TorvaError& error) {
    console_.print_line(dos_message(error.number()));
  } catch (const std::exception&) {
    console_.print_line(dos_message(0));
  }
}

}  // namespace torva
