// Where a door run was when it failed: the number the trap writes on line 4
// of its TRV.LOG entry. The numbers ascend along the run; a step repeated in
// a loop keeps its number.
#pragma once

#include <string_view>

namespace torva {

enum Location : int {
  kLocStart = 1000,            // trap armed, screen cleared
  kLocCallerName = 1100,       // SFDOORS.DAT lines 1 and 2
  kLocCommandTail = 1200,      // door switch and configuration name
  kLocDoorSysMessages = 1300,  // DOOR.SYS line 52
  kLocDoorSysLevel = 1310,     // DOOR.SYS line 15
  kLocConfigOpen = 1400,       // opening the configuration file
  kLocConfigText = 1410,       // lines 1 to 4
  kLocConfigNumbers = 1420,    // lines 5 and 6
  kLocConfigRest = 1430,       // lines 7 to 15
  kLocFirstLookup = 1500,      // TRVUSER.DAT scanned for the caller
  kLocNewRecord = 1510,        // a new record appended
  kLocEvaluate = 1600,         // messages since the base, the ratio
  kLocDropRead = 1700,         // SFDOORS.DAT read for the rewrite
  kLocSecondLookup = 1710,     // the record looked up again
  kLocDropWrite = 1720,        // SFDOORS.DAT written
  kLocLogLine = 1800,          // the TRV.LOG check line
  kLocRewrite = 1900,          // the user file rebuilt with the counted call
  kLocPanels = 1950,           // the display files
};

// What the run was doing at a location, for the one-line report of the
// trap: "reading the host's drop file SFDOORS.DAT", say.
std::string_view location_meaning(int location);

}  // namespace torva
