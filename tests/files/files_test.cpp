#include "files/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "base/error.h"
#include "base/line_split.h"
#include "console/system_face.h"
#include "files/file_bytes.h"
#include "files/leftovers.h"
#include "files/replace.h"
#include "files/system_calls.h"
#include "frame/signals.h"
#include "support/line_model.h"
#include "support/test_platform.h"

namespace torva {
namespace {

using testing::file_exists;
using testing::read_file;
using testing::write_file;

using testing::as_nobody;
using testing::error_of;

struct FilesTest : ::testing::Test {
  testing::TestPlatform t;
  Files& files = t.platform.files;
  std::string path(std::string_view name) const { return t.dir / name; }

  // Every line read_line gives until at_end, then checks that one more is error 62.
  std::vector<std::string> all_lines(std::string_view bytes) {
    write_file(path("in.txt"), bytes);
    TextFile in = files.open("in.txt", FileMode::read);
    std::vector<std::string> lines;
    while (!in.at_end()) lines.push_back(in.read_line());
    EXPECT_EQ(error_of([&] { in.read_line(); }), kInputPastEnd);
    return lines;
  }
};

struct LinesCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST_F(FilesTest, ReadLineSplitsAtEveryKindOfLineEnd) {
  const LinesCase cases[] = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"lone CR", "a\rb\r", {"a", "b"}},
      {"lone LF", "a\nb\n", {"a", "b"}},
      {"LF then CR is two ends", "a\n\rb", {"a", "", "b"}},
      {"last line without an end", "a\r\nlast", {"a", "last"}},
      {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"empty file", "", {}},
      {"Ctrl-Z after the last line", "a\r\n\x1a", {"a"}},
      {"Ctrl-Z ending an unended line", "a\x1a", {"a"}},
      {"Ctrl-Z alone", "\x1a", {}},
      {"Ctrl-Z inside a line is a byte",
       "a\x1a"
       "b\r\n",
       {"a\x1a"
        "b"}},
      {"only the very last Ctrl-Z ends", "a\r\n\x1a\x1a", {"a", "\x1a"}},
      {"bytes kept as they are", "\xb3\x1b[0m\t \r\n", {"\xb3\x1b[0m\t "}},
  };
  for (const LinesCase& c : cases) {
    EXPECT_EQ(all_lines(c.bytes), c.lines) << c.name;
  }
}

TEST_F(FilesTest, ReadLineAcrossTheReadChunk) {
  const size_t chunk = 64 * 1024;
  const std::string long_line(3 * chunk + 17, 'x');
  EXPECT_EQ(all_lines(long_line + "\r\nend"), (std::vector<std::string>{long_line, "end"}));
  // A CR as the last byte of one chunk and its LF as the first of the next.
  const std::string before_cr(chunk - 1, 'y');
  EXPECT_EQ(all_lines(before_cr + "\r\nnext\r\n"), (std::vector<std::string>{before_cr, "next"}));
  EXPECT_EQ(all_lines(before_cr + "\rnext"), (std::vector<std::string>{before_cr, "next"}));
  // A final Ctrl-Z alone in the second chunk; one that is not final stays.
  const std::string full(chunk, 'z');
  EXPECT_EQ(all_lines(full + "\x1a"), (std::vector<std::string>{full}));
  EXPECT_EQ(all_lines(before_cr + "\x1a" + "w"), (std::vector<std::string>{before_cr + "\x1aw"}));
}

// A long file is read a piece at a time. Lines of every kind, one longer
// than 4 MiB, a CR LF across a 4 MiB mark and a final Ctrl-Z must come out
// as the model splits them, by line and by run.
TEST_F(FilesTest, LongFilesReadAPieceAtATime) {
  const size_t window = 4 * 1024 * 1024;
  std::string bytes;
  const char* ends[] = {"\r\n", "\n", "\r", "\r\n"};
  for (size_t i = 0; bytes.size() < window - 200; ++i) bytes += std::string(i % 97, 'a' + i % 26) + ends[i % 4];
  bytes.resize(window - 1, 'b');
  bytes += "\r\nafter the first window\r\n";
  bytes += std::string(window + 12345, 'c') + "\n";
  for (size_t i = 0; i < 40000; ++i) bytes += "line " + std::to_string(i) + ends[i % 4];
  bytes += "last line\x1a";
  const std::vector<std::string> expected = testing::model_lines(bytes);
  EXPECT_EQ(all_lines(bytes), expected);

  TextFile in = files.open("in.txt", FileMode::read);
  std::vector<std::string> by_runs;
  std::string runs;
  for (std::string_view ahead; !(ahead = in.lines_ahead()).empty();) {
    EXPECT_EQ(in.read_offset(), static_cast<long long>(runs.size()));
    runs += ahead;
    for (std::string_view rest = ahead; !rest.empty();) by_runs.emplace_back(take_line(rest).text);
    in.skip_read(ahead.size());
  }
  EXPECT_TRUE(in.at_end());
  EXPECT_EQ(by_runs, expected);
  EXPECT_EQ(runs, bytes.substr(0, bytes.size() - 1));  // all but the final Ctrl-Z
}

