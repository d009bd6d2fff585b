#include "frame/keys.h"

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

Keys decode(const std::vector<std::string>& pieces, bool expire) {
  TtyKeyDecoder decoder;
  Keys keys;
  std::string key;
  for (const auto& piece : pieces) {
    decoder.feed(piece);
    while (decoder.next(key)) keys.push_back(key);
  }
  if (expire) decoder.expire();
  while (decoder.next(key)) keys.push_back(key);
  return keys;
}

TEST(TtyKeyDecoder, TurnsTerminalBytesIntoKeys) {
  struct Case {
    std::vector<std::string> pieces;
    bool expire;
    Keys keys;
  } cases[] = {
      {{"aZ1"}, false, {"a", "Z", "1"}},
      {{"\r"}, false, {kEnterKey}},
      {{"\n"}, false, {kEnterKey}},
      {{"\r\n"}, false, {kEnterKey}},
      {{"\r", "\n"}, false, {kEnterKey}},
      {{"\r\r\n\n"}, false, {kEnterKey, kEnterKey, kEnterKey}},
      {{"\x7f\x08"}, false, {kBackspaceKey, kBackspaceKey}},
      {{"\x1b[A\x1b[B\x1b[C\x1b[D"}, false, {up(), scan_key(80), scan_key(77), scan_key(75)}},
      {{"\x1bOA\x1bOH\x1bOF"}, false, {up(), scan_key(71), scan_key(79)}},
      {{"\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[7~\x1b[8~"}, false,
       {scan_key(71), scan_key(79), scan_key(71), scan_key(79), scan_key(71), scan_key(79)}},
      {{"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, false, {scan_key(82), scan_key(83), scan_key(73), scan_key(81)}},
      {{"\x1bOP\x1bOS\x1b[11~\x1b[[A\x1b[[E"}, false,
       {scan_key(59), scan_key(62), scan_key(59), scan_key(59), scan_key(63)}},
      {{"\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~"}, false,
       {scan_key(63), scan_key(64), scan_key(68), scan_key(133), scan_key(134)}},
      {{"\x1b[1;5A\x1b[1;2P"}, false, {up(), scan_key(59)}},  // modifiers do not matter
      {{"\x1b", "[", "A"}, false, {up()}},                    // a sequence split over reads
      {{"\x1b[99~\x1b[I\x1b[200~x"}, false, {"x"}},           // unknown sequences vanish whole
      {{"\x1b"}, false, {}},                                  // may still become a sequence
      {{"\x1b"}, true, {kEsc}},                               // a lone ESC is the Escape key
      {{"\x1b["}, true, {kEsc, "["}},
      // Alt and a key arrive as ESC and the key: one key of two characters.
      {{"\x1bx"}, false, {scan_key(45)}},
      {{"\x1b" "B\x1b" "b\x1bq\x1bm"}, false, {scan_key(48), scan_key(48), scan_key(16), scan_key(50)}},
      {{"\x1b" "1\x1b" "0\x1b-"}, false, {scan_key(120), scan_key(129), scan_key(130)}},
      {{"\x1b!y"}, false, {"y"}},             // an Alt key DOS has no code for vanishes whole
      {{"\x1b", "b"}, false, {scan_key(48)}},  // split over two reads
      {{"\x1b\x1b[A"}, false, {kEsc, up()}},
      {{"\x1b\r"}, false, {kEsc, kEnterKey}},
      {{"é╔"}, false, {"\x82", "\xC9"}},
      {{"\xC3", "\xA9"}, false, {"\x82"}},
      {{"€☺←x"}, false, {"x"}},     // no CP437 byte, or only a control code's glyph
      {{"\xC3"}, true, {}},         // an unfinished character is dropped
      {{"a\xC3(b\xFF"}, false, {"a", "(", "b"}},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& p : c.pieces) shown += p + "|";
    EXPECT_EQ(decode(c.pieces, c.expire), c.keys) << shown;
  }
}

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
  void write(std::string_view bytes) { ASSERT_EQ(::write(write_end, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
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
    EXPECT_TRUE(raw.c_lflag & ISIG);  // Ctrl-C stays an interrupt
    EXPECT_EQ(raw.c_cc[VSUSP], _POSIX_VDISABLE);  // Ctrl-Z cannot stop a raw terminal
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
