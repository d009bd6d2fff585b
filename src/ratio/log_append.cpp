#include "ratio/log_append.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "base/error.h"
#include "files/system_calls.h"

namespace torva {

namespace {

// Whether the named file's last line has no line end, so that a line
// appended to it would run on from that line. False for a missing or
// empty file.
bool ends_inside_line(const Disk& disk, std::string_view name) {
  int fd = -1;
  try {
    fd = sys::open(disk.resolve(name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } catch (const TorvaError&) {
    return false;
  }
  struct stat info {};
  unsigned char last = '\n';
  if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
      sys::pread(fd, &last, 1, info.st_size - 1) != 1) {
    last = '\n';
  }
  if (fd >= 0) sys::close(fd);
  return last != '\n' && last != '\r';
}

}  // namespace

TextFile open_log_to_append(Files& files, const Disk& disk) {
  TextFile log = files.open("TRV.LOG", FileMode::append);
  if (ends_inside_line(disk, "TRV.LOG")) log.print_text(kCutLineEnd);
  return log;
}

}  // namespace torva
