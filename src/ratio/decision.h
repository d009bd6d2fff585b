// The ratio check: calls per message entered since tracking began against
// the ratio the sysop requires. A caller who fails gets the violator level,
// one who passes the level of the record back, through SFDOORS.DAT.
#pragma once

#include "ratio/door_state.h"

namespace torva {

// The test of one record: whether the caller is tested (none for a count
// not above the threshold) and how it came out, with the messages since the
// base and, when it was worked out, the ratio and its text. Prints nothing.
struct RatioDecision {
  Verdict verdict = Verdict::none;
  std::int32_t messages_since_base = 0;
  bool ratio_worked_out = false;
  float ratio = 0.0f;
  Text ratio_text;
};
RatioDecision evaluate_ratio(const Config& config, std::int32_t calls, std::int32_t message_base,
                             std::int32_t message_total);
// Carries a verdict to the host: SFDOORS.DAT line 11 becomes the violator
// level or the record's own (`level_given_back`), once the record is looked
// up again, and the check goes into TRV.LOG. False when the record had gone
// by then: nothing is written, and a log-on run (not `door_flag`) has
// made the record anew.
bool apply_verdict(DoorRun& run, const Config& config, const Text& caller_name, const DoorSys& door,
                   const RatioDecision& decision, const Text& level_given_back, bool door_flag);
// The "ratio;" trace on the local screen: before SFDOORS.DAT is read for a
// caller who failed, after it for one who passed.
void print_ratio_trace(Console& console, const RatioDecision& decision);

// The ratio cut to a short text, never from an exponent form: one decimal
// from 1 up, two below 1 (1/30 gives .03).
Text ratio_text_of(float ratio);

}  // namespace torva
