// Starting programs from a command line: this same program as a child, or
// an executable file of the board's. Real in the program, in-process in tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torva {

class Programs {
 public:
  virtual ~Programs() = default;
  // Runs this same executable with `tail` as its command tail in
  // `directory`, sharing the console, and waits for it: its exit status, or
  // 128 and the signal that ended it.
  virtual int run_self(std::string_view tail, const std::string& directory) = 0;
  // Runs the executable file at `path` with `arguments` in `directory` and
  // waits for it. False when the file cannot be run on this system.
  virtual bool run_file(const std::string& path, const std::vector<std::string>& arguments,
                        const std::string& directory) = 0;
};

// Children are started with posix_spawn, never through a shell.
class SystemPrograms : public Programs {
 public:
  // `self` is the path of this executable (from /proc/self/exe).
  explicit SystemPrograms(std::string self) : self_(std::move(self)) {}
  int run_self(std::string_view tail, const std::string& directory) override;
  bool run_file(const std::string& path, const std::vector<std::string>& arguments,
                const std::string& directory) override;

 private:
  std::string self_;
};

// Passes the signal `number` on to the child started by SystemPrograms that
// is running now, and waits for it to end (killing it when it takes more
// than two seconds). False when no child is running. Async-signal-safe.
bool end_running_child(int number) noexcept;

// The command tail split into arguments the way a child receives it, and
// joined again on the other side.
std::vector<std::string> split_tail(std::string_view tail);
std::string join_arguments(int argc, char** argv);

}  // namespace torva
