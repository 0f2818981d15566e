#include "shell/gtk/request_gate.h"

#include <utility>

namespace tn::shell {

void RequestGate::submit(std::function<void()> dispatch) {
  if (is_open() && waiting_.empty()) return dispatch();
  waiting_.push_back(std::move(dispatch));
}

void RequestGate::release() {
  if (holds_ > 0) --holds_;
  drain();
}

void RequestGate::start_up_done() {
  started_ = true;
  drain();
}

void RequestGate::drain() {
  // A dispatch may take a new hold; the rest then waits for it.
  while (is_open() && !waiting_.empty()) {
    auto next = std::move(waiting_.front());
    waiting_.pop_front();
    next();
  }
}

}  // namespace tn::shell
