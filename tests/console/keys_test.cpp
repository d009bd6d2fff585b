#include "console/keys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace torva {
namespace {

using Keys = std::vector<std::string>;

const std::string kEsc = "\x1b";
std::string up() { return scan_key(kScanUp); }

class Pipe {
 public:
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    read_end = fds[0];
    write_end = fds[1];
  }
  ~Pipe() {
    ::close(read_end);
    close_writer();
  }
  void write(std::string_view bytes) {
    ASSERT_EQ(::write(write_end, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  void close_writer() {
    if (write_end >= 0) ::close(write_end);
    write_end = -1;
  }
  int read_end = -1, write_end = -1;
};

// Polls until the input ends; an empty poll before the end is a fault here,
// since the whole input is in the pipe.
Keys keys_until_end(KeySource& source) {
  Keys keys;
  for (int i = 0; i < 1000; ++i) {
    KeyPoll poll = source.poll_key();
    if (poll.state == KeyPoll::State::ended) return keys;
    keys.push_back(poll.state == KeyPoll::State::key ? poll.key : "<none>");
  }
  keys.push_back("<no end>");
  return keys;
}

TEST(StreamKeySource, EachByteIsAKey) {
  struct Case {
    std::string input;
    Keys keys;
  } cases[] = {
      {"", {}},
      {"ab", {"a", "b"}},
      {"x\r\ny", {"x", kEnterKey, "y"}},
      {"\r\r\n\n\r", {kEnterKey, kEnterKey, kEnterKey, kEnterKey}},
      {"\x7f\x08", {kBackspaceKey, kBackspaceKey}},
      {"\x1b[A", {kEsc, "[", "A"}},  // no sequences on a stream
      {"\xC9\x01", {"\xC9", "\x01"}},
  };
  for (const auto& c : cases) {
    Pipe pipe;
    pipe.write(c.input);
    pipe.close_writer();
    StreamKeySource source(pipe.read_end);
    EXPECT_EQ(keys_until_end(source), c.keys) << c.input;
    EXPECT_EQ(source.poll_key().state, KeyPoll::State::ended);  // for ever after
  }
}

TEST(StreamKeySource, NeverWaitsForInput) {
  Pipe pipe;
  StreamKeySource source(pipe.read_end);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(source.poll_key().state, KeyPoll::State::none);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  pipe.write("\r");
  EXPECT_EQ(source.poll_key().key, kEnterKey);
  pipe.write("\n");  // the rest of the pair, late
  EXPECT_EQ(source.poll_key().state, KeyPoll::State::none);
  pipe.write("k");
  EXPECT_EQ(source.poll_key().key, "k");
}

TEST(StreamKeySource, LeavesUnusedBytesToAChild) {
  Pipe pipe;
  pipe.write("a\r\nQR");
  StreamKeySource source(pipe.read_end);
  EXPECT_EQ(source.poll_key().key, "a");
  EXPECT_EQ(source.poll_key().key, kEnterKey);
  // A child started now reads the same input: the LF of the pair is gone,
  // nothing after it is.
  char next = 0;
  ASSERT_EQ(::read(pipe.read_end, &next, 1), 1);
  EXPECT_EQ(next, 'Q');
  EXPECT_EQ(source.poll_key().key, "R");
}

// A pseudo-terminal: the program's side is `terminal`, the typist's `typist`.
class Pty {
 public:
  Pty() {
    typist = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(typist, 0);
    EXPECT_EQ(::grantpt(typist), 0);
    EXPECT_EQ(::unlockpt(typist), 0);
    terminal = ::open(::ptsname(typist), O_RDWR | O_NOCTTY);
    EXPECT_GE(terminal, 0);
  }
  ~Pty() {
    ::close(terminal);
    ::close(typist);
  }
  void type(std::string_view bytes) { ASSERT_EQ(::write(typist, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  termios mode() const {
    termios t{};
    ::tcgetattr(terminal, &t);
    return t;
  }
  int typist = -1, terminal = -1;
};

KeyPoll wait_for_key(KeySource& source) {
  for (int i = 0; i < 200; ++i) {
    KeyPoll poll = source.poll_key();
    if (poll.state != KeyPoll::State::none) return poll;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return KeyPoll::nothing();
}

bool same_mode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag;
}

TEST(TtyKeySource, ReadsRawKeysAndGivesTheTerminalBack) {
  Pty pty;
  termios before = pty.mode();
  {
    TtyKeySource source(pty.terminal);
    termios raw = pty.mode();
    EXPECT_FALSE(raw.c_lflag & ECHO);
    EXPECT_FALSE(raw.c_lflag & ICANON);
    EXPECT_TRUE(raw.c_lflag & ISIG);                 // Ctrl-C stays an interrupt
    EXPECT_EQ(raw.c_cc[VSUSP], before.c_cc[VSUSP]);  // Ctrl-Z stops it for job control
    EXPECT_EQ(raw.c_cc[VQUIT], _POSIX_VDISABLE);     // Ctrl-\ is a plain key
    EXPECT_FALSE(raw.c_iflag & ICRNL);

    pty.type("\x1b[A");
    EXPECT_EQ(wait_for_key(source).key, up());
    pty.type("\x1b");
    KeyPoll lone = wait_for_key(source);  // after the wait for a sequence
    EXPECT_EQ(lone.key, kEsc);
    pty.type("\r");
    EXPECT_EQ(wait_for_key(source).key, kEnterKey);

    source.child_starting();
    EXPECT_TRUE(same_mode(pty.mode(), before));
    source.child_ended();
    EXPECT_FALSE(pty.mode().c_lflag & ECHO);
  }
  EXPECT_TRUE(same_mode(pty.mode(), before));
}

TEST(TtyKeySource, AHungUpTerminalEndsTheInput) {
  Pty pty;
  TtyKeySource source(pty.terminal);
  ::close(pty.typist);
  pty.typist = ::open("/dev/null", O_RDONLY);  // keeps the destructor's close harmless
  EXPECT_EQ(wait_for_key(source).state, KeyPoll::State::ended);
  EXPECT_EQ(source.poll_key().state, KeyPoll::State::ended);
}

}  // namespace
}  // namespace torva
