// The ratio check: calls per message entered since tracking began against
// the ratio the sysop requires. A caller who fails gets the violator level,
// one who passes the level of the record back, through SFDOORS.DAT.
#pragma once

#include "ratio/door_state.h"

namespace torva {

// After the first lookup found the record. Never returns: ends the run or
// goes on to the call counting.
[[noreturn]] void evaluate_ratio(DoorRun& run);

// The ratio cut to a short text: one decimal from 1 up, two below 1.
Text ratio_text_of(float ratio);

}  // namespace torva
