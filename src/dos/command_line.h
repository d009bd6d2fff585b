// The shape of a DOS command line, shared by the interpreter and whatever
// feeds it lines (a batch file, a fuzzer): where the line ends, where its
// output goes, and its words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torva {

enum class OutputKind {
  console,
  nul,      // "> nul": thrown away
  replace,  // "> name": the file is replaced whole by the output
  append,   // ">> name": the output is added at the file's end
};

struct CommandLine {
  // The line up to its first CR or LF, with every redirection cut out; the
  // blanks that stood around a redirection stay.
  std::string text;
  // The last redirection of the line wins.
  OutputKind output = OutputKind::console;
  std::string output_name;
  // A ">" with no name after it: the line is not run.
  bool bad_redirection = false;
};

CommandLine parse_command_line(std::string_view line);

bool is_blank(char c);
// The text after its leading blanks and tabs.
std::string_view skip_blanks(std::string_view text);

// `rest` views the text given, so that taking a line word by word copies
// each word once and never the rest of the line again.
struct FirstWord {
  std::string word;       // the first word, leading blanks skipped
  std::string_view rest;  // everything after it, its blanks included
};
FirstWord first_word(std::string_view text);
std::vector<std::string> split_words(std::string_view text);

// A switch such as /B, /Y or /-Y, which the commands here accept and ignore.
// Longer words that start with "/" are paths of this system.
bool is_switch(std::string_view word);

}  // namespace torva
