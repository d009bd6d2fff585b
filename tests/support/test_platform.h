// A whole platform for in-process tests: a memory face, a fixed clock, a
// fresh temporary directory as the current directory, and program starts
// that tests can see.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/error.h"
#include "console/memory_face.h"
#include "frame/platform.h"

namespace torva::testing {

// A directory removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// Program starts recorded; run_self can be routed to a function that runs a
// mode in-process.
class FakePrograms : public Programs {
 public:
  int run_self(std::string_view tail, const std::string& directory) override;
  bool run_file(const std::string& path, const std::vector<std::string>& arguments,
                const std::string& directory) override;
  std::vector<std::string> started;                   // "self TAIL" or the file's path, in order
  std::function<int(std::string_view tail)> on_self;  // gives the exit status
  bool files_runnable = true;
};

struct TestPlatform {
  explicit TestPlatform(LocalTime time = {1996, 7, 4, 21, 5, 9, 0.0});
  TempDir dir;
  MemoryFace face;
  FixedClock clock;
  FakePrograms programs;
  Platform platform;

  // Runs the program with a raw command tail; the standard report, if any,
  // lands in `report`.
  int run(std::string_view tail);
  std::string report;
};

// The error number an operation raises, 0 when it raises none.
int error_of(auto&& operation) {
  try {
    operation();
  } catch (const TorvaError& error) {
    return error.number();
  }
  return 0;
}

// The user nobody and its group: the board's ordinary user in the tests.
inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNogroup = 65534;

// Runs `check` in a child process, as the user nobody when this runs as
// root (root ignores the permission bits), and gives its exit code: 77
// when privileges could not be dropped, 255 when it did not exit.
int as_nobody(auto&& check) {
  pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setresgid(kNogroup, kNogroup, kNogroup) != 0 || setresuid(kNobody, kNobody, kNobody) != 0)) {
      _exit(77);
    }
    _exit(check());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// Whole-file helpers for fixtures: bytes exactly as given.
void write_file(const std::string& path, std::string_view bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);
// Every file under `dir` with its bytes (a link with its target, a folder
// as such): what a run must leave as it was.
std::map<std::string, std::string> files_under(const std::string& dir);
// Lines joined with CR LF, each line ended.
std::string crlf(std::initializer_list<std::string_view> lines);

// The line the form ends with for a file saved at `path`: one row of 80
// at the most, a longer path shown by its end.
inline std::string saved_line(const std::string& path) {
  const std::string saved = "Saved the fifteen settings to ";
  if (saved.size() + path.size() <= 80) return saved + path;
  return saved + "..." + path.substr(path.size() - (80 - saved.size() - 3));
}

}  // namespace torva::testing
