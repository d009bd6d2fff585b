// torva check [CONFIG]: the board's set-up read through, nothing changed.
#pragma once

#include <string>
#include <vector>

#include "frame/platform.h"

namespace torva {

// `words` are the command's words after the mode word.
void run_board_check(Platform& platform, const std::vector<std::string>& words);

}  // namespace torva
