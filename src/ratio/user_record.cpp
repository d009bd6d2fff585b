#include "ratio/user_record.h"

#include <cstdio>

#include "base/error.h"
#include "base/numbers.h"

namespace torva {

namespace {

constexpr std::int32_t kLargestCount = 99999;

// A field of one to nine digits alone has the value its digits spell, which
// the door's number reader gives too; this spares a million-record report
// the general reader.
bool plain_value(std::string_view field, std::int32_t& value) {
  if (field.empty() || field.size() > 9) return false;
  std::int32_t v = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = v;
  return true;
}

std::optional<std::int32_t> level_value_of(std::string_view level) {
  std::int32_t value = 0;
  if (plain_value(level, value)) return value;
  try {
    return to_int32(number_value(level));
  } catch (const TorvaError&) {
    return std::nullopt;
  }
}

}  // namespace

std::int32_t field_value(std::string_view field) {
  std::int32_t value = 0;
  if (plain_value(field, value)) return value;
  // A field too long for 32 bits is as good as the range's end; a record
  // spoilt so is not worth a trap at every call.
  double read = number_value(field);
  if (read >= 2147483647.0) return 2147483647;
  if (read <= -2147483648.0) return -2147483647 - 1;
  return to_int32(read);
}

UserRecord parse_record(std::string_view line) {
  UserRecord r;
  const size_t key_end = line.find(';');
  // The level is read up to the first "," even in a line without ";".
  const size_t first_comma = line.find(',');
  r.level_value = level_value_of(line.substr(0, first_comma));
  if (key_end == std::string_view::npos) return r;
  r.has_key = true;
  r.key = line.substr(0, key_end + 1);
  const std::string_view bare_key = line.substr(0, key_end);
  const size_t comma = bare_key.find(',');
  r.level = bare_key.substr(0, comma);
  if (comma != std::string_view::npos) r.name = bare_key.substr(comma + 1);
  const std::string_view rest = line.substr(key_end + 1);
  const size_t count_end = rest.find(';');
  r.count = rest.substr(0, count_end);
  if (count_end != std::string_view::npos) r.base = rest.substr(count_end + 1);
  r.complete = comma != std::string_view::npos && count_end != std::string_view::npos;
  r.calls = field_value(r.count);
  r.base_value = field_value(r.base);
  return r;
}

Text UserRecord::level_given_back() const {
  if (!level_value) raise_error(kOverflow);  // as the door's number reader fails on it
  return plain_digits(*level_value);
}

Text count_text(std::int32_t count) {
  if (count > kLargestCount) count = kLargestCount;
  if (count < 0) count = 0;
  char digits[8];
  std::snprintf(digits, sizeof digits, "%05d", count);
  return digits;
}

bool fits_in_a_line(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\x1a")) == std::string_view::npos;
}

Text base_text(std::string_view text, std::int32_t value) {
  return fits_in_a_line(text) ? Text(text) : plain_digits(value);
}

Text format_record(std::string_view level, std::string_view name, std::int32_t calls, std::string_view base) {
  Text record;
  record.reserve(level.size() + name.size() + base.size() + 8);
  record.append(level).append(",").append(name).append(";").append(count_text(calls)).append(";").append(base);
  return record;
}

}  // namespace torva
