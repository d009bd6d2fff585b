// torva: a post/call ratio door for Spitfire boards.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "base/error.h"
#include "base/text.h"
#include "console/system_face.h"
#include "frame/signals.h"
#include "program/modes.h"

int main(int argc, char** argv) {
  using namespace torva;
  std::error_code ignored;
  std::string self = std::filesystem::read_symlink("/proc/self/exe", ignored).string();
  if (self.empty()) self = argv[0];
  std::string cwd = std::filesystem::current_path(ignored).string();

  install_signal_handlers();
  std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  Disk disk(cwd, Disk::drives_from_environment());
  // Chosen once, the disk looked at once: the face and the mode agree.
  const ModeChoice choice = choose(join_arguments(argc, argv), words, disk);
  const bool plain = writes_plain_stream(choice);
  int output_failure = 0;
  std::unique_ptr<Face> face = plain ? make_stream_face(&output_failure) : make_system_face();
  SystemClock clock;
  SystemPrograms programs(self);
  Platform platform(*face, clock, programs, std::move(disk));

  std::string report;
  int status = run_program(platform, words, choice, report);
  face.reset();
  if (plain) status = close_plain_output(choice, STDOUT_FILENO, output_failure, status, report);
  // The installer's closing line on its terminal breaks between words, not
  // where the edge of the window cuts it; into a file or a pipe it stays one.
  struct winsize window {};
  if ((choice.mode == RunMode::install || choice.mode == RunMode::install_dry_run) && !report.empty() &&
      ::isatty(STDERR_FILENO) && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &window) == 0 && window.ws_col > 0) {
    std::string broken;
    for (std::string_view rest = report; !rest.empty();) {
      const size_t end = rest.find('\n');
      for (const std::string& line : broken_at_blanks(rest.substr(0, end), window.ws_col)) {
        broken += (broken.empty() ? "" : "\n") + line;
      }
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    report = std::move(broken);
  }
  if (!report.empty()) std::fprintf(stderr, "%s\n", cp437_lines_to_utf8(report).c_str());
  return status;
}
