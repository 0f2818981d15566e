// A tiny HTTP/1.1 server on 127.0.0.1 for the fetch tests: one answer function, every request
// recorded. An answer of std::nullopt keeps the connection open without answering; a `Reply` can
// also send its bytes in pieces, or end by holding the connection open or by resetting it. A server
// with a read limit stops reading a request there and holds the connection without answering (a
// receiver that stalls in the middle of an upload).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tn::services_a::testing {

struct ServerRequest {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
};

struct Reply {
  enum class End { kClose, kHold, kReset };
  Reply(std::string bytes, End end = End::kClose) : bytes(std::move(bytes)), end(end) {}  // NOLINT: implicit
  std::string bytes;
  End end;
  std::size_t piece = 0;  // when not 0, the bytes go in pieces of this size with `gap` between them
  std::chrono::milliseconds gap{0};
};

class LoopbackServer {
 public:
  using Handler = std::function<std::optional<Reply>(const ServerRequest&)>;

  explicit LoopbackServer(Handler handler, std::optional<std::size_t> read_limit = std::nullopt);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<ServerRequest> requests();

  // A whole answer with a body and the usual headers.
  static std::string answer(int status, const std::string& reason, const std::string& body,
                            const std::vector<std::string>& extra_headers = {});

 private:
  void serve();
  void handle(int fd);

  Handler handler_;
  std::optional<std::size_t> read_limit_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<ServerRequest> requests_;
  std::vector<int> open_;
  std::thread thread_;
};

}  // namespace tn::services_a::testing
