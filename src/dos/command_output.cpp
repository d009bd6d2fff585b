/*
 * Passes a command's output to the console at once, drops it, or gathers it in collected_ for a
 * file, by the kind fixed at construction. The file is written only in commit, so the caller must
 * call it after the last print; destroying the object writes nothing.
 */
#include "dos/command_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/error.h"
#include "files/disk.h"
#include "files/file_bytes.h"
#include "files/file_writer.h"
#include "files/replace.h"
#include "files/write_access.h"

namespace torva {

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
  // A redirected listing (the installer's INSTALL.DIR) is scratch, made
  // anew each time: it is not worth a flush.
  if (kind_ == OutputKind::replace) error = replace_whole_file(path_, collected_, Flush::none);
  if (kind_ == OutputKind::append) {
    bool created = false;
    // O_CREAT makes the file even when nothing was collected, and O_APPEND puts the text at its
    // end.
    int fd = open_for_writing(path_, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, created);
    if (fd < 0) {
      error = errno;
    } else {
      FileWriter appended(fd, path_, FileMode::append, created);
      appended.add(collected_);
      collected_.clear();
      appended.commit();
    }
  }
  // Emptied before an error is raised, so the text is gone after a failed open too.
  collected_.clear();
  if (error != 0) raise_open_error(error, path_, path_);
}

}  // namespace torva
