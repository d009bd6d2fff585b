// What in the configuration the form saved would make the installer write
// host lines that cannot work: a log-on batch named SFSEC.BAT, a menu entry
// without a level, start-up lines that delete no file, a ratio the door
// reads as another number.
#pragma once

#include <vector>

#include "base/text.h"
#include "ratio/config_file.h"

namespace torva {

// One line per fault, naming the configuration line, what is wrong and its
// fix; none when the configuration can be installed. A level to check that
// is empty counts as none, as 0 does.
std::vector<Text> install_faults(const ConfigAnswers& lines);

}  // namespace torva
