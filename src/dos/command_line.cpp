/*
 * Takes one DOS command line apart by its characters alone, touching no file and keeping nothing
 * between calls. parse_command_line walks the line once, copying ordinary characters into the text
 * and cutting out each redirection with its name. first_word and split_words then divide such text
 * at blanks and tabs.
 */
#include "dos/command_line.h"

#include <cctype>

#include "base/text.h"

namespace torva {

namespace {

bool ends_name(char c) { return is_blank(c) || c == '>' || c == '<' || c == '|'; }

OutputKind kind_of(std::string_view name, bool append) {
  std::string upper = upper_case(name);
  if (upper == "NUL" || upper == "NUL:") return OutputKind::nul;
  if (upper == "CON" || upper == "CON:") return OutputKind::console;
  return append ? OutputKind::append : OutputKind::replace;
}

}  // namespace

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view skip_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  return text;
}

CommandLine parse_command_line(std::string_view line) {
  line = line.substr(0, line.find_first_of("\r\n"));
  CommandLine parsed;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] != '>') {
      parsed.text += line[i++];
      continue;
    }
    // For "dir>>x y" the kind is append and the name x, which stops at the blank; " y" goes on
    // into the text, leaving "dir y".
    bool append = i + 1 < line.size() && line[i + 1] == '>';
    i += append ? 2 : 1;
    while (i < line.size() && is_blank(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !ends_name(line[i])) ++i;
    std::string_view name = line.substr(start, i - start);
    if (name.empty()) {
      // The flag is not taken back by a later good redirection: "a > > b" sets it and still
      // records b.
      parsed.bad_redirection = true;
      continue;
    }
    parsed.output = kind_of(name, append);
    parsed.output_name = std::string(name);
  }
  return parsed;
}

FirstWord first_word(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && is_blank(text[start])) ++start;
  size_t end = start;
  while (end < text.size() && !is_blank(text[end])) ++end;
  return {std::string(text.substr(start, end - start)), text.substr(end)};
}

std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  for (FirstWord next = first_word(text); !next.word.empty(); next = first_word(next.rest)) {
    words.push_back(next.word);
  }
  return words;
}

bool is_switch(std::string_view word) {
  // Two characters for /B, three for /-Y; "/-" fails at the letter test below.
  if (word.size() < 2 || word.size() > 3 || word[0] != '/') return false;
  if (word.size() == 3 && word[1] != '-') return false;
  return std::isalpha(static_cast<unsigned char>(word.back())) != 0;
}

}  // namespace torva
