// The files the door writes, each as the door's own writing would take it:
// the user file it replaces, TRV.LOG it appends to, SFDOORS.DAT it rewrites
// with the new level and the display files it writes. One the running user
// may not write stops the door there, though the board looks sound.
// Writing is judged for the user who runs the check.
#include <algorithm>

#include "base/error.h"
#include "base/text.h"
#include "check/board_check.h"
#include "files/file_bytes.h"
#include "files/folder_access.h"
#include "files/work_directory.h"
#include "files/write_access.h"
#include "ratio/board_file_fix.h"
#include "ratio/locations.h"

namespace torva {

namespace {

struct DoorWrite {
  Text file;     // as the board names it
  Text when;     // the door's runs that write it
  int location;  // where they stop
  Text loss;     // what such a run leaves undone
};

// Whether another part has named the file as a whole already (missing,
// unreadable, no plain file): one line for it is enough.
bool named_already(const BoardCheck& check, const Text& file) {
  return std::any_of(check.problems.begin(), check.problems.end(),
                     [&](const Problem& problem) { return problem.line == 0 && problem.file == file; });
}

void check_door_write(Platform& p, BoardCheck& check, const DoorWrite& write) {
  if (named_already(check, write.file)) return;
  std::string path;
  try {
    path = p.disk.resolve(write.file);
  } catch (const TorvaError&) {
    return;  // an unmapped drive, named on its configuration line
  }
  auto door = [&](int error) {
    return "the door stops with error " + std::to_string(error) + " " + write.when + " (location " +
           std::to_string(write.location) + ")" + write.loss;
  };
  // The other parts name a folder in the place of a file they read.
  if (p.disk.is_directory(write.file)) {
    check.problems.push_back({write.file, 0, "is a folder, not a plain file", door(kAccessError), kPlainFileFix});
    return;
  }
  const WriteBar bar = write_bar(path);
  if (bar == WriteBar::none) return;
  const Text shell = shell_word(p.disk.typed_here(path));
  Text what, fix;
  switch (bar) {
    case WriteBar::link_loop:
      what = "is a loop of symbolic links";
      fix = kPlainFileFix;
      break;
    case WriteBar::planted_link:
      what = kPlantedLinkWhat;
      fix = kPlantedLinkRemedy;
      break;
    case WriteBar::no_write_bit:
      what = "is read-only";
      fix = "chmod u+w " + shell;
      break;
    case WriteBar::read_only_disk:
      what = "is on a file system mounted read-only";
      fix = "mount it read-write";
      break;
    default:
      what = "cannot be written by this user";
      fix = "give it to the board's user, with write permission: chown USER " + shell + " and chmod u+w " + shell;
      break;
  }
  check.problems.push_back({write.file, 0, what,
                            door(Disk::error_for(bar == WriteBar::read_only_disk ? EROFS : EACCES, path)), fix});
}

// SFDOORS.DAT is read at every log-on, long before it is written: one that
// cannot be read stops every run there. Between calls there may be none.
void check_drop_file_read(Platform& p, BoardCheck& check) {
  const Text name = "SFDOORS.DAT";
  try {
    read_file_bytes(p.disk.resolve(name), name, true);
  } catch (const NotPlainFile& error) {
    // Read, a FIFO would hold the check until another program wrote to it.
    check.problems.push_back({name, 0, "is " + Text(error.kind()) + ", not a plain file",
                              "the door cannot read the caller from it at any log-on (location " +
                                  std::to_string(kLocCallerName) + ")",
                              kPlainFileFix});
  } catch (const TorvaError& error) {
    check.problems.push_back({name, 0, "cannot be read: " + error_meaning(error.number()),
                              "the door stops with error " + std::to_string(error.number()) +
                                  " at every log-on (location " + std::to_string(kLocCallerName) + ")",
                              board_file_fix(p.disk, BoardFile::output, name, error, check.config_name)});
  }
}

}  // namespace

void check_door_writes(Platform& p, const Config& config, BoardCheck& check) {
  std::vector<DoorWrite> writes = {
      {work_file_name(config.work_directory, "TRVUSER.DAT"), "at every counted call", kLocRewrite,
       ", and adds no new caller"},
      {"SFDOORS.DAT", "at every tested log-on", kLocDropWrite, ", and sets no caller's level"},
      {"TRV.LOG", "at every tested log-on", kLocLogLine,
       ", after it set the caller's level: the call is not counted, and no error entry can be written"},
  };
  for (const Text* display : {&config.ansi_display_file, &config.ascii_display_file}) {
    if (!names_no_file(*display)) writes.push_back({*display, "at every tested log-on", kLocPanels, ""});
  }
  check_drop_file_read(p, check);
  for (const DoorWrite& write : writes) check_door_write(p, check, write);
  // SFDOORS.DAT is replaced in the board's directory, beside itself.
  if (!folder_writable(p.disk, "")) {
    check.problems.push_back(
        {"SFDOORS.DAT", 0, "the board's directory cannot be written by this user",
         "the door cannot replace SFDOORS.DAT and stops with error 75 at every tested log-on (location " +
             std::to_string(kLocDropWrite) + ")" +
             (p.disk.exists("TRV.LOG") ? "" : ", and cannot make TRV.LOG for its checks and error entries"),
         "give the board's user write permission on the folder"});
  }
}

}  // namespace torva
