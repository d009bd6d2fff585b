// Times the door and the installer beside plain copies of the files they
// rewrite, and reports the ratios and the door's peak memory:
//
//   1. a complete log-on run (tested, PASSED, the record rewritten, the
//      panels written) on user files of several sizes, beside cp of the
//      same user file, with the targets: at most twice the copy at 32,767
//      records, time per record no worse at a million, under 64 MB there;
//   2. the same run at 32,767 records with its trace going to a real
//      terminal (a tmux pane) beside /dev/null;
//   3. a whole installation over a 100,000-line SF.BAT and SFDOOR.MNU,
//      beside cp of those two files, and the configuration form.
//
//   door_bench TORVA_BINARY [records ...]
//
// Each figure is the median of `kRounds` runs, each from a fresh copy of
// its fixture. Peak memory comes from wait4 after posix_spawn, whose child
// counts the spawner's pages until it execs: so this program never holds a
// fixture in memory, writing each one as a stream and restoring it with a
// file copy, and it reports the peak of /bin/true as the floor.
#include <sys/resource.h>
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

namespace {

namespace fs = std::filesystem;
constexpr int kRounds = 15;

struct Sample {
  double seconds = 0;
  long peak_kib = 0;
  int status = 0;
};

// Runs `words` in `directory` with standard input from `input` and
// standard output to `output`.
Sample run(const std::vector<std::string>& words, const std::string& directory,
           const std::string& input = "/dev/null", const std::string& output = "/dev/null") {
  torva::testing::Child child;
  child.argv = words;
  child.directory = directory;
  child.input = input;
  child.output = output;
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  try {
    pid = torva::testing::spawn(child);
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "%s\n", error.what());
    std::exit(2);
  }
  rusage usage{};
  int status = torva::testing::wait_for(pid, &usage);
  auto end = std::chrono::steady_clock::now();
  return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss, status};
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
  for (ssize_t n; pid > 0 && (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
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
    if (r == records / 2) w.line("10,BENCH CALLER;00500;600");
    else w.line("10,CALLER NUMBER " + std::to_string(r) + ";00012;345");
  }
}

struct DoorFigures {
  double torva_ms = 0, copy_ms = 0;
  long peak_kib = 0;
};

