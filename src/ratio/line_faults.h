// What keeps the configuration's lines from working as the sysop meant
// them: a line the door reads as another value than the one typed, or not
// at all. torva check tells each as a problem; the installer refuses a
// configuration that has any, before it changes a host file.
#pragma once

#include <vector>

#include "ratio/config_file.h"

namespace torva {

struct LineFault {
  enum class Kind { violator_level, number, checked_level, no_checked_level };
  Kind kind = Kind::number;
  int line = 0;
  Text what;  // what is wrong
  Text door;  // what the door does with it
  Text fix;   // how torva check tells to mend it
};

// The configuration as the door reads its lines: the texts in their fields,
// the value of line 4, the numbers of lines 5 and 6 as far as they read;
// and the faults of lines 4 to 15, in line order, of the lines the file has
// (a file short of lines is told so by the count of its lines).
struct ConfigReading {
  Config config;
  std::vector<LineFault> faults;
};
ConfigReading judge_config(const ConfigText& text);

// What is wrong with a level as typed, if anything (level_reason), after
// the level quoted as typed.
std::optional<Text> level_fault(std::string_view level);

}  // namespace torva
