// Files a page opened for reading piece by piece (a large import is sent in chunks, never read
// whole). Each open file is a resource id from the shell's one counter, closed through the
// "resources" service.
//
// A handle belongs to the page that opened it: only that page (its window, that load of it) can
// read, seek, stat or close it, and every handle of a page is closed when the page ends (it
// reloads, its web process ends, or its window goes). Each window may hold a bounded number, so a
// page that forgets to close cannot take the descriptors the rest of the program needs.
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

// The most files one window's page may hold open at once.
constexpr std::size_t kMaxOpenFilesPerWindow = 32;

struct OpenFileInfo {
  std::uint64_t size = 0;
  bool is_file = false;
};

class FileHandleTable {
 public:
  explicit FileHandleTable(std::size_t per_window_limit = kMaxOpenFilesPerWindow) : limit_(per_window_limit) {}

  // Opens an already checked path read-only for `page`; refuses anything but a regular file without
  // waiting on it, a page that has ended meanwhile, and a window that holds the limit.
  Expected<std::uint32_t> open_read(const std::string& path, const PageRef& page);
  // Up to `max_bytes` from the current position; empty at the end of the file.
  Expected<Bytes> read(const PageRef& page, std::uint32_t rid, std::size_t max_bytes);
  // `whence` 0 = from the start, 1 = from the current position, 2 = from the end; answers the new position.
  Expected<std::uint64_t> seek(const PageRef& page, std::uint32_t rid, std::int64_t offset, int whence);
  Expected<OpenFileInfo> stat(const PageRef& page, std::uint32_t rid);
  // False when `page` holds no file with that id.
  bool close(const PageRef& page, std::uint32_t rid);

  // Every page of `window` before load `next_load` has ended: their files are closed, and files
  // they are still opening are refused.
  void page_ended(const std::string& window, std::uint64_t next_load);

  std::size_t open_count() const;

 private:
  struct OpenFile {
    PageRef owner;
    std::shared_ptr<UniqueFd> fd;
  };
  std::shared_ptr<UniqueFd> find(const PageRef& page, std::uint32_t rid) const;

  const std::size_t limit_;
  mutable std::mutex mutex_;
  std::map<std::uint32_t, OpenFile> files_;
  std::map<std::string, std::uint64_t> first_live_load_;  // by window
};

}  // namespace tn::shell
