// A shell for service tests: a real runtime, recorded events, and responders whose answers a test
// can wait for.
#pragma once

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/services/service.h"
#include "shell/shell_context.h"

namespace tn::settings::testing {

// What a FutureResponder received: ok with a JSON value, or not ok with an error message.
struct Answer {
  bool ok = false;
  nlohmann::json value;  // ok answers
  std::string error;     // error answers
};

// Turns the responder callbacks into one future; a std::promise can be set only once, so a second
// answer on the same responder throws std::future_error.
class FutureResponder final : public shell::Responder {
 public:
  void ok_json(nlohmann::json value) override { answer_.set_value(Answer{true, std::move(value), {}}); }
  // Services under test are expected to answer in JSON, so a bytes answer is recorded as an error.
  void ok_bytes(shell::Bytes) override { answer_.set_value(Answer{false, nullptr, "unexpected bytes answer"}); }
  void error(std::string message) override { answer_.set_value(Answer{false, nullptr, std::move(message)}); }
  std::future<Answer> future() { return answer_.get_future(); }

 private:
  std::promise<Answer> answer_;
};

struct Event {
  std::string name;
  nlohmann::json payload;
};

// Posting to the main thread runs the function at once on the calling thread. Emitted events are
// kept in a mutex-guarded list, so emits from any thread can be read back with events().
class FakeShell final : public shell::ShellContext {
 public:
  shell::StateRegistry& state() override { return state_; }
  shell::Runtime& runtime() override { return runtime_; }
  std::filesystem::path resource_dir() const override { return {}; }
  // Tests using this shell never read the configuration; a call aborts the process.
  [[noreturn]] const config::AppConfig& config() const override { std::abort(); }
  void post_to_main(std::function<void()> fn) override { fn(); }
  void emit_event(const std::string& event, const nlohmann::json& payload,
                  const std::optional<std::string>& = std::nullopt, const std::string& = "native") override {
    std::lock_guard lock(mutex_);
    events_.push_back({event, payload});
  }
  // Two fixed window labels, matching the labels the tests pass to call().
  std::vector<std::string> window_labels() const override { return {"main", "floater"}; }
  // No other service can be looked up; every lookup gets null.
  shell::Service* service(const std::string&) override { return nullptr; }
  void exit(int) override {}

  std::vector<Event> events() {
    std::lock_guard lock(mutex_);
    // Returns a copy so the caller reads it without holding the lock.
    return events_;
  }

  // Calls one operation as the page of `window` would and waits for the answer.
  Answer call(shell::Service& service, const std::string& operation, nlohmann::json args,
              const std::string& window = "main") {
    // A fresh responder per call, shared with the ServiceCall so it stays alive for as long as the
    // service holds it; the future is taken before the responder is handed over.
    auto responder = std::make_shared<FutureResponder>();
    auto answer = responder->future();
    shell::ServiceCall call;
    call.service = service.name();
    call.operation = operation;
    call.args = std::move(args);
    call.window_label = window;
    call.responder = responder;
    service.call(*this, std::move(call));
    // Bounds the wait at 60 seconds so a service that never answers fails the test instead of
    // hanging it.
    if (answer.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      return Answer{false, nullptr, "no answer within 60 s"};
    }
    return answer.get();
  }

 private:
  shell::StateRegistry state_;
  shell::Runtime runtime_;
  std::mutex mutex_;
  std::vector<Event> events_;
};

}  // namespace tn::settings::testing
