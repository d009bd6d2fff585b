/*
 * Starts the torva binary through spawn and follows it by process id. The start functions return
 * while the child still runs, so the caller has to collect it once, with wait_for or
 * exit_status_within_five_seconds. The lookups in /proc and the timed waits poll every 10 ms.
 */
#include "support/process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>

#include "support/spawn.h"

namespace torva::testing {

namespace {

Child torva_child(const std::string& directory, const std::vector<std::string>& arguments) {
  Child child;
  child.argv = {TORVA_BINARY};
  child.argv.insert(child.argv.end(), arguments.begin(), arguments.end());
  child.directory = directory;
  return child;
}

}  // namespace

pid_t start_torva(const std::string& directory, const std::vector<std::string>& arguments, const std::string& output) {
  Child child = torva_child(directory, arguments);
  child.output = output;
  return spawn(child);
}

pid_t start_torva_group(const std::string& directory, const std::vector<std::string>& arguments,
                        const std::string& input) {
  Child child = torva_child(directory, arguments);
  child.input = input;
  child.error = "/dev/null";
  // The group's id is the child's own pid, so a kill of the negative pid reaches the whole group.
  child.own_group = true;
  return spawn(child);
}

std::vector<pid_t> children_of(pid_t pid) {
  // Linux lists children by the thread that started them; this reads the main thread's list. If
  // the process is gone the file does not open and the result is empty.
  std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
  std::ifstream in(task);
  std::vector<pid_t> out;
  for (pid_t child = 0; in >> child;) out.push_back(child);
  return out;
}

pid_t wait_for_child_of(pid_t pid, int timeout_ms) {
  // The bound is inclusive, so a timeout of 0 still looks once.
  for (int waited = 0; waited <= timeout_ms; waited += 10) {
    std::vector<pid_t> children = children_of(pid);
    if (!children.empty()) return children.front();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

bool process_exists(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// A death by signal gives 128 plus its number here, 137 for SIGKILL, not the -2 of the timed wait.
int run_torva(const std::string& directory, const std::vector<std::string>& arguments, const std::string& output) {
  return wait_for(start_torva(directory, arguments, output));
}

int exit_status_within_five_seconds(pid_t pid) {
  // 500 tries of 10 ms make the five seconds; waitpid returns 0 while the child still runs.
  for (int tries = 0; tries < 500; ++tries) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  // Reaps the killed child, so that no zombie is left.
  waitpid(pid, nullptr, 0);
  return -1;
}

}  // namespace torva::testing
