// The shape of a command line over arbitrary bytes: the line ends at its
// first CR or LF, every redirection is cut out of its text, a redirection
// names a file, and the words hold no blank.
#include "dos/command_line.h"
#include "sandbox.h"

using namespace torva;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);
  CommandLine parsed = parse_command_line(line);
  FUZZ_CHECK(parsed.text.find_first_of("\r\n>") == std::string::npos);
  FUZZ_CHECK(parsed.text.size() <= line.size());
  if (parsed.output == OutputKind::replace || parsed.output == OutputKind::append) {
    FUZZ_CHECK(!parsed.output_name.empty());
    FUZZ_CHECK(parsed.output_name.find_first_of(" \t<>|\r\n") == std::string::npos);
  }
  if (parsed.output != OutputKind::console || parsed.bad_redirection) {
    FUZZ_CHECK(line.find('>') != std::string_view::npos);
  }

  std::string joined;
  for (const std::string& word : split_words(parsed.text)) {
    FUZZ_CHECK(!word.empty() && word.find_first_of(" \t") == std::string::npos);
    joined += word;
    is_switch(word);
  }
  std::string unblanked = parsed.text;
  std::erase_if(unblanked, [](char c) { return is_blank(c); });
  FUZZ_CHECK(joined == unblanked);
  FirstWord first = first_word(parsed.text);
  FUZZ_CHECK(first.word.find_first_of(" \t") == std::string::npos);
  return 0;
}
