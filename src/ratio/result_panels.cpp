#include "ratio/result_panels.h"

#include <sys/stat.h>

#include "base/error.h"
#include "base/numbers.h"
#include "files/file_bytes.h"
#include "files/same_file.h"
#include "ratio/door_trap.h"
#include "ratio/locations.h"
#include "ratio/user_file.h"

namespace torva {

namespace {

const Text kHyphens(42, '-');
const Text kBoxBar(26, static_cast<char>(196));
// Must stay below kBoxBar, since these objects are initialised in the order they are defined here.
const Text kBoxTop = character(218) + kBoxBar + character(191);
const Text kBoxBottom = character(192) + kBoxBar + character(217);

Text required_ratio_text(const Config& config) {
  return strip_leading_blanks(number_text(static_cast<float>(config.required_ratio)));
}

void add(Text& panel, const Text& line) { panel += line + "\r\n"; }

bool disk_entry_exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// The files the door keeps that are there, each looked up once: a name
// not spelled as on the disk is looked for in its whole folder, and a
// board's folder may hold thousands of files.
struct KeptFile {
  Text name;  // as the configuration or the door names it
  std::string path;
  Text text;  // what it is, for a line about it
};
std::vector<KeptFile> files_the_door_keeps(const Disk& disk, const Config& config, std::string_view config_name) {
  const struct {
    Text name;
    const char* what;
  } kept[] = {{user_file_name(config), "the user file"},      {"TRV.LOG", "the log"},
              {"SFDOORS.DAT", "the host's drop file"},        {"DOOR.SYS", "the host's drop file"},
              {Text(config_name), "the configuration"},       {config.ansi_skip_file, "the ANSI skip file"},
              {config.ascii_skip_file, "the plain skip file"}};
  std::vector<KeptFile> there;
  for (const auto& file : kept) {
    if (file.name.empty()) continue;
    try {
      std::string path = disk.resolve(file.name);
      if (disk_entry_exists(path)) there.push_back({file.name, std::move(path), file.what + (" " + file.name)});
    } catch (const TorvaError&) {
    }
  }
  return there;
}

std::optional<std::string> resolved(const Disk& disk, const Text& name) {
  try {
    return disk.resolve(name);
  } catch (const TorvaError&) {
    return std::nullopt;
  }
}

// The kept file the display file at `display_path` is, of those `named`
// so when given.
const KeptFile* kept_file_among(const std::vector<KeptFile>& kept, const std::string& display_path,
                                const Text* named = nullptr) {
  for (const KeptFile& file : kept)
    if ((!named || file.name == *named) && same_file_at(display_path, file.path)) return &file;
  return nullptr;
}

// A display file is written over at every call: one that is also a file
// the door keeps (a name for the user file typed on line 1, say) would
// lose every record to a panel. Error 75, naming the display file, before
// either display file is touched. `copying`: the skip files go over their
// display files, and a skip file copied over itself writes nothing.
void refuse_files_the_door_keeps(const Disk& disk, const Config& config, std::string_view config_name, bool copying) {
  const struct {
    const Text& display;
    const Text& skip;
  } displays[] = {{config.ansi_display_file, config.ansi_skip_file},
                  {config.ascii_display_file, config.ascii_skip_file}};
  const std::vector<KeptFile> kept = files_the_door_keeps(disk, config, config_name);
  if (kept.empty()) return;
  for (const auto& d : displays) {
    const std::optional<std::string> path = resolved(disk, d.display);
    if (!path || (copying && kept_file_among(kept, *path, &d.skip))) continue;
    if (kept_file_among(kept, *path)) raise_error(kAccessError, d.display);
  }
}

void write_whole(DoorRun& run, const Text& name, const Text& panel) {
  // Made anew at every call: a power cut that empties one costs nothing.
  TextFile file = run.p.files.open(name, FileMode::replace_unflushed);
  file.print_text(panel);
  file.commit();
}

// Raises NotPlainFile for a FIFO or a socket named `name`, which the copy
// neither read nor wrote: the trap's entry tells the sysop. A name that
// names no file is the copy's to report.
void refuse_fifo_or_socket(const Disk& disk, const Text& name) {
  std::string path;
  try {
    path = disk.resolve(name);
  } catch (const TorvaError&) {
    return;
  }
  torva::refuse_fifo_or_socket(path, name);
}

void copy_one(DoorRun& run, const Text& skip, const Text& display) {
  run.p.run_command("copy " + skip + " " + display);
  const Disk& disk = run.p.disk;
  // Another program's FIFO in the display's place is left to it, not
  // removed as a stale panel is.
  refuse_fifo_or_socket(disk, display);
  if (disk.exists(display) && !same_file(disk, skip, display)) {
    std::optional<std::string> wanted = read_bytes(disk, skip);
    std::optional<std::string> held = read_bytes(disk, display);
    if (!wanted || !held || *wanted != *held) run.p.files.delete_file(display);
  }
  refuse_fifo_or_socket(disk, skip);
}

}  // namespace

// Leaves the colour at blue without bold. The line a caller adds next opens with hyphens that set
// no colour and rely on this.
Text ansi_panel_head() {
  const Text e(1, kEsc);
  Text p;
  add(p, e + "[?7h" + e + "[1C" + e + "[0;1m " + e + "[D" + character(12));
  add(p, e + "[0;34m" + kHyphens);
  add(p, "----------- " + e + "[1;33mTORVA TALLY KEEPER " + e + "[0;34m-----------");
  return p;
}

Text ascii_panel_head() {
  Text p;
  add(p, " " + character(12));
  add(p, kHyphens);
  add(p, "----------- TORVA TALLY KEEPER -----------");
  add(p, kHyphens);
  return p;
}

Text ansi_panel(const Config& config, std::int32_t calls, const RatioDecision& decision) {
  const Text e(1, kEsc);
  Text p = ansi_panel_head();
  add(p, "-----------------  " + e + "[1;33mv1.10  " + e + "[0;34m----------------");
  add(p, kHyphens);
  add(p, e + "[8C" + kBoxTop);
  add(p, e + "[10C" + e + "[1;32mMESSAGES ENTERED" + e + "[34m:" + e + "[35m" +
             printed_number(decision.messages_since_base));
  add(p, e + "[9C" + e + "[32mCALLS MADE TO BBS" + e + "[34m:" + e + "[35m" + printed_number(calls));
  add(p, e + "[11C" + e + "[32mPOST CALL RATIO" + e + "[34m: " + e + "[35m1:" + decision.ratio_text);
  add(p, e + "[12C" + e + "[32mREQUIRED RATIO" + e + "[34m: " + e + "[35m1:" + required_ratio_text(config));
  add(p, e + "[20C" + e + "[32mSTATUS" + e +
             "[34m: " + (decision.verdict == Verdict::passed ? e + "[35mPASSED" : e + "[5;31mFAILED"));
  add(p, e + "[8C" + e + "[0;34m" + kBoxBottom);
  add(p, e + "[1;37m " + e + "[D" + character(16) + e + "[0m");
  return p;
}

Text ascii_panel(const Config& config, std::int32_t calls, const RatioDecision& decision) {
  Text p = ascii_panel_head();
  add(p, "-----------------  v1.10  ----------------");
  add(p, kHyphens);
  add(p, kBoxTop);
  add(p, "  MESSAGES ENTERED:" + printed_number(decision.messages_since_base));
  add(p, " CALLS MADE TO BBS:" + printed_number(calls));
  add(p, "   POST CALL RATIO: 1:" + decision.ratio_text);
  add(p, "    REQUIRED RATIO: 1:" + required_ratio_text(config));
  add(p, decision.verdict == Verdict::passed ? "            STATUS: PASSED" : "            STATUS: FAILED");
  add(p, kBoxBottom);
  add(p, character(16));
  return p;
}

std::optional<Text> kept_file_at(const Disk& disk, const Config& config, std::string_view config_name,
                                 const Text& display) {
  const std::vector<KeptFile> kept = files_the_door_keeps(disk, config, config_name);
  const std::optional<std::string> path = kept.empty() ? std::nullopt : resolved(disk, display);
  const KeptFile* file = path ? kept_file_among(kept, *path) : nullptr;
  return file ? std::optional<Text>(file->text) : std::nullopt;
}

void write_result_panels(DoorRun& run, const Config& config, std::string_view config_name, std::int32_t calls,
                         const RatioDecision& decision) {
  TrapLocation here(run.location, kLocPanels);
  refuse_files_the_door_keeps(run.p.disk, config, config_name, false);
  write_whole(run, config.ansi_display_file, ansi_panel(config, calls, decision));
  write_whole(run, config.ascii_display_file, ascii_panel(config, calls, decision));
}

void copy_skip_files(DoorRun& run, const Config& config, std::string_view config_name) {
  TrapLocation here(run.location, kLocPanels);
  refuse_files_the_door_keeps(run.p.disk, config, config_name, true);
  copy_one(run, config.ansi_skip_file, config.ansi_display_file);
  copy_one(run, config.ascii_skip_file, config.ascii_display_file);
}

}  // namespace torva
