/*
 * Reads host files, walks their lines as views and writes new contents through a replacement that
 * takes the file's place at the end. Splitting shortens the caller's view line by line, so the
 * bytes beneath must outlive each line taken. Failed writes are raised as errors under the host
 * file's name.
 */
#include "hostfiles/host_text.h"

#include "base/error.h"
#include "base/line_split.h"
#include "files/file_bytes.h"
#include "files/replace.h"

namespace torva {

std::optional<FileBytes> read_host_file(Platform& platform, std::string_view name) {
  return read_file_bytes(platform.disk.resolve(name), name, true);
}

void replace_host_file(Platform& platform, std::string_view name, std::string_view bytes) {
  std::string path = platform.disk.resolve(name);
  if (int error = replace_whole_file(path, bytes)) raise_error(Disk::error_for(error, path), std::string(name));
}

std::string joined(const HostPieces& pieces) {
  std::string bytes;
  size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  bytes.reserve(size);
  for (std::string_view piece : pieces) bytes.append(piece);
  return bytes;
}

bool last_line_open(const HostPieces& pieces) {
  // Empty pieces say nothing about the last line, so the search goes back past them; with no bytes
  // at all, no line counts as open.
  for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
    if (!piece->empty()) return last_line_open(*piece);
  }
  return false;
}

void replace_host_file(Platform& platform, std::string_view name, const HostPieces& pieces) {
  const std::string path = platform.disk.resolve(name);
  Replacement r;
  int error = open_replacement(path, Flush::durable, r);
  // The first error ends the writing, and the commit is then skipped.
  for (size_t i = 0; !error && i < pieces.size(); ++i) error = write_replacement(r, pieces[i]);
  if (!error) error = commit_replacement(r);
  if (error) raise_error(Disk::error_for(error, path), std::string(name));
}

std::string_view batch_text(std::string_view bytes) { return bytes.substr(0, bytes.find(kEndMark)); }

HostLine take_host_line(std::string_view& bytes) {
  const std::string_view before = bytes;
  SplitLine line = take_line(bytes);
  const size_t text_end = line.text.size();
  // The end is what was taken beyond the text: of "AB\r\nC", 5 bytes less 1 left less 2 of text
  // gives 2.
  return {line.text, before.substr(text_end, before.size() - bytes.size() - text_end)};
}

bool has_line(std::string_view batch, std::string_view text) {
  for (std::string_view bytes = batch_text(batch); !bytes.empty();) {
    if (take_host_line(bytes).text == text) return true;
  }
  return false;
}

std::string_view line_end_of(std::string_view bytes) {
  std::string_view rest = bytes;
  SplitLine first = take_line(rest);
  // CR LF, or no line end at all.
  if (first.crlf || first.text.size() == bytes.size()) return "\r\n";
  // The test above leaves at least one byte after the text, so this index is in range.
  return bytes[first.text.size()] == '\n' ? "\n" : "\r";
}

void remove_if_present(Platform& platform, std::string_view name) {
  try {
    // The look-up stands inside the try too, so its failure is also passed over.
    if (platform.disk.exists(name)) platform.files.delete_file(name);
  } catch (const TorvaError&) {
  }
}

}  // namespace torva
