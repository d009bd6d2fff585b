/*
 * Turns the number of the step where a run failed into the phrase that run_door puts after that
 * number in its report, so steps that share a phrase can still be told apart.
 */
#include "ratio/locations.h"

namespace torva {

std::string_view location_meaning(int location) {
  switch (location) {
    case kLocStart: return "starting";
    case kLocCallerName: return "reading the host's drop file";
    case kLocCommandTail: return "reading the command line";
    case kLocDoorSysMessages:
    case kLocDoorSysLevel: return "reading the host's drop file";
    case kLocConfigOpen: return "opening the configuration file";
    case kLocConfigText:
    case kLocConfigNumbers:
    case kLocConfigRest: return "reading the configuration file";
    case kLocFirstLookup: return "looking the caller up in TRVUSER.DAT";
    case kLocNewRecord: return "adding the caller's record to TRVUSER.DAT";
    case kLocEvaluate: return "working out the caller's ratio";
    case kLocDropRead: return "reading SFDOORS.DAT for the new level";
    case kLocSecondLookup: return "looking the caller up again";
    case kLocDropWrite: return "writing SFDOORS.DAT";
    case kLocLogLine: return "writing the check line to TRV.LOG";
    case kLocRewrite: return "counting the call in TRVUSER.DAT";
    case kLocPanels: return "writing the display files";
    // The argument is a plain int, so a Location added without a case ends up here, as does the 0
    // a DoorRun starts with.
    default: return "running";
  }
}

}  // namespace torva
