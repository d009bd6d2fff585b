// Whole processes on one user file: nodes running at once lose no counted
// call, and a run killed in the middle of a rewrite leaves every record once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <random>
#include <thread>

#include "support/board.h"
#include "support/process.h"

namespace torva::testing {
namespace {

// A node directory of its own with the drop files of one caller, and a
// configuration that points at the shared work directory.
void make_node(const std::string& node, const std::string& work, std::string_view caller) {
  mkdir(node.c_str(), 0755);
  write_file(node + "/DOOR.SYS", door_sys("10", "0"));
  write_file(node + "/SFDOORS.DAT", sfdoors(caller, "10"));
  BoardConfig config;
  config.calls_before_check = "99999";  // every call is counted, none tested
  config.work_directory = work + "/";
  std::string bytes;
  for (const std::string& line : config.lines()) bytes += line + "\r\n";
  write_file(node + "/TRV.CFG", bytes);
}

std::map<std::string, int> counts_in(const std::string& users) {
  std::map<std::string, int> counts;
  size_t start = 0;
  while (start < users.size()) {
    size_t end = users.find("\r\n", start);
    std::string line = users.substr(start, end - start);
    start = end == std::string::npos ? users.size() : end + 2;
    size_t semicolon = line.find(';');
    if (semicolon == std::string::npos) continue;
    std::string key = line.substr(0, semicolon);
    EXPECT_EQ(counts.count(key), 0u) << "record twice: " << key;
    counts[key] = std::stoi(line.substr(semicolon + 1, 5));
  }
  return counts;
}

TEST(SharedUserFile, NodesRunningAtOnceLoseNoCall) {
  TempDir dir;
  std::string work = dir / "WORK";
  mkdir(work.c_str(), 0755);
  std::string users = user_file({});
  const int kCallers = 6, kNodes = 8, kRuns = 12;
  for (int c = 0; c < kCallers; ++c) users += "10,CALLER " + std::to_string(c) + ";00000;0\r\n";
  write_file(work + "/TRVUSER.DAT", users);

  std::vector<std::thread> nodes;
  std::vector<int> calls(kCallers, 0);
  for (int n = 0; n < kNodes; ++n) {
    int caller = n % kCallers;
    calls[static_cast<size_t>(caller)] += kRuns;
    std::string node = dir / ("NODE" + std::to_string(n));
    make_node(node, work, "CALLER " + std::to_string(caller));
    nodes.emplace_back([node] {
      for (int r = 0; r < kRuns; ++r) EXPECT_EQ(run_torva(node, {"TRV.CFG"}), 0);
    });
  }
  for (std::thread& t : nodes) t.join();

  std::map<std::string, int> counts = counts_in(read_file(work + "/TRVUSER.DAT"));
  ASSERT_EQ(counts.size(), static_cast<size_t>(kCallers));
  for (int c = 0; c < kCallers; ++c) {
    EXPECT_EQ(counts["10,CALLER " + std::to_string(c)], calls[static_cast<size_t>(c)]) << c;
  }
}

TEST(SharedUserFile, KilledRewriteLeavesEveryRecordOnce) {
  TempDir dir;
  std::string work = dir / "WORK";
  mkdir(work.c_str(), 0755);
  const int kRecords = 30000;
  std::string users = user_file({});
  for (int c = 0; c < kRecords; ++c) users += "10,CALLER " + std::to_string(c) + ";00001;0\r\n";
  write_file(work + "/TRVUSER.DAT", users);
  std::string node = dir / "NODE";
  make_node(node, work, "CALLER 5");

  std::mt19937 random(12345);
  int counted = 0;
  for (int round = 0; round < 40; ++round) {
    pid_t pid = start_torva(node, {"TRV.CFG"});
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
    kill(pid, round % 2 ? SIGKILL : SIGTERM);
    wait_for(pid);
    std::map<std::string, int> counts = counts_in(read_file(work + "/TRVUSER.DAT"));
    ASSERT_EQ(counts.size(), static_cast<size_t>(kRecords)) << "round " << round;
    int now = counts["10,CALLER 5"];
    ASSERT_TRUE(now == 1 + counted || now == 2 + counted) << "round " << round << ": " << now;
    counted = now - 1;
    EXPECT_EQ(counts["10,CALLER 6"], 1);
  }
  // The next run works and counts.
  EXPECT_EQ(run_torva(node, {"TRV.CFG"}), 0);
  EXPECT_EQ(counts_in(read_file(work + "/TRVUSER.DAT"))["10,CALLER 5"], counted + 2);
}

}  // namespace
}  // namespace torva::testing
