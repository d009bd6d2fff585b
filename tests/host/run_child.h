// Runs a program to its end for the host tests, the way a sysop's shell
// would: in a directory, with given bytes on standard input, standard
// output and standard error kept apart, and `env` entries ("NAME=value")
// added to the environment.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/test_platform.h"

extern char** environ;

namespace torva::testing {

struct Ran {
  int status = -1;  // exit status, or 128 + signal
  std::string out, err;
};

inline Ran run_child(const std::vector<std::string>& argv, const std::string& directory,
                     const std::string& input = {}, const std::vector<std::string>& env = {}) {
  TempDir io;
  write_file(io / "in", input);
  std::vector<std::string> words = argv;
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, (io / "in").c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  std::vector<std::string> variables = env;
  for (char** e = environ; *e != nullptr; ++e) variables.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + argv[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  Ran ran;
  ran.status = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  ran.out = read_file(io / "out");
  ran.err = read_file(io / "err");
  return ran;
}

// sfhost with its arguments, in `directory`.
inline Ran sfhost(const std::vector<std::string>& arguments, const std::string& directory) {
  std::vector<std::string> argv{SFHOST_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return run_child(argv, directory);
}

// The lines of a text, CR LF or LF.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace torva::testing
