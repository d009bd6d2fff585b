// The keys a terminal's bytes stand for: its cursor and function keys
// arrive as escape sequences, typed characters as UTF-8, Enter and
// Backspace in more than one form.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "console/face.h"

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
  // The same for the kinds of escape sequence: ESC and a key held with Alt,
  // and a CSI sequence (ESC [ parameters, one final byte).
  static size_t alt_sequence(char kind, std::string& key);
  size_t csi_sequence(std::string& key) const;
  size_t utf8_character(std::string& key) const;

  std::string held_;
  std::deque<std::string> keys_;
  bool after_cr_ = false;
};

// One plain input byte, from a terminal or any other input alike: itself,
// or Enter or Backspace. Sets `after_cr` for the LF of a CR LF pair; false
// when the byte is swallowed (that LF).
bool byte_key(unsigned char b, bool& after_cr, std::string& key);

}  // namespace torva
