#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

namespace tn::services_a::testing {

LoopbackServer::LoopbackServer(Handler handler, std::optional<std::size_t> read_limit)
    : handler_(std::move(handler)), read_limit_(read_limit) {
  // SOCK_CLOEXEC keeps the listener out of any child process started with exec.
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (read_limit_) {
    // A small, fixed receive buffer (inherited by the accepted connections), so that a sender
    // cannot park a whole large body in the kernel once the server stops reading.
    const int size = 64 * 1024;
    ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
  // The zero-initialised port asks the kernel for a free port, read back by getsockname below, so
  // several servers can run at once.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listener_, 16);
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // The thread starts last, once listener_ and port_ are set, because serve uses them.
  thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
  // serve rechecks the flag at least every 50 ms between connections, so join waits at most for
  // the connection being handled. Descriptors are closed only after the join, so the thread never
  // uses one that is closed.
  stopping_ = true;
  thread_.join();
  ::close(listener_);
  for (int fd : open_) ::close(fd);
}

std::vector<ServerRequest> LoopbackServer::requests() {
  std::lock_guard lock(mutex_);
  // A copy is returned, so the caller can inspect it while the server keeps recording.
  return requests_;
}

std::string LoopbackServer::answer(int status, const std::string& reason, const std::string& body,
                                   const std::vector<std::string>& extra_headers) {
  std::ostringstream out;
  // For example, answer(200, "OK", "hi") gives the status line, Content-Length: 2, Connection:
  // close and a blank line, then hi. Connection: close fits handle's one request per connection.
  out << "HTTP/1.1 " << status << " " << reason << "\r\nContent-Length: " << body.size() << "\r\nConnection: close\r\n";
  for (const auto& h : extra_headers) out << h << "\r\n";
  out << "\r\n" << body;
  return out.str();
}

void LoopbackServer::serve() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    // A timeout or error simply loops, so stopping_ is seen within 50 ms.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    // Connections are handled one at a time; a held one is parked in open_, so the loop can accept
    // the next.
    if (fd >= 0) handle(fd);
  }
}

void LoopbackServer::handle(int fd) {
  std::string data;
  char buffer[4096];
  std::size_t head_end = std::string::npos;
  std::size_t content_length = 0;
  ServerRequest request;
  for (;;) {
    // Reading stops once the head, the blank line and Content-Length body bytes are in. For a head
    // ending at offset 100 with Content-Length 5, that is 100 + 4 + 5 = 109 bytes.
    if (head_end != std::string::npos && data.size() >= head_end + 4 + content_length) break;
    // With a read limit, once that many bytes are buffered the request is recorded as parsed so
    // far, without its body, and the connection is held unanswered.
    if (read_limit_ && data.size() >= *read_limit_) {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      open_.push_back(fd);  // read no further and never answer; closed when the server ends
      return;
    }
    pollfd p{fd, POLLIN, 0};
    // A client silent for 2 s, or one that closes, ends reading; what arrived is still recorded
    // and passed to the handler.
    if (::poll(&p, 1, 2000) <= 0) break;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
    // The head is parsed once, when the blank line first appears; later reads only add body bytes.
    if (head_end == std::string::npos && (head_end = data.find("\r\n\r\n")) != std::string::npos) {
      std::istringstream head(data.substr(0, head_end));
      std::string line;
      std::getline(head, line);
      std::istringstream first(line);
      first >> request.method >> request.target;
      while (std::getline(head, line)) {
        // getline splits on \n, so the \r ending each CRLF line is removed here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        // Names are lower-cased for lookup, and a repeated name keeps its last value in the map.
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        request.headers[name] = value;
      }
      if (auto it = request.headers.find("content-length"); it != request.headers.end()) {
        content_length = std::stoul(it->second);
      }
    }
  }
  // The body is everything after the blank line, which can be more than Content-Length if the
  // client sent extra bytes in the same reads.
  if (head_end != std::string::npos) request.body = data.substr(head_end + 4);
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  auto reply = handler_(request);
  if (!reply) {
    open_.push_back(fd);  // never answered; closed when the server ends
    return;
  }
  const std::string& bytes = reply->bytes;
  // piece 0 sends the whole reply as one piece. Ten bytes with piece 4 go out as 4, 4 and 2, with
  // gap slept before the second and third.
  const std::size_t piece = reply->piece == 0 ? bytes.size() : reply->piece;
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (done > 0 && reply->gap.count() > 0) std::this_thread::sleep_for(reply->gap);
    const std::size_t end = std::min(bytes.size(), done + piece);
    while (done < end) {
      // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE in
      // the test process.
      const ssize_t n = ::send(fd, bytes.data() + done, end - done, MSG_NOSIGNAL);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    // A failed send leaves done short of end and drops the rest; the connection still ends as the
    // reply asks.
    if (done < end) break;
  }
  switch (reply->end) {
    case Reply::End::kHold:
      open_.push_back(fd);  // closed when the server ends
      return;
    case Reply::End::kReset: {
      // Linger on with a zero timeout makes close drop unsent data and send a reset.
      linger hard{1, 0};  // close with a reset instead of an orderly end
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
      break;
    }
    case Reply::End::kClose:
      break;
  }
  ::close(fd);
}

}  // namespace tn::services_a::testing
