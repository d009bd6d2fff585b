// The door sections of SF.BAT: the host runs the lines under the label
// :DOOR_ and the letter when a caller picks that door.
#pragma once

#include <string_view>
#include <vector>

#include "hostfiles/host_text.h"

namespace torva {

// One door's section: from the first label line :DOOR_ and its letter
// (the label the host jumps to; letter case does not matter) to the line
// that ends it: a GOTO, the next label, or the end of the batch text (the
// first Ctrl-Z).
struct DoorSection {
  char letter = 0;
  HostLine label;         // the label line
  std::string_view body;  // the lines after it, up to the line that ends it
};
// The sections of the door letters (A to Z but G and Q) that SF.BAT's
// bytes have, in menu order; they view the bytes.
std::vector<DoorSection> door_sections(std::string_view sf_bat);
// The lines of a section that run TORVA as a door (see runs_door), in its
// order: two of them run the door twice at each pick of the letter.
std::vector<std::string_view> door_lines(const DoorSection& section);

}  // namespace torva
