// A small full disk in place of a folder, for tests that meet a full disk
// as a process does.
#pragma once

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mount.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace torva::testing {

// A small full disk in place of a folder, for as long as the object lives.
// Only a file system this object mounted and found small is ever filled:
// where no tmpfs can be mounted (no root, a container without the right)
// the folder is the machine's own disk, and filling it would fill that.
class SmallDisk {
 public:
  static constexpr unsigned long kSize = 256 << 10;

  explicit SmallDisk(const std::string& folder) : folder_(folder) {
    std::filesystem::create_directories(folder);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k,mode=0755") != 0) {
      refusal_ = "no small disk for this cell: mounting a tmpfs on the board failed (" +
                 std::string(std::strerror(errno)) + "; it needs root with the right to mount)";
      return;
    }
    mounted_ = true;
    struct statfs disk {};
    if (::statfs(folder.c_str(), &disk) != 0 || disk.f_type != TMPFS_MAGIC ||
        static_cast<unsigned long>(disk.f_blocks) * static_cast<unsigned long>(disk.f_bsize) > kSize) {
      refusal_ = "no small disk for this cell: the mounted tmpfs is not the small one asked for";
    }
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  // Why the cell cannot have its disk; empty when it can.
  const std::string& refusal() const { return refusal_; }
  // Fills what is left, so that the next block any file needs is refused;
  // `room` bytes (whole pages) are then given back, for a first file to
  // fit where a second will not.
  void fill(off_t room = 0) const {
    if (!refusal_.empty()) throw std::logic_error("refusing to fill a disk this test did not make");
    int fd = ::open((folder_ + "/FILLER").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    if (room > 0) {
      const off_t size = ::lseek(fd, 0, SEEK_END);
      if (::ftruncate(fd, size > room ? size - room : 0) != 0) throw std::runtime_error("the filler would not shrink");
    }
    ::close(fd);
  }

 private:
  std::string folder_;
  bool mounted_ = false;
  std::string refusal_;
};

}  // namespace torva::testing
