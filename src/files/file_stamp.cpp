/*
 * Compares files by the status the system keeps for them: fstat tells what the open descriptor
 * holds, stat what its path leads to now.
 */
#include "files/file_stamp.h"

#include <sys/stat.h>
#include <unistd.h>

#include "files/system_calls.h"

namespace torva {

bool still_named(const TextFile& file) {
  struct stat held {
  }, named{};
  // An empty handle has descriptor -1, so fstat fails and the answer is false. Inode numbers are
  // unique only within one device, hence both are compared.
  return fstat(file.descriptor(), &held) == 0 && stat(file.path().c_str(), &named) == 0 &&
         held.st_ino == named.st_ino && held.st_dev == named.st_dev;
}

int last_byte(const TextFile& file) {
  int fd = file.descriptor();
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0 || info.st_size == 0) return -1;
  unsigned char last = 0;
  if (sys::pread(fd, &last, 1, info.st_size - 1) != 1) return -1;
  return last;
}

FileStamp stamp_from(const struct stat& info) {
  return FileStamp{static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino),
                   static_cast<long long>(info.st_size),
                   static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

FileStamp stamp_of(const TextFile& file) {
  struct stat info {};
  // A failed fstat gives the default stamp, whose size of -1 no real file has.
  if (fstat(file.descriptor(), &info) != 0) return {};
  return stamp_from(info);
}

ChangeStamp change_stamp_of(const TextFile& file) {
  struct stat info {};
  if (fstat(file.descriptor(), &info) != 0) return {};
  return {stamp_from(info), static_cast<long long>(info.st_ctim.tv_sec) * 1000000000LL + info.st_ctim.tv_nsec};
}

}  // namespace torva