DoorFigures time_door(const std::string& torva, const std::string& root, const std::string& fixture,
                      const std::string& output) {
  std::vector<double> door, copy;
  long peak = 0;
  for (int round = 0; round < kRounds; ++round) {
    restore(fixture, root + "/WORK/TRVUSER.DAT");
    Sample s = run({torva, "TRV.CFG"}, root, "/dev/null", output);
    if (s.status != 0) {
      std::fprintf(stderr, "torva ended with status %d\n", s.status);
      std::exit(1);
    }
    door.push_back(s.seconds);
    peak = std::max(peak, s.peak_kib);
    copy.push_back(run({"cp", fixture, root + "/copy.dat"}, root).seconds);
  }
  return {median(door) * 1000, median(copy) * 1000, peak};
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: door_bench TORVA_BINARY [records ...]\n");
    return 2;
  }
  std::string torva = fs::absolute(argv[1]).string();
  std::vector<long> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
  if (sizes.empty()) sizes = {1000, 32767, 1000000};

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

  std::printf("Door run (median of %d; peak of /bin/true here: %ld KiB)\n", kRounds, run({"true"}, root).peak_kib);
  std::printf("%10s %12s %12s %8s %12s %14s\n", "records", "torva ms", "cp ms", "ratio", "peak KiB", "torva us/rec");
  std::vector<std::pair<long, DoorFigures>> figures;
  const std::string fixture = root + "/users.fixture";
  for (long records : sizes) {
    write_users(fixture, records);
    DoorFigures f = time_door(torva, root, fixture, "/dev/null");
    figures.emplace_back(records, f);
    std::printf("%10ld %12.2f %12.2f %8.2f %12ld %14.3f\n", records, f.torva_ms, f.copy_ms, f.torva_ms / f.copy_ms,
                f.peak_kib, f.torva_ms * 1000 / static_cast<double>(records));
  }
  for (const auto& [records, f] : figures) {
    if (records == 32767) {
      std::printf("  target at 32,767 records, at most twice the copy: %.2f, %s\n", f.torva_ms / f.copy_ms,
                  f.torva_ms <= 2 * f.copy_ms ? "met" : "MISSED");
    }
    if (records >= 1000000) {
      std::printf("  target at %ld records, under 64 MB: %.1f MB, %s\n", records, f.peak_kib / 1024.0,
                  f.peak_kib < 64 * 1024 ? "met" : "MISSED");
      for (const auto& [small, g] : figures) {
        if (small != 32767) continue;
        double growth = (f.torva_ms / static_cast<double>(records)) / (g.torva_ms / static_cast<double>(small));
        std::printf("  time per record at %ld beside 32,767: %.2f, %s\n", records, growth,
                    growth <= 1.5 ? "linear" : "MORE THAN LINEAR");
      }
    }
  }

  // The same run with its trace on a real terminal.
  {
    TerminalPane pane(root);
    write_users(fixture, 32767);
    if (pane.tty().empty()) {
      std::printf("\nTrace to a terminal: tmux could not be started, skipped\n");
    } else {
      DoorFigures quiet = time_door(torva, root, fixture, "/dev/null");
      DoorFigures shown = time_door(torva, root, fixture, pane.tty());
      std::printf("\nTrace at 32,767 records (a trace line for every line rewritten): /dev/null %.2f ms, "
                  "tmux pane %.2f ms, ratio %.2f\n",
                  quiet.torva_ms, shown.torva_ms, shown.torva_ms / quiet.torva_ms);
    }
  }
  fs::remove(fixture);

  // The installer and the form over large host files.
  {
    const std::string board = root + "/INSTALL";
    fs::create_directories(board + "/WORK");
    const long kHostLines = 100000;
    {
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
      lines(board + "/keys", {"kkykTRV.ANS", "TRV.ASC", "10", "20", "3", "5", "SKIP.ANS", "SKIP.ASC", "WORK\\", "10",
                              "0", "", "", "", "", "y", "Y", "kDk"});
      lines(board + "/form.keys", {"TRV.ANS", "TRV.ASC", "10", "20", "3", "5", "SKIP.ANS", "SKIP.ASC", "WORK\\", "10",
                                   "0", "", "", "", ""});
    }
    std::vector<double> install, copies, form;
    for (int round = 0; round < kRounds; ++round) {
      restore(board + "/SF.BAT.fixture", board + "/SF.BAT");
      restore(board + "/SFDOOR.MNU.fixture", board + "/SFDOOR.MNU");
      // The form would show a configuration left by the round before.
      for (const char* made : {"SFSEC10.BAT", "SFSEC20.BAT", "SFINIT.BAT", "WORK/TRVUSER.DAT", "TRV.CFG", "NEW.CFG"}) {
        fs::remove(board + "/" + made);
      }
      Sample s = run({torva, "install"}, board, board + "/keys");
      if (s.status != 0) {
        std::fprintf(stderr, "the installation ended with status %d\n", s.status);
        return 1;
      }
      install.push_back(s.seconds);
      copies.push_back(run({"cp", board + "/SF.BAT.fixture", board + "/copy1"}, board).seconds +
                       run({"cp", board + "/SFDOOR.MNU.fixture", board + "/copy2"}, board).seconds);
      form.push_back(run({torva, "config", "NEW.CFG"}, board, board + "/form.keys").seconds);
    }
    double i = median(install) * 1000, c = median(copies) * 1000;
    std::printf("\nInstallation over a %ld-line SF.BAT and SFDOOR.MNU: torva %.2f ms, cp of both %.2f ms, ratio %.2f\n",
                kHostLines, i, c, i / c);
    std::printf("Configuration form (fifteen answers, the file written): %.2f ms\n", median(form) * 1000);
  }
  fs::remove_all(root);
  return 0;
}
