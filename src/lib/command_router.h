// Routes the pages' command requests to the five native commands.
#pragma once

#include <functional>
#include <memory>

#include "lib/commands.h"
#include "shell/app_handle.h"
#include "shell/ipc/command_request.h"

namespace tn {

// The command bodies the router calls; tests substitute their own.
struct CommandBodies {
  std::function<Expected<commands::CommandAnswer>(shell::AppHandle&, std::shared_ptr<shell::Channel>)> system_audio_start;
  std::function<Expected<commands::CommandAnswer>(shell::AppHandle&)> system_audio_stop;
  std::function<Expected<commands::CommandAnswer>(shell::AppHandle&, offline_whisper::OfflineWhisper&)> offline_whisper_status;
  std::function<Expected<commands::CommandAnswer>(shell::AppHandle&, std::shared_ptr<offline_whisper::OfflineWhisper>)>
      offline_whisper_warmup;
  std::function<Expected<commands::CommandAnswer>(shell::AppHandle&, std::shared_ptr<offline_whisper::OfflineWhisper>,
                                         const shell::Payload&, const shell::Headers&)>
      offline_whisper_transcribe;

  static CommandBodies program();
};

class CommandRouter {
 public:
  CommandRouter(shell::AppHandle& app, CommandBodies bodies = CommandBodies::program());

  // True when the request is one of the five commands: it is answered now or by a task that will
  // answer it. False otherwise; the request is left for the shell to answer as not found.
  bool dispatch(shell::CommandRequest& request);

 private:
  shell::AppHandle& app_;
  std::shared_ptr<const CommandBodies> bodies_;
};

// The shell's own texts for requests the router or a service cannot take.
std::string command_not_found_error(const std::string& name);
std::string missing_argument_error(const std::string& command, const std::string& key);
std::string invalid_argument_error(const std::string& command, const std::string& key, const std::string& why);

}  // namespace tn
