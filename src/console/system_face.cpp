/*
 * Picks the key source and the face by testing standard input and standard output separately, so
 * piped keys can drive a drawn screen and terminal keys can go with a transcript.
 */
#include "console/system_face.h"

#include <unistd.h>

#include "console/keys.h"
#include "console/terminal_face.h"
#include "console/transcript_face.h"

namespace torva {

std::unique_ptr<Face> make_system_face() {
  std::unique_ptr<KeySource> keys;
  if (::isatty(STDIN_FILENO)) {
    // Constructing this source already asks for raw mode, before the face is built.
    keys = std::make_unique<TtyKeySource>(STDIN_FILENO);
  } else {
    keys = std::make_unique<StreamKeySource>(STDIN_FILENO);
  }
  if (::isatty(STDOUT_FILENO)) {
    return std::make_unique<TerminalFace>(system_terminal_port(STDOUT_FILENO), std::move(keys));
  }
  return std::make_unique<TranscriptFace>(descriptor_writer(STDOUT_FILENO), std::move(keys));
}

std::unique_ptr<Face> make_stream_face(int* failure) {
  return std::make_unique<TranscriptFace>(descriptor_writer(STDOUT_FILENO, failure), nullptr,
                                          ::isatty(STDOUT_FILENO) != 0);
}

}  // namespace torva
