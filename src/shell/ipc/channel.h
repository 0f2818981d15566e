// A streaming channel from native code to one page, created by the page before a command call.
#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

namespace tn::shell {

class Channel {
 public:
  virtual ~Channel() = default;

  virtual std::uint64_t id() const = 0;

  // Queue one message for the page. Messages arrive in the order sent. Callable from any thread.
  // Returns false once the page that created the channel is gone (closed, reloaded, navigated).
  virtual bool send_bytes(std::vector<std::uint8_t> bytes) = 0;
  virtual bool send_json(nlohmann::json value) = 0;

  virtual bool is_open() const = 0;
};

}  // namespace tn::shell
