// The one seam between the modes and the world: the console, the files, the
// command interpreter, the clock and the random numbers. The program builds
// it over the real terminal and disk; tests build it over a memory face, a
// fixed clock and a temporary directory.
#pragma once

#include <string>
#include <string_view>

#include "frame/clock.h"
#include "frame/console.h"
#include "frame/disk.h"
#include "frame/face.h"
#include "frame/files.h"
#include "frame/interpreter.h"
#include "frame/programs.h"
#include "frame/random.h"

namespace torva {

class Platform {
 public:
  Platform(Face& face, Clock& its_clock, Programs& its_programs, Disk its_disk)
      : clock(its_clock),
        console(face, clock),
        disk(std::move(its_disk)),
        files(disk, console),
        interpreter(console, disk, its_programs),
        programs(its_programs) {}

  void run_command(std::string_view line) { interpreter.run_command(line); }
  std::string today() { return today_text(clock); }
  std::string now() { return now_text(clock); }

  Clock& clock;
  Console console;
  Disk disk;
  Files files;
  Interpreter interpreter;
  Programs& programs;
  Random random;
};

}  // namespace torva
