// torva install: the installer, which edits the host's batch and menu files.
#pragma once

#include "frame/platform.h"

namespace torva {

void run_installer(Platform& platform);
// torva install --dry-run: with TRV.CFG there, each line the installer would
// add or change in each of the board's files, on standard output; nothing
// is asked or changed. Status 1 with the installer's refusals, or without
// TRV.CFG.
void run_install_dry_run(Platform& platform);

}  // namespace torva
