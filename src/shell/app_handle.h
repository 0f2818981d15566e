// What native commands and services reach of the running application.
#pragma once

#include <filesystem>

#include "shell/runtime/runtime.h"
#include "shell/state_registry.h"

namespace tn::shell {

class AppHandle {
 public:
  virtual ~AppHandle() = default;
  virtual StateRegistry& state() = 0;
  virtual Runtime& runtime() = 0;
  // The program's resource folder (holds models/): next to the binary in a build tree, the
  // installed data folder otherwise.
  virtual std::filesystem::path resource_dir() const = 0;
};

}  // namespace tn::shell
