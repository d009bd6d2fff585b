// torva CONFIG [FILE]: the configuration form.
#pragma once

#include <string_view>

#include "frame/platform.h"

namespace torva {

void run_config(Platform& platform, std::string_view tail);

}  // namespace torva
