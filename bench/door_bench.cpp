// Times the door, the installer and the report beside the floors they are
// held to, and prints every figure beside its target with "met" or
// "MISSED", all from one run:
//
//   1. a complete log-on run (tested, PASSED, the record rewritten, the
//      panels written) at 32,767 and at 1,000,000 records, its trace to
//      /dev/null, beside a plain cp of the user file and beside a durable
//      copy of it (the same bytes copied and flushed: dd conv=fsync);
//   2. the same run at 32,767 records with its trace on a real terminal (a
//      tmux pane of 80 by 25), beside the run to /dev/null, round by round;
//   3. peak memory at a million records, and the time per record there
//      beside the time per record at 32,767;
//   4. a whole installation over a 100,000-line SF.BAT and SFDOOR.MNU,
//      beside a copy of those two files, and the configuration form, each
//      run from a settled disk (what the set-up left is written out first);
//   5. torva report over a million records and half a million check lines.
//
//   door_bench TORVA_BINARY
//
// Each figure is the median of `kRounds` runs, each from a fresh copy of
// its fixture; the runs it is compared with are made in the same rounds.
// The sections run in the order 1 and 2, 4, 3, 5 (see section 4 below).
// Peak memory comes from wait4 after posix_spawn, whose child counts the
// spawner's pages until it execs: so this program never holds a fixture in
// memory, writing each one as a stream and restoring it with a file copy,
// and it reports the peak of /bin/true as the floor.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/spawn.h"
#include "timed_run.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRounds = 15;

using torva::bench::Sample;

// Runs `words` in `directory` with standard input from `input` and
// standard output to `output`.
Sample run(const std::vector<std::string>& words, const std::string& directory, const std::string& input = "/dev/null",
           const std::string& output = "/dev/null") {
  torva::testing::Child child;
  child.argv = words;
  child.directory = directory;
  child.input = input;
  child.output = output;
  return torva::bench::timed_run(child);
}

