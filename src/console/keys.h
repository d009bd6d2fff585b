// Where the keys come from when the program runs for real: a terminal in
// raw mode, whose cursor and function keys arrive as escape sequences, or
// any other standard input (a pipe, a file), read byte by byte.
#pragma once

#include <cstdint>
#include <string>

#include "console/face.h"
#include "console/key_decoder.h"

namespace torva {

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
  // The same, the byte held back after a CR first.
  int next_byte(unsigned char& byte);
  // After a CR: its LF read and dropped if it is there, any other byte held
  // back for the next key.
  void take_lf_of_pair();

  int fd_;
  bool ended_ = false;
  bool after_cr_ = false;
  unsigned char held_ = 0;  // read after a CR to look for its LF
  bool has_held_ = false;
};

}  // namespace torva
