// An application handle for command tests: a state registry and a real runtime.
#pragma once

#include <filesystem>

#include "shell/app_handle.h"

namespace tn::system_audio::testing {

class TestApp : public shell::AppHandle {
 public:
  shell::StateRegistry& state() override { return state_; }
  shell::Runtime& runtime() override { return runtime_; }
  std::filesystem::path resource_dir() const override { return std::filesystem::temp_directory_path(); }

 private:
  shell::StateRegistry state_;
  shell::Runtime runtime_;
};

}  // namespace tn::system_audio::testing
