// A shell for service tests: the real configuration and runtime, recorded events and exits, the
// real permission gate's scopes, calls that wait for their answer, and pages that can go away.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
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
#include "shell/ipc/channel.h"
#include "shell/services/service.h"
#include "shell/shell_context.h"

namespace tn::services_a::testing {

struct Answer {
  enum class Kind { kJson, kBytes, kError, kNone } kind = Kind::kNone;
  nlohmann::json value;
  shell::Bytes bytes;
  std::string error;
  bool ok() const { return kind == Kind::kJson || kind == Kind::kBytes; }
};

class FutureResponder final : public shell::Responder {
 public:
  void ok_json(nlohmann::json value) override { set({Answer::Kind::kJson, std::move(value), {}, {}}); }
  void ok_bytes(shell::Bytes bytes) override { set({Answer::Kind::kBytes, nullptr, std::move(bytes), {}}); }
  void error(std::string message) override { set({Answer::Kind::kError, nullptr, {}, std::move(message)}); }
  std::future<Answer> future() { return promise_.get_future(); }

 private:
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

// A channel to a test page: open until that page goes (`TestShell::page_gone`).
class TestPageChannel final : public shell::Channel {
 public:
  TestPageChannel(std::uint64_t id, std::shared_ptr<std::atomic<std::uint64_t>> generation)
      : id_(id), generation_(std::move(generation)), opened_at_(generation_->load()) {}
  std::uint64_t id() const override { return id_; }
  bool send_bytes(std::vector<std::uint8_t>) override { return is_open(); }
  bool send_json(nlohmann::json) override { return is_open(); }
  bool is_open() const override { return generation_->load() == opened_at_; }

 private:
  std::uint64_t id_;
  std::shared_ptr<std::atomic<std::uint64_t>> generation_;
  std::uint64_t opened_at_;
};

class TestShell final : public shell::ShellContext {
 public:
  TestShell()
      : config_(config::assemble_app_config()),
        gate_(*config::build_permission_table(), config::app_page_origins(false)) {}

  shell::StateRegistry& state() override { return state_; }
  shell::Runtime& runtime() override { return runtime_; }
  std::filesystem::path resource_dir() const override { return "/opt/tavronotes/resources"; }
  const config::AppConfig& config() const override { return config_; }
  void post_to_main(std::function<void()> fn) override { fn(); }
  void emit_event(const std::string& event, const nlohmann::json& payload,
                  const std::optional<std::string>& = std::nullopt, const std::string& = "native") override {
    std::lock_guard lock(mutex_);
    events_.push_back({event, payload});
  }
  std::vector<std::string> window_labels() const override { return {"main", "floater"}; }
  shell::Service* service(const std::string&) override { return nullptr; }
  void exit(int code) override {
    std::lock_guard lock(mutex_);
    exit_code_ = code;
  }

  std::vector<Event> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::optional<int> exit_code() {
    std::lock_guard lock(mutex_);
    return exit_code_;
  }

  // The page of `window` reloads (or crashes, or its window closes): what it opened is no longer wanted.
  void page_gone(const std::string& window) { page_generation(window)->fetch_add(1); }

  // Starts one call as the page of `window` would, scopes from the real permission gate.
  // A refusal of the gate itself comes back as an error answer.
  std::future<Answer> start(shell::Service& service, const std::string& operation,
                            nlohmann::json args = nlohmann::json::object(), const std::string& window = "main",
                            std::optional<shell::Bytes> body = std::nullopt) {
    auto responder = std::make_shared<FutureResponder>();
    auto answer = responder->future();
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
    call.channel_by_id = [generation = page_generation(window)](std::uint64_t id) {
      return std::make_shared<TestPageChannel>(id, generation);
    };
    call.scopes = {std::move(scopes->allow), std::move(scopes->deny)};
    call.responder = responder;
    service.call(*this, std::move(call));
    return answer;
  }

  Answer call(shell::Service& service, const std::string& operation, nlohmann::json args = nlohmann::json::object(),
              const std::string& window = "main", std::optional<shell::Bytes> body = std::nullopt) {
    auto answer = start(service, operation, std::move(args), window, std::move(body));
    if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      return Answer{Answer::Kind::kError, nullptr, {}, "no answer within 30 s"};
    }
    return answer.get();
  }

 private:
  std::shared_ptr<std::atomic<std::uint64_t>> page_generation(const std::string& window) {
    std::lock_guard lock(mutex_);
    auto& generation = generations_[window];
    if (!generation) generation = std::make_shared<std::atomic<std::uint64_t>>(0);
    return generation;
  }

  config::AppConfig config_;
  config::PermissionGate gate_;
  shell::StateRegistry state_;
  shell::Runtime runtime_;
  std::mutex mutex_;
  std::vector<Event> events_;
  std::optional<int> exit_code_;
  std::map<std::string, std::shared_ptr<std::atomic<std::uint64_t>>> generations_;
};

// A fresh folder, removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tn-svc-a-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace tn::services_a::testing
