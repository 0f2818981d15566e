/*
 * Keeps the read-only descriptors that pages open, keyed by resource id, each tied to the page
 * (window plus load number) that opened it. find hands out a shared owner of the descriptor, and
 * read, seek and stat then work on that owner outside the lock. page_ended raises a per-window
 * floor of live loads and drops older loads' entries. One mutex guards both maps.
 */
#include "shell/services/file_handles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "shell/services/image_table.h"
#include "shell/services/regular_file.h"

namespace tn::shell {

namespace {

std::string errno_text(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// The same answer for an id that was never handed out, one that is closed and one of another page.
std::string no_such(std::uint32_t rid) { return "no open file with id " + std::to_string(rid); }

// A page is one load of one window, so after a reload the window's new load no longer matches its
// earlier handles.
bool same_page(const PageRef& a, const PageRef& b) { return a.window == b.window && a.load == b.load; }

}  // namespace

Expected<std::uint32_t> FileHandleTable::open_read(const std::string& path, const PageRef& page) {
  // The open happens before the lock is taken, so the checks below may still discard this
  // descriptor.
  auto opened = open_regular_file(path, O_RDONLY);
  if (!opened) return unexpected(opened.error());
  std::shared_ptr<UniqueFd> fd = std::move(*opened);
  std::lock_guard lock(mutex_);
  // A page_ended call that ran during the open has raised the floor above this load: with floor 5,
  // load 4 is refused.
  if (auto it = first_live_load_.find(page.window); it != first_live_load_.end() && page.load < it->second) {
    return unexpected(std::string("the page that opened the file has ended"));  // the descriptor closes here
  }
  // The limit counts every entry of the window, whatever its load; with the default of 32, a 33rd
  // open is refused until one closes.
  const auto held = std::count_if(files_.begin(), files_.end(),
                                  [&](const auto& entry) { return entry.second.owner.window == page.window; });
  if (static_cast<std::size_t>(held) >= limit_) {
    return unexpected("this window already holds " + std::to_string(limit_) +
                      " open files, the most it may; close one (resources|close) before opening another");
  }
  const auto rid = next_resource_id();
  files_.emplace(rid, OpenFile{page, std::move(fd)});
  return rid;
}

std::shared_ptr<UniqueFd> FileHandleTable::find(const PageRef& page, std::uint32_t rid) const {
  std::lock_guard lock(mutex_);
  auto it = files_.find(rid);
  return it == files_.end() || !same_page(it->second.owner, page) ? nullptr : it->second.fd;
}

Expected<Bytes> FileHandleTable::read(const PageRef& page, std::uint32_t rid, std::size_t max_bytes) {
  // Holding the descriptor's owner keeps it open even if the page closes it meanwhile.
  auto fd = find(page, rid);
  if (!fd) return unexpected(no_such(rid));
  // Capped so that a request for len 100 MiB gets a 16 MiB buffer at most.
  if (max_bytes > kMaxFileReadBytes) max_bytes = kMaxFileReadBytes;
  Bytes out(max_bytes);
  std::size_t filled = 0;
  // Loops until the buffer is full or the file ends, so a short kernel read does not end the
  // answer early.
  while (filled < max_bytes) {
    const ssize_t n = ::read(fd->get(), out.data() + filled, max_bytes - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return unexpected(errno_text("read", errno));
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  // Shrinks to what was read, which is empty at the end of the file.
  out.resize(filled);
  return out;
}

Expected<std::uint64_t> FileHandleTable::seek(const PageRef& page, std::uint32_t rid, std::int64_t offset, int whence) {
  auto fd = find(page, rid);
  if (!fd) return unexpected(no_such(rid));
  // Maps the page's numbers onto the POSIX constants, so any other value is refused instead of
  // reaching lseek.
  const int how = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : -1;
  if (how < 0) return unexpected(std::string("seek: whence must be 0 (start), 1 (current) or 2 (end)"));
  const off_t at = ::lseek(fd->get(), static_cast<off_t>(offset), how);
  if (at < 0) return unexpected(errno_text("seek", errno));
  return static_cast<std::uint64_t>(at);
}

Expected<OpenFileInfo> FileHandleTable::stat(const PageRef& page, std::uint32_t rid) {
  auto fd = find(page, rid);
  if (!fd) return unexpected(no_such(rid));
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0) return unexpected(errno_text("fstat", errno));
  return OpenFileInfo{static_cast<std::uint64_t>(st.st_size), S_ISREG(st.st_mode)};
}

bool FileHandleTable::close(const PageRef& page, std::uint32_t rid) {
  std::lock_guard lock(mutex_);
  auto it = files_.find(rid);
  if (it == files_.end() || !same_page(it->second.owner, page)) return false;
  files_.erase(it);
  return true;
}

void FileHandleTable::page_ended(const std::string& window, std::uint64_t next_load) {
  std::lock_guard lock(mutex_);
  auto& first = first_live_load_[window];
  // max keeps the floor from going down when calls arrive out of order.
  first = std::max(first, next_load);
  std::erase_if(files_, [&](const auto& entry) {
    return entry.second.owner.window == window && entry.second.owner.load < next_load;
  });
}

std::size_t FileHandleTable::open_count() const {
  std::lock_guard lock(mutex_);
  return files_.size();
}

}  // namespace tn::shell
