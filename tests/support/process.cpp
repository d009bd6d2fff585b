#include "support/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

extern char** environ;

namespace torva::testing {

namespace {

pid_t spawn_torva(const std::string& directory, const std::vector<std::string>& arguments,
                  const std::string& input, const std::string& output, bool own_group) {
  std::vector<std::string> words = {TORVA_BINARY};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (own_group) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (own_group) {
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  }
  pid_t pid = 0;
  int error = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start torva");
  return pid;
}

}  // namespace

pid_t start_torva(const std::string& directory, const std::vector<std::string>& arguments,
                  const std::string& output) {
  return spawn_torva(directory, arguments, "/dev/null", output, false);
}

pid_t start_torva_group(const std::string& directory, const std::vector<std::string>& arguments,
                        const std::string& input) {
  return spawn_torva(directory, arguments, input, "/dev/null", true);
}

int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

int run_torva(const std::string& directory, const std::vector<std::string>& arguments,
              const std::string& output) {
  return wait_for(start_torva(directory, arguments, output));
}

}  // namespace torva::testing
