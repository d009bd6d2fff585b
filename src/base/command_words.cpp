/*
 * Walks a command's words from left to right with one cursor. The first "--" is stepped over as
 * soon as the cursor reaches it, so done() and left() do not count it, and a later "--" is an
 * ordinary word. Bad input leaves by throwing ProgramExit.
 */
#include "base/command_words.h"

#include "base/error.h"
#include "base/text.h"

namespace torva {

bool looks_like_option(std::string_view word) { return word.size() > 1 && word.front() == '-'; }

bool asks_for_help(const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    if (word == "--") return false;
    const Text option = lower_case(word);
    if (option == "--help" || option == "-h") return true;
  }
  return false;
}

std::string unknown_option_line(std::string_view command, std::string_view word) {
  const std::string torva = command.empty() ? std::string("torva") : "torva " + std::string(command);
  return torva + ": unknown option \"" + std::string(word) + "\"; " + torva + " --help lists them";
}

// The vector is kept by reference, and each Word refers into it, so it must outlive both.
Words::Words(std::string_view command, const std::vector<std::string>& words) : command_(command), words_(words) {
  pass_end_of_options();
}

void Words::pass_end_of_options() {
  if (!options_ended_ && at_ < words_.size() && words_[at_] == "--") {
    options_ended_ = true;
    ++at_;
  }
}

// Does not check for the end: call it only while done() is false.
Words::Word Words::next() {
  const std::string& text = words_[at_++];
  // Judged before the step below, which may end the options for the words that follow.
  const Word word{text, !options_ended_ && looks_like_option(text)};
  pass_end_of_options();
  return word;
}

const std::string& Words::value_of(std::string_view option) {
  if (done()) give_up(std::string(option) + " needs a value; torva " + command_ + " --help lists the options");
  // Taken as it is, even when it begins with "-": `--log -old.log`.
  const std::string& value = words_[at_++];
  pass_end_of_options();
  return value;
}

void Words::unknown(const Word& word) const {
  // Thrown directly because this line already begins with the command's name, which give_up would
  // put in again.
  if (word.option) throw ProgramExit{ExitStatus::error_report, unknown_option_line(command_, word.text)};
  give_up("unknown word \"" + word.text + "\"; torva " + command_ + " --help lists what it takes");
}

void Words::give_up(std::string_view line) const {
  throw ProgramExit{ExitStatus::error_report, "torva " + command_ + ": " + std::string(line)};
}

}  // namespace torva
