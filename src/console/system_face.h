// The face of the running program: the terminal face when standard output is
// a terminal, the transcript face otherwise; keys from the terminal in raw
// mode, or byte by byte from whatever standard input is.
#pragma once

#include <memory>

#include "console/face.h"

namespace torva {

std::unique_ptr<Face> make_system_face();
// A plain stream to standard output, a terminal or not, with no keys: for
// the sysop's commands, whose output is read in the scroll-back or a pipe.
// The errno of the first write that failed goes into `*failure`.
std::unique_ptr<Face> make_stream_face(int* failure);

}  // namespace torva
