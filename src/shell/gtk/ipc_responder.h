// Finishes one app:// IPC request with the answer of a command or service operation.
#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <string>

#include "shell/ipc/command_request.h"

namespace tn::shell {

class ShellContext;

class IpcResponder final : public Responder {
 public:
  IpcResponder(ShellContext& shell, WebKitURISchemeRequest* request);
  ~IpcResponder() override;

  void ok_json(nlohmann::json value) override;
  void ok_json_text(std::string text) override;
  void ok_bytes(Bytes bytes) override;
  void error(std::string message) override;

  // Answers a request directly (main thread), for refusals before any dispatch.
  static void finish(WebKitURISchemeRequest* request, bool ok, const std::string& content_type, Bytes body);

 private:
  void answer(bool ok, std::string content_type, Bytes body);

  ShellContext& shell_;
  WebKitURISchemeRequest* request_;
  std::atomic<bool> answered_{false};
};

}  // namespace tn::shell
