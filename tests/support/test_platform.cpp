/*
 * Gives tests a platform inside their own process: a temporary directory as the disk, a set clock
 * and programs that are recorded instead of started. TestPlatform ties these together and run
 * hands them to run_program. The file helpers throw when a file cannot be opened, so a broken
 * set-up does not pass for an empty file.
 */
#include "support/test_platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "program/modes.h"

namespace torva::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "torva-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so pattern is the real path afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

// Errors go to ignored because an exception leaving a destructor would end the test program.
TempDir::~TempDir() {
  std::error_code ignored;
  // Tests may leave read-only folders behind; make them removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // This comes before the increment that opens the folder, so a locked folder can still be
    // entered.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

int FakePrograms::run_self(std::string_view tail, const std::string&) {
  // Recorded before on_self runs, so the callback already finds its own entry in started.
  started.push_back("self " + std::string(tail));
  return on_self ? on_self(tail) : 0;
}

bool FakePrograms::run_file(const std::string& path, const std::vector<std::string>&, const std::string&) {
  started.push_back(path);
  return files_runnable;
}

// Members are built in declaration order, whatever this list says; dir has to come before
// platform, which takes its path.
TestPlatform::TestPlatform(LocalTime time) : clock(time), platform(face, clock, programs, Disk(dir.path())) {}

int TestPlatform::run(std::string_view tail) {
  report.clear();
  return run_program(platform, tail, report);
}

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream failed too, so this one check covers both.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  // An empty file sets the fail bit on s, but str() still gives the empty string.
  s << in.rdbuf();
  return s.str();
}

std::map<std::string, std::string> files_under(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string path = entry.path().string();
    // The link test comes first because is_regular_file follows links and would read the target
    // instead.
    files[path] = entry.is_symlink()        ? "(link to " + std::filesystem::read_symlink(entry.path()).string() + ")"
                  : entry.is_regular_file() ? read_file(path)
                                            : "(folder)";
  }
  return files;
}

bool file_exists(const std::string& path) {
  // stat follows links, so a dangling link counts as absent, while a folder counts as present.
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

std::string crlf(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view line : lines) {
    out.append(line);
    out += "\r\n";
  }
  return out;
}

}  // namespace torva::testing
