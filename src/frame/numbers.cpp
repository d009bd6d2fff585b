/*
 * Converts between numbers and their text: a non-negative number gets a leading space where the
 * minus would stand, and a float is cut to seven significant digits. Text is read back leniently,
 * up to the first character that does not fit. Narrowing to an integer rounds first and checks the
 * range after.
 */
#include "frame/numbers.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame/error.h"

namespace torva {

Text number_text(std::int16_t value) { return number_text(static_cast<std::int32_t>(value)); }

Text number_text(std::int32_t value) {
  if (value < 0) return std::to_string(value);
  return " " + std::to_string(value);
}

Text number_text(float value) {
  // Negative zero counts as zero here and gets the space, not a minus.
  Text sign = std::signbit(value) && value != 0.0f ? "-" : " ";
  double magnitude = std::fabs(static_cast<double>(value));
  if (magnitude == 0.0) return sign + "0";
  if (!std::isfinite(magnitude)) return sign + "INF";

  // Seven significant digits: d.dddddde+x, so the value is 0.d1..d7 * 10^(x+1).
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6e", magnitude);
  std::string digits;
  digits += buf[0];
  digits.append(buf + 2, 6);
  // The exponent follows the "e" at index 8; one is added because the point is taken to stand
  // before the first digit. So 1.5 gives digits "15" and e = 1, and 0.01 gives "1" and e = -1.
  int e = std::atoi(buf + 9) + 1;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int k = static_cast<int>(digits.size());

  Text out = sign;
  if (e >= 1 && e <= 7) {
    if (e >= k) {
      out += digits + std::string(static_cast<size_t>(e - k), '0');
    } else {
      out += digits.substr(0, static_cast<size_t>(e)) + "." + digits.substr(static_cast<size_t>(e));
    }
  } else if (e <= 0 && k - e <= 7) {
    // Plain form only while zeros and digits together fit seven places: 0.01 becomes ".01", with
    // no zero before the point.
    out += "." + std::string(static_cast<size_t>(-e), '0') + digits;
  } else {
    out += digits.substr(0, 1);
    if (k > 1) out += "." + digits.substr(1);
    int x = e - 1;
    char exp[16];
    std::snprintf(exp, sizeof exp, "E%c%02d", x < 0 ? '-' : '+', std::abs(x));
    out += exp;
  }
  return out;
}

Text printed_number(std::int32_t value) { return number_text(value) + " "; }
Text printed_number(float value) { return number_text(value) + " "; }

// Blanks vanish even between digits, so "1 2" reads as 12. Text with no digit before any exponent
// is 0.
double number_value(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n') clean += c;

  size_t i = 0;
  std::string number;
  if (i < clean.size() && (clean[i] == '+' || clean[i] == '-')) number += clean[i++];
  bool digits = false, point = false;
  while (i < clean.size()) {
    char c = clean[i];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    number += c;
    ++i;
  }
  if (!digits) return 0.0;
  if (i < clean.size() && (clean[i] == 'E' || clean[i] == 'e')) {
    size_t j = i + 1;
    std::string exponent = "e";
    if (j < clean.size() && (clean[j] == '+' || clean[j] == '-')) exponent += clean[j++];
    size_t first = j;
    while (j < clean.size() && clean[j] >= '0' && clean[j] <= '9') exponent += clean[j++];
    // An exponent without digits is ignored: "5E+" reads as 5.
    if (j > first) number += exponent;
  }
  return std::strtod(number.c_str(), nullptr);
}

// Ties go to the even neighbour, 2.5 to 2 and 3.5 to 4; the caller's rounding mode is put back.
static double round_half_even(double value) {
  const int old = std::fegetround();
  std::fesetround(FE_TONEAREST);
  double r = std::nearbyint(value);
  std::fesetround(old);
  return r;
}

std::int32_t to_int32(double value) {
  double r = round_half_even(value);
  // Written as a negated range test so that NaN, which fails every comparison, also overflows.
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) raise_error(kOverflow);
  return static_cast<std::int32_t>(r);
}

std::int16_t to_int16(double value) {
  double r = round_half_even(value);
  // Tested after rounding: 32767.5 becomes 32768 and overflows, while -32768.5 becomes -32768 and
  // passes.
  if (!(r >= -32768.0 && r <= 32767.0)) raise_error(kOverflow);
  return static_cast<std::int16_t>(r);
}

Text plain_digits(std::int32_t value) { return std::to_string(value); }

}  // namespace torva
