/*
 * Finds the door switch in a command tail and takes the configuration name from what stands before
 * it.
 */
#include "dos/command_tail.h"

#include "base/text.h"

namespace torva {

std::string command_tail(std::string_view raw_tail) { return upper_case(strip_leading_blanks(raw_tail)); }

long door_switch_position(std::string_view tail) {
  for (size_t at = tail.find('/'); at != std::string_view::npos; at = tail.find('/', at + 1)) {
    if (at + 1 == tail.size() || (tail[at + 1] != 'D' && tail[at + 1] != 'd')) continue;
    if (at + 2 == tail.size() || tail[at + 2] == ' ') return static_cast<long>(at) + 1;
  }
  return 0;
}

std::string door_config_name(std::string_view tail) {
  // For "A.CFG /D" p is 7, so six characters are kept and the blank at their end goes.
  if (long p = door_switch_position(tail); p > 0) return strip_trailing_blanks(left_part(tail, p - 1));
  return std::string(tail);
}

}  // namespace torva
