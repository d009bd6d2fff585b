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
// Both in one.
int run_torva(const std::string& directory, const std::vector<std::string>& arguments,
              const std::string& output = "/dev/null");

}  // namespace torva::testing
