#include "shell/services/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace tn::shell {

Expected<std::unique_ptr<UniqueFd>> open_regular_file(const std::string& path, int flags, unsigned mode) {
  auto fd = std::make_unique<UniqueFd>(
      ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, static_cast<mode_t>(mode)));
  if (fd->get() < 0) return unexpected(path + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd->get(), &st) != 0) return unexpected(path + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return unexpected(path + ": not a regular file");
  // Reads and writes of a regular file never wait on O_NONBLOCK anyway; clear it all the same so
  // the descriptor behaves as an ordinary one.
  const int status = ::fcntl(fd->get(), F_GETFL);
  if (status < 0 || ::fcntl(fd->get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
    return unexpected(path + ": " + std::strerror(errno));
  }
  return fd;
}

}  // namespace tn::shell
