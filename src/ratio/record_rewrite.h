// Counting the call: the caller's record, the first from the top, is
// written on its own line again with its count one higher. The file is
// rebuilt under the user file's lock and replaced in one step, so it always
// holds its old lines or all its new ones, and two nodes never lose a count.
#pragma once

#include "ratio/door_state.h"

namespace torva {

enum class RewritePass { after_check, counting };

// One pass. Returns with the updated record on the line it stood on; ends
// the run ("MAJOR ERROR") when the record is not in the file.
void rewrite_user_record(DoorRun& run, const Config& config, const Text& caller_name, const DoorSys& door,
                         RewritePass pass);

}  // namespace torva
