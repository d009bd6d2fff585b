// torva user NAME [CONFIG] ...: one caller's record, shown or changed. The
// change is made as the door makes its own: under the user file's lock, by
// a whole new file put in place of the old one in one step.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "frame/platform.h"

namespace torva {

struct RecordChange {
  std::optional<Text> level;  // the level a later PASSED gives back
  bool reset = false;         // the count back to 00000
  std::optional<Text> base;   // the message base
  bool remove = false;
  bool any() const { return level || reset || base || remove; }
};

// The record after the change, as the door writes records; `line` is the
// record now. Its level text stays as written unless the change sets one.
Text changed_record(const Text& line, const RecordChange& change);

// `words` are the command's words after the mode word.
void run_user_edit(Platform& platform, const std::vector<std::string>& words);

}  // namespace torva