// Runs a program and returns what it wrote on standard output (tmux's answers).
std::string output_of(const std::vector<std::string>& words) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  torva::testing::Child child;
  child.argv = words;
  child.output_fd = pipe_fds[1];
  child.close_fds = {pipe_fds[0]};
  pid_t pid = -1;
  try {
    pid = torva::testing::spawn(child);
  } catch (const std::runtime_error&) {
  }
  close(pipe_fds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; pid > 0 && (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<size_t>(n));
  close(pipe_fds[0]);
  if (pid > 0) torva::testing::wait_for(pid);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Lines written one at a time, so that no fixture is ever held whole.
class LineWriter {
 public:
  explicit LineWriter(const std::string& path) : out_(path, std::ios::binary | std::ios::trunc) {}
  void line(const std::string& text) { out_ << text << "\r\n"; }

 private:
  std::ofstream out_;
};

void lines(const std::string& path, std::initializer_list<std::string> values) {
  LineWriter w(path);
  for (const std::string& v : values) w.line(v);
}

void restore(const std::string& fixture, const std::string& target) {
  fs::copy_file(fixture, target, fs::copy_options::overwrite_existing);
}

// Has the file system holding `folder` write out what is waiting for the
// disk (the fixtures just restored, the files of the sections before),
// outside any timed run: a run that flushes a file of its own would wait
// for those bytes too, which are none of its work.
void settle(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  syncfs(fd);
  close(fd);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The board of a tested caller whose record stands in the middle of the
// user file: 500 calls, 400 messages since the base, so the caller passes.
void write_users(const std::string& path, long records) {
  LineWriter w(path);
  w.line("--- TORVA v1.10 ---");
  w.line("----[01-01-1996]----- ");
  for (long r = 0; r < records; ++r) {
    if (r == records / 2)
      w.line("10,BENCH CALLER;00500;600");
    else
      w.line("10,CALLER NUMBER " + std::to_string(r) + ";00012;345");
  }
}

// What a round of runs gives: each run's time, and the largest peak.
struct Timings {
  std::vector<double> seconds;
  long peak_kib = 0;
  double ms() const { return median(seconds) * 1000; }
};

// One figure held to its target: measured <= limit.
struct Target {
  std::string figure;
  double measured, limit;
  const char* unit;
};
std::vector<Target> targets;

void judge(std::string figure, double measured, double limit, const char* unit = "") {
  std::printf("  %-58s %8.2f%s  target <= %.2f%s  %s\n", figure.c_str(), measured, unit, limit, unit,
              measured <= limit ? "met" : "MISSED");
  targets.push_back({std::move(figure), measured, limit, unit});
}

Sample checked(const Sample& s, const char* what) {
  if (s.status != 0) {
    std::fprintf(stderr, "%s ended with status %d\n", what, s.status);
    std::exit(1);
  }
  return s;
}

// The door's log-on run to each of `outputs` and the two copies of its user
// file, one after the other in every round.
struct DoorRound {
  std::vector<Timings> door;  // one per output
  Timings copy, durable;
};

DoorRound time_door(const std::string& torva, const std::string& root, const std::string& fixture,
                    const std::vector<std::string>& outputs) {
  DoorRound r;
  r.door.resize(outputs.size());
  for (int round = 0; round < kRounds; ++round) {
    for (size_t o = 0; o < outputs.size(); ++o) {
      restore(fixture, root + "/WORK/TRVUSER.DAT");
      Sample s = checked(run({torva, "TRV.CFG"}, root, "/dev/null", outputs[o]), "torva");
      r.door[o].seconds.push_back(s.seconds);
      r.door[o].peak_kib = std::max(r.door[o].peak_kib, s.peak_kib);
    }
    r.copy.seconds.push_back(checked(run({"cp", fixture, root + "/copy.dat"}, root), "cp").seconds);
    r.durable.seconds.push_back(
        checked(run({"dd", "if=" + fixture, "of=" + root + "/durable.dat", "bs=1M", "conv=fsync", "status=none"}, root),
                "dd")
            .seconds);
  }
  return r;
}

// A detached tmux pane of 80 by 25 on a private server; its terminal.
class TerminalPane {
 public:
  explicit TerminalPane(const std::string& root) : socket_(root + "/tmux.socket"), conf_(root + "/tmux.conf") {
    lines(conf_, {"set -g status off"});
    Sample s = run({"tmux", "-S", socket_, "-f", conf_, "new-session", "-d", "-x", "80", "-y", "25", "--", "sleep",
                    "100000"},
                   root);
    if (s.status == 0) tty_ = output_of({"tmux", "-S", socket_, "display-message", "-p", "#{pane_tty}"});
  }
  ~TerminalPane() {
    if (!tty_.empty()) run({"tmux", "-S", socket_, "kill-server"}, "/");
  }
  const std::string& tty() const { return tty_; }

 private:
  std::string socket_, conf_, tty_;
};

// The installer's fixtures: a 100,000-line SF.BAT with three doors and a
// SFDOOR.MNU of as many lines, and the keys that install door D (its menu
// line holds another entry, so "y" takes it over).
constexpr long kHostLines = 100000;

void write_install_fixtures(const std::string& board) {
  fs::create_directories(board + "/WORK");
  LineWriter sf(board + "/SF.BAT.fixture");
  sf.line("@ECHO OFF");
  sf.line(":START");
  for (long i = 0; i < kHostLines - 8; ++i) sf.line("REM board line " + std::to_string(i));
  for (const char* label : {":DOOR_A", ":DOOR_B", ":DOOR_D"}) {
    sf.line(label);
    sf.line("GOTO START");
  }
  LineWriter menu(board + "/SFDOOR.MNU.fixture");
  for (long i = 0; i < kHostLines; ++i) menu.line("Door " + std::to_string(i) + ",SEC=9999");
  lines(board + "/keys", {"kkykTRV.ANS", "TRV.ASC", "10", "20", "3", "5", "SKIP.ANS", "SKIP.ASC", "WORK\\", "10", "0",
                          "", "", "", "", "y", "Y", "kDy", "k"});
  lines(board + "/form.keys",
        {"TRV.ANS", "TRV.ASC", "10", "20", "3", "5", "SKIP.ANS", "SKIP.ASC", "WORK\\", "10", "0", "", "", "", ""});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: door_bench TORVA_BINARY\n");
    return 2;
  }
  std::string torva = fs::absolute(argv[1]).string();

  std::string root = (fs::temp_directory_path() / "torva-bench-XXXXXX").string();
  if (!mkdtemp(root.data())) return 2;
  std::string work = root + "/WORK";
  fs::create_directories(work);
  {
    LineWriter door_sys(root + "/DOOR.SYS");
    for (int i = 1; i <= 52; ++i) door_sys.line(i == 15 ? "10" : i == 52 ? "1000" : "0");
    LineWriter sfdoors(root + "/SFDOORS.DAT");
    for (int i = 1; i <= 34; ++i) sfdoors.line(i == 2 ? "BENCH CALLER" : i == 11 ? "10" : "X");
  }
  lines(root + "/TRV.CFG", {"TRVRES.ANS", "TRVRES.ASC", "10", "5", "3", "5", "SKIP.ANS", "SKIP.ASC", work + "/", "10",
                            "20", "0", "0", "0", "0"});
  const std::string fixture = root + "/users.fixture";

  std::printf("Median of %d rounds; the durable copy is dd bs=1M conv=fsync; peak of /bin/true here: %ld KiB\n\n",
              kRounds, run({"true"}, root).peak_kib);

  // 32,767 records, the trace to /dev/null and to a terminal in the same rounds.
  constexpr long kSmall = 32767, kLarge = 1000000;
  double small_ms = 0;
  {
    TerminalPane pane(root);
    write_users(fixture, kSmall);
    std::vector<std::string> outputs = {"/dev/null"};
    if (!pane.tty().empty()) outputs.push_back(pane.tty());
    DoorRound r = time_door(torva, root, fixture, outputs);
    small_ms = r.door[0].ms();
    std::printf(
        "Log-on run at 32,767 records (%ld KiB): torva %.2f ms, cp %.2f ms, durable copy %.2f ms, "
        "peak %ld KiB\n",
        static_cast<long>(fs::file_size(fixture) / 1024), small_ms, r.copy.ms(), r.durable.ms(), r.door[0].peak_kib);
    judge("32,767 records, trace to /dev/null, beside the durable copy", small_ms / r.durable.ms(), 1.3);
    judge("32,767 records, trace to /dev/null, beside cp", small_ms / r.copy.ms(), 1.6);
    // A durable run writes and flushes the file at least once: the durable
    // copy beside cp is the lowest figure any durable run could show there.
    std::printf("  the durable copy itself beside cp (the floor of a durable run): %.2f\n",
                r.durable.ms() / r.copy.ms());
    if (outputs.size() > 1) {
      std::printf("  trace to a tmux pane of 80 by 25: %.2f ms\n", r.door[1].ms());
      judge("32,767 records, trace to a terminal, beside /dev/null", r.door[1].ms() / small_ms, 1.5);
    } else {
      std::printf("  trace to a terminal: tmux could not be started, not measured\n");
    }
  }

  // The same run in a board folder of many files (message bases, file
  // lists): what reading the folder costs it.
  {
    constexpr int kFiles = 20000;
    fs::create_directories(root + "/MANY");
    for (int i = 0; i < kFiles; ++i) std::ofstream(root + "/MANY/F" + std::to_string(i) + ".MSG");
    for (const char* name : {"DOOR.SYS", "SFDOORS.DAT", "TRV.CFG"})
      fs::copy_file(root + "/" + name, root + "/MANY/" + name);
    Timings many;
    for (int round = 0; round < kRounds; ++round) {
      restore(fixture, root + "/WORK/TRVUSER.DAT");
      many.seconds.push_back(checked(run({torva, "TRV.CFG"}, root + "/MANY"), "torva").seconds);
    }
    std::printf("  the same run in a board folder of %d files: %.2f ms\n", kFiles, many.ms());
    fs::remove_all(root + "/MANY");
  }

  // The installer and the form over large host files. They run before the
  // million-record runs, whose two gigabytes of writes leave the file
  // system slow to make new files for a while after (the installer makes
  // ten, the copies none), so that each figure is taken on a settled disk.
  {
    const std::string board = root + "/INSTALL";
    write_install_fixtures(board);
    Timings install, copies, durable_copies, form;
    for (int round = 0; round < kRounds; ++round) {
      restore(board + "/SF.BAT.fixture", board + "/SF.BAT");
      restore(board + "/SFDOOR.MNU.fixture", board + "/SFDOOR.MNU");
      // The form would show a configuration left by the round before.
      for (const char* made : {"SFSEC10.BAT", "SFSEC20.BAT", "SFINIT.BAT", "WORK/TRVUSER.DAT", "TRV.CFG", "NEW.CFG"}) {
        fs::remove(board + "/" + made);
      }
      settle(board);
      install.seconds.push_back(checked(run({torva, "install"}, board, board + "/keys"), "the installation").seconds);
      settle(board);
      copies.seconds.push_back(
          checked(run({"cp", board + "/SF.BAT.fixture", board + "/copy1"}, board), "cp").seconds +
          checked(run({"cp", board + "/SFDOOR.MNU.fixture", board + "/copy2"}, board), "cp").seconds);
      double durable = 0;
      for (const char* name : {"SF.BAT", "SFDOOR.MNU"}) {
        settle(board);
        durable += checked(run({"dd", "if=" + board + "/" + name + ".fixture", "of=" + board + "/durable.copy", "bs=1M",
                                "conv=fsync", "status=none"},
                               board),
                           "dd")
                       .seconds;
      }
      durable_copies.seconds.push_back(durable);
      settle(board);
      form.seconds.push_back(
          checked(run({torva, "config", "NEW.CFG"}, board, board + "/form.keys"), "the form").seconds);
    }
    std::printf(
        "\nInstallation over a %ld-line SF.BAT and SFDOOR.MNU: torva %.2f ms, cp of both %.2f ms, durable copy "
        "of both %.2f ms\n",
        kHostLines, install.ms(), copies.ms(), durable_copies.ms());
    judge("installation beside a copy of the two files", install.ms() / copies.ms(), 3.0);
    std::printf("  beside a durable copy of the two files: %.2f\n", install.ms() / durable_copies.ms());
    std::printf("  the durable copy itself beside cp of both: %.2f\n", durable_copies.ms() / copies.ms());
    std::printf("Configuration form (fifteen answers, the file written): %.2f ms\n", form.ms());
  }
  // A million records.
  write_users(fixture, kLarge);
  {
    DoorRound r = time_door(torva, root, fixture, {"/dev/null"});
    double ms = r.door[0].ms();
    std::printf("\nLog-on run at 1,000,000 records (%ld KiB): torva %.2f ms, cp %.2f ms, durable copy %.2f ms\n",
                static_cast<long>(fs::file_size(fixture) / 1024), ms, r.copy.ms(), r.durable.ms());
    judge("1,000,000 records, beside the durable copy", ms / r.durable.ms(), 1.6);
    judge("1,000,000 records, peak memory", r.door[0].peak_kib / 1024.0, 64, " MB");
    double per_large = ms * 1000 / kLarge, per_small = small_ms * 1000 / kSmall;
    std::printf("  time per record: %.4f us at 1,000,000, %.4f us at 32,767\n", per_large, per_small);
    judge("time per record at 1,000,000 beside 32,767", per_large / per_small, 1.0);
  }

  // torva report over the same million records, with a check line in
  // TRV.LOG for every other caller, one in four of them failed.
  {
    {
      LineWriter log(root + "/TRV.LOG");
      char line[96];
      for (long r = 0; r < kLarge; r += 2) {
        const bool failed = r % 8 == 0;
        std::snprintf(line, sizeof line, "%s;%02ld:%02ld:00;06-15-1996;-=[ %ld.%ld ]=- CALLER NUMBER %ld",
                      failed ? "FAILED" : "PASSED", r / 60 % 24, r % 60, failed ? 4 + r % 7 : r % 3, r % 10, r);
        log.line(line);
      }
    }
    Timings report;
    int status = 0;
    for (int round = 0; round < kRounds && status == 0; ++round) {
      restore(fixture, root + "/WORK/TRVUSER.DAT");
      Sample s = run({torva, "report", "TRV.CFG"}, root);
      status = s.status;
      report.seconds.push_back(s.seconds);
    }
    if (status == 0) {
      std::printf("\ntorva report over 1,000,000 records and 500,000 check lines: %.2f ms\n", report.ms());
      judge("torva report, 1,000,000 records", report.ms() / 1000, 1.0, " s");
    } else {
      std::printf("\ntorva report over 1,000,000 records: not built (torva report ended with status %d)\n", status);
    }
  }
  fs::remove(fixture);

  fs::remove_all(root);

  int missed = 0;
  for (const Target& t : targets) missed += t.measured > t.limit;
  std::printf("\n%zu targets: %zu met, %d missed\n", targets.size(), targets.size() - static_cast<size_t>(missed),
              missed);
  return 0;
}
