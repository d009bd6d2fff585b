/*
 * Keeps one scratch directory per process and gives the fuzz targets file access inside it, input
 * splitting and a platform whose disk is rooted there. The first call that needs the path creates
 * the directory; later calls share it. A target empties it, puts its files, runs the program, then
 * reads back names and bytes to compare.
 */
#include "sandbox.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace torva::fuzz {

namespace {

std::string make_sandbox() {
  std::string pattern = (std::filesystem::temp_directory_path() / "torva-fuzz-XXXXXX").string();
  // mkdtemp overwrites the six X's in place, so the pattern becomes the real path.
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  return pattern;
}

void remove_sandbox() {
  std::error_code ignored;
  std::filesystem::remove_all(sandbox(), ignored);
}

// A "\" may stand inside a name (WORK\TRVUSER.DAT), not at its start.
bool starts_name(char c) {
  // True when a "\" after this character would begin a name: "C:\X" is refused for its colon,
  // while "WORK\X" passes.
  return !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '.' || c == '-');
}

}  // namespace

const std::string& sandbox() {
  // Never destroyed, so that it is still there when the exit handler runs.
  static const std::string* const path = [] {
    auto* made = new std::string(make_sandbox());
    std::atexit(remove_sandbox);
    return made;
  }();
  return *path;
}

void reset_sandbox() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(sandbox(), ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

void put(std::string_view name, std::string_view bytes) {
  // Opening creates no folders, so WORK must exist before WORK/TRVUSER.DAT is put.
  std::ofstream out(sandbox() + "/" + std::string(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::optional<std::string> get(std::string_view name) {
  std::string path = sandbox() + "/" + std::string(name);
  std::error_code error;
  // A directory counts as missing, just like an absent name.
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> sandbox_names() {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(sandbox(), ignored)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order; callers compare this list with literal ones.
  std::sort(names.begin(), names.end());
  return names;
}

bool names_stay_inside(std::string_view bytes) {
  if (bytes.find('/') != std::string_view::npos || bytes.find("..") != std::string_view::npos) return false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\\' && (i == 0 || starts_name(bytes[i - 1]))) return false;
  }
  return true;
}

std::vector<std::optional<std::string>> split_pieces(const std::uint8_t* data, std::size_t size, std::size_t count) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::optional<std::string>> pieces(count);
  for (size_t i = 0; i < count; ++i) {
    // The last piece takes the whole rest, separators included: with count 2, "a####b####c" gives
    // "a" and "b####c". Empty input still gives a present, empty first piece.
    size_t cut = i + 1 < count ? input.find("####") : std::string_view::npos;
    pieces[i] = std::string(input.substr(0, cut));
    if (cut == std::string_view::npos) break;
    input.remove_prefix(cut + 4);
  }
  return pieces;
}

FuzzPlatform::FuzzPlatform()
    : clock(LocalTime{1996, 7, 4, 21, 5, 9, 0.0}), platform(face, clock, programs, Disk(sandbox())) {}

}  // namespace torva::fuzz
