#include <exception>
#include <future>
#include <string>

#include "lib/commands.h"
#include "system_audio/system_audio.h"

namespace tn::commands {

namespace {

// The answer of blocking work, or the text of the exception that ended it.
template <typename T>
Expected<T> wait_blocking(std::future<Expected<T>> work) {
  try {
    return work.get();
  } catch (const std::exception& e) {
    return unexpected(std::string(e.what()));
  } catch (...) {
    return unexpected(std::string("the blocking task failed"));
  }
}

}  // namespace

Expected<CommandAnswer> system_audio_start(shell::AppHandle& app, std::shared_ptr<shell::Channel> on_chunk) {
  auto state = app.state().get<system_audio::SystemAudioState>("SystemAudioState");
  if (!state) return unexpected(state.error());
  auto rate = wait_blocking(app.runtime().spawn_blocking(
      [state = *state, on_chunk = std::move(on_chunk)]() { return system_audio::start_blocking(*state, on_chunk); }));
  if (!rate) return unexpected(rate.error());
  return CommandAnswer(*rate);
}

Expected<CommandAnswer> system_audio_stop(shell::AppHandle& app) {
  auto state = app.state().get<system_audio::SystemAudioState>("SystemAudioState");
  if (!state) return unexpected(state.error());
  auto stopped = wait_blocking(app.runtime().spawn_blocking([state = *state]() -> Expected<bool> {
    system_audio::stop_running(*state);
    return true;
  }));
  if (!stopped) return unexpected(stopped.error());
  return CommandAnswer(nullptr);
}

}  // namespace tn::commands
