// Files a page opened for reading piece by piece (a large import is sent in chunks, never read
// whole). Each open file is a resource id from the shell's one counter, closed through the
// "resources" service.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "common/expected.h"
#include "common/unique_fd.h"
#include "shell/services/service.h"

namespace tn::shell {

// The most one read answers, so a page cannot ask for one huge buffer.
constexpr std::size_t kMaxFileReadBytes = 16 * 1024 * 1024;

struct OpenFileInfo {
  std::uint64_t size = 0;
  bool is_file = false;
};

class FileHandleTable {
 public:
  // Opens an already checked path read-only; refuses anything but a regular file.
  Expected<std::uint32_t> open_read(const std::string& path);
  // Up to `max_bytes` from the current position; empty at the end of the file.
  Expected<Bytes> read(std::uint32_t rid, std::size_t max_bytes);
  // `whence` 0 = from the start, 1 = from the current position, 2 = from the end; answers the new position.
  Expected<std::uint64_t> seek(std::uint32_t rid, std::int64_t offset, int whence);
  Expected<OpenFileInfo> stat(std::uint32_t rid);
  bool close(std::uint32_t rid);
  std::size_t open_count() const;

 private:
  std::shared_ptr<UniqueFd> find(std::uint32_t rid) const;

  mutable std::mutex mutex_;
  std::map<std::uint32_t, std::shared_ptr<UniqueFd>> files_;
};

}  // namespace tn::shell
