// How a host's reader splits a text file into lines, written down plainly
// and apart from the program's own readers, so that tests and fuzz targets
// can hold the program to it: CR LF, a lone CR and a lone LF each end a
// line, a last line without a line end is a line, and a Ctrl-Z that ends
// the file is no part of it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torva::testing {

inline std::vector<std::string> model_lines(std::string_view bytes) {
  if (!bytes.empty() && bytes.back() == 26) bytes.remove_suffix(1);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(bytes.substr(start));
      break;
    }
    lines.emplace_back(bytes.substr(start, end - start));
    start = end + 1;
    if (bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n') ++start;
  }
  return lines;
}

// How a drop file splits, which may hold a lone CR or LF a caller typed:
// at CR LF alone when the file holds one anywhere, otherwise as any text
// file does.
inline std::vector<std::string> model_drop_lines(std::string_view bytes) {
  if (bytes.find("\r\n") == std::string_view::npos) return model_lines(bytes);
  if (!bytes.empty() && bytes.back() == 26) bytes.remove_suffix(1);
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      lines.push_back(line);
      line.clear();
      ++i;
    } else {
      line += bytes[i];
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The end of a file's first ended line, CR LF when none is ended: the end
// that lines added to the file are to carry.
inline std::string model_line_end(std::string_view bytes) {
  size_t end = bytes.find_first_of("\r\n");
  if (end == std::string_view::npos) return "\r\n";
  if (bytes[end] == '\n') return "\n";
  return bytes.substr(end, 2) == "\r\n" ? "\r\n" : "\r";
}

// The lines written back, each ended by `end`.
inline std::string joined(const std::vector<std::string>& lines, std::string_view end) {
  std::string out;
  for (const std::string& line : lines) out += line + std::string(end);
  return out;
}

// The lines written back, each ended by CR LF.
inline std::string crlf_joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

}  // namespace torva::testing
