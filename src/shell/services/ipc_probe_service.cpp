/*
 * Answers the "ipc-probe" test operations. echo returns the given value and echo_bytes returns the
 * body. channel_sequence streams numbered messages over a channel from a blocking task, while the
 * call itself answers null at once.
 */
#include "shell/services/ipc_probe_service.h"

#include <chrono>
#include <thread>

#include "shell/shell_context.h"

namespace tn::shell {

namespace {

using nlohmann::json;

double now_ms() {
  using namespace std::chrono;
  // Wall-clock milliseconds since the epoch, kept as a double so the receiver can compare sentAt
  // with its own clock to a fraction of a millisecond.
  return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

class IpcProbeService final : public Service {
 public:
  std::string name() const override { return kIpcProbeService; }

  void call(ShellContext& shell, ServiceCall call) override {
    if (call.operation == "echo") return call.responder->ok_json(call.args.value("value", json()));
    if (call.operation == "echo_bytes") return call.responder->ok_bytes(std::move(call.body));
    if (call.operation == "channel_sequence") {
      auto id = call.args.contains("channel") ? channel_id_of(call.args["channel"]) : std::nullopt;
      if (!id || !call.channel_by_id) return call.responder->error("channel_sequence needs a channel");
      auto channel = call.channel_by_id(*id);
      // By default 10 messages are sent, with no pause between them, as JSON messages instead of
      // byte messages.
      const int count = call.args.value("count", 10);
      const int interval_ms = call.args.value("intervalMs", 0);
      const std::size_t bytes = call.args.value("bytes", std::size_t{0});
      shell.runtime().spawn_blocking([channel, count, interval_ms, bytes] {
        for (int seq = 0; seq < count; ++seq) {
          if (bytes > 0) {
            std::vector<std::uint8_t> message(bytes, 0);
            // Up to the first four bytes hold seq low byte first; seq 258 gives 02 01 00 00, and a
            // 2-byte message keeps only 02 01.
            for (std::size_t i = 0; i < 4 && i < bytes; ++i) message[i] = static_cast<std::uint8_t>(seq >> (8 * i));
            // A failed send ends the stream early.
            if (!channel->send_bytes(std::move(message))) return;
          } else if (!channel->send_json({{"seq", seq}, {"sentAt", now_ms()}})) {
            return;
          }
          if (interval_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(interval_ms));
        }
      });
      return call.responder->ok_json(nullptr);
    }
    call.responder->error("unknown operation ipc-probe|" + call.operation);
  }
};

}  // namespace

std::unique_ptr<Service> make_ipc_probe_service() { return std::make_unique<IpcProbeService>(); }

}  // namespace tn::shell