// Another program cutting a mapped file short (the installer maps long host
// files) would leave the reader with pages that are gone: the run ends with
// its own status and a message.
TEST(FilesDeathTest, AMappedFileCutShortWhileReadEndsTheRun) {
  // Made here, not in the child, which ends without removing its folder.
  testing::TestPlatform t;
  const std::string path = t.dir / "LONG.DAT";
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes += "a line of the long file\r\n";
  write_file(path, bytes);
  EXPECT_EXIT(
      {
        install_signal_handlers();
        std::optional<FileBytes> held = read_file_bytes(path, "LONG.DAT");
        if (!held || ::truncate(path.c_str(), 100) != 0) std::_Exit(99);
        volatile char last = held->view().back();
        (void)last;
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(static_cast<int>(ExitStatus::file_cut_short)), "cut short by another program");
}

// Ctrl-C, a kill or a caller who drops the line while a replacement is on
// its way: the handler removes the new file, at any moment before it is
// renamed over its target, which keeps its old bytes.
TEST(FilesDeathTest, ASignalWhileAReplacementIsWrittenLeavesNoNewFileBehind) {
  struct Case {
    int signal;
    ExitStatus status;
    bool written;
  };
  for (Case c : {Case{SIGINT, ExitStatus::interrupted, false},
                 {SIGHUP, ExitStatus::hangup, false},
                 {SIGTERM, ExitStatus::terminated, false},
                 {SIGINT, ExitStatus::interrupted, true},
                 {SIGHUP, ExitStatus::hangup, true}}) {
    testing::TestPlatform t;
    write_file(t.dir / "SFDOORS.DAT", "old\r\n");
    EXPECT_EXIT(
        {
          install_signal_handlers();
          Files& files = t.platform.files;
          TextFile out = files.open("SFDOORS.DAT", FileMode::replace);
          out.write_line("new");
          if (c.written) {
            sys::at_point("replace.written", [&] { ::raise(c.signal); });
            out.commit();
          } else {
            ::raise(c.signal);
          }
          std::_Exit(99);
        },
        ::testing::ExitedWithCode(static_cast<int>(c.status)), "")
        << c.signal << (c.written ? " once written" : " while written");
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(t.dir.path())) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"SFDOORS.DAT"}) << c.signal << (c.written ? " once written" : "");
    EXPECT_EQ(read_file(t.dir / "SFDOORS.DAT"), "old\r\n");
  }
}

TEST_F(FilesTest, ManyShortLinesReadInOrder) {
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes += std::to_string(i) + (i % 2 ? "\n" : "\r\n");
  std::vector<std::string> lines = all_lines(bytes);
  ASSERT_EQ(lines.size(), 20000u);
  EXPECT_EQ(lines[12345], "12345");
  EXPECT_EQ(lines.back(), "19999");
}

TEST_F(FilesTest, WritingTexts) {
  TextFile out = files.open("out.txt", FileMode::write);
  out.write_line("first");
  out.print_text("n=");
  out.print_text("12");
  out.write_line({});
  out.write_line("\x1b[0m\xdb");
  out.commit();
  EXPECT_EQ(read_file(path("out.txt")), "first\r\nn=12\r\n\x1b[0m\xdb\r\n");
}

TEST_F(FilesTest, WriteEmptiesAndAppendAddsAfterTheLastByte) {
  write_file(path("log.txt"), "old\r\n");
  TextFile log = files.open("log.txt", FileMode::append);
  log.write_line("new");
  EXPECT_EQ(read_file(path("log.txt")), "old\r\n");  // nothing reaches the disk before commit
  log.commit();
  EXPECT_EQ(read_file(path("log.txt")), "old\r\nnew\r\n");

  TextFile fresh = files.open("fresh.txt", FileMode::append);
  fresh.write_line("one");
  fresh.commit();
  EXPECT_EQ(read_file(path("fresh.txt")), "one\r\n");

  TextFile emptied = files.open("log.txt", FileMode::write);
  EXPECT_EQ(read_file(path("log.txt")), "");
  emptied.write_line("only");
  emptied.commit();
  EXPECT_EQ(read_file(path("log.txt")), "only\r\n");
}

