// A tiny HTTP/1.1 server on 127.0.0.1 for the fetch tests: one answer function, every request
// recorded. An answer of std::nullopt keeps the connection open without answering.
#pragma once

#include <atomic>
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

class LoopbackServer {
 public:
  using Handler = std::function<std::optional<std::string>(const ServerRequest&)>;

  explicit LoopbackServer(Handler handler);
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
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<ServerRequest> requests_;
  std::vector<int> open_;
  std::thread thread_;
};

}  // namespace tn::services_a::testing
