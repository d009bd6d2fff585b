// Where the keys come from when the program runs for real: a terminal in
// raw mode, whose cursor and function keys arrive as escape sequences, or
// any other standard input (a pipe, a file), read byte by byte.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "frame/face.h"

namespace torva {

// Common scan codes of the two-character keys.
enum ScanCode : int {
  kScanF1 = 59,  // F1 to F10 are 59 to 68
  kScanHome = 71,
  kScanUp = 72,
  kScanPageUp = 73,
  kScanLeft = 75,
  kScanRight = 77,
  kScanEnd = 79,
  kScanDown = 80,
  kScanPageDown = 81,
  kScanInsert = 82,
  kScanDelete = 83,
  kScanF11 = 133,
  kScanF12 = 134,
};

// Turns what a terminal sends into keys: escape sequences of the usual
// terminals (xterm, VT220, rxvt, the Linux console) and Alt with a key (ESC
// and the key) into the two-character form, Enter (CR, LF, or a CR LF pair) into "\r", Backspace (DEL or BS)
// into "\b", UTF-8 characters into their CP437 byte (dropped when there is
// none). Unknown sequences are dropped whole.
class TtyKeyDecoder {
 public:
  void feed(std::string_view bytes);
  // The next decoded key, if any.
  bool next(std::string& key);
  // Bytes are held that may begin a longer sequence (an ESC, part of a
  // UTF-8 character).
  bool waiting() const { return !held_.empty(); }
  // No more bytes are coming for what is held: a lone ESC is the Escape
  // key, an unfinished character is dropped.
  void expire();
  void clear();

 private:
  void decode(bool final);
  // Length of the sequence at the front of held_ and its key (empty when
  // dropped); 0 when it is not complete yet.
  size_t escape_sequence(std::string& key) const;
  size_t utf8_character(std::string& key) const;

  std::string held_;
  std::deque<std::string> keys_;
  bool after_cr_ = false;
};

// Keys from a terminal; holds it in raw mode from construction to
// destruction, except while a child program runs.
class TtyKeySource : public KeySource {
 public:
  explicit TtyKeySource(int fd);
  ~TtyKeySource() override;
  TtyKeySource(const TtyKeySource&) = delete;
  TtyKeySource& operator=(const TtyKeySource&) = delete;

  KeyPoll poll_key() override;
  void child_starting() override;
  void child_ended() override;

  // How long an ESC waits for the rest of a sequence before it counts as
  // the Escape key.
  static constexpr int kEscapeWaitMs = 50;

 private:
  void read_available();

  int fd_;
  TtyKeyDecoder decoder_;
  std::int64_t last_input_ms_ = 0;
  bool ended_ = false;
};

// Keys from a pipe or a file: each byte is a key, with Enter and Backspace
// as on the terminal. Reads one byte at a time, so that a child program
// that shares the input finds every byte the parent has not used. After
// the end of the input every poll reports the end.
class StreamKeySource : public KeySource {
 public:
  explicit StreamKeySource(int fd) : fd_(fd) {}
  KeyPoll poll_key() override;

 private:
  // 1 for a byte, 0 when none is waiting, -1 at the end of the input.
  int read_byte(unsigned char& byte);

  int fd_;
  bool ended_ = false;
  bool after_cr_ = false;
  unsigned char held_ = 0;  // read after a CR to look for its LF
  bool has_held_ = false;
};

}  // namespace torva
