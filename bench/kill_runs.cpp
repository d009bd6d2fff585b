// Kills door runs and installations at random moments and checks, after
// every kill, that each file they replace is its old self or its new self
// and never a cut one, and that the next run works.
//
//   kill_runs TORVA_BINARY [door ROUNDS] [install ROUNDS] [seed N]
//
// Door runs (1000 rounds unless told): a tested caller on a user file of
// 32,767 records. After each kill TRVUSER.DAT must hold every record
// exactly once, the caller's with its old or its new count and every other
// line unchanged and in order; SFDOORS.DAT must be the old file or the new
// one; TRV.LOG must hold whole lines only; then an unkilled run must work
// and count the call. Installations (300 rounds unless told): `torva
// install` with its keys on a pipe over host files of 20,000 lines each;
// after each kill every host file must be the old one or the one a whole
// installation writes (a file the installer makes: absent or whole).
//
// The kill lands anywhere from the start to a little after the end of a
// run, with SIGKILL, SIGTERM, SIGINT or SIGHUP in turn; a door run's whole
// process group gets it, an installation's catchable signal goes to the
// installer alone (as a service manager or a sysop's kill sends it), which
// must end the form it started too. Leftovers (any file in the board's
// folders that is none of the board's own) are counted by how the killed
// run ended: after SIGINT, SIGTERM or SIGHUP there must be none; the one a
// SIGKILL leaves (the scratch file of a replacement cut short, which no
// handler can remove) must be gone after the next whole run.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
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

using torva::testing::wait_for;

// Starts the program in its own process group (so that a kill reaches the
// children it starts too), input from `input` and output thrown away.
pid_t start(const std::vector<std::string>& words, const std::string& directory, const std::string& input) {
  torva::testing::Child child;
  child.argv = words;
  child.directory = directory;
  child.input = input;
  child.error = "/dev/null";
  child.own_group = true;
  try {
    return torva::testing::spawn(child);
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "%s\n", error.what());
    std::exit(2);
  }
}

int run(const std::vector<std::string>& words, const std::string& directory, const std::string& input) {
  return wait_for(start(words, directory, input));
}

std::string ending(int status);

struct Killed {
  int status = 0;         // how the run ended
  bool outlived = false;  // a process of its group was still there after it
};

// Whether a process of the group `group` outlived its leader. Pids come
// round again fast on a busy machine: a group that has a leader again is
// another program's, not what the run left.
bool group_outlived_leader(pid_t group) {
  bool members = false;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = read_all(entry.path().string() + "/stat");
    size_t end = stat.rfind(')');
    if (end == std::string::npos) continue;
    char state = 0;
    long parent = 0, pgrp = 0;
    if (std::sscanf(stat.c_str() + end + 1, " %c %ld %ld", &state, &parent, &pgrp) != 3 || pgrp != group) continue;
    if (std::stol(name) == group) return false;
    members = true;
  }
  return members;
}

// Starts a run and, after `delay`, sends the signal to its process group,
// or to the run alone when `group` is false.
Killed killed(const std::vector<std::string>& words, const std::string& directory, const std::string& input,
              std::chrono::microseconds delay, int signal_number, bool group) {
  pid_t pid = start(words, directory, input);
  std::this_thread::sleep_for(delay);
  kill(group ? -pid : pid, signal_number);
  Killed k;
  k.status = wait_for(pid);
  k.outlived = group_outlived_leader(pid);
  kill(-pid, SIGKILL);  // a child that outlived its parent, so it changes nothing more
  return k;
}

// What the folders hold beyond the board's own names ("WORK/TRVUSER.DAT").
std::vector<std::string> strays(const std::string& board, const std::set<std::string>& own) {
  std::vector<std::string> found;
  for (const std::string& folder : {std::string(), std::string("WORK/")}) {
    for (const auto& entry : fs::directory_iterator(board + "/" + folder)) {
      std::string name = folder + entry.path().filename().string();
      if (!own.count(name)) found.push_back(name);
    }
  }
  return found;
}

