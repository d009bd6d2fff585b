// The doors of the host's door menu: the 24 letters A to Z without G and Q,
// in menu order, so that line s of SFDOOR.MNU belongs to the s-th letter.
// The installer and the host stand-in both count doors this way.
#pragma once

#include <string_view>

namespace torva {

inline constexpr std::string_view kDoorLetters = "ABCDEFHIJKLMNOPRSTUVWXYZ";

// The menu line of a door letter, 1 to 24; 0 for G, Q or anything else.
constexpr int menu_position(char door_letter) {
  size_t at = kDoorLetters.find(door_letter);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

}  // namespace torva
