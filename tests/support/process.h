// Runs the real torva binary as a child, for tests that need whole
// processes: several at once, or one killed half way.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/spawn.h"

namespace torva::testing {

// Starts TORVA_BINARY with `arguments` in `directory`, standard input from
// /dev/null and standard output to `output` (a file path; /dev/null by default).
pid_t start_torva(const std::string& directory, const std::vector<std::string>& arguments,
                  const std::string& output = "/dev/null");
// The same with standard input from `input`, in a process group of its own,
// so that a kill of the group reaches the children it starts too.
pid_t start_torva_group(const std::string& directory, const std::vector<std::string>& arguments,
                        const std::string& input);
// The processes `pid` started that are still there (zombies included), and
// the first of them to appear within `timeout_ms`, or 0.
std::vector<pid_t> children_of(pid_t pid);
pid_t wait_for_child_of(pid_t pid, int timeout_ms = 5000);
// Whether `pid` is a process, running or not yet reaped.
bool process_exists(pid_t pid);
// Waits up to five seconds for `pid` to end: its exit status (-2 for a
// death by a signal), or -1 after killing it.
int exit_status_within_five_seconds(pid_t pid);
// Both in one.
int run_torva(const std::string& directory, const std::vector<std::string>& arguments,
              const std::string& output = "/dev/null");

}  // namespace torva::testing
