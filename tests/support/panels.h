// The two result panels a checked log-on run leaves, byte for byte, for
// the counts, the ratio text, the required ratio and the verdict shown.
#pragma once

#include <string>

#include "support/test_platform.h"

namespace torva::testing {

// A count as the panels print it: a blank before a count not below 0, one after.
inline std::string panel_count(long value) { return (value < 0 ? "" : " ") + std::to_string(value) + " "; }

// The ratio and the required ratio go in as ready text after "1:", so the caller formats them as
// the program would. Colours carry over from row to row: the bold set at MESSAGES ENTERED lasts
// until the 0 in the bottom border's code, which also ends the blinking of FAILED.
inline std::string expected_ansi_panel(long messages, long calls, const std::string& ratio, const std::string& required,
                                       bool passed) {
  const std::string E = "\x1b", bar(26, '\xc4');
  // The joined strings are temporaries that crlf sees through string_views; they live until the
  // return expression ends, by which time crlf has copied them.
  return crlf({E + "[?7h" + E + "[1C" + E + "[0;1m " + E + "[D\x0c",
               E + "[0;34m------------------------------------------",
               "----------- " + E + "[1;33mTORVA TALLY KEEPER " + E + "[0;34m-----------",
               "-----------------  " + E + "[1;33mv1.10  " + E + "[0;34m----------------",
               "------------------------------------------", E + "[8C\xda" + bar + "\xbf",
               E + "[10C" + E + "[1;32mMESSAGES ENTERED" + E + "[34m:" + E + "[35m" + panel_count(messages),
               E + "[9C" + E + "[32mCALLS MADE TO BBS" + E + "[34m:" + E + "[35m" + panel_count(calls),
               E + "[11C" + E + "[32mPOST CALL RATIO" + E + "[34m: " + E + "[35m1:" + ratio,
               E + "[12C" + E + "[32mREQUIRED RATIO" + E + "[34m: " + E + "[35m1:" + required,
               E + "[20C" + E + "[32mSTATUS" + E + "[34m: " + E + (passed ? "[35mPASSED" : "[5;31mFAILED"),
               E + "[8C" + E + "[0;34m\xc0" + bar + "\xd9", E + "[1;37m " + E + "[D\x10" + E + "[0m"});
}

// Unlike the ANSI panel, this one has a rule between the title and the version, so it is 14 lines
// against 13. Blanks stand where the other moves the cursor: 2 before MESSAGES ENTERED for its 10
// columns, the box itself being 8 further left.
inline std::string expected_ascii_panel(long messages, long calls, const std::string& ratio,
                                        const std::string& required, bool passed) {
  const std::string bar(26, '\xc4');
  // Each label ends at column 18 so that the colons line up: 2 blanks and 16 letters for MESSAGES
  // ENTERED, 12 and 6 for STATUS.
  return crlf({" \x0c", "------------------------------------------", "----------- TORVA TALLY KEEPER -----------",
               "------------------------------------------", "-----------------  v1.10  ----------------",
               "------------------------------------------", "\xda" + bar + "\xbf",
               "  MESSAGES ENTERED:" + panel_count(messages), " CALLS MADE TO BBS:" + panel_count(calls),
               "   POST CALL RATIO: 1:" + ratio, "    REQUIRED RATIO: 1:" + required,
               std::string("            STATUS: ") + (passed ? "PASSED" : "FAILED"), "\xc0" + bar + "\xd9", "\x10"});
}

}  // namespace torva::testing
