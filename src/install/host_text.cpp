#include "install/host_text.h"

#include <sys/stat.h>

#include "frame/error.h"
#include "frame/file_queries.h"
#include "frame/line_split.h"
#include "frame/replace.h"

namespace torva {

namespace {
constexpr char kCtrlZ = 26;
}

void end_installer(std::string message) { throw ProgramExit{ExitStatus::error_report, std::move(message)}; }

void end_installer(std::string_view file, std::string_view doing, const TorvaError& error) {
  end_installer("torva: cannot " + std::string(doing) + " " + std::string(file) + ": " + error_meaning(error.number()) +
                "; the installation stops here");
}

std::optional<FileBytes> read_host_file(Platform& platform, std::string_view name) {
  return read_file_bytes(platform.disk.resolve(name), name);
}

void replace_host_file(Platform& platform, std::string_view name, std::string_view bytes) {
  std::string path = platform.disk.resolve(name);
  if (int error = replace_whole_file(path, bytes)) raise_error(Disk::error_for(error, path), std::string(name));
}

namespace {

// Whether `path` still names the file read, unchanged since (its inode,
// size and time of last change as they were then).
bool still_the_file(const std::string& path, const FileStamp& read) {
  struct stat now{};
  return stat(path.c_str(), &now) == 0 && stamp_from(now) == read;
}

}  // namespace

std::string joined(const HostPieces& pieces) {
  std::string bytes;
  size_t size = 0;
  for (std::string_view piece : pieces) size += piece.size();
  bytes.reserve(size);
  for (std::string_view piece : pieces) bytes.append(piece);
  return bytes;
}

bool last_line_open(const HostPieces& pieces) {
  for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
    if (!piece->empty()) return last_line_open(*piece);
  }
  return false;
}

void replace_host_file(Platform& platform, std::string_view name, const HostPieces& pieces, const HostBackup* backup) {
  const std::string path = platform.disk.resolve(name);
  auto changed = [&] { return backup && !still_the_file(path, backup->old.stamp()); };
  Replacement r;
  int error = open_replacement(path, Flush::durable, r);
  for (size_t i = 0; !error && i < pieces.size(); ++i) error = write_replacement(r, pieces[i]);
  // A mapped file that another program cut short fails the write (EFAULT).
  if (error && changed()) throw HostFileChanged(name);
  // Flushed first, so that the last look below stands right before the
  // rename, not before the long flush of a long file.
  if (!error) error = flush_replacement(r);
  if (error) raise_error(Disk::error_for(error, path), std::string(name));
  if (changed()) {
    discard_replacement(r);
    throw HostFileChanged(name);
  }
  // A backup that is a link to the file itself is copied onto it, and that
  // change is the installer's own.
  bool onto_itself = false;
  try {
    const std::string backup_path = backup ? platform.disk.resolve(backup->name) : std::string();
    if (backup && link_backup(path, backup_path, backup->old.stamp()) != 0) {
      onto_itself = same_file_at(path, backup_path);
      replace_host_file(platform, backup->name, backup->old);
    }
  } catch (const TorvaError&) {
    if (backup->needed) {
      discard_replacement(r);
      throw;
    }
  } catch (...) {
    discard_replacement(r);
    throw;
  }
  if (!onto_itself && changed()) {
    discard_replacement(r);
    throw HostFileChanged(name);
  }
  if (int failed = commit_replacement(r)) raise_error(Disk::error_for(failed, path), std::string(name));
}

std::string_view without_end_mark(std::string_view bytes) {
  if (!bytes.empty() && bytes.back() == kCtrlZ) bytes.remove_suffix(1);
  return bytes;
}

HostLine take_host_line(std::string_view& bytes) {
  const std::string_view before = bytes;
  SplitLine line = take_line(bytes);
  const size_t text_end = line.text.size();
  return {line.text, before.substr(text_end, before.size() - bytes.size() - text_end)};
}

bool has_line(std::string_view bytes, std::string_view text) {
  bytes = without_end_mark(bytes);
  while (!bytes.empty()) {
    if (take_host_line(bytes).text == text) return true;
  }
  return false;
}

std::string_view line_end_of(std::string_view bytes) {
  std::string_view rest = bytes;
  SplitLine first = take_line(rest);
  // CR LF, or no line end at all.
  if (first.crlf || first.text.size() == bytes.size()) return "\r\n";
  return bytes[first.text.size()] == '\n' ? "\n" : "\r";
}

std::string with_last_line_ended(std::string bytes) {
  bytes.resize(without_end_mark(bytes).size());
  if (last_line_open(bytes)) bytes += line_end_of(bytes);
  return bytes;
}

void remove_if_present(Platform& platform, std::string_view name) {
  try {
    if (platform.disk.exists(name)) platform.files.delete_file(name);
  } catch (const TorvaError&) {
  }
}

}  // namespace torva
