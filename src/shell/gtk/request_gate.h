// Holds the pages' requests back while start-up work runs off the main thread: requests that arrive
// meanwhile wait, in order, and are dispatched once the start-up hook has returned and every hold
// has been released. Main thread only.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>

namespace tn::shell {

class RequestGate {
 public:
  // Runs `dispatch` now when the gate is open, else when it opens.
  void submit(std::function<void()> dispatch);

  void hold() { ++holds_; }
  void release();
  // The start-up hook has returned: the gate opens as soon as no hold is left.
  void start_up_done();

  bool is_open() const { return started_ && holds_ == 0; }

 private:
  void drain();

  bool started_ = false;
  std::size_t holds_ = 0;
  std::deque<std::function<void()>> waiting_;
};

}  // namespace tn::shell
