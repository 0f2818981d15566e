// A shell for service tests: the real configuration and runtime, recorded events and exits, the
// real permission gate's scopes, and calls that wait for their answer.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "config/permissions.h"
#include "shell/services/service.h"
#include "shell/shell_context.h"

namespace tn::services_a::testing {

// kind says which of value, bytes or error is meaningful. kNone means no answer, and ok() is false
// for it as well as for kError.
struct Answer {
  enum class Kind { kJson, kBytes, kError, kNone } kind = Kind::kNone;
  nlohmann::json value;
  shell::Bytes bytes;
  std::string error;
  bool ok() const { return kind == Kind::kJson || kind == Kind::kBytes; }
};

// Turns a service's responder calls into a future. The first answer wins and later ones are
// dropped, because a promise may be set only once and a second set_value would throw.
class FutureResponder final : public shell::Responder {
 public:
  void ok_json(nlohmann::json value) override { set({Answer::Kind::kJson, std::move(value), {}, {}}); }
  void ok_bytes(shell::Bytes bytes) override { set({Answer::Kind::kBytes, nullptr, std::move(bytes), {}}); }
  void error(std::string message) override { set({Answer::Kind::kError, nullptr, {}, std::move(message)}); }
  std::future<Answer> future() { return promise_.get_future(); }

 private:
  // The mutex makes checking and setting answered_ one step for services that answer from other
  // threads.
  void set(Answer a) {
    std::lock_guard lock(mutex_);
    if (!answered_) promise_.set_value(std::move(a));
    answered_ = true;
  }
  std::mutex mutex_;
  bool answered_ = false;
  std::promise<Answer> promise_;
};

struct Event {
  std::string name;
  nlohmann::json payload;
};

class TestShell final : public shell::ShellContext {
 public:
  // The gate is built from the real permission table and the app pages' origins, so calls get the
  // same scopes and refusals as in the shell.
  TestShell()
      : config_(config::assemble_app_config()),
        gate_(*config::build_permission_table(), config::app_page_origins(false)) {}

  shell::StateRegistry& state() override { return state_; }
  shell::Runtime& runtime() override { return runtime_; }
  std::filesystem::path resource_dir() const override { return "/opt/tavronotes/resources"; }
  const config::AppConfig& config() const override { return config_; }
  // Runs the function at once on the caller's thread, so work a service posts to the main thread
  // finishes inside its own call.
  void post_to_main(std::function<void()> fn) override { fn(); }
  void emit_event(const std::string& event, const nlohmann::json& payload,
                  const std::optional<std::string>& = std::nullopt, const std::string& = "native") override {
    std::lock_guard lock(mutex_);
    events_.push_back({event, payload});
  }
  std::vector<std::string> window_labels() const override { return {"main", "floater"}; }
  // No other service can be looked up, so a service asking for one gets null.
  shell::Service* service(const std::string&) override { return nullptr; }
  // Records the code only and does not end the process, so tests can read it back through
  // exit_code.
  void exit(int code) override {
    std::lock_guard lock(mutex_);
    exit_code_ = code;
  }

  // Which load of a window's page the calls come from; end_page moves on to the next, as the shell
  // does when a page reloads, its web process ends or its window goes.
  std::uint64_t page_load(const std::string& window) {
    // A window not seen before starts at load 0, since operator[] inserts it.
    std::lock_guard lock(mutex_);
    return page_loads_[window];
  }
  void end_page(shell::Service& service, const std::string& window) {
    std::uint64_t next = 0;
    {
      std::lock_guard lock(mutex_);
      // The counter moves on before the service is told, so calls started afterwards carry the
      // same number the service receives.
      next = ++page_loads_[window];
    }
    // Called outside the lock, so a service that emits an event from here does not block on
    // mutex_.
    service.on_page_ended(*this, window, next);
  }

  std::vector<Event> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::optional<int> exit_code() {
    std::lock_guard lock(mutex_);
    return exit_code_;
  }

  // Starts one call as the page of `window` would, scopes from the real permission gate.
  // A refusal of the gate itself comes back as an error answer.
  std::future<Answer> start(shell::Service& service, const std::string& operation,
                            nlohmann::json args = nlohmann::json::object(), const std::string& window = "main",
                            std::optional<shell::Bytes> body = std::nullopt) {
    auto responder = std::make_shared<FutureResponder>();
    auto answer = responder->future();
    // The gate sees the app pages' origin and the given window, so an operation not granted to
    // that window is refused before the service runs.
    auto scopes = gate_.check(service.name(), operation, window, config::kAppPagesOrigin);
    if (!scopes) {
      responder->error(scopes.error());
      return answer;
    }
    shell::ServiceCall call;
    call.service = service.name();
    call.operation = operation;
    call.args = std::move(args);
    if (body) {
      call.body = std::move(*body);
      call.has_body = true;
    }
    call.window_label = window;
    // Each call carries its window's current load number, which end_page raises.
    call.page_load = page_load(window);
    call.scopes = {std::move(scopes->allow), std::move(scopes->deny)};
    call.responder = responder;
    // The service may answer before returning or later from another thread; the future covers
    // both.
    service.call(*this, std::move(call));
    return answer;
  }

  Answer call(shell::Service& service, const std::string& operation, nlohmann::json args = nlohmann::json::object(),
              const std::string& window = "main", std::optional<shell::Bytes> body = std::nullopt) {
    auto answer = start(service, operation, std::move(args), window, std::move(body));
    // A service that never answers gives an error answer after 30 s instead of hanging the test.
    if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      return Answer{Answer::Kind::kError, nullptr, {}, "no answer within 30 s"};
    }
    return answer.get();
  }

 private:
  config::AppConfig config_;
  config::PermissionGate gate_;
  shell::StateRegistry state_;
  shell::Runtime runtime_;
  std::mutex mutex_;
  std::vector<Event> events_;
  std::optional<int> exit_code_;
  std::map<std::string, std::uint64_t> page_loads_;
};

// A fresh folder, removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the six Xs with a unique suffix and creates the folder, readable only by
    // its owner.
    std::string pattern = (std::filesystem::temp_directory_path() / "tn-svc-a-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace tn::services_a::testing
