#include "console/terminal_mode.h"

#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace torva {

namespace {

struct termios saved_mode {};
struct termios raw_mode {};  // as enter_raw_mode set it, for resume_raw_mode
int saved_fd = -1;
volatile std::sig_atomic_t raw_active = 0;
volatile std::sig_atomic_t suspended = 0;  // raw mode left for a stop, to come back
volatile std::sig_atomic_t resumed = 0;

// Two buffers so that a signal arriving while one is rewritten still finds
// a whole farewell in the other.
constexpr size_t kFarewellSize = 96;
char farewell[2][kFarewellSize] = {};
size_t farewell_length[2] = {0, 0};
std::atomic<int> farewell_current{0};

volatile std::sig_atomic_t resized = 0;

void write_all(int fd, const char* bytes, size_t length) noexcept {
  while (length > 0) {
    ssize_t n = ::write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
}

}  // namespace

bool enter_raw_mode(int fd) {
  // Coming back to raw mode after a child keeps the mode saved first, even
  // if the child left the terminal otherwise.
  if (fd != saved_fd && !raw_active) {
    if (::tcgetattr(fd, &saved_mode) != 0) return false;
    saved_fd = fd;
  }
  if (fd != saved_fd) return false;  // another terminal is raw already
  struct termios raw = saved_mode;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_lflag |= ISIG;
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(saved_fd, TCSANOW, &raw) != 0) return false;
  raw_mode = raw;
  raw_active = 1;
  return true;
}

void restore_saved_mode() noexcept {
  raw_active = 0;
  suspended = 0;
  if (saved_fd < 0) return;
  while (::tcsetattr(saved_fd, TCSANOW, &saved_mode) != 0 && errno == EINTR) {
  }
}

void leave_raw_mode() noexcept {
  if (raw_active) restore_saved_mode();
}

void release_terminal() noexcept {
  leave_raw_mode();
  saved_fd = -1;
}

void suspend_raw_mode() noexcept {
  if (!raw_active) return;
  write_signal_farewell();
  restore_saved_mode();
  suspended = 1;
}

void resume_raw_mode() noexcept {
  // A stop this program did not see (SIGSTOP) leaves raw mode in force, but
  // the shell may have set its own mode meanwhile: it is put back as well.
  if (!suspended && !raw_active) return;
  if (saved_fd < 0) return;
  while (::tcsetattr(saved_fd, TCSANOW, &raw_mode) != 0 && errno == EINTR) {
  }
  suspended = 0;
  raw_active = 1;
  resumed = 1;
  note_terminal_resized();
}

bool take_terminal_resumed() noexcept {
  if (!resumed) return false;
  resumed = 0;
  return true;
}

void set_signal_farewell(std::string_view bytes) noexcept {
  int next = 1 - farewell_current.load();
  size_t length = bytes.size() < kFarewellSize ? bytes.size() : kFarewellSize;
  if (length > 0) std::memcpy(farewell[next], bytes.data(), length);
  farewell_length[next] = length;
  farewell_current.store(next);
}

void write_signal_farewell() noexcept {
  int current = farewell_current.load();
  write_all(STDOUT_FILENO, farewell[current], farewell_length[current]);
}

void note_terminal_resized() noexcept { resized = 1; }

bool take_terminal_resized() noexcept {
  if (!resized) return false;
  resized = 0;
  return true;
}

}  // namespace torva
