#pragma once

namespace torva {

enum class FileMode {
  read,
  write,              // created, or emptied if it exists
  append,             // created if missing; all that is written reaches the file in one write
                      // at close, flushed, or not at all: a failed write is cut off again
  replace,            // written beside the file, flushed and renamed over it at commit, so
                      // the old file stays whole until the new one is complete (replace.h)
  replace_unflushed,  // the same without the flushes, for a file made anew at every call
};

}  // namespace torva
