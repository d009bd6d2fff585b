// Times a complete log-on run (tested, PASSED, the record rewritten and the
// panels written) against user files of several sizes, beside a plain copy
// of the same user file with cp, and reports the ratio and the peak memory.
//
//   door_bench TORVA_BINARY [records ...]
//
// Each size is run `kRounds` times from a fresh copy of the fixture; the
// median is reported. The trace goes to /dev/null.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kRounds = 15;

struct Sample {
  double seconds = 0;
  long peak_kib = 0;
  int status = 0;
};

Sample run(const std::vector<std::string>& words, const std::string& directory) {
  std::vector<char*> argv;
  std::vector<std::string> copy = words;
  for (std::string& w : copy) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::perror("posix_spawn");
    std::exit(2);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  auto end = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss,
          WIFEXITED(status) ? WEXITSTATUS(status) : 128};
}

void write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string lines(std::initializer_list<std::string> values) {
  std::string out;
  for (const std::string& v : values) out += v + "\r\n";
  return out;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: door_bench TORVA_BINARY [records ...]\n");
    return 2;
  }
  std::string torva = std::filesystem::absolute(argv[1]).string();
  std::vector<long> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
  if (sizes.empty()) sizes = {1000, 32767, 1000000};

  std::string root = (std::filesystem::temp_directory_path() / "torva-bench-XXXXXX").string();
  if (!mkdtemp(root.data())) return 2;
  std::string work = root + "/WORK";
  mkdir(work.c_str(), 0755);

  std::string door_sys;
  for (int i = 1; i <= 52; ++i) door_sys += (i == 15 ? "10" : i == 52 ? "1000" : "0") + std::string("\r\n");
  std::string sfdoors;
  for (int i = 1; i <= 34; ++i) sfdoors += (i == 2 ? "BENCH CALLER" : i == 11 ? "10" : "X") + std::string("\r\n");
  write(root + "/DOOR.SYS", door_sys);
  write(root + "/SFDOORS.DAT", sfdoors);
  write(root + "/TRV.CFG", lines({"TRVRES.ANS", "TRVRES.ASC", "10", "5", "3", "5", "SKIP.ANS", "SKIP.ASC",
                                  work + "/", "10", "20", "0", "0", "0", "0"}));

  std::printf("%10s %12s %12s %8s %12s\n", "records", "torva ms", "cp ms", "ratio", "peak KiB");
  for (long records : sizes) {
    // The caller's record stands in the middle of the file: 500 calls, 400
    // messages since the base, so the caller is tested and passes.
    std::string users = "--- TORVA v1.10 ---\r\n----[01-01-1996]----- \r\n";
    for (long r = 0; r < records; ++r) {
      if (r == records / 2) users += "10,BENCH CALLER;00500;600\r\n";
      else users += "10,CALLER NUMBER " + std::to_string(r) + ";00012;345\r\n";
    }
    std::string fixture = root + "/users.fixture";
    write(fixture, users);
    std::vector<double> door, copy;
    long peak = 0;
    for (int round = 0; round < kRounds; ++round) {
      write(work + "/TRVUSER.DAT", users);
      Sample s = run({torva, "TRV.CFG"}, root);
      if (s.status != 0) {
        std::fprintf(stderr, "torva ended with status %d\n", s.status);
        return 1;
      }
      door.push_back(s.seconds);
      peak = std::max(peak, s.peak_kib);
      copy.push_back(run({"cp", fixture, root + "/copy.dat"}, root).seconds);
    }
    double d = median(door) * 1000, c = median(copy) * 1000;
    std::printf("%10ld %12.2f %12.2f %8.2f %12ld\n", records, d, c, d / c, peak);
  }
  std::filesystem::remove_all(root);
  return 0;
}
