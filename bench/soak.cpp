// Sixteen nodes of one board at once: each node directory runs two hundred
// log-ons of callers drawn from one shared pool, all nodes sharing one work
// directory and so one TRVUSER.DAT. Afterwards every caller's count must be
// the number of calls made for them, no record lost or doubled, and each
// node's TRV.LOG must hold one whole line per tested call, in call order,
// none run into another. Prints the runs per second and the slowest run.
//
//   soak TORVA_BINARY [nodes [calls per node [pool size [other records]]]]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_files.h"
#include "support/spawn.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using torva::bench::crlf;
using torva::bench::lines_of;
using torva::bench::read_all;
using torva::bench::write_all;

// Runs the door in `node` with its trace into `trace`; the exit status.
int door_run(const std::string& torva, const std::string& node, const std::string& trace) {
  torva::testing::Child child;
  child.argv = {torva, "TRV.CFG"};
  child.directory = node;
  child.output = trace;
  try {
    return torva::testing::run_and_wait(child);
  } catch (const std::runtime_error&) {
    return -1;
  }
}

std::string caller_name(int c) { return "SOAK CALLER " + std::to_string(c); }

struct Call {
  int caller = 0;
  bool tested = false;
  int status = 0;
  double seconds = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: soak TORVA_BINARY [nodes [calls per node [pool size [other records]]]]\n");
    return 2;
  }
  const std::string torva = fs::absolute(argv[1]).string();
  const int nodes = argc > 2 ? std::atoi(argv[2]) : 16;
  const int calls = argc > 3 ? std::atoi(argv[3]) : 200;
  const int pool = argc > 4 ? std::atoi(argv[4]) : 40;
  const int others = argc > 5 ? std::atoi(argv[5]) : 5000;

  std::string root = (fs::temp_directory_path() / "torva-soak-XXXXXX").string();
  if (!mkdtemp(root.data())) return 2;
  const std::string work = root + "/WORK";
  fs::create_directories(work);

  // The pool's records among other callers' records that nobody touches.
  std::vector<std::string> users = {"--- TORVA v1.10 ---", "----[01-01-1996]----- "};
  const int spread = others / pool + 1;
  int placed = 0;
  for (int r = 0; r < others; ++r) {
    users.push_back("10,RESIDENT " + std::to_string(r) + ";00012;345");
    if (r % spread == 0 && placed < pool) users.push_back("10," + caller_name(placed++) + ";00000;0");
  }
  while (placed < pool) users.push_back("10," + caller_name(placed++) + ";00000;0");
  write_all(work + "/TRVUSER.DAT", crlf(users));

  const std::string config = crlf({"TRVRES.ANS", "TRVRES.ASC", "10", "5", "3", "5", "SKIP.ANS", "SKIP.ASC", work + "/",
                                   "10", "20", "0", "0", "0", "0"});
  std::vector<std::string> node_dirs;
  for (int n = 0; n < nodes; ++n) {
    std::string node = root + "/NODE" + std::to_string(n);
    fs::create_directories(node);
    write_all(node + "/TRV.CFG", config);
    write_all(node + "/SKIP.ANS", "skip\r\n");
    write_all(node + "/SKIP.ASC", "skip\r\n");
    node_dirs.push_back(node);
  }

  // Each node is the host of its line: it writes the caller's drop files
  // and runs the door, one caller after another.
  std::vector<std::vector<Call>> done(static_cast<size_t>(nodes));
  auto node_loop = [&](int n) {
    const std::string& node = node_dirs[static_cast<size_t>(n)];
    std::mt19937 random(static_cast<unsigned>(1000 + n));
    for (int i = 0; i < calls; ++i) {
      Call call;
      call.caller = static_cast<int>(random() % static_cast<unsigned>(pool));
      // A third of the pool posts little and fails once tested.
      int messages = call.caller % 3 == 0 ? 1 : 400;
      std::vector<std::string> door_sys, sfdoors;
      for (int l = 1; l <= 52; ++l) door_sys.push_back(l == 15 ? "10" : l == 52 ? std::to_string(messages) : "0");
      for (int l = 1; l <= 34; ++l) sfdoors.push_back(l == 2 ? caller_name(call.caller) : l == 11 ? "10" : "X");
      write_all(node + "/DOOR.SYS", crlf(door_sys));
      write_all(node + "/SFDOORS.DAT", crlf(sfdoors));
      auto begin = Clock::now();
      call.status = door_run(torva, node, node + "/trace.txt");
      call.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
      call.tested = read_all(node + "/trace.txt").find("ratio;") != std::string::npos;
      done[static_cast<size_t>(n)].push_back(call);
    }
  };
  auto begin = Clock::now();
  std::vector<std::thread> threads;
  for (int n = 0; n < nodes; ++n) threads.emplace_back(node_loop, n);
  for (std::thread& t : threads) t.join();
  const double wall = std::chrono::duration<double>(Clock::now() - begin).count();

  int faults = 0;
  auto fault = [&](const std::string& what) {
    if (faults++ < 20) std::fprintf(stderr, "%s\n", what.c_str());
  };
  std::vector<int> made(static_cast<size_t>(pool), 0);
  std::vector<double> times;
  int tested = 0;
  for (const auto& node_calls : done) {
    for (const Call& call : node_calls) {
      ++made[static_cast<size_t>(call.caller)];
      times.push_back(call.seconds);
      tested += call.tested;
      if (call.status != 0) fault("a run ended with status " + std::to_string(call.status));
    }
  }

  // Every record once; the pool's counts are the calls made; the rest as they were.
  std::map<std::string, int> seen;
  std::vector<std::string> after = lines_of(read_all(work + "/TRVUSER.DAT"));
  for (size_t i = 2; i < after.size(); ++i) {
    size_t semicolon = after[i].find(';');
    std::string key = after[i].substr(0, semicolon);
    if (seen.count(key)) fault("record twice: " + key);
    seen[key] = std::atoi(after[i].c_str() + semicolon + 1);
    if (after[i].rfind("10,RESIDENT ", 0) == 0 && after[i].substr(semicolon) != ";00012;345") {
      fault("a resident's record changed: " + after[i]);
    }
  }
  if (after.size() != users.size()) {
    fault("the user file holds " + std::to_string(after.size()) + " lines, not " + std::to_string(users.size()));
  }
  for (int c = 0; c < pool; ++c) {
    std::string key = "10," + caller_name(c);
    if (!seen.count(key))
      fault("record lost: " + key);
    else if (seen[key] != made[static_cast<size_t>(c)]) {
      fault(key + " counts " + std::to_string(seen[key]) + " calls, made " +
            std::to_string(made[static_cast<size_t>(c)]));
    }
  }

  // Each node's log: one whole check line per tested call, in call order.
  static const std::regex check_line(
      R"((PASSED|FAILED);\d\d:\d\d:\d\d;\d\d-\d\d-\d{4};-=\[ [.0-9]* \]=- SOAK CALLER (\d+))");
  for (int n = 0; n < nodes; ++n) {
    std::vector<std::string> log = lines_of(read_all(node_dirs[static_cast<size_t>(n)] + "/TRV.LOG"));
    std::vector<int> wanted;
    for (const Call& call : done[static_cast<size_t>(n)])
      if (call.tested) wanted.push_back(call.caller);
    if (log.size() != wanted.size()) {
      fault("node " + std::to_string(n) + ": " + std::to_string(log.size()) + " log lines for " +
            std::to_string(wanted.size()) + " tested calls");
    }
    for (size_t i = 0; i < std::min(log.size(), wanted.size()); ++i) {
      std::smatch m;
      if (!std::regex_match(log[i], m, check_line) || std::stoi(m[2]) != wanted[i]) {
        fault("node " + std::to_string(n) + " line " + std::to_string(i + 1) +
              " is not the call's whole line: " + log[i].substr(0, 100));
        break;
      }
    }
  }

  std::sort(times.begin(), times.end());
  const size_t runs = times.size();
  std::printf("soak: %d nodes x %d log-ons, %d callers in the pool, %zu records in TRVUSER.DAT\n", nodes, calls, pool,
              users.size() - 2);
  std::printf("  %zu runs (%d tested) in %.2f s: %.1f runs/s\n", runs, tested, wall, static_cast<double>(runs) / wall);
  std::printf("  run time: median %.1f ms, 99th percentile %.1f ms, worst %.1f ms\n", times[runs / 2] * 1000,
              times[runs * 99 / 100] * 1000, times.back() * 1000);
  std::printf("  %s\n", faults ? "FAULTS FOUND" : "every count exact, every record once, every log line whole");
  fs::remove_all(root);
  return faults ? 1 : 0;
}
