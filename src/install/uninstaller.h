// torva uninstall [--dry-run] [--purge]: what the installer put in, taken out.
#pragma once

#include <string>
#include <vector>

#include "frame/platform.h"

namespace torva {

void run_uninstaller(Platform& platform, const std::vector<std::string>& words);

}  // namespace torva
