// The installer's yes/no questions, answered with a line.
#pragma once

#include <string_view>

#include "console/console.h"

namespace torva {

// Prints the question (the answer is typed on its line) and reads answers
// until one is y, yes, n or no in any letter case; anything else is told
// so and the question asked again. True for yes.
bool ask_yes_no(Console& console, std::string_view question);

}  // namespace torva