void remove_strays(const std::string& board, const std::vector<std::string>& names) {
  for (const std::string& name : names) fs::remove_all(board + "/" + name);
}

std::string listed(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

// Files left behind, by how the killed run ended.
struct Leftovers {
  int rounds = 0;      // rounds that ended so
  int with_files = 0;  // of them, rounds that left any file
  int files = 0;
  int after_next = 0;  // files still there after the next whole run
};

struct Tally {
  std::map<std::string, int> ended;   // how the killed runs ended
  std::map<std::string, int> states;  // what each file was found as
  std::map<std::string, Leftovers> left;
  int faults = 0;
  void fault(const std::string& what, int round) {
    if (faults++ < 20) std::fprintf(stderr, "round %d: %s\n", round, what.c_str());
  }
  // Counts what the killed run left; after a catchable signal (or none)
  // anything at all is a fault.
  void leftovers(int status, const std::vector<std::string>& found, int round) {
    Leftovers& l = left[ending(status)];
    ++l.rounds;
    l.files += static_cast<int>(found.size());
    if (!found.empty()) ++l.with_files;
    if (!found.empty() && status != 128 + SIGKILL) {
      fault("left after " + ending(status) + ": " + listed(found), round);
    }
  }
  // What the next whole run did not sweep of a SIGKILL's leftovers.
  void unswept(const std::vector<std::string>& found, int round) {
    if (found.empty()) return;
    left[ending(128 + SIGKILL)].after_next += static_cast<int>(found.size());
    fault("the run after a SIGKILL left " + listed(found) + " in place", round);
  }
};

std::string ending(int status) {
  switch (status) {
    case 0: return "finished before the kill";
    case 128 + SIGKILL: return "SIGKILL";
    case 129: return "SIGHUP, handled";
    case 130: return "SIGINT, handled";
    case 143: return "SIGTERM, handled";
    default: return "status " + std::to_string(status);
  }
}

void print(const char* title, const Tally& t, int rounds, double seconds) {
  std::printf("%s: %d rounds in %.1f s, %d faults\n", title, rounds, seconds, t.faults);
  for (const auto& [what, n] : t.ended) std::printf("  killed run: %-28s %5d\n", what.c_str(), n);
  for (const auto& [what, n] : t.states) std::printf("  found: %-33s %5d\n", what.c_str(), n);
  for (const auto& [what, l] : t.left) {
    std::printf("  left after %-28s %5d files in %d of %d rounds", (what + ":").c_str(), l.files, l.with_files,
                l.rounds);
    if (what == "SIGKILL") std::printf(", %d still there after the next run", l.after_next);
    std::printf("\n");
  }
}

constexpr int kSignals[] = {SIGKILL, SIGTERM, SIGINT, SIGHUP};

// ---------------------------------------------------------------------------

int door_rounds(const std::string& torva, const std::string& root, int rounds, std::mt19937& random) {
  const std::string board = root + "/door", work = board + "/WORK";
  fs::create_directories(work);
  const int kRecords = 32767 - 3;  // with the two header lines and the caller: 32,767 lines
  std::vector<std::string> others = {"--- TORVA v1.10 ---", "----[01-01-1996]----- "};
  for (int r = 0; r < kRecords; ++r) others.push_back("10,CALLER NUMBER " + std::to_string(r) + ";00012;345");
  // The caller stands in the middle; each counted call moves the record to the end.
  std::vector<std::string> users = others;
  users.insert(users.begin() + kRecords / 2, "10,KILLED CALLER;00100;0");
  write_all(work + "/TRVUSER.DAT", crlf(users));

  std::vector<std::string> door_sys;
  for (int i = 1; i <= 52; ++i) door_sys.push_back(i == 15 ? "5" : i == 52 ? "90000" : "0");
  write_all(board + "/DOOR.SYS", crlf(door_sys));
  std::vector<std::string> old_drop, new_drop;
  for (int i = 1; i <= 34; ++i)
    old_drop.push_back(i == 2 ? "KILLED CALLER" : i == 11 ? "5" : "DROP LINE " + std::to_string(i));
  new_drop = old_drop;
  new_drop[10] = "10";  // the caller passes and gets the record's level back
  const std::string old_sfdoors = crlf(old_drop), new_sfdoors = crlf(new_drop);
  write_all(board + "/TRV.CFG", crlf({"TRVRES.ANS", "TRVRES.ASC", "10", "5", "3", "5", "SKIP.ANS", "SKIP.ASC",
                                      work + "/", "10", "20", "0", "0", "0", "0"}));
  const std::vector<std::string> words = {torva, "TRV.CFG"};
  const std::set<std::string> own = {"DOOR.SYS",   "SFDOORS.DAT", "TRV.CFG", "TRV.LOG",
                                     "TRVRES.ANS", "TRVRES.ASC",  "WORK",    "WORK/TRVUSER.DAT"};

  // How long a whole run takes here, so that the kills spread over it.
  std::vector<double> times;
  int count = 100;
  for (int i = 0; i < 5; ++i) {
    write_all(board + "/SFDOORS.DAT", old_sfdoors);
    auto begin = Clock::now();
    if (run(words, board, "/dev/null") != 0) {
      std::fprintf(stderr, "the door run fails before any kill\n");
      return 1;
    }
    times.push_back(std::chrono::duration<double>(Clock::now() - begin).count());
    ++count;
  }
  std::sort(times.begin(), times.end());
  const double whole = times[2];
  std::printf("door run: %.1f ms unkilled, user file of %d lines\n", whole * 1000, kRecords + 3);

  Tally t;
  size_t log_lines = lines_of(read_all(board + "/TRV.LOG")).size();
  auto check = [&](int round, bool after_kill) {
    std::vector<std::string> now = lines_of(read_all(work + "/TRVUSER.DAT"));
    std::vector<std::string> rest;
    int found = 0, seen = 0;
    for (const std::string& line : now) {
      if (line.rfind("10,KILLED CALLER;", 0) == 0) {
        ++seen;
        found = std::atoi(line.c_str() + 17);
      } else {
        rest.push_back(line);
      }
    }
    if (seen != 1) t.fault("the caller's record is there " + std::to_string(seen) + " times", round);
    if (rest != others) t.fault("another record changed, moved or went", round);
    if (found == count + 1) {
      ++count;
      if (after_kill) ++t.states["TRVUSER.DAT: new count"];
    } else if (found == count) {
      if (after_kill) ++t.states["TRVUSER.DAT: old count"];
      if (!after_kill) t.fault("the unkilled run did not count the call", round);
    } else {
      t.fault("count " + std::to_string(found) + " where " + std::to_string(count) + " or one more", round);
      count = found;
    }
    std::string drop = read_all(board + "/SFDOORS.DAT");
    if (drop == new_sfdoors) {
      if (after_kill) ++t.states["SFDOORS.DAT: new"];
    } else if (drop == old_sfdoors && after_kill) {
      ++t.states["SFDOORS.DAT: old"];
    } else {
      t.fault("SFDOORS.DAT is neither the old nor the new file", round);
    }
    std::vector<std::string> log = lines_of(read_all(board + "/TRV.LOG"));
    static const std::regex check_line(R"(PASSED;\d\d:\d\d:\d\d;\d\d-\d\d-\d{4};-=\[ [.0-9]+ \]=- KILLED CALLER)");
    for (const std::string& line : log) {
      if (!std::regex_match(line, check_line)) {
        t.fault("TRV.LOG holds a line that is not a whole check line: " + line.substr(0, 80), round);
        break;
      }
    }
    if (log.size() != log_lines && log.size() != log_lines + 1) t.fault("TRV.LOG lost or doubled a line", round);
    log_lines = log.size();
  };

  std::uniform_real_distribution<double> moment(0.0, whole * 1.2);
  auto begin = Clock::now();
  for (int round = 0; round < rounds; ++round) {
    write_all(board + "/SFDOORS.DAT", old_sfdoors);
    int sig = kSignals[round % 4];
    Killed k = killed(words, board, "/dev/null", std::chrono::microseconds(static_cast<long>(moment(random) * 1e6)),
                      sig, true);
    ++t.ended[ending(k.status)];
    std::vector<std::string> left = strays(board, own);
    t.leftovers(k.status, left, round);
    // What a SIGKILL left waits for the next run to sweep; anything else was a fault already.
    if (k.status != 128 + SIGKILL) remove_strays(board, left);
    check(round, true);
    // The next run, unkilled, works and counts, and sweeps what a SIGKILL left.
    write_all(board + "/SFDOORS.DAT", old_sfdoors);
    int next = run(words, board, "/dev/null");
    if (next != 0) t.fault("the run after the kill ended with status " + std::to_string(next), round);
    check(round, false);
    std::vector<std::string> still = strays(board, own);
    if (k.status == 128 + SIGKILL)
      t.unswept(still, round);
    else if (!still.empty())
      t.fault("an unkilled run left " + listed(still), round);
    remove_strays(board, still);
  }
  print("door runs", t, rounds, std::chrono::duration<double>(Clock::now() - begin).count());
  return t.faults ? 1 : 0;
}

// ---------------------------------------------------------------------------

int install_rounds(const std::string& torva, const std::string& root, int rounds, std::mt19937& random) {
  const std::string board = root + "/install";
  fs::create_directories(board + "/WORK");
  const int kLines = 20000;
  std::vector<std::string> sf_bat = {"@ECHO OFF", ":START", "SF", "IF ERRORLEVEL 1 GOTO END"};
  for (int i = 0; i < kLines; ++i) sf_bat.push_back("REM board line " + std::to_string(i));
  for (const char* label : {":DOOR_A", ":DOOR_B", ":DOOR_D"}) {
    sf_bat.push_back(label);
    sf_bat.push_back("GOTO START");
  }
  sf_bat.push_back(":END");
  std::vector<std::string> menu = {"Adventure Game,SEC=10", "Door,SEC=9999"};
  for (int i = 0; i < kLines; ++i) menu.push_back("Menu line " + std::to_string(i));
  std::vector<std::string> sfsec10, sfinit = {"@ECHO OFF"};
  for (int i = 0; i < kLines; ++i) sfsec10.push_back("REM log-on line " + std::to_string(i));
  for (int i = 0; i < kLines; ++i) sfinit.push_back("REM start-up line " + std::to_string(i));
  const std::map<std::string, std::string> old_files = {{"SF.BAT", crlf(sf_bat)},
                                                        {"SFDOOR.MNU", crlf(menu)},
                                                        {"SFSEC10.BAT", crlf(sfsec10)},
                                                        {"SFINIT.BAT", crlf(sfinit)}};
  const std::vector<std::string> made = {"SFSEC20.BAT", "SFBAT.BAK",        "SFBAT.ORG",
                                         "SFDOOR.BAK",  "SFDOOR.ORG",       "TRV.CFG",
                                         "INSTALL.DIR", "WORK/TRVUSER.DAT", "WORK/install.inf"};
  const std::string keys = root + "/keys";
  // Door D's menu line holds another entry: "y" takes it over.
  write_all(keys, "kkykTRV.ANS\nTRV.ASC\n10\n20\n3\n5\nSKIP.ANS\nSKIP.ASC\nWORK\\\n10\n0\n\n\n\n\ny\nY\nkDy\nk");
  const std::vector<std::string> words = {torva, "install"};
  std::set<std::string> own = {"WORK"};
  for (const auto& [name, bytes] : old_files) own.insert(name);
  own.insert(made.begin(), made.end());
  auto reset = [&] {
    for (const auto& [name, bytes] : old_files) write_all(board + "/" + name, bytes);
    for (const std::string& name : made) fs::remove(board + "/" + name);
  };

  // A whole installation gives the new files.
  std::map<std::string, std::string> new_files;
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    reset();
    auto begin = Clock::now();
    if (run(words, board, keys) != 0) {
      std::fprintf(stderr, "the installation fails before any kill\n");
      return 1;
    }
    times.push_back(std::chrono::duration<double>(Clock::now() - begin).count());
  }
  for (const auto& [name, bytes] : old_files) new_files[name] = read_all(board + "/" + name);
  for (const std::string& name : made) new_files[name] = read_all(board + "/" + name);
  std::sort(times.begin(), times.end());
  const double whole = times[2];
  std::printf("installation: %.1f ms unkilled, host files of %d lines\n", whole * 1000, kLines);

  Tally t;
  std::uniform_real_distribution<double> moment(0.0, whole * 1.2);
  auto begin = Clock::now();
  for (int round = 0; round < rounds; ++round) {
    reset();
    int sig = kSignals[round % 4];
    Killed k = killed(words, board, keys, std::chrono::microseconds(static_cast<long>(moment(random) * 1e6)), sig,
                      sig == SIGKILL);
    ++t.ended[ending(k.status)];
    if (k.outlived && sig != SIGKILL) {
      t.fault("a program the installer started outlived it after " + ending(k.status), round);
    }
    std::vector<std::string> left = strays(board, own);
    t.leftovers(k.status, left, round);
    if (k.status != 128 + SIGKILL) {
      remove_strays(board, left);
      left.clear();
    }
    for (const auto& [name, bytes] : old_files) {
      std::string now = read_all(board + "/" + name);
      if (now == bytes)
        ++t.states[name + ": old"];
      else if (now == new_files[name])
        ++t.states[name + ": new"];
      else
        t.fault(name + " is neither the old nor the new file", round);
    }
    for (const std::string& name : made) {
      std::string now = read_all(board + "/" + name);
      bool absent = !fs::exists(board + "/" + name);
      // The listings name what was in the folder at that moment; whole is all they can be.
      bool listing = name == "INSTALL.DIR" || name == "WORK/install.inf";
      bool whole_file = now == new_files[name] || (listing && !now.empty() && now.back() == '\n');
      if (!absent && !whole_file) t.fault(name + " is cut", round);
    }
    // A whole installation on the board as it was sweeps what a SIGKILL left.
    if (!left.empty() && k.status == 128 + SIGKILL) {
      reset();
      if (int next = run(words, board, keys); next != 0) {
        t.fault("the installation after the kill ended with status " + std::to_string(next), round);
      }
      left = strays(board, own);
      t.unswept(left, round);
    }
    remove_strays(board, left);
  }
  print("installations", t, rounds, std::chrono::duration<double>(Clock::now() - begin).count());
  return t.faults ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kill_runs TORVA_BINARY [door ROUNDS] [install ROUNDS] [seed N]\n");
    return 2;
  }
  std::string torva = fs::absolute(argv[1]).string();
  int door = 1000, install = 300;
  unsigned seed = 20240229;
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string what = argv[i];
    int n = std::atoi(argv[i + 1]);
    if (what == "door")
      door = n;
    else if (what == "install")
      install = n;
    else if (what == "seed")
      seed = static_cast<unsigned>(n);
  }
  std::string root = (fs::temp_directory_path() / "torva-kills-XXXXXX").string();
  if (!mkdtemp(root.data())) return 2;
  std::mt19937 random(seed);
  int failed = 0;
  if (door > 0) failed |= door_rounds(torva, root, door, random);
  if (install > 0) failed |= install_rounds(torva, root, install, random);
  fs::remove_all(root);
  return failed;
}
