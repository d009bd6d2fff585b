// A program's command tail as DOS hands it over, and the door's reading of
// it: the configuration file's name, and after it the door switch "/D" when
// the host runs the door from its door menu. The door reads its tail by
// this rule, the host stand-in too, and the installer, the check and uninstall
// read a batch line that starts TORVA by it, so that they take a line for
// what the door will do with it.
#pragma once

#include <string>
#include <string_view>

namespace torva {

// The command tail with leading blanks removed and letters upper-cased.
std::string command_tail(std::string_view raw_tail);

// The door switch: "/D" (or "/d") followed by a blank or by the end of the
// tail. Paths on this system are written with "/", so "/D" inside a name
// such as /SRV/DOORS/TRV.CFG does not count. Returns the 1-based position
// of the first one, or 0.
long door_switch_position(std::string_view tail);
// The configuration file the tail names: the whole tail, or what stands
// before its door switch, without the blanks at its end; whatever follows
// the switch is ignored.
std::string door_config_name(std::string_view tail);

}  // namespace torva