TEST_F(FilesTest, ReplaceKeepsTheOldFileWholeUntilClose) {
  write_file(path("SFDOORS.DAT"), "old\r\n");
  chmod(path("SFDOORS.DAT").c_str(), 0640);
  TextFile out = files.open("SFDOORS.DAT", FileMode::replace);
  out.write_line("new");
  EXPECT_EQ(read_file(path("SFDOORS.DAT")), "old\r\n");
  out.commit();
  EXPECT_EQ(read_file(path("SFDOORS.DAT")), "new\r\n");
  struct stat info {};
  ASSERT_EQ(stat(path("SFDOORS.DAT").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);

  // Left open as a failure unwinds: the old file stays and no stray file remains.
  {
    TextFile half = files.open("SFDOORS.DAT", FileMode::replace);
    half.write_line("half");
  }
  EXPECT_EQ(read_file(path("SFDOORS.DAT")), "new\r\n");
  int entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(t.dir.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

// A handle puts its replacement in place only at commit; dropped, moved
// over or closed first, it leaves the old file and no stray file. Moved,
// the file goes with it.
TEST_F(FilesTest, AHandleCommitsItsReplacementOrRollsItBack) {
  write_file(path("SFDOORS.DAT"), "old\r\n");
  auto entries = [&] {
    int n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(t.dir.path())) ++n;
    return n;
  };
  {
    TextFile dropped = files.open("SFDOORS.DAT", FileMode::replace);
    dropped.write_line("dropped");
  }
  TextFile closed = files.open("SFDOORS.DAT", FileMode::replace);
  closed.write_line("closed");
  closed.close();
  EXPECT_FALSE(closed.is_open());
  EXPECT_EQ(error_of([&] { closed.write_line("x"); }), kBadSlot);
  TextFile over = files.open("SFDOORS.DAT", FileMode::replace);
  over.write_line("moved over");
  over = files.open("SFDOORS.DAT", FileMode::replace);
  EXPECT_EQ(read_file(path("SFDOORS.DAT")), "old\r\n");
  EXPECT_EQ(entries(), 2);  // the old file and the one replacement still open

  TextFile moved = std::move(over);
  moved.write_line("new");
  EXPECT_FALSE(over.is_open());
  moved.commit();
  EXPECT_EQ(read_file(path("SFDOORS.DAT")), "new\r\n");
  EXPECT_EQ(entries(), 1);
}

// An append to a file this program holds locked through another handle
// is made under that lock rather than waiting for it.
TEST_F(FilesTest, AnAppendUnderTheProgramsOwnLockDoesNotWaitForIt) {
  write_file(path("TRV.LOG"), "first\r\n");
  TextFile locked = files.open("TRV.LOG", FileMode::read);
  locked.lock();
  TextFile log = files.open("TRV.LOG", FileMode::append);
  log.write_line("second");
  log.commit();  // would wait for ever on the lock without it
  EXPECT_EQ(locked.read_line(), "first");
  locked.close();
  EXPECT_EQ(read_file(path("TRV.LOG")), "first\r\nsecond\r\n");
}

// A file written or appended to and left as a failure unwinds keeps what
// was written before (a replacement is what rolls back).
TEST_F(FilesTest, ADroppedWriterKeepsWhatWasBuffered) {
  {
    TextFile w = files.open("w.txt", FileMode::write);
    TextFile a = files.open("a.txt", FileMode::append);
    w.write_line("w");
    a.write_line("a");
  }
  EXPECT_EQ(read_file(path("w.txt")), "w\r\n");
  EXPECT_EQ(read_file(path("a.txt")), "a\r\n");
}

// An empty handle, and a reader written to or a writer read from, are
// error 52; a second commit does nothing.
TEST_F(FilesTest, HandleErrors) {
  write_file(path("f.txt"), "x\r\n");
  TextFile none;
  EXPECT_EQ(error_of([&] { none.read_line(); }), kBadSlot);
  EXPECT_EQ(error_of([&] { none.read_line_view(); }), kBadSlot);
  EXPECT_EQ(error_of([&] { none.at_end(); }), kBadSlot);
  EXPECT_EQ(error_of([&] { none.write_line("x"); }), kBadSlot);
  TextFile in = files.open("f.txt", FileMode::read);
  EXPECT_EQ(error_of([&] { in.write_line("x"); }), kBadSlot);
  TextFile out = files.open("other.txt", FileMode::write);
  EXPECT_EQ(error_of([&] { out.read_line(); }), kBadSlot);
  EXPECT_EQ(in.read_line(), "x");  // the failed write left the reader as it was
  in.commit();
  in.commit();
  EXPECT_EQ(error_of([&] { in.read_line(); }), kBadSlot);
}

struct OpenErrorCase {
  const char* name;
  FileMode mode;
  int error;
};

TEST_F(FilesTest, OpenErrorsByNumber) {
  std::filesystem::create_directory(path("dir"));
  const std::string too_long(300, 'n');
  const OpenErrorCase cases[] = {
      {"missing.txt", FileMode::read, kFileNotFound},
      {"nodir/x.txt", FileMode::read, kPathNotFound},
      {"nodir/x.txt", FileMode::write, kPathNotFound},
      {"nodir\\x.txt", FileMode::append, kPathNotFound},
      {"nodir/x.txt", FileMode::replace, kPathNotFound},
      {"", FileMode::read, kBadFileName},
      {"", FileMode::write, kBadFileName},
      {"", FileMode::append, kBadFileName},
      {"  ", FileMode::write, kBadFileName},
      {too_long.c_str(), FileMode::write, kBadFileName},
      {too_long.c_str(), FileMode::read, kBadFileName},
      {"dir", FileMode::read, kAccessError},
      {"dir", FileMode::write, kAccessError},
      {"dir", FileMode::append, kAccessError},
  };
  for (const OpenErrorCase& c : cases) {
    EXPECT_EQ(error_of([&] { files.open(c.name, c.mode); }), c.error)
        << "\"" << c.name << "\" mode " << static_cast<int>(c.mode);
  }
}

// A FIFO or a socket in a file's place: opened as a file, it waited for
// another program to write to it or read it. Refused at once in every
// mode, named as what it is, and left in place; a FIFO another program is
// reading is written into, as a pipe is (a log linked to /dev/stderr).
TEST_F(FilesTest, AFifoOrASocketInAFilesPlaceIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
  const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = path("sock");
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  for (const auto& [name, kind] : {std::pair{"fifo", "a FIFO"}, std::pair{"sock", "a socket"}}) {
    for (FileMode mode :
         {FileMode::read, FileMode::write, FileMode::append, FileMode::replace, FileMode::replace_unflushed}) {
      try {
        files.open(name, mode);
        ADD_FAILURE() << name << " opened in mode " << static_cast<int>(mode);
      } catch (const NotPlainFile& refused) {
        EXPECT_EQ(refused.number(), kAccessError);
        EXPECT_EQ(refused.kind(), kind) << static_cast<int>(mode);
      }
    }
    EXPECT_THROW(read_whole_file(path(name), name), NotPlainFile) << name;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(path("fifo")));
  EXPECT_TRUE(std::filesystem::is_socket(path("sock")));
  close(server);

  const int reader = open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  TextFile log = files.open("fifo", FileMode::append);
  log.write_line("entry");
  log.commit();
  char got[16] = {};
  EXPECT_EQ(read(reader, got, sizeof got), 7);
  EXPECT_STREQ(got, "entry\r\n");
  close(reader);
}

TEST_F(FilesTest, FullDiskShowsAtClose) {
  for (FileMode mode : {FileMode::write, FileMode::append}) {
    TextFile full = files.open("/dev/full", mode);
    full.write_line("entry");
    EXPECT_EQ(error_of([&] { full.commit(); }), kDiskFull);
    EXPECT_FALSE(full.is_open());
  }
}

TEST_F(FilesTest, DeleteFile) {
  write_file(path("gone.txt"), "x");
  std::filesystem::create_directory(path("dir"));
  files.delete_file("GONE.TXT");
  EXPECT_FALSE(file_exists(path("gone.txt")));
  EXPECT_EQ(error_of([&] { files.delete_file("gone.txt"); }), kFileNotFound);
  EXPECT_EQ(error_of([&] { files.delete_file("nodir/x"); }), kPathNotFound);
  EXPECT_EQ(error_of([&] { files.delete_file(""); }), kBadFileName);
  EXPECT_EQ(error_of([&] { files.delete_file("dir"); }), kAccessError);
  EXPECT_TRUE(std::filesystem::is_directory(path("dir")));
}

TEST_F(FilesTest, ReplaceWholeFile) {
  write_file(path("SF.BAT"), "old");
  chmod(path("SF.BAT").c_str(), 0750);
  EXPECT_EQ(replace_whole_file(path("SF.BAT"), "new\r\n"), 0);
  EXPECT_EQ(read_file(path("SF.BAT")), "new\r\n");
  struct stat info {};
  ASSERT_EQ(stat(path("SF.BAT").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0750u);
  EXPECT_EQ(replace_whole_file(path("NODIR/SF.BAT"), "x"), ENOENT);

  // A relative name is written beside itself, in the current directory.
  std::string old = std::filesystem::current_path().string();
  std::filesystem::current_path(t.dir.path());
  int error = replace_whole_file("SFINIT.BAT", "@ECHO OFF\r\n");
  std::filesystem::current_path(old);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(read_file(path("SFINIT.BAT")), "@ECHO OFF\r\n");
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(t.dir.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"SF.BAT", "SFINIT.BAT"}));
}

TEST_F(FilesTest, ASignalRemovesReplacementsInProgress) {
  write_file(path("SFDOORS.DAT"), "old\r\n");
  {
    TextFile out = files.open("SFDOORS.DAT", FileMode::replace);
    out.write_line("new");
    remove_pending_replacements();
  }
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(t.dir.path())) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"SFDOORS.DAT"});
  EXPECT_EQ(read_file(path("SFDOORS.DAT")), "old\r\n");
}

