// torva --help, torva COMMAND --help and torva --version.
#pragma once

#include <string_view>

#include "frame/platform.h"

namespace torva {

// One command's usage ("config", "install", "check", "report", "user",
// "uninstall"), or with none the whole program's.
void print_help(Platform& platform, std::string_view command);
void print_version(Platform& platform);

}  // namespace torva
