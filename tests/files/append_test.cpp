// Appends (TRVUSER.DAT's new records, TRV.LOG's lines) land whole and
// flushed, or not at all.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "base/error.h"
#include "files/files.h"
#include "files/system_calls.h"
#include "support/test_platform.h"

namespace torva {
namespace {

using sys::Call;
using sys::Fault;
using testing::error_of;
using testing::read_file;
using testing::write_file;

struct AppendTest : ::testing::Test {
  testing::TestPlatform t;
  Files& files = t.platform.files;
  sys::FaultScope faults;
  std::string path(std::string_view name) const { return t.dir / name; }
  int append(std::string_view name, std::string_view line) {
    return error_of([&] {
      TextFile log = files.open(name, FileMode::append);
      log.write_line(line);
      log.commit();
    });
  }
};

TEST_F(AppendTest, AnAppendThatCannotBeWrittenWholeLeavesTheFileAsItWas) {
  struct Case {
    const char* name;
    Fault fault;
    int error;
  };
  const Case cases[] = {
      {"full disk", Fault(Call::write, ENOSPC).on("trvuser.dat"), kDiskFull},
      {"disk fills in mid-write", Fault(Call::write, ENOSPC).on("trvuser.dat").writes_only(4).stays(), kDiskFull},
      {"device fails in mid-write", Fault(Call::write, EIO).on("trvuser.dat").writes_only(1).stays(), kDeviceError},
      {"flush fails", Fault(Call::flush, EIO).on("trvuser.dat"), kDeviceError},
      {"quota", Fault(Call::write, EDQUOT).on("trvuser.dat"), kDiskFull},
  };
  const std::string before = "--- TORVA v1.10 ---\r\n10,ANN;00003;5\r\n";
  for (const Case& c : cases) {
    write_file(path("TRVUSER.DAT"), before);
    sys::arm(c.fault);
    EXPECT_EQ(append("TRVUSER.DAT", "10,JANE ROE;00000;7"), c.error) << c.name;
    EXPECT_EQ(read_file(path("TRVUSER.DAT")), before) << c.name;
    sys::disarm_all();
  }
  EXPECT_EQ(append("TRVUSER.DAT", "10,JANE ROE;00000;7"), 0);
  EXPECT_EQ(read_file(path("TRVUSER.DAT")), before + "10,JANE ROE;00000;7\r\n");
}

TEST_F(AppendTest, AnAppendIsMadeUnderTheFilesLockOrTheLockThisRunHolds) {
  write_file(path("TRV.LOG"), "");
  // Another node holds the log's lock: the append waits for it, so cutting
  // a failed append back can never take that node's line.
  int other = ::open(path("TRV.LOG").c_str(), O_RDONLY);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  sys::arm(Fault(Call::lock).on("trv.log").running([&] {
    write_file(path("TRV.LOG"), "PASSED;other node\r\n");
    flock(other, LOCK_UN);
  }));
  sys::arm(Fault(Call::write, ENOSPC).on("trv.log").writes_only(3).stays());
  EXPECT_EQ(append("TRV.LOG", "FAILED;this run"), kDiskFull);
  EXPECT_EQ(read_file(path("TRV.LOG")), "PASSED;other node\r\n");
  sys::disarm_all();
  EXPECT_EQ(append("TRV.LOG", "FAILED;this run"), 0);
  EXPECT_EQ(read_file(path("TRV.LOG")), "PASSED;other node\r\nFAILED;this run\r\n");
  ::close(other);
  sys::watch(true);

  // The user file's lock held through one handle covers the append through
  // another: it takes no lock of its own, which would wait for ever on this
  // run's.
  write_file(path("TRVUSER.DAT"), "x\r\n");
  TextFile held = files.open("TRVUSER.DAT", FileMode::read);
  held.lock();
  const int locks = sys::calls_made(Call::lock, "trvuser.dat");
  EXPECT_EQ(append("TRVUSER.DAT", "10,NEW;00000;1"), 0);
  EXPECT_EQ(sys::calls_made(Call::lock, "trvuser.dat"), locks);
  held.commit();
  EXPECT_EQ(read_file(path("TRVUSER.DAT")), "x\r\n10,NEW;00000;1\r\n");
}

}  // namespace
}  // namespace torva
