// Where a command's output goes: the console, nowhere ("> nul"), or a file
// that receives it when the command has finished, so that "> name" replaces
// the file whole and ">> name" adds to it in one write.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"
#include "dos/command_line.h"

namespace torva {

class CommandOutput {
 public:
  // `path` is the resolved file for replace and append, unused otherwise.
  CommandOutput(Console& console, OutputKind kind, std::string path)
      : console_(console), kind_(kind), path_(std::move(path)) {}

  void print_text(std::string_view text);
  // Ends the line with CR LF in a file.
  void print_line(std::string_view text = {});
  // Writes what was collected into the file, which exists afterwards even
  // when the command printed nothing, as under DOS. Raises TorvaError.
  void commit();
  // The file the output goes to, empty for the console and "nul".
  const std::string& file() const { return path_; }

 private:
  Console& console_;
  OutputKind kind_;
  std::string path_;
  std::string collected_;
};

}  // namespace torva
