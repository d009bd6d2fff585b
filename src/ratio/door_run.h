// The door run: the check at a caller's log-on (in SFSEC<x>.BAT) and the door
// a lowered caller picks (in SF.BAT, with the door switch "/D").
#pragma once

#include <string>
#include <string_view>

#include "frame/platform.h"

namespace torva {

void run_door(Platform& platform, std::string_view tail);

}  // namespace torva
