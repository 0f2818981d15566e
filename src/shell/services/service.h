// A shell service: a named set of operations the pages reach as "plugin:<service>|<operation>".
// Every call has passed the permission check of its window before it reaches the service.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "shell/ipc/command_request.h"

namespace tn::shell {

class ShellContext;

// Allowed and denied scope values for one call: the command scopes of the matching grants plus the
// service's global scope. A value is a text or an object such as {"url": "..."} or {"path": "..."}.
struct CallScopes {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

// Which page made a call: its window and which load of that window's page it is (the count rises
// each time the page starts loading and when its web process or its window ends).
struct PageRef {
  std::string window;
  std::uint64_t load = 0;
};

struct ServiceCall {
  std::string service;
  std::string operation;
  nlohmann::json args = nlohmann::json::object();  // named arguments (camelCase keys)
  Bytes body;                                      // the raw body, when the page sent bytes
  bool has_body = false;
  Headers headers;
  std::string window_label;
  std::uint64_t page_load = 0;  // which load of the window's page called (see PageRef)
  CallScopes scopes;
  std::function<std::shared_ptr<Channel>(std::uint64_t)> channel_by_id;
  std::shared_ptr<Responder> responder;
};

class Service {
 public:
  virtual ~Service() = default;
  virtual std::string name() const = 0;
  // Called on the main thread. Answers through call.responder, now or later from any thread;
  // blocking work goes to the runtime's blocking pool.
  virtual void call(ShellContext& shell, ServiceCall call) = 0;
  // Called once on the main thread after the windows exist, in registration order.
  virtual void on_ready(ShellContext&) {}
  // Called on the main thread when the process is about to end (flush what must not be lost).
  virtual void on_exit(ShellContext&) {}
  // Called on the main thread when every page of window `window_label` before load `next_load` has
  // ended (the page reloads, its web process ended, or the window is gone): release what they held.
  virtual void on_page_ended(ShellContext&, const std::string& /*window_label*/, std::uint64_t /*next_load*/) {}
};

}  // namespace tn::shell
