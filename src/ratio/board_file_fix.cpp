#include "ratio/board_file_fix.h"

#include "files/file_bytes.h"
#include "files/write_access.h"

namespace torva {

const char kPlainFileFix[] = "put the plain file in its place";
const char kLinkLoopFix[] = "it is a loop of symbolic links; put the plain file in its place";

namespace {

std::string fix_for(BoardFile which, int error, std::string_view config_name) {
  const std::string config(config_name);
  switch (error) {
    case kFileNotFound:
    case kPathNotFound:
      // Only a word after "--" can be a name that begins with a dash:
      // an option put there by mistake.
      if (which == BoardFile::config && config.starts_with('-'))
        return "every word after -- is a name, not an option: put the options before the --";
      if (which == BoardFile::config)
        return "run the command in the board's directory, or name the configuration file after the "
               "command; torva config " +
               config + " makes one";
      if (which == BoardFile::user_file)
        return "line 9 of " + config +
               " names the work directory, with its trailing \\; torva install "
               "makes the file there";
      // A file to write need not be there; its folder must.
      if (which == BoardFile::output) return "make the folder, or name a file in a folder that exists";
      return "name a file that exists";
    case kInputPastEnd:
      if (which == BoardFile::config)
        return "it needs fifteen lines, and lines 5 and 6 a number each; torva config " + config + " writes it whole";
      return "it holds no line; torva install writes its two header lines";
    case kOverflow: return "a number in it is out of range; torva config " + config + " writes it anew";
    case kPermissionDenied:
    case kAccessError:
      if (which == BoardFile::config || which == BoardFile::log)
        return "give the user who runs torva the right to read it";
      return "give the user who runs torva the right to read and write it and to make files in its directory";
    case kDriveNotReady: return "set TORVA_DRIVE_<letter> to the directory the drive stands for";
    case kBadFileName: return "name the file without wildcards or empty parts";
    case kDiskFull: return "make room on the disk and run the command again; nothing was changed";
    default: return "see the exit statuses in TORVA.DOC";
  }
}

// A loop of links on the way, or one that is not written through (see
// write_access.h): giving rights would not help with either.
bool through_link(const Disk& disk, std::string_view name, bool (*link)(const std::string&)) {
  try {
    return link(disk.resolve(name));
  } catch (const TorvaError&) {
    return false;
  }
}

}  // namespace

std::string board_file_fix(const Disk& disk, BoardFile which, std::string_view name, const TorvaError& error,
                           std::string_view config_name) {
  if (dynamic_cast<const NotPlainFile*>(&error)) return kPlainFileFix;
  if (error.number() == kAccessError) {
    if (through_link(disk, name, link_loop_on_the_way)) return std::string(kLinkLoopFix);
    // Only a file written is refused through such a link; one read is read.
    if ((which == BoardFile::user_file || which == BoardFile::output) &&
        through_link(disk, name, planted_link_on_the_way))
      return kPlantedLinkFix;
  }
  return fix_for(which, error.number(), config_name);
}

}  // namespace torva
