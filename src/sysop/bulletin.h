// The bulletin of the callers whose last check FAILED: a display-file pair
// in the result panels' dress (the same banner and colours, CP437, CR LF),
// for a board that wants to show who is behind.
#pragma once

#include <vector>

#include "base/text.h"
#include "ratio/door_state.h"

namespace torva {

struct BulletinEntry {
  Text name, date, ratio_text;  // ratio_text empty: no message at all
};

Text bulletin_ansi(const std::vector<BulletinEntry>& lowered, const Config& config);
Text bulletin_ascii(const std::vector<BulletinEntry>& lowered, const Config& config);

}  // namespace torva
