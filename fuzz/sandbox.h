// What the fuzz targets share: one scratch directory for the whole run,
// emptied before every input, a platform over it (a memory face, a clock
// that stands still, no programs), and models of how the board's files
// split into lines, to check the program's reading against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/memory_face.h"
#include "frame/platform.h"
#include "support/line_model.h"

namespace torva::fuzz {

// The plain model of how files split into lines, shared with the tests.
using testing::crlf_joined;
using testing::model_drop_lines;
using testing::model_lines;

// The scratch directory, made on first use and removed when the fuzzer
// exits (a timed run of libFuzzer skips that: fuzz/run.sh sweeps it).
const std::string& sandbox();
// Removes everything in the sandbox.
void reset_sandbox();
void put(std::string_view name, std::string_view bytes);
std::optional<std::string> get(std::string_view name);
// Every name in the sandbox, directories first-level only, sorted.
std::vector<std::string> sandbox_names();

// Whether every name the program could build from these bytes stays inside
// the sandbox: no "/", no "..", and no "\" that starts a name. The door run
// and the interpreter resolve names against the real disk, so an input
// that could reach outside is skipped, never run.
bool names_stay_inside(std::string_view bytes);

// The input cut at each "####" into at most `count` pieces; a piece the
// input does not reach is missing (its file is not created).
std::vector<std::optional<std::string>> split_pieces(const std::uint8_t* data, std::size_t size, std::size_t count);

class NoPrograms : public Programs {
 public:
  int run_self(std::string_view, const std::string&) override { return 0; }
  bool run_file(const std::string&, const std::vector<std::string>&, const std::string&) override { return false; }
};

// A platform over the sandbox, made fresh for each input.
struct FuzzPlatform {
  FuzzPlatform();
  MemoryFace face;
  FixedClock clock;
  NoPrograms programs;
  Platform platform;
};

}  // namespace torva::fuzz

// A property the program must keep; a broken one is a finding, so the
// fuzzer stops on it as on a crash.
#define FUZZ_CHECK(condition)                                                               \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (0)
