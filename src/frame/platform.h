// The one seam between the modes and the world: the console, the files, the
// command interpreter, the clock and the random numbers. The program builds
// it over the real terminal and disk; tests build it over a memory face, a
// fixed clock and a temporary directory.
#pragma once

#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/random.h"
#include "console/console.h"
#include "console/face.h"
#include "dos/interpreter.h"
#include "dos/programs.h"
#include "files/disk.h"
#include "files/files.h"

namespace torva {

class Platform {
 public:
  Platform(Face& face, Clock& its_clock, Programs& its_programs, Disk its_disk)
      : clock(its_clock),
        console(face, clock),
        disk(std::move(its_disk)),
        files(disk, [this](std::string_view bytes) { console.write_device(bytes); }),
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
