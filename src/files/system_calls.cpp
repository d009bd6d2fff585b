#include "files/system_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace torva::sys {

namespace {

struct ArmedFault {
  Fault fault;
  int seen = 0;
  bool spent = false;  // a fault that is not sticky acts once
};

struct PointHook {
  std::string name;
  std::function<void()> hook;
  int nth = 1, seen = 0;
};

// Nothing here is consulted unless a test has armed a fault or is watching,
// so that the real program pays one test of a flag per call.
bool active = false;
bool watching = false;
std::vector<ArmedFault> faults;
std::vector<PointHook> hooks;
std::vector<CallMade> seen;
int hit_count = 0;
// The path each descriptor opened here was opened on, to match faults by file.
std::vector<std::string> fd_paths;

void note_path(int fd, const char* path) {
  if (fd < 0) return;
  if (static_cast<size_t>(fd) >= fd_paths.size()) fd_paths.resize(static_cast<size_t>(fd) + 1);
  fd_paths[static_cast<size_t>(fd)] = path;
}

const std::string& path_of(int fd) {
  static const std::string none;
  return fd >= 0 && static_cast<size_t>(fd) < fd_paths.size() ? fd_paths[static_cast<size_t>(fd)] : none;
}

bool holds(std::string_view path, std::string_view part) {
  if (part.empty()) return true;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return std::search(path.begin(), path.end(), part.begin(), part.end(),
                     [&](char a, char b) { return lower(a) == lower(b); }) != path.end();
}

// What an armed fault makes of one call.
struct FaultDecision {
  int error = 0;          // fail with this errno
  long short_write = -1;  // or write at most this many bytes
};

// Called before every routed call while active: notes the call, runs hooks
// and says whether the call is to fail.
FaultDecision consult(Call call, std::string_view path, std::string_view other = {}) {
  if (watching) seen.push_back({call, std::string(path)});
  FaultDecision decision;
  for (size_t i = 0; i < faults.size(); ++i) {
    ArmedFault& armed = faults[i];
    const Fault& f = armed.fault;
    if (armed.spent || f.call != call || !(holds(path, f.path) || (!other.empty() && holds(other, f.path)))) continue;
    if (++armed.seen < f.nth) continue;
    ++hit_count;
    if (armed.seen == f.nth) {
      // A copy: the hook may arm or drop faults, and calls it makes are
      // matched against this fault as spent already.
      Fault fault = f;
      if (!fault.sticky) armed.spent = true;
      if (fault.before) fault.before();
      if (fault.short_write >= 0 && call == Call::write) {
        decision.short_write = fault.short_write;
      } else {
        decision.error = fault.error;
      }
      return decision;
    }
    decision.error = f.error;  // a sticky fault past its nth call
    return decision;
  }
  return decision;
}

// Whether the call is to fail; errno is then set.
bool fails(FaultDecision& decision, Call call, std::string_view path, std::string_view other = {}) {
  if (!active) return false;
  decision = consult(call, path, other);
  if (!decision.error) return false;
  errno = decision.error;
  return true;
}

}  // namespace

int open(const char* path, int flags, mode_t mode) {
  FaultDecision decision;
  if (fails(decision, Call::open, path)) return -1;
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  note_path(fd, path);
  return fd;
}

int make_temp(char* pattern, int flags) {
  FaultDecision decision;
  if (fails(decision, Call::open, pattern)) return -1;
  int fd = mkostemp(pattern, flags);
  note_path(fd, pattern);
  return fd;
}

ssize_t read(int fd, void* buffer, size_t length) {
  FaultDecision decision;
  if (fails(decision, Call::read, path_of(fd))) return -1;
  return ::read(fd, buffer, length);
}

ssize_t pread(int fd, void* buffer, size_t length, off_t at) {
  FaultDecision decision;
  if (fails(decision, Call::read, path_of(fd))) return -1;
  return ::pread(fd, buffer, length, at);
}

ssize_t write(int fd, const void* bytes, size_t length) {
  FaultDecision decision;
  if (fails(decision, Call::write, path_of(fd))) return -1;
  if (decision.short_write >= 0) {
    length = std::min(length, static_cast<size_t>(decision.short_write));
    if (length == 0) return 0;
  }
  return ::write(fd, bytes, length);
}

