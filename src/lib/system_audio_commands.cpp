// The two system-audio commands. The router runs them on the runtime's blocking pool: opening and
// closing the device block.
#include <string>

#include "lib/commands.h"
#include "lib/guarded_work.h"
#include "system_audio/system_audio.h"

namespace tn::commands {

// Fetches the managed SystemAudioState by name and runs start_blocking inside guarded_work with
// the channel that receives chunks. It answers with the rate it returns; a missing state or a
// failed start comes back as the error.
Expected<CommandAnswer> system_audio_start(shell::AppHandle& app, std::shared_ptr<shell::Channel> on_chunk) {
  auto state = app.state().get<system_audio::SystemAudioState>("SystemAudioState");
  if (!state) return unexpected(state.error());
  auto rate =
      guarded_work([&] { return system_audio::start_blocking(**state, on_chunk); }, "", "the blocking task failed");
  if (!rate) return unexpected(rate.error());
  return CommandAnswer(*rate);
}

Expected<CommandAnswer> system_audio_stop(shell::AppHandle& app) {
  auto state = app.state().get<system_audio::SystemAudioState>("SystemAudioState");
  if (!state) return unexpected(state.error());
  auto stopped = guarded_work(
      [&]() -> Expected<bool> {
        // stop_running returns nothing, so the lambda returns true only to give guarded_work a
        // value; the command then answers null.
        system_audio::stop_running(**state);
        return true;
      },
      "", "the blocking task failed");
  if (!stopped) return unexpected(stopped.error());
  return CommandAnswer(nullptr);
}

}  // namespace tn::commands
