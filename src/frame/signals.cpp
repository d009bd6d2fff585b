// The ways the world stops the program: Ctrl-C, a kill, a caller who drops
// the line, and another program cutting short a file that is read through a
// mapped window (SIGBUS). Each leaves the terminal as it was found and no
// half-written replacement behind. A stop for job control (SIGTSTP) gives
// the terminal back too, and takes it again when the program goes on.
#include "frame/signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "base/error.h"
#include "console/terminal_mode.h"
#include "dos/programs.h"
#include "files/leftovers.h"
#include "frame/stop_note.h"

namespace torva {

namespace {

// Two buffers, as for the farewell: a signal arriving while one is
// rewritten still finds a whole note in the other.
constexpr size_t kNoteSize = 2048;
char note[2][kNoteSize] = {};
size_t note_length[2] = {0, 0};
std::atomic<int> note_current{0};

// Only async-signal-safe calls from here: kill, waitpid, tcsetattr, write,
// unlink, _exit. A child on the console (the installer's form) ends first,
// so that the terminal is this program's alone to put back.
void on_signal(int number) {
  if (end_running_child(number)) {
    restore_saved_mode();
  } else {
    leave_raw_mode();
  }
  write_signal_farewell();
  remove_pending_replacements();
  write_stop_note();
  ExitStatus status = number == SIGINT    ? ExitStatus::interrupted
                      : number == SIGTERM ? ExitStatus::terminated
                                          : ExitStatus::hangup;
  ::_exit(static_cast<int>(status));
}

void on_file_cut_short(int) {
  leave_raw_mode();
  write_signal_farewell();
  remove_pending_replacements();
  static const char kMessage[] = "torva: a file was cut short by another program while it was read\n";
  [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  ::_exit(static_cast<int>(ExitStatus::file_cut_short));
}

void on_resize(int) { note_terminal_resized(); }

// Job control: the shell gets its terminal back before the stop, and the
// program its own mode and screen when it goes on (on_continue).
//
// The stop must not outlast its continue. Run from a wrapper (bash -c, a
// make target), the wrapper stops at once, the shell reports the job stopped
// and fg may send SIGCONT while this handler is still giving the terminal
// back; a stop raised after that continue would last for good. So the stop
// is a SIGTSTP of default action, raised while SIGTSTP is held and only let
// through once a continue is known not to have come: SIGCONT is held while
// the terminal is given back (so it cannot nest half way), then let through
// before the raise, so that one that came early runs on_continue first and
// one that comes later discards the held SIGTSTP, as a continue discards any
// stop still waiting. SIGTTOU is held while the terminal is given back: the
// shell may have taken the terminal already, and a mode put back from the
// background would otherwise stop the program there, before the shell had
// its mode.
volatile std::sig_atomic_t continued = 0;

void on_stop(int) {
  const int saved = errno;
  suspend_raw_mode();
  continued = 0;
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGCONT);
  sigaddset(&set, SIGTTOU);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  struct sigaction own {};
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  ::sigaction(SIGTSTP, &plain, &own);
  ::raise(SIGTSTP);
  if (continued) {
    // The continue came between the unblocking and the raise: the stop it
    // answered is over, and the raised one is dropped unseen.
    plain.sa_handler = SIG_IGN;
    ::sigaction(SIGTSTP, &plain, nullptr);
  } else {
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);  // stops here, unless a continue came
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
  }
  ::sigaction(SIGTSTP, &own, nullptr);
  // No continue: the kernel dropped the stop (an orphaned process group,
  // whose stop nobody could end), and the program goes on at once.
  if (!continued) resume_raw_mode();
  errno = saved;
}

void on_continue(int) {
  const int saved = errno;
  continued = 1;
  resume_raw_mode();
  errno = saved;
}

// An exception nobody caught ends in abort(), which runs no destructor:
// tidy up first.
[[noreturn]] void on_terminate() {
  leave_raw_mode();
  write_signal_farewell();
  remove_pending_replacements();
  std::abort();
}

}  // namespace

void set_stop_note(std::string_view text) noexcept {
  const int next = 1 - note_current.load();
  const size_t length = text.size() < kNoteSize ? text.size() : kNoteSize;
  if (length > 0) std::memcpy(note[next], text.data(), length);
  note_length[next] = length;
  note_current.store(next);
}

void write_stop_note() noexcept {
  const int current = note_current.load();
  const char* bytes = note[current];
  for (size_t left = note_length[current]; left > 0;) {
    const ssize_t n = ::write(STDERR_FILENO, bytes, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    left -= static_cast<size_t>(n);
  }
}

void install_signal_handlers() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  // A second signal while the first is handled must not cut the tidying short.
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGHUP);
  for (int number : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(number, &action, nullptr);
  action.sa_handler = on_file_cut_short;
  ::sigaction(SIGBUS, &action, nullptr);
  // A closed pipe on standard output is a write error to ignore, not a death.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  // A file-size limit (ulimit -f) reached in mid-write is a write that
  // fails (EFBIG, a full disk to the traps), not a death that leaves a
  // record cut short and no error entry.
  ::sigaction(SIGXFSZ, &ignore, nullptr);
  struct sigaction resize {};
  resize.sa_handler = on_resize;
  sigemptyset(&resize.sa_mask);
  resize.sa_flags = SA_RESTART;
  ::sigaction(SIGWINCH, &resize, nullptr);
  struct sigaction stop {};
  stop.sa_handler = on_stop;
  sigemptyset(&stop.sa_mask);
  sigaddset(&stop.sa_mask, SIGCONT);
  sigaddset(&stop.sa_mask, SIGTTOU);
  stop.sa_flags = SA_RESTART;
  ::sigaction(SIGTSTP, &stop, nullptr);
  stop.sa_handler = on_continue;
  sigemptyset(&stop.sa_mask);
  sigaddset(&stop.sa_mask, SIGTSTP);
  ::sigaction(SIGCONT, &stop, nullptr);
  std::set_terminate(on_terminate);
}

}  // namespace torva
