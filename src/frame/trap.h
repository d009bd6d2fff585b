// The error traps. A door run ends every failure in the same way: an error
// entry in TRV.LOG, a notice on the local screen, all files closed. The
// installer's trap reports the number and lets the installer go on.
#pragma once

#include <exception>

#include "frame/error.h"
#include "frame/platform.h"

namespace torva {

// Where a run stands, for its trap: a step marks its location for as long
// as it lasts. A failure leaves the mark where it was when it left the
// step, for the trap to report; a step that ends gives the location back
// to the one around it.
class TrapLocation {
 public:
  TrapLocation(int& location, int here) : location_(location), outer_(location), failures_(std::uncaught_exceptions()) {
    location_ = here;
  }
  ~TrapLocation() {
    if (std::uncaught_exceptions() == failures_) location_ = outer_;
  }
  TrapLocation(const TrapLocation&) = delete;
  TrapLocation& operator=(const TrapLocation&) = delete;
  // A later point of the same step.
  void move_to(int here) { location_ = here; }

 private:
  int& location_;
  int outer_;
  int failures_;
};

// The door run's handler. Never returns: it ends the program with
// ExitStatus::not_done and `report` (the one-line standard report) for
// standard error. A failure inside it is not trapped and propagates.
[[noreturn]] void door_trap(Platform& platform, int error_number, int location, std::string report = {});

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
