// The interpreter itself over arbitrary command lines, one a line, in a
// scratch directory with a few files and a folder: no line raises an
// error in the program, and none leaves a half-made replacement behind.
#include <filesystem>

#include "base/error.h"
#include "sandbox.h"

using namespace torva;

namespace {

void set_up_directory() {
  fuzz::reset_sandbox();
  fuzz::put("SF.BAT", "@ECHO OFF\r\n:DOOR_A\r\nGOTO START\r\n");
  fuzz::put("trvtemp.$$1", "10,A;00012;00003\r\n");
  fuzz::put("TRVTEMP.$$2", "10,B;00001;00050\r\n");
  fuzz::put("EMPTY.TXT", "");
  std::filesystem::create_directory(fuzz::sandbox() + "/WORK");
  fuzz::put("WORK/TRVUSER.DAT", "--- TORVA v1.10 ---\r\n");
}

// A name left by a replacement that was neither committed nor dropped:
// "." + the file's name + "." + six random characters.
bool half_made(const std::string& name) { return name.size() > 8 && name[0] == '.' && name[name.size() - 7] == '.'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (!fuzz::names_stay_inside(input)) return -1;  // not run, and not kept
  set_up_directory();
  fuzz::FuzzPlatform fp;
  int lines = 0;
  for (size_t start = 0; start <= input.size() && lines < 8; ++lines) {
    size_t end = std::min(input.find('\n', start), input.size());
    try {
      fp.platform.run_command(input.substr(start, end - start));
    } catch (const ProgramExit&) {
      // PAUSE once the keys have run out ends nothing; nothing else may end the program.
      FUZZ_CHECK(!"a command ended the program");
    } catch (...) {
      FUZZ_CHECK(!"a command raised an error in the program");
    }
    start = end + 1;
  }
  for (const std::string& name : fuzz::sandbox_names()) {
    bool named = input.find(name) != std::string_view::npos;
    FUZZ_CHECK(!half_made(name) || named);
  }
  return 0;
}
