// The door run's trap. A door run ends every failure in the same way: an
// error entry in TRV.LOG, a notice on the local screen, all files closed.
#pragma once

#include <exception>

#include "base/error.h"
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

}  // namespace torva
