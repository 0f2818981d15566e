/*
 * Maps a page's command request by name to one of five command bodies and answers through the
 * request's responder. The status command runs inline on the dispatching thread. The other four
 * move the request into a runtime task, which extracts the arguments and hands the body to the
 * blocking pool through `run_body`. `answer` turns the body's result into a JSON text or an error.
 * Each task holds a copy of the shared `bodies_`, but captures the `AppHandle` by reference, so
 * the handle must outlive every pending task.
 */
#include "lib/command_router.h"

#include <utility>

#include "offline_whisper/offline_whisper.h"

namespace tn {

namespace {

using nlohmann::json;

// Compact output with non-ASCII left unescaped; invalid UTF-8 is replaced rather than throwing, so
// a bad string still yields an answer.
void answer(shell::Responder& responder, Expected<commands::CommandAnswer> result) {
  if (result) {
    responder.ok_json_text(result->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  } else {
    responder.error(std::move(result.error()));
  }
}

// Takes the channel argument `key` of a command out of its JSON arguments.
Expected<std::shared_ptr<shell::Channel>> take_channel(const shell::CommandRequest& request, const std::string& key) {
  // A payload that is not JSON counts as a missing argument.
  const auto* args = std::get_if<json>(&request.payload);
  if (args == nullptr || !args->is_object() || !args->contains(key)) {
    return unexpected(missing_argument_error(request.name, key));
  }
  auto id = shell::channel_id_of(args->at(key));
  if (!id) return unexpected(invalid_argument_error(request.name, key, "expected a channel reference"));
  // An empty lookup function is handled like an id that names no channel.
  std::shared_ptr<shell::Channel> channel = request.channel_by_id ? request.channel_by_id(*id) : nullptr;
  if (!channel) return unexpected(invalid_argument_error(request.name, key, "unknown channel"));
  return channel;
}

// Runs a command body on the blocking pool and answers the page with its result.
template <typename Body>
void run_body(shell::AppHandle& app, std::shared_ptr<shell::Responder> responder, Body body) {
  // The task shares the responder, so the answer is sent from the pool thread once the body
  // returns; nothing waits for it.
  auto task = [responder = std::move(responder), body = std::move(body)]() mutable { answer(*responder, body()); };
  app.runtime().spawn_blocking_detached(std::move(task));
}

}  // namespace

std::string command_not_found_error(const std::string& name) { return "command " + name + " not found"; }

// Example: ("system_audio_start", "onChunk") gives "invalid args `onChunk` for command
// `system_audio_start`: command system_audio_start missing required key onChunk".
std::string missing_argument_error(const std::string& command, const std::string& key) {
  return "invalid args `" + key + "` for command `" + command + "`: command " + command + " missing required key " +
         key;
}

std::string invalid_argument_error(const std::string& command, const std::string& key, const std::string& why) {
  return "invalid args `" + key + "` for command `" + command + "`: " + why;
}

CommandBodies CommandBodies::program() {
  return CommandBodies{
      commands::system_audio_start,     commands::system_audio_stop,          commands::offline_whisper_status,
      commands::offline_whisper_warmup, commands::offline_whisper_transcribe,
  };
}

CommandRouter::CommandRouter(shell::AppHandle& app, CommandBodies bodies)
    : app_(app), bodies_(std::make_shared<const CommandBodies>(std::move(bodies))) {}

// Returning true after moving the request into a task leaves the caller's request moved-from; only
// a false return leaves it intact.
bool CommandRouter::dispatch(shell::CommandRequest& request) {
  const std::string& name = request.name;
  auto& app = app_;
  auto bodies = bodies_;

  if (name == "offline_whisper_status") {
    // A failed state lookup is answered here with its error and still counts as handled.
    auto whisper = app.state().get<offline_whisper::OfflineWhisper>("OfflineWhisper");
    if (!whisper) {
      request.responder->error(whisper.error());
      return true;
    }
    answer(*request.responder, bodies->offline_whisper_status(app, **whisper));
    return true;
  }

  // The other four: a task on a worker takes the arguments, then the body runs on the blocking pool
  // and answers from there. No worker waits for a body, so a stop never queues behind a
  // transcription and any number of commands run at once.
  if (name == "system_audio_start") {
    app.runtime().spawn([&app, bodies, request = std::move(request)]() mutable {
      auto channel = take_channel(request, "onChunk");
      // Returning the responder's call ends the task after answering, so no body runs without its
      // channel.
      if (!channel) return request.responder->error(channel.error());
      run_body(app, request.responder, [&app, bodies, channel = std::move(*channel)]() mutable {
        return bodies->system_audio_start(app, std::move(channel));
      });
    });
    return true;
  }

  if (name == "system_audio_stop") {
    app.runtime().spawn([&app, bodies, request = std::move(request)]() mutable {
      run_body(app, request.responder, [&app, bodies] { return bodies->system_audio_stop(app); });
    });
    return true;
  }

  if (name == "offline_whisper_warmup" || name == "offline_whisper_transcribe") {
    app.runtime().spawn([&app, bodies, request = std::move(request)]() mutable {
      // The engine is fetched inside the worker task, so the main thread does no lookup for these
      // two commands.
      auto whisper = app.state().get<offline_whisper::OfflineWhisper>("OfflineWhisper");
      if (!whisper) return request.responder->error(whisper.error());
      if (request.name == "offline_whisper_warmup") {
        run_body(app, request.responder, [&app, bodies, whisper = std::move(*whisper)]() mutable {
          return bodies->offline_whisper_warmup(app, std::move(whisper));
        });
      } else {
        // The payload and headers move into the body, so they stay alive after the worker task
        // ends.
        run_body(app, request.responder,
                 [&app, bodies, whisper = std::move(*whisper), payload = std::move(request.payload),
                  headers = std::move(request.headers)]() mutable {
                   return bodies->offline_whisper_transcribe(app, std::move(whisper), payload, headers);
                 });
      }
    });
    return true;
  }

  return false;
}

}  // namespace tn
