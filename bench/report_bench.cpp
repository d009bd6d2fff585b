// Times the sysop's commands on a large board: torva report over a user
// file of a million records and a TRV.LOG with a check line for half of
// them (the table, --csv, --lowered), and torva user changing one record
// of that file, beside a plain cp of the user file.
//
//   report_bench TORVA_BINARY [records]
//
// Each figure is the median of kRounds runs; the output goes to /dev/null.
// Peak memory is the command's own (wait4).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/spawn.h"
#include "timed_run.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRounds = 7;

using torva::bench::Sample;

Sample run(const std::vector<std::string>& words, const std::string& directory) {
  torva::testing::Child child;
  child.argv = words;
  child.directory = directory;
  return torva::bench::timed_run(child);
}

struct Figures {
  double ms = 0;
  long peak_kib = 0;
  int status = 0;
};

Figures median_of(const std::vector<std::string>& words, const std::string& directory,
                  const std::string& restore_from = {}, const std::string& restore_to = {}) {
  std::vector<double> times;
  Figures f;
  for (int round = 0; round < kRounds; ++round) {
    if (!restore_from.empty()) fs::copy_file(restore_from, restore_to, fs::copy_options::overwrite_existing);
    Sample s = run(words, directory);
    times.push_back(s.seconds);
    f.peak_kib = std::max(f.peak_kib, s.peak_kib);
    f.status = s.status;
  }
  std::sort(times.begin(), times.end());
  f.ms = times[times.size() / 2] * 1000;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: report_bench TORVA_BINARY [records]\n");
    return 2;
  }
  const std::string torva = fs::absolute(argv[1]).string();
  const long records = argc > 2 ? std::atol(argv[2]) : 1000000;

  std::string root = (fs::temp_directory_path() / "torva-report-bench-XXXXXX").string();
  if (!mkdtemp(root.data())) return 2;
  fs::create_directories(root + "/WORK");
  {
    std::ofstream cfg(root + "/TRV.CFG", std::ios::binary);
    for (const char* line : {"TRVRES.ANS", "TRVRES.ASC", "10", "5", "3", "5", "SKIP.ANS", "SKIP.ASC", "WORK\\", "10",
                             "20", "0", "0", "0", "0"})
      cfg << line << "\r\n";
    // Counts from 0 to 99: about one caller in twenty is not tested yet.
    std::ofstream users(root + "/WORK/TRVUSER.DAT", std::ios::binary);
    users << "--- TORVA v1.10 ---\r\n----[01-01-1996]----- \r\n";
    char line[96];
    for (long r = 0; r < records; ++r) {
      std::snprintf(line, sizeof line, "%s,CALLER NUMBER %ld;%05ld;%ld\r\n", r % 3 ? "10" : "20", r, r % 100, r % 997);
      users << line;
    }
    // A check line for every other caller; one in four of those failed.
    std::ofstream log(root + "/TRV.LOG", std::ios::binary);
    for (long r = 0; r < records; r += 2) {
      const bool failed = r % 8 == 0;
      std::snprintf(line, sizeof line, "%s;%02ld:%02ld:00;06-15-1996;-=[ %ld.%ld ]=- CALLER NUMBER %ld\r\n",
                    failed ? "FAILED" : "PASSED", r / 60 % 24, r % 60, failed ? 4 + r % 7 : r % 3, r % 10, r);
      log << line;
    }
  }
  fs::copy_file(root + "/WORK/TRVUSER.DAT", root + "/users.fixture");

  std::printf("Sysop commands on %ld records, a log of %ld check lines (median of %d, output to /dev/null)\n", records,
              (records + 1) / 2, kRounds);
  std::printf("%-34s %10s %10s\n", "command", "ms", "peak KiB");
  struct Step {
    const char* label;
    std::vector<std::string> words;
    bool restores;
  };
  const std::string last = "CALLER NUMBER " + std::to_string(records / 2);
  const Step steps[] = {
      {"torva report", {torva, "report"}, false},
      {"torva report --csv", {torva, "report", "--csv"}, false},
      {"torva report --lowered", {torva, "report", "--lowered"}, false},
      {"torva user NAME --reset (mid-file)", {torva, "user", last, "--reset"}, true},
      {"cp of the user file", {"cp", root + "/users.fixture", root + "/copy.dat"}, false},
  };
  int worst = 0;
  for (const Step& step : steps) {
    Figures f = step.restores ? median_of(step.words, root, root + "/users.fixture", root + "/WORK/TRVUSER.DAT")
                              : median_of(step.words, root);
    std::printf("%-34s %10.1f %10ld%s\n", step.label, f.ms, f.peak_kib,
                f.status != 0 ? ("   (status " + std::to_string(f.status) + ")").c_str() : "");
    worst = std::max(worst, f.status);
  }
  fs::remove_all(root);
  return worst == 0 ? 0 : 1;
}
