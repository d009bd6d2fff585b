// The installer's trap: from the door menu step on, a failure is shown by
// its number and the installer goes on with the next step.
#pragma once

#include "base/error.h"
#include "frame/platform.h"

namespace torva {

// The installer's trap, armed for the door menu step and after it.
class InstallerTrap {
 public:
  explicit InstallerTrap(Platform& platform) : platform_(platform) {}
  void arm() { armed_ = true; }
  bool armed() const { return armed_; }
  // The number the last failed operation showed.
  int last_error() const { return last_error_; }
  // Runs one operation. Unarmed, a failure propagates. Armed, it shows
  // "ERROR: " with the number and carries on (returns false, the operation
  // counts as done).
  template <typename Operation>
  bool attempt(Operation&& operation) {
    if (!armed_) {
      operation();
      return true;
    }
    try {
      operation();
      return true;
    } catch (const TorvaError& error) {
      report(error.number());
      return false;
    }
  }

 private:
  void report(int error_number);
  Platform& platform_;
  bool armed_ = false;
  int last_error_ = 0;
};

}  // namespace torva
