// The fault seam itself: which call a fault takes, and what the file layer
// makes of it.
#include "files/system_calls.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "base/error.h"
#include "files/files.h"
#include "files/replace.h"
#include "support/test_platform.h"

namespace torva {
namespace {

using sys::Call;
using sys::Fault;
using testing::error_of;
using testing::read_file;
using testing::write_file;

// Arms faults on file system calls, runs replacements in a temporary folder, then checks the error
// returned, the file's text and what is left beside it. The fixture's FaultScope has calls noted
// from the start, and arm adds a fault that a later matching call takes. Since disarm_all drops
// the faults and also ends the noting, counts have to be read before it. The scope is declared
// after the platform, so it is destroyed first.
struct SystemCallsTest : ::testing::Test {
  testing::TestPlatform t;
  Files& files = t.platform.files;
  sys::FaultScope faults;

  std::string path(std::string_view name) const { return t.dir / name; }
  size_t entries() const {
    // The braces make a default directory_iterator, which is the end of the range. Dot files count
    // too, so a leftover replacement shows up here.
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(t.dir.path()), {}));
  }
  void replace_with(std::string_view name, std::string_view text) {
    // A fault may strike at the open, the write or the commit; all three sit in one call so that
    // error_of catches whichever raises.
    TextFile out = files.open(name, FileMode::replace);
    out.print_text(text);
    out.commit();
  }
};

TEST_F(SystemCallsTest, AFailedStepOfAReplacementLeavesTheOldFileAndNoLeftover) {
  struct Case {
    sys::Call call;
    int error;
    int number;  // the error the replacement raises
  };
  const Case cases[] = {
      {Call::open, EACCES, kAccessError}, {Call::write, ENOSPC, kDiskFull},  {Call::write, EIO, kDeviceError},
      {Call::flush, EIO, kDeviceError},   {Call::rename, EIO, kDeviceError}, {Call::rename, ENOSPC, kDiskFull},
  };
  write_file(path("T.DAT"), "old\r\n");
  for (const Case& c : cases) {
    // The lower-case part of a name matches both T.DAT and its temporary file. The flush fault
    // therefore takes the first flush, the one before the rename, while the old file is still in
    // place.
    sys::arm(Fault(c.call, c.error).on("t.dat"));
    EXPECT_EQ(error_of([&] { replace_with("T.DAT", "new\r\n"); }), c.number) << static_cast<int>(c.call);
    // Without this a fault that no call reached could go unnoticed.
    EXPECT_EQ(sys::faults_hit(), 1);
    EXPECT_EQ(read_file(path("T.DAT")), "old\r\n");
    EXPECT_EQ(entries(), 1u) << "a replacement left beside the file";
    sys::disarm_all();
  }
  replace_with("T.DAT", "new\r\n");
  EXPECT_EQ(read_file(path("T.DAT")), "new\r\n");
}

TEST_F(SystemCallsTest, FaultsCountOnlyMatchingCallsAndStickyOnesStay) {
  write_file(path("A.TXT"), "");
  write_file(path("B.TXT"), "");
  // The second write to B fails; A's writes are not counted.
  sys::arm(Fault(Call::write, EIO).on("b.txt").at(2));
  EXPECT_EQ(replace_whole_file(path("A.TXT"), "a"), 0);
  EXPECT_EQ(replace_whole_file(path("B.TXT"), "b1"), 0);
  EXPECT_EQ(replace_whole_file(path("A.TXT"), "a"), 0);
  EXPECT_EQ(replace_whole_file(path("B.TXT"), "b2"), EIO);
  EXPECT_EQ(replace_whole_file(path("B.TXT"), "b3"), 0) << "a fault that is not sticky acts once";
  EXPECT_EQ(read_file(path("B.TXT")), "b3");
  sys::disarm_all();

  sys::arm(Fault(Call::write, ENOSPC).stays());
  EXPECT_EQ(replace_whole_file(path("A.TXT"), "x"), ENOSPC);
  EXPECT_EQ(replace_whole_file(path("A.TXT"), "y"), ENOSPC);
  // The earlier EIO is not in this count, which began again after disarm_all.
  EXPECT_EQ(sys::faults_hit(), 2);
}

TEST_F(SystemCallsTest, ShortWritesAreWrittenOnOrFailWhenTheDiskStaysFull) {
  write_file(path("S.TXT"), "old");
  // The first write puts down 3 of the 10 bytes; the fault is then spent, and the remaining 7 must
  // follow from a further write.
  sys::arm(Fault(Call::write).writes_only(3));
  EXPECT_EQ(replace_whole_file(path("S.TXT"), "0123456789"), 0);
  EXPECT_EQ(read_file(path("S.TXT")), "0123456789");
  sys::disarm_all();
  // A disk that fills in mid-write: 3 bytes go down, then nothing.
  sys::arm(Fault(Call::write, ENOSPC).writes_only(3).stays());
  EXPECT_EQ(replace_whole_file(path("S.TXT"), "abcdefghij"), ENOSPC);
  // The partial text went to the temporary file and the rename was not reached, so the earlier ten
  // digits remain.
  EXPECT_EQ(read_file(path("S.TXT")), "0123456789");
}

TEST_F(SystemCallsTest, HooksRunOnceAtTheirCallOrPoint) {
  write_file(path("H.TXT"), "old");
  int before = 0, at_point = 0;
  std::string seen_at_point;
  sys::arm(Fault(Call::rename).on("h.txt").running([&] { ++before; }));
  // Between the rename and the folder's flush the new file is in place.
  sys::at_point("replace.renamed", [&] {
    ++at_point;
    seen_at_point = read_file(path("H.TXT"));
  });
  EXPECT_EQ(replace_whole_file(path("H.TXT"), "new"), 0);
  EXPECT_EQ(replace_whole_file(path("H.TXT"), "newer"), 0);
  EXPECT_EQ(before, 1);
  EXPECT_EQ(at_point, 1);
  EXPECT_EQ(seen_at_point, "new");
  // A hook may arm the next fault, as a second node would change the disk.
  sys::arm(Fault(Call::open).on("h.txt").running([] { sys::arm(Fault(Call::write, ENOSPC).on("h.txt")); }));
  // The open hook arms the write fault in time for this same replacement, which fails before its
  // rename.
  EXPECT_EQ(replace_whole_file(path("H.TXT"), "last"), ENOSPC);
  EXPECT_EQ(read_file(path("H.TXT")), "newer");
}

TEST_F(SystemCallsTest, CallsSeenAreNotedInOrderWithTheirFiles) {
  write_file(path("W.TXT"), "old");
  EXPECT_EQ(replace_whole_file(path("W.TXT"), "new"), 0);
  EXPECT_EQ(sys::calls_made(Call::rename, "w.txt"), 1);
  // The new text is written under the temporary name, and W.TXT changes by the rename.
  EXPECT_EQ(sys::calls_made(Call::write, ".w.txt.torva-new-"), 1);
  EXPECT_EQ(sys::calls_made(Call::rename, "other"), 0);
  sys::disarm_all();
  EXPECT_EQ(replace_whole_file(path("W.TXT"), "again"), 0);
  EXPECT_TRUE(sys::calls_seen().empty()) << "nothing is noted outside a watch";
}

}  // namespace
}  // namespace torva
