#include "console/key_decoder.h"

#include "base/cp437.h"
#include "base/text.h"

namespace torva {

namespace {

constexpr size_t kLongestSequence = 32;  // longer is noise, dropped

// Final letters shared by CSI and SS3 forms: ESC [ A and ESC O A are Up.
int letter_key(char final) {
  switch (final) {
    case 'A': return kScanUp;
    case 'B': return kScanDown;
    case 'C': return kScanRight;
    case 'D': return kScanLeft;
    case 'H': return kScanHome;
    case 'F': return kScanEnd;
    case 'P': return kScanF1;
    case 'Q': return kScanF1 + 1;
    case 'R': return kScanF1 + 2;
    case 'S': return kScanF1 + 3;
    default: return 0;
  }
}

// A key held with Alt, which terminals send as ESC and the key: the scan
// code DOS gives it (letters, digits, "-" and "="), 0 for the others.
int alt_key(char key) {
  static constexpr std::string_view kRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  static constexpr int kFirst[] = {16, 30, 44};
  char upper = key >= 'a' && key <= 'z' ? static_cast<char>(key - 'a' + 'A') : key;
  for (int row = 0; row < 3; ++row) {
    if (size_t at = kRows[row].find(upper); at != std::string_view::npos) return kFirst[row] + static_cast<int>(at);
  }
  if (key >= '1' && key <= '9') return 120 + (key - '1');
  if (key == '0') return 129;
  if (key == '-') return 130;
  if (key == '=') return 131;
  return 0;
}

// ESC [ n ~ of VT220 and xterm.
int tilde_key(int n) {
  switch (n) {
    case 1:
    case 7: return kScanHome;
    case 2: return kScanInsert;
    case 3: return kScanDelete;
    case 4:
    case 8: return kScanEnd;
    case 5: return kScanPageUp;
    case 6: return kScanPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return kScanF1 + (n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return kScanF1 + 5 + (n - 17);
    case 23: return kScanF11;
    case 24: return kScanF12;
    default: return 0;
  }
}

}  // namespace

bool byte_key(unsigned char b, bool& after_cr, std::string& key) {
  bool was_cr = after_cr;
  after_cr = b == '\r';
  if (b == '\n' && was_cr) return false;
  if (b == '\r' || b == '\n') {
    key = kEnterKey;
  } else if (b == 127 || b == 8) {
    key = kBackspaceKey;
  } else {
    key = std::string(1, static_cast<char>(b));
  }
  return true;
}

void TtyKeyDecoder::feed(std::string_view bytes) {
  held_.append(bytes);
  decode(false);
}

bool TtyKeyDecoder::next(std::string& key) {
  if (keys_.empty()) return false;
  key = std::move(keys_.front());
  keys_.pop_front();
  return true;
}

void TtyKeyDecoder::expire() { decode(true); }

void TtyKeyDecoder::clear() {
  held_.clear();
  keys_.clear();
  after_cr_ = false;
}

size_t TtyKeyDecoder::alt_sequence(char kind, std::string& key) {
  // ESC and a printable key is that key held with Alt: one key, of the
  // two-character form, never the letter itself. Anything else after ESC
  // leaves the Escape key alone.
  unsigned char next = static_cast<unsigned char>(kind);
  if (next <= ' ' || next >= 127) {
    key = std::string(1, kEsc);
    return 1;
  }
  if (int code = alt_key(kind)) key = scan_key(code);
  return 2;
}

size_t TtyKeyDecoder::csi_sequence(std::string& key) const {
  // CSI: parameters, intermediates, one final byte.
  size_t i = 2;
  while (i < held_.size() && static_cast<unsigned char>(held_[i]) >= 0x20 &&
         static_cast<unsigned char>(held_[i]) <= 0x3F) {
    ++i;
  }
  if (i == held_.size()) return held_.size() >= kLongestSequence ? held_.size() : 0;
  unsigned char final = static_cast<unsigned char>(held_[i]);
  if (final < 0x40 || final > 0x7E) return i;  // broken: drop what came before
  // Only the first parameter names the key; a second one (ESC [ 1 ; 5 A) is
  // a modifier, which DOS keys do not have.
  int first = 0;
  for (size_t j = 2; j < i && held_[j] >= '0' && held_[j] <= '9'; ++j) {
    first = first * 10 + (held_[j] - '0');
    if (first > 1000) first = 1000;
  }
  int code = final == '~' ? tilde_key(first) : letter_key(static_cast<char>(final));
  if (code) key = scan_key(code);
  return i + 1;
}

size_t TtyKeyDecoder::escape_sequence(std::string& key) const {
  key.clear();
  if (held_.size() < 2) return 0;
  char kind = held_[1];
  if (kind == 'O') {  // SS3: ESC O letter
    if (held_.size() < 3) return 0;
    if (int code = letter_key(held_[2])) key = scan_key(code);
    return 3;
  }
  if (kind != '[') return alt_sequence(kind, key);
  if (held_.size() < 3) return 0;
  if (held_[2] == '[') {  // Linux console F1 to F5: ESC [ [ A to E
    if (held_.size() < 4) return 0;
    char letter = held_[3];
    if (letter >= 'A' && letter <= 'E') key = scan_key(kScanF1 + (letter - 'A'));
    return 4;
  }
  return csi_sequence(key);
}

size_t TtyKeyDecoder::utf8_character(std::string& key) const {
  key.clear();
  unsigned char lead = static_cast<unsigned char>(held_[0]);
  size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                  : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                 : 0;
  if (length == 0) return 1;  // not a lead byte: dropped
  char32_t code_point = lead & (0x3F >> (length - 1));
  for (size_t i = 1; i < length; ++i) {
    if (i >= held_.size()) return 0;
    unsigned char b = static_cast<unsigned char>(held_[i]);
    if ((b & 0xC0) != 0x80) return i;  // broken: drop it, the byte starts over
    code_point = (code_point << 6) | (b & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code_point < kSmallest[length] || code_point > 0x10FFFF) return length;
  int byte = cp437_from_unicode(code_point);
  // A typed arrow or smiley glyph is not a control key.
  if (byte >= 0x80) key = std::string(1, static_cast<char>(byte));
  return length;
}

void TtyKeyDecoder::decode(bool final) {
  while (!held_.empty()) {
    unsigned char b = static_cast<unsigned char>(held_[0]);
    std::string key;
    size_t used = 0;
    if (b == kEsc) {
      used = escape_sequence(key);
      if (used == 0 && final) {
        key = std::string(1, kEsc);
        used = 1;
      }
      after_cr_ = false;
    } else if (b >= 0x80) {
      used = utf8_character(key);
      if (used == 0 && final) used = 1;
      after_cr_ = false;
    } else {
      used = 1;
      if (!byte_key(b, after_cr_, key)) key.clear();
    }
    if (used == 0) return;  // the rest has not arrived yet
    held_.erase(0, used);
    if (!key.empty()) keys_.push_back(std::move(key));
  }
}

}  // namespace torva
