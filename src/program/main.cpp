// torva: a post/call ratio door for Spitfire boards.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/cp437.h"
#include "program/modes.h"
#include "frame/system_face.h"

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
  if (!report.empty()) std::fprintf(stderr, "%s\n", cp437_lines_to_utf8(report).c_str());
  return status;
}