TEST_F(FilesTest, PermissionsDeniedAreAccessErrors) {
  chmod(t.dir.path().c_str(), 0711);
  std::filesystem::create_directory(path("ro"));
  write_file(path("secret.txt"), "x");
  write_file(path("ro/kept.txt"), "x");
  // Every file is in place before anything is shut: an ordinary user could
  // not fill a folder already made read-only.
  chmod(path("secret.txt").c_str(), 0);
  chmod(path("ro/kept.txt").c_str(), 0444);
  chmod(path("ro").c_str(), 0555);

  const OpenErrorCase cases[] = {
      {"ro/new.txt", FileMode::write, kAccessError},    {"ro/new.txt", FileMode::append, kAccessError},
      {"ro/kept.txt", FileMode::replace, kAccessError}, {"ro/kept.txt", FileMode::write, kAccessError},
      {"secret.txt", FileMode::read, kAccessError},
  };
  for (const OpenErrorCase& c : cases) {
    int code = as_nobody([&] {
      Disk disk(t.dir.path());
      Files child_files(disk, {});
      return error_of([&] { child_files.open(c.name, c.mode); });
    });
    if (code == 77) GTEST_SKIP() << "cannot drop root privileges to check permission bits";
    EXPECT_TRUE(code == c.error || code == kPermissionDenied) << c.name << " gave " << code;
  }
  int code = as_nobody([&] {
    Disk disk(t.dir.path());
    Files child_files(disk, {});
    return error_of([&] { child_files.delete_file("ro/kept.txt"); });
  });
  EXPECT_TRUE(code == kAccessError || code == kPermissionDenied) << code;
  EXPECT_TRUE(file_exists(path("ro/kept.txt")));
}

}  // namespace
}  // namespace torva

namespace torva {
namespace {

// A replacement whose bytes did not all reach the disk is never put in
// place, even when the handle is committed after the failure. The
// failing write is made with a file-size limit in a child process.
TEST(FilesFailure, ReplacementThatLostBytesIsNotPutInPlace) {
  testing::TestPlatform t;
  std::string target = t.dir / "TRVUSER.DAT";
  testing::write_file(target, "old\r\n");
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    Files& files = t.platform.files;
    TextFile out = files.open("TRVUSER.DAT", FileMode::replace);
    int first = testing::error_of([&] {
      for (int i = 0; i < 20000; ++i) out.write_line("a record of some length;00001;5");
    });
    int second = testing::error_of([&] { out.commit(); });
    _exit(first == kDiskFull && second == kDeviceError ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(testing::read_file(target), "old\r\n");
  size_t entries = 0;
  for (auto& entry : std::filesystem::directory_iterator(t.dir.path())) entries += entry.path() != target;
  EXPECT_EQ(entries, 0u);
}

}  // namespace
}  // namespace torva
