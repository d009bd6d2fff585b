/*
 * Shows a failure by its number and keeps that number for last_error.
 */
#include "install/installer_trap.h"

namespace torva {

void InstallerTrap::report(int error_number) {
  last_error_ = error_number;
  platform_.console.print_text("ERROR: ");
  platform_.console.print_line(static_cast<std::int32_t>(error_number));
}

}  // namespace torva
