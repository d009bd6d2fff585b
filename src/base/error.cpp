/*
 * Turns an error number and an optional file name into an exception whose text carries both. The
 * number and the name are also kept apart from the text, so a handler can test the number without
 * parsing.
 */
#include "base/error.h"

namespace torva {

std::string error_meaning(int number) {
  switch (number) {
    case kIllegalCall: return "illegal function call";
    case kOverflow: return "overflow";
    case kBadSlot: return "bad file number";
    case kFileNotFound: return "file not found";
    case kSlotInUse: return "file already open";
    case kDeviceError: return "device I/O error";
    case kDiskFull: return "disk full";
    case kInputPastEnd: return "input past end";
    case kBadFileName: return "bad file name";
    case kTooManyFiles: return "too many files";
    case kPermissionDenied: return "permission denied";
    case kDriveNotReady: return "disk not ready";
    case kAccessError: return "path/file access error";
    case kPathNotFound: return "path not found";
    case kFileChanged: return "file changed while the door ran";
    default: return "unprintable error";
  }
}

// With a file name the text ends like "file not found (TRVUSER.DAT)"; an empty name leaves the
// brackets out.
static std::string what_text(int number, const std::string& file) {
  std::string text = "error " + std::to_string(number) + ": " + error_meaning(number);
  if (!file.empty()) text += " (" + file + ")";
  return text;
}

// The base class is built first, so what_text reads the name before it is moved into file_.
TorvaError::TorvaError(int number, std::string file)
    : std::runtime_error(what_text(number, file)), number_(number), file_(std::move(file)) {}

void raise_error(int number, std::string file) { throw TorvaError(number, std::move(file)); }

}  // namespace torva
