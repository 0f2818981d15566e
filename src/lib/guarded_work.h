// Runs a command's blocking work in place and turns an exception that escapes it into the
// command's error text, so a failed task answers the page instead of leaving it waiting.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "common/expected.h"

namespace tn::commands {

// `work` returns Expected<T>; an exception becomes `prefix` followed by its reason, or by
// `unknown` when it carries none.
template <typename F>
auto guarded_work(F&& work, const std::string& prefix, const std::string& unknown) -> decltype(work()) {
  try {
    return std::forward<F>(work)();
  } catch (const std::exception& e) {
    return unexpected(prefix + e.what());
  } catch (...) {
    return unexpected(prefix + unknown);
  }
}

}  // namespace tn::commands
