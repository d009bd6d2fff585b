// Program starts of the host's batch files. The word TORVA starts the torva
// that sits beside sfhost; any other program is an executable file of the
// board. Children run without a keyboard (standard input is /dev/null), and
// what they print goes to the local screen.
#pragma once

#include <string>
#include <vector>

#include "dos/programs.h"
#include "host/local_screen.h"

namespace torva::host {

class HostPrograms : public Programs {
 public:
  HostPrograms(std::string torva_path, LocalScreen& screen) : torva_path_(std::move(torva_path)), screen_(screen) {}
  int run_self(std::string_view tail, const std::string& directory) override;
  bool run_file(const std::string& path, const std::vector<std::string>& arguments,
                const std::string& directory) override;

 private:
  // Runs the child to its end; its exit status, 128 + a signal, or -1 when
  // it could not be started.
  int run(const std::string& path, const std::vector<std::string>& arguments, const std::string& directory);

  std::string torva_path_;
  LocalScreen& screen_;
};

// The file `name` in the directory of the running executable.
std::string beside_this_program(const std::string& name);

}  // namespace torva::host
