/*
 * Turns a typed line into a bool, looping without a limit: an empty line is no default answer, it
 * asks again.
 */
#include "install/yes_no.h"

#include "base/text.h"

namespace torva {

bool ask_yes_no(Console& console, std::string_view question) {
  for (;;) {
    console.print_text(question);
    const Text answer = lower_case(console.read_console_line(""));
    if (answer == "y" || answer == "yes") return true;
    if (answer == "n" || answer == "no") return false;
    console.print_line("Please answer y or n.");
  }
}

}  // namespace torva
