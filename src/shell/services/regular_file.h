// Opening a file the pages named without ever waiting: a FIFO (or a device) opened the usual way
// blocks until a writer or reader appears, holding a pool thread for as long as that takes. Here
// the open does not wait, and anything but a regular file is refused before it is used.
#pragma once

#include <memory>
#include <string>

#include "common/expected.h"
#include "common/unique_fd.h"

namespace tn::shell {

// Opens `path` with `flags` (O_RDONLY, O_WRONLY | O_CREAT | O_APPEND, ...; O_CLOEXEC, O_NOFOLLOW
// and O_NONBLOCK are added), refuses a path that is not a regular file ("<path>: not a regular
// file"), and answers the descriptor in blocking mode. `mode` applies when the file is created.
Expected<std::unique_ptr<UniqueFd>> open_regular_file(const std::string& path, int flags, unsigned mode = 0644);

}  // namespace tn::shell
