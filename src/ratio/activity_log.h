// TRV.LOG: one line per tested call, appended after SFDOORS.DAT has been
// rewritten. The trap's error entries share the file.
#pragma once

#include "ratio/door_state.h"

namespace torva {

// PASSED;hh:mm:ss;mm-dd-yyyy;-=[ ratio ]=- caller, in one write.
void append_log_line(DoorRun& run, const Text& caller_name, Verdict verdict, const Text& ratio_text);

}  // namespace torva
