// The words of one of the sysop's commands, as the shell passed them: the
// options, which begin with "-", and the other words, with "--" ending the
// options, so that a caller named "--DARK KNIGHT--" can still be named.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torva {

// A word that begins with "-" (other than "-" alone) is an option.
bool looks_like_option(std::string_view word);
// Whether `words` ask for the command's own usage: "--help" or "-h" (in any
// letter case) among the options, that is before any "--".
bool asks_for_help(const std::vector<std::string>& words);

// The line for an option the command does not take (`command` empty for
// the door's own form): "torva report: unknown option "-x"; torva report
// --help lists them".
std::string unknown_option_line(std::string_view command, std::string_view word);

class Words {
 public:
  Words(std::string_view command, const std::vector<std::string>& words);
  struct Word {
    const std::string& text;
    bool option;  // it begins with "-" and no "--" came before it
  };
  bool done() const { return at_ >= words_.size(); }
  Word next();
  // How many words are still to come.
  size_t left() const { return words_.size() - at_; }
  // The word after an option, taken as it is; ends the command (status 2)
  // when there is none.
  const std::string& value_of(std::string_view option);
  // End the command with status 2.
  [[noreturn]] void unknown(const Word& word) const;
  [[noreturn]] void give_up(std::string_view line) const;

 private:
  void pass_end_of_options();

  std::string command_;
  const std::vector<std::string>& words_;
  size_t at_ = 0;
  bool options_ended_ = false;
};

}  // namespace torva
