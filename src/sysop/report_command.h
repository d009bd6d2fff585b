// torva report [CONFIG] ...: the callers' records as a table.
#pragma once

#include <string>
#include <vector>

#include "frame/platform.h"

namespace torva {

// `words` are the command's words after the mode word.
void run_report(Platform& platform, const std::vector<std::string>& words);

}  // namespace torva
