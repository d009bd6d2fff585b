#include "dos/programs.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>

#include "base/error.h"
#include "files/disk.h"
#include "files/ending_signals.h"

extern char** environ;

namespace torva {

namespace {

// The child that has the console now, so that a signal ending this program
// ends it too: left running, it would go on reading a terminal its parent
// no longer holds, and leave it raw when it stops.
std::atomic<pid_t> running_child{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

// How long a child is given to tidy up after the signal is passed on.
constexpr long kChildGraceMs = 2000;

// Starts `path` with `arguments` in `directory` and waits for it. Returns 0
// with the child's `status` (as run_self gives it), or the error that kept
// the child from starting. The child gets default signal handling and an
// empty mask, whatever this program has set.
int spawn_and_wait(const std::string& path, const std::vector<std::string>& arguments, const std::string& directory,
                   int& exit_status) {
  std::vector<std::string> words{path};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = 0;
  int error = 0;
  {
    EndingSignalsHeld held;
    error = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    if (error == 0) running_child = pid;
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return error;
  // Waited for without reaping first: until the pid is cleared it must
  // stay this child's, never a new process's.
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  {
    EndingSignalsHeld held;
    running_child = 0;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      exit_status = -1;
      return 0;
    }
  }
  exit_status = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  return 0;
}

}  // namespace

bool end_running_child(int number) noexcept {
  pid_t pid = running_child;
  if (pid <= 0) return false;
  ::kill(pid, number);
  int status = 0;
  for (long waited_ms = 0;; waited_ms += 10) {
    pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid || (ended < 0 && errno != EINTR)) break;
    if (waited_ms >= kChildGraceMs) {
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    struct timespec tick {
      0, 10'000'000
    };
    ::nanosleep(&tick, nullptr);
  }
  running_child = 0;
  return true;
}

int SystemPrograms::run_self(std::string_view tail, const std::string& directory) {
  int status = -1;
  if (int error = spawn_and_wait(self_, split_tail(tail), directory, status); error != 0) {
    raise_error(Disk::error_for(error, self_), self_);
  }
  return status;
}

bool SystemPrograms::run_file(const std::string& path, const std::vector<std::string>& arguments,
                              const std::string& directory) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || access(path.c_str(), X_OK) != 0) {
    return false;
  }
  int status = -1;
  return spawn_and_wait(path, arguments, directory, status) == 0;
}

std::vector<std::string> split_tail(std::string_view tail) {
  std::vector<std::string> words;
  std::string word;
  for (char c : tail) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

std::string join_arguments(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

}  // namespace torva
