// How failures and ends of the program travel: as typed exceptions caught at
// the top (or by a mode's trap), never as exit() deep inside.
#pragma once

#include <stdexcept>
#include <string>

namespace torva {

// Error numbers of the run-time error list the host's tools and logs use.
enum ErrorNumber : int {
  kIllegalCall = 5,
  kOverflow = 6,
  kBadSlot = 52,
  kFileNotFound = 53,
  kSlotInUse = 55,
  kDeviceError = 57,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kPermissionDenied = 70,
  kDriveNotReady = 71,
  kAccessError = 75,
  kPathNotFound = 76,
  // The door's own, in a gap of that list: a file read twice in one run
  // (SFDOORS.DAT) said another thing the second time.
  kFileChanged = 65,
};

// Lower-case meaning of an error number, as shown in the standard report.
std::string error_meaning(int number);

// A failing service. `file` names the file involved, when there is one.
class TorvaError : public std::runtime_error {
 public:
  explicit TorvaError(int number, std::string file = {});
  int number() const { return number_; }
  const std::string& file() const { return file_; }

 private:
  int number_;
  std::string file_;
};

[[noreturn]] void raise_error(int number, std::string file = {});

// Exit statuses of the program, documented in the README.
enum class ExitStatus : int {
  ok = 0,
  // The run did not get done: the door run's trap logged an error entry, or
  // a sysop command changed nothing, or found problems it listed.
  not_done = 1,
  error_report = 2,    // a failure no trap covered: one line on standard error
  input_ended = 3,     // a key or line was awaited after standard input ended
  refused = 4,         // a mode could not start (the terminal is too small, say)
  record_missing = 5,  // the door run lost sight of the caller's record
  file_cut_short = 6,  // a long file was cut short by another program while it was read
  hangup = 129,        // SIGHUP: the caller dropped the line
  interrupted = 130,   // SIGINT
  terminated = 143,    // SIGTERM
};

// "Ends the program": thrown by whichever step finishes a run and caught at
// the top, which closes the files and returns the status. A non-empty
// `message` is written to standard error as one line.
struct ProgramExit {
  ExitStatus status = ExitStatus::ok;
  std::string message;
};

}  // namespace torva
