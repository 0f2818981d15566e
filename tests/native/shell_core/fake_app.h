// An application handle for tests: real state registry and runtime, no windows.
#pragma once

#include "shell/app_handle.h"

namespace tn::testing {

class FakeApp final : public shell::AppHandle {
 public:
  shell::StateRegistry& state() override { return state_; }
  shell::Runtime& runtime() override { return runtime_; }
  std::filesystem::path resource_dir() const override { return "/nonexistent/resources"; }

 private:
  shell::StateRegistry state_;
  shell::Runtime runtime_;
};

}  // namespace tn::testing
