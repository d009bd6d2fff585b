#pragma once

namespace torva {

enum class FileMode {
  read,
  write,    // created, or emptied if it exists
  append,   // created if missing; all that is written reaches the file in one write at close
  replace,  // written beside the file and renamed over it at close_file, so the old
            // file stays whole until the new one is complete; keeps the old permissions
};

}  // namespace torva
