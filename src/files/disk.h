// Names as the host spells them, mapped onto this system: "\" and "/" both
// separate directories, every component is matched without regard to letter
// case (an exact match first), and "X:" stands for the directory set in
// TORVA_DRIVE_X. The program's current directory lives here, not in the
// process, so that CD in a command line and the modes agree on it.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace torva {

// What to do about a drive letter no TORVA_DRIVE_ maps: set the variable
// to the folder the drive stands for.
std::string drive_mapping_fix(char letter);

class Disk {
 public:
  // `drives` maps an upper-case letter to an absolute directory.
  explicit Disk(std::string current_directory, std::map<char, std::string> drives = {});
  // Reads TORVA_DRIVE_A to TORVA_DRIVE_Z from the environment.
  static std::map<char, std::string> drives_from_environment();

  // The path on this system for a host name. The last component keeps its
  // spelling when nothing on disk matches it, so a new file is created as
  // spelled. Errors: 64 for an empty or invalid name, 71 for an unmapped drive.
  std::string resolve(std::string_view name) const;
  // The drive letter, upper case, of a name that begins with one ("X:")
  // that no TORVA_DRIVE_X maps (the cause of error 71); 0 for any other name.
  char unmapped_drive(std::string_view name) const;
  // Error number for a failed system call on `path` (53 or 76 for ENOENT,
  // depending on whether the directory exists).
  static int error_for(int errno_value, const std::string& path);

  bool exists(std::string_view name) const;  // a file, not a directory
  // Removes the file of exactly this spelling in the current directory when
  // there is one; nothing is read or reported otherwise.
  void remove_if_spelled(std::string_view name) const;
  bool is_directory(std::string_view name) const;
  // Changes the current directory; false when there is no such directory.
  bool change_directory(std::string_view name);
  const std::string& current_directory() const { return cwd_; }
  // A path on this system as the sysop types it in the current directory:
  // relative below it, whole elsewhere.
  std::string typed_here(const std::string& path) const;
  // The names in a directory, sorted as DOS lists them (upper case).
  std::vector<std::string> list(std::string_view directory = ".") const;

 private:
  std::string match_component(const std::string& directory, const std::string& component) const;

  std::string cwd_;
  std::map<char, std::string> drives_;
  // Directory and upper-cased component to the entry that matched it.
  mutable std::map<std::string, std::string> matched_;
};

}  // namespace torva
