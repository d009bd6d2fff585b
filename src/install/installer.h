// torva install: the installer, which edits the host's batch and menu files.
#pragma once

#include "frame/platform.h"

namespace torva {

void run_installer(Platform& platform);

}  // namespace torva
