// Shared native state, registered once per type and reachable from every command by its type.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "common/expected.h"

namespace tn::shell {

class StateRegistry {
 public:
  // Registering one type twice is a programming error and ends the process, naming the type.
  template <typename T>
  void manage(std::shared_ptr<T> value, const char* type_name) {
    std::lock_guard lock(mutex_);
    auto [it, inserted] = states_.emplace(std::type_index(typeid(T)), std::move(value));
    if (!inserted) {
      std::fprintf(stderr, "state for type '%s' is already being managed\n", type_name);
      std::abort();
    }
  }

  template <typename T>
  Expected<std::shared_ptr<T>> get(const char* type_name) const {
    std::lock_guard lock(mutex_);
    auto it = states_.find(std::type_index(typeid(T)));
    if (it == states_.end()) {
      return unexpected(std::string("state not managed for type `") + type_name + "`");
    }
    return std::static_pointer_cast<T>(it->second);
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace tn::shell
