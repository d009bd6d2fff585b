// The two drop files over arbitrary bytes (DOOR.SYS "####" SFDOORS.DAT):
// each read ends in its error number or gives the file's own lines, and the
// rewrite of SFDOORS.DAT keeps every line but line 11 as it was.
#include "base/error.h"
#include "ratio/drop_files.h"
#include "sandbox.h"

using namespace torva;

namespace {

// Runs a read; its error number, or 0. Only a missing file, too few lines
// and a number past 32 bits may stop it.
template <typename Read>
int attempt(Read read) {
  try {
    read();
  } catch (const TorvaError& error) {
    FUZZ_CHECK(error.number() == kFileNotFound || error.number() == kInputPastEnd || error.number() == kOverflow);
    return error.number();
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto pieces = fuzz::split_pieces(data, size, 2);
  fuzz::reset_sandbox();
  if (pieces[0]) fuzz::put("DOOR.SYS", *pieces[0]);
  if (pieces[1]) fuzz::put("SFDOORS.DAT", *pieces[1]);
  fuzz::FuzzPlatform fp;
  DoorRun run(fp.platform);

  std::vector<std::string> door_sys = fuzz::model_drop_lines(pieces[0].value_or(""));
  DoorSys door;
  if (attempt([&] { door = read_door_sys(fp.platform, run.location); }) == 0) {
    FUZZ_CHECK(door_sys.size() >= 52);
    FUZZ_CHECK(door.level_text == door_sys[14] && door.message_total_text == door_sys[51]);
  }

  std::vector<std::string> sfdoors = fuzz::model_drop_lines(pieces[1].value_or(""));
  Text caller_name;
  if (attempt([&] { caller_name = read_caller_name(fp.platform.disk, run.location); }) == 0) {
    FUZZ_CHECK(sfdoors.size() >= 2 && caller_name == sfdoors[1]);
  }
  DropFile drop;
  if (attempt([&] { drop = split_drop_file(read_drop_bytes(fp.platform.disk)); }) != 0) {
    FUZZ_CHECK(!pieces[1] || sfdoors.size() < 34);
    FUZZ_CHECK(fuzz::get("SFDOORS.DAT") == pieces[1]);
    return 0;
  }
  FUZZ_CHECK(drop.lines == sfdoors);
  write_drop_file(run, drop, "NEW LEVEL", size > 0 && (data[0] & 1) != 0);
  sfdoors[10] = "NEW LEVEL";
  FUZZ_CHECK(fuzz::get("SFDOORS.DAT") == fuzz::crlf_joined(sfdoors));
  FUZZ_CHECK(fuzz::sandbox_names() == (std::vector<std::string>{"DOOR.SYS", "SFDOORS.DAT"}) ||
             fuzz::sandbox_names() == std::vector<std::string>{"SFDOORS.DAT"});
  return 0;
}
