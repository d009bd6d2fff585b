// Whole processes on one user file: nodes running at once lose no counted
// call, and a run killed in the middle of a rewrite leaves every record once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "files/system_calls.h"
#include "support/board.h"
#include "support/process.h"

namespace torva::testing {
namespace {

// A node directory of its own with the drop files of one caller, and a
// configuration that points at the shared work directory; by default every
// call is counted and none tested.
void make_node(const std::string& node, const std::string& work, std::string_view caller,
               std::string_view calls_before_check = "99999") {
  mkdir(node.c_str(), 0755);
  write_file(node + "/DOOR.SYS", door_sys("10", "0"));
  write_file(node + "/SFDOORS.DAT", sfdoors(caller, "10"));
  BoardConfig config;
  config.calls_before_check = calls_before_check;
  config.work_directory = work + "/";
  write_file(node + "/TRV.CFG", config.bytes());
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

// How many processes wait for a lock on the file at `path`, as /proc/locks
// shows them; -1 when the system does not show its locks.
int lock_waiters(const std::string& path) {
  struct stat info {};
  std::ifstream locks("/proc/locks");
  if (stat(path.c_str(), &info) != 0 || !locks) return -1;
  char file[64];
  std::snprintf(file, sizeof file, " %02x:%02x:%llu ", major(info.st_dev), minor(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  int waiting = 0;
  for (std::string line; std::getline(locks, line);)
    if (line.find(" -> FLOCK ") != std::string::npos && line.find(file) != std::string::npos) ++waiting;
  return waiting;
}

// A new caller logging on at three nodes at once: every run looks the
// caller up and finds no record, then waits for the user file's lock (held
// here until all three wait). The first adds the record; the two others
// find it under the lock and count their calls on it, as they would have
// had it been there at their lookup, where they used to count none.
TEST(SharedUserFile, AFirstCallAtSeveralNodesAtOnceLosesNoCall) {
  TempDir dir;
  const std::string work = dir / "WORK";
  mkdir(work.c_str(), 0755);
  const std::string users = work + "/TRVUSER.DAT";
  write_file(users, user_file({"10,OTHER;00001;0"}));
  const int kNodes = 3;
  std::vector<std::string> nodes;
  for (int n = 0; n < kNodes; ++n) {
    nodes.push_back(dir / ("NODE" + std::to_string(n)));
    make_node(nodes.back(), work, "JANE ROE", "5");
    write_file(nodes.back() + "/SKIP.ANS", "skip ansi\r\n");
    write_file(nodes.back() + "/SKIP.ASC", "skip ascii\r\n");
  }
  const int held = open(users.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  if (lock_waiters(users) < 0) {
    close(held);
    GTEST_SKIP() << "the system does not show its locks in /proc/locks";
  }
  std::vector<pid_t> runs;
  for (const std::string& node : nodes) runs.push_back(start_torva(node, {"TRV.CFG"}));
  int waiting = 0;
  for (int tries = 0; tries < 5000 && (waiting = lock_waiters(users)) < kNodes; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(waiting, kNodes) << "not every run came to the lock";
  close(held);
  for (pid_t run : runs) EXPECT_EQ(exit_status_within_five_seconds(run), 0);

  EXPECT_EQ(read_file(users), user_file({"10,OTHER;00001;0", "10,JANE ROE;00002;0"}));
  int shown = 0;
  for (const std::string& node : nodes) {
    if (!file_exists(node + "/TRVRES.ASC")) continue;
    ++shown;
    EXPECT_EQ(read_file(node + "/TRVRES.ANS"), "skip ansi\r\n") << node;
    EXPECT_EQ(read_file(node + "/TRVRES.ASC"), "skip ascii\r\n") << node;
  }
  EXPECT_EQ(shown, kNodes - 1) << "each counted call shows the skip files";
}

// The same caller on two nodes, the second counted while the first stands
// between its first and its second lookup: the first run, in-process,
// reads SFDOORS.DAT once for the name before its first lookup and once
// more before its second, and the other node's whole run goes in between.
TEST(SharedUserFile, ACallCountedOnAnotherNodeBetweenTheTwoLookupsIsKept) {
  Board waiting;
  BoardConfig config;
  config.calls_before_check = "0";
  waiting.config(config);
  waiting.caller("JANE ROE", "10", "0");
  waiting.users(user_file({"10,JANE ROE;00007;0", "10,OTHER;00001;0"}));
  TempDir dir;
  const std::string other = dir / "NODE2";
  make_node(other, waiting.path("WORK"), "JANE ROE", "0");
  sys::FaultScope faults;
  sys::arm(sys::Fault(sys::Call::open).on("sfdoors.dat").at(2).running([&] {
    EXPECT_EQ(run_torva(other, {"TRV.CFG"}), 0);
    EXPECT_EQ(counts_in(waiting.users_text())["10,JANE ROE"], 8);
  }));

  EXPECT_EQ(waiting.run(), 0) << waiting.tp.report;
  EXPECT_EQ(sys::faults_hit(), 1);
  EXPECT_EQ(waiting.users_text(), user_file({"10,JANE ROE;00009;0", "10,OTHER;00001;0"}));
  EXPECT_EQ(waiting.file("TRV.LOG").substr(0, 7), "FAILED;") << waiting.file("TRV.LOG");
  EXPECT_EQ(waiting.file("TRV.LOG").find("ERROR"), std::string::npos);
}

// A run whose local screen is a pipe nobody reads stalls in its trace; the
// user file's lock is no longer held then, so another node's run goes on.
TEST(SharedUserFile, ARunStalledOnItsScreenHoldsNoOtherNode) {
  TempDir dir;
  std::string work = dir / "WORK";
  mkdir(work.c_str(), 0755);
  std::string users = user_file({});
  for (int c = 0; c < 40000; ++c) users += "10,CALLER " + std::to_string(c) + ";00001;0\r\n";
  write_file(work + "/TRVUSER.DAT", users);
  std::string stalled = dir / "NODE1", other = dir / "NODE2";
  make_node(stalled, work, "CALLER 5");
  make_node(other, work, "CALLER 6");
  std::string screen = dir / "SCREEN";
  ASSERT_EQ(mkfifo(screen.c_str(), 0600), 0);
  int unread = open(screen.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(unread, 0);
  const int capacity = fcntl(unread, F_GETPIPE_SZ);

  pid_t pid = start_torva(stalled, {"TRV.CFG"}, screen);
  // The pipe full: the run waits to write the rest of its trace.
  int queued = 0;
  for (int tries = 0; tries < 20000 && queued < capacity; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ioctl(unread, FIONREAD, &queued);
  }
  ASSERT_EQ(queued, capacity);
  pid_t next = start_torva(other, {"TRV.CFG"});
  int status = -1;
  bool finished = false;
  for (int tries = 0; tries < 20000 && !finished; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    finished = waitpid(next, &status, WNOHANG) == next;
  }
  if (!finished) kill(next, SIGKILL);
  EXPECT_TRUE(finished) << "the other node waited on the stalled one";
  EXPECT_TRUE(!finished || (WIFEXITED(status) && WEXITSTATUS(status) == 0));

  // Read at last, the stalled run ends normally; both calls are counted.
  fcntl(unread, F_SETFL, 0);
  char sink[65536];
  while (read(unread, sink, sizeof sink) > 0) {
  }
  close(unread);
  EXPECT_EQ(wait_for(pid), 0);
  if (!finished) wait_for(next);
  std::map<std::string, int> counts = counts_in(read_file(work + "/TRVUSER.DAT"));
  EXPECT_EQ(counts["10,CALLER 5"], 2);
  EXPECT_EQ(counts["10,CALLER 6"], finished ? 2 : 1);
}

}  // namespace
}  // namespace torva::testing
