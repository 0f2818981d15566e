// An application handle for tests: real state registry and runtime, no windows.
#pragma once

#include <filesystem>
#include <utility>

#include "shell/app_handle.h"

namespace tn::testing {

// An AppHandle with a real StateRegistry and a Runtime of worker_threads workers; resource_dir
// returns the given folder, which by default does not exist, so resource lookups find nothing
// unless a test passes one.
class FakeApp final : public shell::AppHandle {
 public:
  explicit FakeApp(std::size_t worker_threads = shell::default_worker_threads(),
                   std::filesystem::path resources = "/nonexistent/resources")
      : resources_(std::move(resources)), runtime_(worker_threads) {}
  shell::StateRegistry& state() override { return state_; }
  shell::Runtime& runtime() override { return runtime_; }
  std::filesystem::path resource_dir() const override { return resources_; }

 private:
  std::filesystem::path resources_;
  shell::StateRegistry state_;
  // Declared last, so it is destroyed before state_ and resources_.
  shell::Runtime runtime_;
};

}  // namespace tn::testing
