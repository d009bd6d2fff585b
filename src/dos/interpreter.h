// The DOS command interpreter, built in: the command lines the modes hand to
// run_command are carried out here, never by a system shell, since the
// configuration's texts are placed into them unquoted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "dos/programs.h"
#include "files/disk.h"

namespace torva {

class Interpreter {
 public:
  Interpreter(Console& console, Disk& disk, Programs& programs) : console_(console), disk_(disk), programs_(programs) {}

  // Carries out one command line: COPY (with a+b), DEL, DIR /B, CD, IF
  // [NOT] EXIST, ECHO, PAUSE, or a program start; redirection "> name",
  // ">> name" and "> nul" wherever it stands. The line ends at its first CR
  // or LF. Nothing it does raises an error in the program; its messages are
  // shown on the console or go where the line redirects them.
  void run_command(std::string_view line);
  // The exit status of the program the last command line started, as DOS
  // keeps ERRORLEVEL; -1 when it started none or the start failed.
  int last_exit_status() const { return last_exit_status_; }

 private:
  Console& console_;
  Disk& disk_;
  Programs& programs_;
  int last_exit_status_ = -1;
};

}  // namespace torva
