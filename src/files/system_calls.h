// The system calls the file layer makes, behind one seam, in the manner of
// SQLite's system-call table: each goes straight to the real call unless a
// test has armed a fault for it. The same code paths then run under a full
// disk, a failing device or a permission refused, without root and without
// a real full disk.
//
// Use in a test (every fault goes at disarm_all, or with a FaultScope):
//
//   sys::FaultScope faults;
//   using sys::Call, sys::Fault;
//   // The first write to the user file after this fails as on a full disk,
//   // and so does every later one (a disk stays full).
//   sys::arm(Fault(Call::write, ENOSPC).on("trvuser.dat").stays());
//   // The second write anywhere puts only 3 bytes down (a disk that fills
//   // in mid-write); every write after it fails with ENOSPC.
//   sys::arm(Fault(Call::write, ENOSPC).at(2).writes_only(3).stays());
//   // Another node's run between the look-up and the lock: the hook runs
//   // once, just before the first lock taken on the user file.
//   sys::arm(Fault(Call::lock).on("trvuser.dat").running([&] { ... }));
//   // A hook at a named point (see the points below), once, at the first arrival.
//   sys::at_point("replace.renamed", [&] { ... });
//   // Each call in turn: fail the 1st, 2nd, ... write until a run hits none.
//   for (int n = 1;; ++n) {
//     sys::arm(Fault(Call::write, EIO).at(n));
//     run();
//     bool hit = sys::faults_hit() > 0;
//     sys::disarm_all();
//     if (!hit) break;
//     check_the_files();
//   }
//
// `path` matches a call whose file's path holds it, without regard to letter
// case ("trvuser.dat" matches /board/WORK/TRVUSER.DAT and the replacement
// beside it, .TRVUSER.DAT.torva-new-abc123); a rename matches on either
// name; an empty path matches every call of the kind. `nth` counts the
// matching calls made after the fault was armed, from 1.
//
// Named points the program passes (sys::point), for hooks:
//   "replace.written"  a replacement is written and flushed, not yet renamed
//   "replace.renamed"  a replacement is in place, its folder not yet flushed
//   "append.written"   an append is written under its lock, not yet flushed
// Any unit may pass points of its own (sys::point("user-file.looked-up")),
// which cost nothing unless a test is watching; a hook whose point is never
// passed never runs, and faults_hit() then stays 0.
//
// Not routed here: the signal handlers' unlink (it must stay async-signal
// safe), the terminal's reads and writes, and stat-like queries.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::sys {

enum class Call {
  open,   // open, and the making of a replacement's file
  read,   // read, pread
  write,  // write
  rename,
  copy,      // copy_file_range
  lock,      // flock
  flush,     // fdatasync (fsync without the times)
  truncate,  // ftruncate
  close,
  remove,  // unlink
  owner,   // fchown, fchmod
  map,     // mmap of a file read
  link,    // a second name for a file
};

int open(const char* path, int flags, mode_t mode = 0);
// mkostemp: `pattern` ends in XXXXXX, which is filled in.
int make_temp(char* pattern, int flags);
ssize_t read(int fd, void* buffer, size_t length);
ssize_t pread(int fd, void* buffer, size_t length, off_t at);
ssize_t write(int fd, const void* bytes, size_t length);
int rename(const char* from, const char* to);
// link(2): `to` becomes another name of the file `from`.
int link(const char* from, const char* to);
ssize_t copy_file_range(int from, off_t* at, int to, size_t length);
int flock(int fd, int operation);
// fdatasync: the bytes and the size on the disk.
int fsync(int fd);
int ftruncate(int fd, off_t length);
int close(int fd);
int unlink(const char* path);
int fchown(int fd, uid_t owner, gid_t group);
int fchmod(int fd, mode_t mode);
// A private read-only mapping; MAP_FAILED with errno set on failure.
void* map_read(size_t length, int fd, off_t at);
// Flushes a folder (after a rename into it); 0 or an errno value. Counted as a flush on the folder; a folder that
// cannot be opened, or whose file system cannot flush folders, counts as flushed.
int flush_folder(const std::string& folder);

// A named point on the way (see the list above).
void point(std::string_view name);

// ---- For tests ----

// One fault, built as it reads: Fault(Call::write, ENOSPC).on("trvuser.dat").at(2).stays().
struct Fault {
  explicit Fault(Call kind, int errno_value = 0) : call(kind), error(errno_value) {}
  // Only calls on a file whose path holds `part`.
  Fault& on(std::string part) {
    path = std::move(part);
    return *this;
  }
  // The nth matching call from now, not the first.
  Fault& at(int n) {
    nth = n;
    return *this;
  }
  // Every matching call after the nth fails with the error too (a full disk stays full).
  Fault& stays() {
    sticky = true;
    return *this;
  }
  // A write puts down at most `bytes` bytes and succeeds.
  Fault& writes_only(long bytes) {
    short_write = bytes;
    return *this;
  }
  // Runs `hook` once, just before the nth call (which then fails with the
  // error, or runs when there is none).
  Fault& running(std::function<void()> hook) {
    before = std::move(hook);
    return *this;
  }

  Call call;
  int error = 0;
  std::string path;
  int nth = 1;
  long short_write = -1;
  bool sticky = false;
  std::function<void()> before;
};

void arm(Fault fault);
// Runs `hook` once, at the nth arrival at the named point.
void at_point(std::string name, std::function<void()> hook, int nth = 1);
// How many calls armed faults have failed, shortened or hooked since disarm_all.
int faults_hit();

// While watching (inside a FaultScope), every call is noted in order, with
// the path of its file ("" where none is known), for tests that check what
// was flushed, and in which order.
struct CallMade {
  Call call;
  std::string path;
};
void watch(bool on);
const std::vector<CallMade>& calls_seen();
// How many calls of a kind were seen on a path holding `path`.
int calls_made(Call call, std::string_view path = {});
// Drops every fault and hook, stops watching and forgets the calls seen.
void disarm_all();

class FaultScope {
 public:
  FaultScope() {
    disarm_all();
    watch(true);
  }
  ~FaultScope() { disarm_all(); }
  FaultScope(const FaultScope&) = delete;
  FaultScope& operator=(const FaultScope&) = delete;
};

}  // namespace torva::sys
