/*
 * Starts child programs and waits for each to end, and turns a command tail into words and back.
 * Both ways of running a program go through one spawn helper; they differ in how a failed start is
 * told, as a raised error or as a false result.
 */
#include "frame/programs.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "frame/disk.h"
#include "frame/error.h"

extern char** environ;

namespace torva {

namespace {

// Starts `path` with `arguments` in `directory` and waits for it. Returns 0,
// or the error that kept the child from starting. The child gets default
// signal handling and an empty mask, whatever this program has set.
int spawn_and_wait(const std::string& path, const std::vector<std::string>& arguments,
                   const std::string& directory) {
  // The path itself is the child's first argument. The pointers in argv lead into these strings,
  // so the vector must stay unchanged until the spawn is done.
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
  // Without these flags the two signal sets above would be ignored, and signals ignored here would
  // stay ignored in the child.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = 0;
  int error = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return error;
  int status = 0;
  // A signal handled here can interrupt the wait, which then starts again. The child's exit status
  // is not passed on: 0 says only that it started.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return 0;
}

}  // namespace

void SystemPrograms::run_self(std::string_view tail, const std::string& directory) {
  if (int error = spawn_and_wait(self_, split_tail(tail), directory); error != 0) {
    raise_error(Disk::error_for(error, self_), self_);
  }
}

// True means the program was started and waited for, whatever its exit status. Anything but an
// executable regular file gives false before a spawn is tried.
bool SystemPrograms::run_file(const std::string& path, const std::vector<std::string>& arguments,
                              const std::string& directory) {
  struct stat info{};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || access(path.c_str(), X_OK) != 0) {
    return false;
  }
  return spawn_and_wait(path, arguments, directory) == 0;
}

std::vector<std::string> split_tail(std::string_view tail) {
  std::vector<std::string> words;
  std::string word;
  for (char c : tail) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has no promised content, so it is emptied before the next word. Runs
      // of blanks make no empty words.
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// Skips the program's own name. Argument borders are lost: "a b" as one argument comes out of
// split_tail as two words.
std::string join_arguments(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

}  // namespace torva
