// read_line, read_line_view and lines_ahead over arbitrary
// bytes. The lines the readers give must be the lines of the file as the
// board's files split (CR LF, CR or LF; a final Ctrl-Z is the end of the
// file), wherever the reads cross the reader's buffer.
#include "base/error.h"
#include "base/line_split.h"
#include "sandbox.h"

using namespace torva;

namespace {

constexpr size_t kReadChunk = 64 * 1024;

enum class Reader { line, view, runs };

std::vector<std::string> lines_by(Files& files, Reader reader) {
  std::vector<std::string> lines;
  TextFile in = files.open("DATA.TXT", FileMode::read);
  if (reader == Reader::runs) {
    for (std::string_view ahead; !(ahead = in.lines_ahead()).empty();) {
      for (std::string_view rest = ahead; !rest.empty();) lines.emplace_back(take_line(rest).text);
      in.skip_read(ahead.size());
    }
  }
  while (!in.at_end()) lines.emplace_back(reader == Reader::view ? std::string(in.read_line_view()) : in.read_line());
  bool past_end = false;
  try {
    in.read_line();
  } catch (const TorvaError& error) {
    past_end = error.number() == kInputPastEnd;
  }
  FUZZ_CHECK(past_end);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  // An odd first byte moves the input up against the end of the first read,
  // where a CR may wait for its LF and a Ctrl-Z for the end of the file.
  if (size > 1 && (data[0] & 1)) bytes.insert(0, kReadChunk - 32 + data[1] % 64, 'x');
  fuzz::reset_sandbox();
  fuzz::put("DATA.TXT", bytes);
  fuzz::FuzzPlatform fp;
  Files& files = fp.platform.files;

  std::vector<std::string> expected = fuzz::model_lines(bytes);
  FUZZ_CHECK(lines_by(files, Reader::line) == expected);
  FUZZ_CHECK(lines_by(files, Reader::view) == expected);
  FUZZ_CHECK(lines_by(files, Reader::runs) == expected);

  return 0;
}