int rename(const char* from, const char* to) {
  FaultDecision decision;
  if (fails(decision, Call::rename, to, from)) return -1;
  return ::rename(from, to);
}

int link(const char* from, const char* to) {
  FaultDecision decision;
  if (fails(decision, Call::link, to, from)) return -1;
  return ::link(from, to);
}

ssize_t copy_file_range(int from, off_t* at, int to, size_t length) {
  FaultDecision decision;
  if (fails(decision, Call::copy, path_of(to), path_of(from))) return -1;
  return ::copy_file_range(from, at, to, nullptr, length, 0);
}

int flock(int fd, int operation) {
  FaultDecision decision;
  if (fails(decision, Call::lock, path_of(fd))) return -1;
  return ::flock(fd, operation);
}

int fsync(int fd) {
  FaultDecision decision;
  if (fails(decision, Call::flush, path_of(fd))) return -1;
  // The data and what is needed to read it back (the size); the times may wait.
  return ::fdatasync(fd);
}

int ftruncate(int fd, off_t length) {
  FaultDecision decision;
  if (fails(decision, Call::truncate, path_of(fd))) return -1;
  return ::ftruncate(fd, length);
}

int close(int fd) {
  // Standard output and pipes are closed here too, with no path of their own.
  const bool noted = fd >= 0 && static_cast<size_t>(fd) < fd_paths.size();
  if (active) {
    FaultDecision decision = consult(Call::close, path_of(fd));
    if (noted) fd_paths[static_cast<size_t>(fd)].clear();
    if (decision.error) {
      ::close(fd);  // the descriptor goes even when close reports a failure
      errno = decision.error;
      return -1;
    }
  }
  if (noted) fd_paths[static_cast<size_t>(fd)].clear();
  return ::close(fd);
}

int unlink(const char* path) {
  FaultDecision decision;
  if (fails(decision, Call::remove, path)) return -1;
  return ::unlink(path);
}

int fchown(int fd, uid_t owner, gid_t group) {
  FaultDecision decision;
  if (fails(decision, Call::owner, path_of(fd))) return -1;
  return ::fchown(fd, owner, group);
}

int fchmod(int fd, mode_t mode) {
  FaultDecision decision;
  if (fails(decision, Call::owner, path_of(fd))) return -1;
  return ::fchmod(fd, mode);
}

void* map_read(size_t length, int fd, off_t at) {
  if (active) {
    FaultDecision decision = consult(Call::map, path_of(fd));
    if (decision.error) {
      errno = decision.error;
      return MAP_FAILED;
    }
  }
  return ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, at);
}

int flush_folder(const std::string& folder) {
  // A folder this user may not open (write and search permission only)
  // cannot be flushed by them; what could be done is done.
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  int error = fsync(fd) == 0 ? 0 : errno;
  close(fd);
  // A file system that cannot flush a folder (some network and FUSE ones)
  // has nothing more to flush.
  return error == EINVAL || error == ENOTSUP ? 0 : error;
}

void point(std::string_view name) {
  if (!active) return;
  for (size_t i = 0; i < hooks.size(); ++i) {
    if (hooks[i].name != name || ++hooks[i].seen != hooks[i].nth) continue;
    std::function<void()> hook = std::move(hooks[i].hook);
    hooks.erase(hooks.begin() + static_cast<long>(i));
    ++hit_count;
    hook();
    return;
  }
}

void arm(Fault fault) {
  faults.push_back({std::move(fault)});
  active = true;
}

void at_point(std::string name, std::function<void()> hook, int nth) {
  hooks.push_back({std::move(name), std::move(hook), nth});
  active = true;
}

int faults_hit() { return hit_count; }

void watch(bool on) {
  watching = on;
  active = on || !faults.empty() || !hooks.empty();
}

const std::vector<CallMade>& calls_seen() { return seen; }

int calls_made(Call call, std::string_view path) {
  return static_cast<int>(std::count_if(seen.begin(), seen.end(), [&](const CallMade& made) {
    return made.call == call && holds(made.path, path);
  }));
}

void disarm_all() {
  faults.clear();
  hooks.clear();
  seen.clear();
  hit_count = 0;
  watching = false;
  active = false;
}

}  // namespace torva::sys
