#include "sysop/sysop_board.h"

#include "base/error.h"
#include "base/text.h"
#include "files/file_bytes.h"
#include "files/write_access.h"
#include "ratio/config_file.h"
#include "ratio/user_file.h"

namespace torva {

void give_up(std::string_view command, std::string_view line) {
  throw ProgramExit{ExitStatus::error_report, "torva " + std::string(command) + ": " + std::string(line)};
}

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

// Giving rights would not help with such a link.
bool through_planted_link(Platform& platform, std::string_view name) {
  try {
    return planted_link_on_the_way(platform.disk.resolve(name));
  } catch (const TorvaError&) {
    return false;
  }
}

}  // namespace

std::string problem_text(std::string_view command, std::string_view name, int error, std::string_view fix) {
  return "torva " + std::string(command) + ": " + std::string(name) + ": " + error_meaning(error) + " (error " +
         std::to_string(error) + "); " + std::string(fix);
}

std::string problem_line(std::string_view command, BoardFile which, std::string_view name, int error,
                         std::string_view config_name) {
  return problem_text(command, name, error, fix_for(which, error, config_name));
}

void refuse_unless_plain(Platform& platform, std::string_view name) {
  refuse_unless_plain_file(platform.disk.resolve(name), name);
}

void give_up_on(Platform& platform, std::string_view command, BoardFile which, std::string_view name,
                const TorvaError& error, std::string_view config_name) {
  const int number = error.number();
  if (const auto* odd = dynamic_cast<const NotPlainFile*>(&error)) {
    give_up(command, std::string(name) + ": is " + std::string(odd->kind()) +
                         ", not a plain file; put the plain file in its place");
  }
  throw ProgramExit{ExitStatus::error_report, number == kAccessError &&
                                                      (which == BoardFile::user_file || which == BoardFile::output) &&
                                                      through_planted_link(platform, name)
                                                  ? problem_text(command, name, number, kPlantedLinkFix)
                                                  : problem_line(command, which, name, number, config_name)};
}

Config load_config(Platform& platform, std::string_view command, std::string_view config_name) {
  try {
    int location = 0;
    return read_config_file(platform.disk, config_name, location);
  } catch (const TorvaError& error) {
    give_up_on(platform, command, BoardFile::config, config_name, error, config_name);
  }
}

}  // namespace torva
