#include "frame/command_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "frame/disk.h"
#include "frame/error.h"
#include "frame/replace.h"
#include "frame/system_calls.h"

namespace torva {

namespace {

int append_to_file(const std::string& path, std::string_view bytes) {
  int fd = sys::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  int error = 0;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = sys::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      error = put < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(put);
  }
  if (sys::close(fd) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace

void CommandOutput::print_text(std::string_view text) {
  switch (kind_) {
    case OutputKind::console: console_.print_text(text); break;
    case OutputKind::nul: break;
    case OutputKind::replace:
    case OutputKind::append: collected_.append(text); break;
  }
}

void CommandOutput::print_line(std::string_view text) {
  switch (kind_) {
    case OutputKind::console: console_.print_line(text); break;
    case OutputKind::nul: break;
    case OutputKind::replace:
    case OutputKind::append:
      collected_.append(text);
      collected_ += "\r\n";
      break;
  }
}

void CommandOutput::commit() {
  int error = 0;
  if (kind_ == OutputKind::replace) error = replace_whole_file(path_, collected_);
  if (kind_ == OutputKind::append) error = append_to_file(path_, collected_);
  collected_.clear();
  if (error != 0) raise_error(Disk::error_for(error, path_), path_);
}

}  // namespace torva
