// torva --help and torva --version.
#pragma once

#include "frame/platform.h"

namespace torva {

void print_help(Platform& platform);
void print_version(Platform& platform);

}  // namespace torva
