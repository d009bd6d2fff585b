// Times a million printed trace lines through each face, beside the screen
// model alone, and reports the bytes each face wrote: the terminal face
// redraws lazily, so a door run's trace costs little more than the model.
// Then the same through print_lines, a run of user-file lines at a time as
// the door traces them, where the screen takes only what stays on it.
//
//   face_bench [lines]
//
// The terminal face writes once to /dev/null and once to a pseudo-terminal
// drained by a second thread; the transcript face writes to /dev/null.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "base/clock.h"
#include "console/console.h"
#include "console/terminal_face.h"
#include "console/transcript_face.h"

namespace {

using namespace torva;

struct ModelOnly : Face {
  KeyPoll poll_key() override { return KeyPoll::end(); }
};

// Runs `lines` print_line calls and a final flush; seconds taken.
double print_lines(Face& face, long lines) {
  SystemClock clock;
  Console console(face, clock);
  auto start = std::chrono::steady_clock::now();
  console.clear_screen();
  for (long i = 0; i < lines; ++i) {
    console.print_text("ratio; ");
    console.print_line(static_cast<std::int32_t>(i));
  }
  console.finish();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The door's way: runs of 64 KiB of records, each line after a line of
// its own, the file's lines to the screen a run at a time.
double print_runs(Face& face, long lines) {
  SystemClock clock;
  Console console(face, clock);
  std::string run;
  long in_run = 0;
  for (long i = 0; in_run < lines && run.size() < 64 * 1024; ++i, ++in_run) {
    run += "10,CALLER NUMBER " + std::to_string(i) + ";00012;345\r\n";
  }
  auto start = std::chrono::steady_clock::now();
  console.clear_screen();
  for (long done = 0; done < lines; done += in_run) console.print_lines(run, "---=", "line481, I =  16386 ");
  console.finish();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void report(const char* name, double seconds, long lines, long bytes) {
  std::printf("%-28s %8.3f s  %8.0f ns/line  %12ld bytes written\n", name, seconds, seconds * 1e9 / lines, bytes);
}

// A terminal port writing to `fd` that counts what it writes.
TerminalPort counting_port(int fd, long& bytes) {
  TerminalPort port = system_terminal_port(fd);
  auto write = port.write;
  port.write = [write, &bytes](std::string_view b) {
    bytes += static_cast<long>(b.size());
    write(b);
  };
  port.set_farewell = nullptr;
  return port;
}

}  // namespace

// Each face in turn, printing `lines` lines the way `print` does.
void time_faces(double (*print)(Face&, long), long lines, int null_fd) {
  {
    ModelOnly face;
    double seconds = print(face, lines);
    report("screen model alone", seconds, lines, 0);
  }
  {
    long bytes = 0;
    TerminalFace face(counting_port(null_fd, bytes), nullptr);
    double seconds = print(face, lines);
    report("terminal face, /dev/null", seconds, lines, bytes);
  }
  {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) {
      int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
      std::atomic<bool> done{false};
      std::thread drain([&] {
        char buffer[65536];
        while (!done.load()) {
          struct pollfd p {
            master, POLLIN, 0
          };
          if (::poll(&p, 1, 10) > 0 && ::read(master, buffer, sizeof buffer) <= 0) break;
        }
      });
      long bytes = 0;
      double seconds = 0;
      {
        TerminalFace face(counting_port(terminal, bytes), nullptr);
        seconds = print(face, lines);
      }
      done = true;
      drain.join();
      report("terminal face, pty", seconds, lines, bytes);
      ::close(terminal);
    }
    ::close(master);
  }
  {
    long bytes = 0;
    auto write = descriptor_writer(null_fd);
    TranscriptFace face(
        [&](std::string_view b) {
          bytes += static_cast<long>(b.size());
          write(b);
        },
        nullptr);
    double seconds = print(face, lines);
    report("transcript face, /dev/null", seconds, lines, bytes);
  }
}

int main(int argc, char** argv) {
  long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
  if (lines <= 0) lines = 1000000;
  int null_fd = ::open("/dev/null", O_WRONLY);
  std::printf("print_line, one trace line at a time\n");
  time_faces(print_lines, lines, null_fd);
  std::printf("print_lines, runs of user-file lines (lines here are records, two trace lines each)\n");
  time_faces(print_runs, lines, null_fd);
  ::close(null_fd);
  return 0;
}
