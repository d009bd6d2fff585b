/*
 * Starts child programs for the batch files, copies their output to the local screen as it comes,
 * and waits for their end. run does this work; run_self tells the sysop of a failed door, while
 * run_file reports only whether the program was started.
 */
#include "host/host_programs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

extern char** environ;

namespace torva::host {

namespace {

std::string file_name_of(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

int HostPrograms::run(const std::string& path, const std::vector<std::string>& arguments,
                      const std::string& directory) {
  std::vector<std::string> words{path};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of words, so words must be complete before this loop and live
  // until the spawn.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int pipe_ends[2] = {-1, -1};
  // With O_CLOEXEC the child keeps only the copies made as its standard output and error, on which
  // dup2 clears the flag.
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDERR_FILENO);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  screen_.flush();
  pid_t pid = 0;
  int error = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  if (error != 0) {
    ::close(pipe_ends[0]);
    return -1;
  }
  char buffer[4096];
  // Reads to the end before waiting, since a child that fills the pipe would block while the host
  // waited for it. The end comes only once the host's own write end is closed, as above.
  for (;;) {
    ssize_t got = ::read(pipe_ends[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    screen_.write(std::string_view(buffer, static_cast<size_t>(got)));
  }
  ::close(pipe_ends[0]);
  screen_.flush();
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child ended by signal 9 gives 137, one that exits with 3 gives 3.
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

int HostPrograms::run_self(std::string_view tail, const std::string& directory) {
  int status = run(torva_path_, split_tail(tail), directory);
  // Told whether the local screen is shown or not: a door that failed is
  // what the sysop must hear of.
  if (status < 0) {
    std::printf("sfhost: cannot start %s\n", torva_path_.c_str());
  } else if (status != 0) {
    std::printf("(%s ended with status %d; see TRV.LOG and TORVA.DOC)\n", file_name_of(torva_path_).c_str(), status);
  }
  std::fflush(stdout);
  return status;
}

bool HostPrograms::run_file(const std::string& path, const std::vector<std::string>& arguments,
                            const std::string& directory) {
  struct stat info {};
  // The regular file test is needed because directories can pass X_OK too.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::access(path.c_str(), X_OK) != 0) {
    return false;
  }
  return run(path, arguments, directory) >= 0;
}

std::string beside_this_program(const std::string& name) {
  std::error_code ignored;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ignored);
  // If the link cannot be read, self is empty and the result is just the name.
  return (self.parent_path() / name).string();
}

}  // namespace torva::host
