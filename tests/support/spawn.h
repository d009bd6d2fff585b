// Starting a program and waiting for it, the one way the tests, the
// benchmarks and the kill runs do it: posix_spawn, never a shell.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace torva::testing {

struct Child {
  std::vector<std::string> argv;  // argv[0] is looked up on PATH unless it holds a "/"
  std::string directory;          // where it runs; empty for here
  // Standard input, output and error: a file's path (output and error are
  // created or emptied), or a descriptor of ours when `*_fd` is set; an
  // empty `error` leaves ours.
  std::string input = "/dev/null", output = "/dev/null", error;
  int input_fd = -1, output_fd = -1, error_fd = -1;
  std::vector<int> close_fds;       // our ends of pipes, closed in the child
  bool own_group = false;           // a process group of its own, for kills of the group
  std::vector<std::string> env;     // "NAME=value" entries put before ours
  bool inherit_environment = true;  // false: `env` alone
};

// The child's process id; throws when it cannot start.
inline pid_t spawn(const Child& child) {
  std::vector<std::string> words = child.argv;
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables = child.env;
  for (char** e = environ; child.inherit_environment && *e != nullptr; ++e) variables.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (child.input_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, child.input_fd, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, child.input.c_str(), O_RDONLY, 0);
  }
  if (child.output_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, child.output_fd, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, child.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  if (child.error_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, child.error_fd, 2);
  } else if (!child.error.empty()) {
    posix_spawn_file_actions_addopen(&actions, 2, child.error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  for (int fd : child.close_fds) posix_spawn_file_actions_addclose(&actions, fd);
  if (!child.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, child.directory.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (child.own_group) {
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  }
  pid_t pid = 0;
  int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + child.argv[0]);
  return pid;
}

// Waits for the child: its exit status, or 128 + the signal that ended it.
// `usage` receives what it used (its peak memory, say).
inline int wait_for(pid_t pid, rusage* usage = nullptr) {
  int status = 0;
  while (::wait4(pid, &status, 0, usage) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

// Both in one.
inline int run_and_wait(const Child& child) { return wait_for(spawn(child)); }

}  // namespace torva::testing
