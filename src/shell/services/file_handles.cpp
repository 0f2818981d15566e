#include "shell/services/file_handles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "shell/services/image_table.h"

namespace tn::shell {

namespace {

std::string errno_text(const std::string& what, int error) { return what + ": " + std::strerror(error); }

std::string no_such(std::uint32_t rid) { return "no open file with id " + std::to_string(rid); }

}  // namespace

Expected<std::uint32_t> FileHandleTable::open_read(const std::string& path) {
  auto fd = std::make_shared<UniqueFd>(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd->get() < 0) return unexpected(errno_text(path, errno));
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0) return unexpected(errno_text(path, errno));
  if (!S_ISREG(st.st_mode)) return unexpected(path + ": not a regular file");
  const auto rid = next_resource_id();
  std::lock_guard lock(mutex_);
  files_.emplace(rid, std::move(fd));
  return rid;
}

std::shared_ptr<UniqueFd> FileHandleTable::find(std::uint32_t rid) const {
  std::lock_guard lock(mutex_);
  auto it = files_.find(rid);
  return it == files_.end() ? nullptr : it->second;
}

Expected<Bytes> FileHandleTable::read(std::uint32_t rid, std::size_t max_bytes) {
  // Holding the descriptor's owner keeps it open even if the page closes it meanwhile.
  auto fd = find(rid);
  if (!fd) return unexpected(no_such(rid));
  if (max_bytes > kMaxFileReadBytes) max_bytes = kMaxFileReadBytes;
  Bytes out(max_bytes);
  std::size_t filled = 0;
  while (filled < max_bytes) {
    const ssize_t n = ::read(fd->get(), out.data() + filled, max_bytes - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return unexpected(errno_text("read", errno));
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  out.resize(filled);
  return out;
}

Expected<std::uint64_t> FileHandleTable::seek(std::uint32_t rid, std::int64_t offset, int whence) {
  auto fd = find(rid);
  if (!fd) return unexpected(no_such(rid));
  const int how = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : -1;
  if (how < 0) return unexpected(std::string("seek: whence must be 0 (start), 1 (current) or 2 (end)"));
  const off_t at = ::lseek(fd->get(), static_cast<off_t>(offset), how);
  if (at < 0) return unexpected(errno_text("seek", errno));
  return static_cast<std::uint64_t>(at);
}

Expected<OpenFileInfo> FileHandleTable::stat(std::uint32_t rid) {
  auto fd = find(rid);
  if (!fd) return unexpected(no_such(rid));
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0) return unexpected(errno_text("fstat", errno));
  return OpenFileInfo{static_cast<std::uint64_t>(st.st_size), S_ISREG(st.st_mode)};
}

bool FileHandleTable::close(std::uint32_t rid) {
  std::lock_guard lock(mutex_);
  return files_.erase(rid) > 0;
}

std::size_t FileHandleTable::open_count() const {
  std::lock_guard lock(mutex_);
  return files_.size();
}

}  // namespace tn::shell
