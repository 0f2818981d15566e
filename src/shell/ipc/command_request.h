// One page-to-native request as the IPC transport hands it over.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/ipc/channel.h"

namespace tn::shell {

using Bytes = std::vector<std::uint8_t>;

// JSON arguments, or the raw request body.
using Payload = std::variant<nlohmann::json, Bytes>;

// Header names are stored lower-case.
using Headers = std::map<std::string, std::string>;

// Answers a request exactly once. Callable from any thread; the transport finishes the request
// on the main loop.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void ok_json(nlohmann::json value) = 0;
  // An answer already serialised as JSON text (keeps the order of its object keys).
  virtual void ok_json_text(std::string text) { ok_json(nlohmann::json::parse(text)); }
  virtual void ok_bytes(Bytes bytes) = 0;
  virtual void error(std::string message) = 0;
};

struct CommandRequest {
  std::string name;
  Payload payload;
  Headers headers;
  std::string window_label;
  // Looks up a channel that the calling page created, by the id it sent.
  std::function<std::shared_ptr<Channel>(std::uint64_t)> channel_by_id;
  std::shared_ptr<Responder> responder;
};

// A page sends a channel argument as {"__tnChannel": <id>}.
inline constexpr const char* kChannelKey = "__tnChannel";

inline std::optional<std::uint64_t> channel_id_of(const nlohmann::json& value) {
  if (!value.is_object() || value.size() != 1 || !value.contains(kChannelKey)) return std::nullopt;
  const auto& id = value.at(kChannelKey);
  if (id.is_number_unsigned()) return id.get<std::uint64_t>();
  if (id.is_number_integer() && id.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(id.get<std::int64_t>());
  return std::nullopt;
}

inline std::optional<std::string> header_value(const Headers& headers, const std::string& lower_name) {
  auto it = headers.find(lower_name);
  if (it == headers.end()) return std::nullopt;
  return it->second;
}

}  // namespace tn::shell
