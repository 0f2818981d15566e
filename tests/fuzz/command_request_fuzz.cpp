// libFuzzer entry for the command router's arguments. The input is one request as the transport
// receives it:
//   first line             the command name
//   "name: value" lines    the request headers, up to an empty line
//   the rest               the body: JSON arguments when the content type is application/json,
//                          raw bytes otherwise
// The request goes through the real router and the real argument readers (channel references,
// the transcription body as bytes or an array of byte numbers, the transcription headers); the
// command bodies only record what they were given. Checked: exactly the five names are handled,
// every handled request is answered exactly once (counted after all the work it started is over,
// so a late second answer is caught), and each argument reader takes what the rules say and refuses
// the rest with its own error.
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "lib/command_router.h"
#include "offline_whisper/body_bytes.h"
#include "offline_whisper/offline_whisper.h"
#include "offline_whisper/request_headers.h"

// The router's default bodies name the program's commands; the fuzz target always hands the router
// its own bodies, so these are only here for the linker and end the run if ever reached.
namespace tn::commands {
Expected<CommandAnswer> system_audio_start(shell::AppHandle&, std::shared_ptr<shell::Channel>) { std::abort(); }
Expected<CommandAnswer> system_audio_stop(shell::AppHandle&) { std::abort(); }
Expected<CommandAnswer> offline_whisper_status(shell::AppHandle&, offline_whisper::OfflineWhisper&) { std::abort(); }
Expected<CommandAnswer> offline_whisper_warmup(shell::AppHandle&, std::shared_ptr<offline_whisper::OfflineWhisper>) {
  std::abort();
}
Expected<CommandAnswer> offline_whisper_transcribe(shell::AppHandle&, std::shared_ptr<offline_whisper::OfflineWhisper>,
                                                   const shell::Payload&, const shell::Headers&) {
  std::abort();
}
}  // namespace tn::commands

namespace {

using nlohmann::json;
using tn::Expected;
using tn::commands::CommandAnswer;
namespace shell = tn::shell;

constexpr std::uint64_t kKnownChannels = 1000;  // ids the calling page created

void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "command request invariant broken: %s\n", what);
  std::abort();
}

class FuzzApp final : public shell::AppHandle {
 public:
  FuzzApp() { state_.manage(std::make_shared<tn::offline_whisper::OfflineWhisper>(), "OfflineWhisper"); }
  shell::StateRegistry& state() override { return state_; }
  shell::Runtime& runtime() override { return runtime_; }
  std::filesystem::path resource_dir() const override { return "/nonexistent"; }

 private:
  shell::StateRegistry state_;
  shell::Runtime runtime_;
};

class FuzzChannel final : public shell::Channel {
 public:
  explicit FuzzChannel(std::uint64_t id) : id_(id) {}
  std::uint64_t id() const override { return id_; }
  bool send_bytes(std::vector<std::uint8_t>) override { return true; }
  bool send_json(json) override { return true; }
  bool is_open() const override { return true; }

 private:
  std::uint64_t id_;
};

// Counts the answers of one request and lets the fuzzer wait for the first.
class CountingResponder final : public shell::Responder {
 public:
  void ok_json(json) override { settle(true, {}); }
  void ok_json_text(std::string text) override {
    require(json::accept(text), "an answer that is not JSON");
    settle(true, {});
  }
  void ok_bytes(shell::Bytes) override { settle(true, {}); }
  void error(std::string message) override { settle(false, std::move(message)); }

  // The error text, or nothing for a success.
  std::optional<std::string> wait() {
    std::unique_lock lock(mutex_);
    answered_.wait(lock, [this] { return answers_ > 0; });
    return error_;
  }
  int answers() {
    std::lock_guard lock(mutex_);
    return answers_;
  }

 private:
  void settle(bool ok, std::string message) {
    std::lock_guard lock(mutex_);
    if (++answers_ == 1 && !ok) error_ = std::move(message);
    answered_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable answered_;
  int answers_ = 0;
  std::optional<std::string> error_;
};

// What the bodies were given, for the one request in flight.
struct Seen {
  std::mutex mutex;
  std::string command;
  std::uint64_t channel = 0;
  std::optional<Expected<shell::Bytes>> bytes;
  std::optional<std::string> language;
  std::optional<std::string> prompt;
};

Seen& seen() {
  static Seen s;
  return s;
}

tn::CommandBodies recording_bodies() {
  tn::CommandBodies b;
  b.system_audio_start = [](shell::AppHandle&, std::shared_ptr<shell::Channel> channel) -> Expected<CommandAnswer> {
    std::lock_guard lock(seen().mutex);
    seen().command = "system_audio_start";
    seen().channel = channel->id();
    return CommandAnswer(16000);
  };
  b.system_audio_stop = [](shell::AppHandle&) -> Expected<CommandAnswer> {
    std::lock_guard lock(seen().mutex);
    seen().command = "system_audio_stop";
    return CommandAnswer(nullptr);
  };
  b.offline_whisper_status = [](shell::AppHandle&, tn::offline_whisper::OfflineWhisper&) -> Expected<CommandAnswer> {
    std::lock_guard lock(seen().mutex);
    seen().command = "offline_whisper_status";
    return CommandAnswer::object();
  };
  b.offline_whisper_warmup = [](shell::AppHandle&,
                                std::shared_ptr<tn::offline_whisper::OfflineWhisper>) -> Expected<CommandAnswer> {
    std::lock_guard lock(seen().mutex);
    seen().command = "offline_whisper_warmup";
    return CommandAnswer(nullptr);
  };
  b.offline_whisper_transcribe = [](shell::AppHandle&, std::shared_ptr<tn::offline_whisper::OfflineWhisper>,
                                    const shell::Payload& body,
                                    const shell::Headers& headers) -> Expected<CommandAnswer> {
    std::lock_guard lock(seen().mutex);
    seen().command = "offline_whisper_transcribe";
    seen().bytes = tn::offline_whisper::wav_bytes_from_body(body);
    seen().language = tn::offline_whisper::header_value(headers, "x-language");
    seen().prompt = tn::offline_whisper::header_value(headers, "x-prompt");
    if (!*seen().bytes) return tn::unexpected(seen().bytes->error());
    return CommandAnswer{{"bytes", seen().bytes->value().size()}};
  };
  return b;
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
  return s;
}

// The bytes of a JSON array by the rule: each non-negative integer gives its lowest 8 bits.
std::optional<shell::Bytes> expected_bytes(const shell::Payload& payload) {
  if (const auto* raw = std::get_if<shell::Bytes>(&payload)) return *raw;
  const auto& value = std::get<json>(payload);
  if (!value.is_array()) return std::nullopt;
  shell::Bytes out;
  for (const auto& e : value) {
    if (e.is_number_unsigned()) out.push_back(static_cast<std::uint8_t>(e.get<std::uint64_t>() % 256));
    if (e.is_number_integer() && !e.is_number_unsigned() && e.get<std::int64_t>() >= 0) {
      out.push_back(static_cast<std::uint8_t>(e.get<std::int64_t>() % 256));
    }
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// A header as the transcription reads it: visible ASCII or tabs, trimmed, not empty.
std::optional<std::string> expected_header(const shell::Headers& headers, const std::string& name) {
  auto it = headers.find(name);
  if (it == headers.end()) return std::nullopt;
  for (unsigned char c : it->second) {
    if (c != '\t' && (c < 32 || c > 126)) return std::nullopt;
  }
  const std::string& v = it->second;
  const auto first = v.find_first_not_of(" \t");
  if (first == std::string::npos) return std::nullopt;
  return v.substr(first, v.find_last_not_of(" \t") - first + 1);
}

// The channel id of "onChunk" if the arguments hold a usable reference.
std::optional<std::uint64_t> expected_channel(const shell::Payload& payload) {
  const auto* args = std::get_if<json>(&payload);
  if (args == nullptr || !args->is_object()) return std::nullopt;
  auto it = args->find("onChunk");
  if (it == args->end() || !it->is_object() || it->size() != 1) return std::nullopt;
  auto id = it->find("__tnChannel");
  if (id == it->end() || !id->is_number_integer()) return std::nullopt;
  if (!id->is_number_unsigned() && id->get<std::int64_t>() < 0) return std::nullopt;
  const auto n = id->get<std::uint64_t>();
  if (n >= kKnownChannels) return std::nullopt;
  return n;
}

bool is_command(const std::string& name) {
  for (const char* c : {"system_audio_start", "system_audio_stop", "offline_whisper_status", "offline_whisper_warmup",
                        "offline_whisper_transcribe"}) {
    if (name == c) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzApp app;
  static tn::CommandRouter router(app, recording_bodies());

  const std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t at = text.find('\n');
  if (at == std::string::npos) at = text.size();
  shell::CommandRequest request;
  request.name = text.substr(0, at);
  std::size_t pos = std::min(at + 1, text.size());
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = std::min(end + 1, text.size());
    if (line.empty()) break;
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.erase(0, 1);
    request.headers[lower(line.substr(0, colon))] = value;
  }
  const shell::Bytes body(text.begin() + static_cast<std::ptrdiff_t>(pos), text.end());
  const bool is_json =
      shell::header_value(request.headers, "content-type").value_or("").rfind("application/json", 0) == 0;
  if (is_json) {
    auto parsed = body.empty() ? json::object() : json::parse(body.begin(), body.end(), nullptr, false);
    if (parsed.is_discarded()) return 0;  // the transport refuses it before any command
    request.payload = std::move(parsed);
  } else {
    request.payload = body;
  }
  const shell::Payload payload = request.payload;
  const shell::Headers headers = request.headers;
  request.channel_by_id = [](std::uint64_t id) -> std::shared_ptr<shell::Channel> {
    return id < kKnownChannels ? std::make_shared<FuzzChannel>(id) : nullptr;
  };
  auto responder = std::make_shared<CountingResponder>();
  request.responder = responder;
  {
    std::lock_guard lock(seen().mutex);
    seen().command.clear();
    seen().bytes.reset();
  }

  const std::string name = request.name;
  const bool handled = router.dispatch(request);
  // The router hands copies of the responder to the work it starts; once they are all gone that
  // work is over and no further answer can come, so the counts below are final.
  request.responder.reset();
  while (responder.use_count() > 1) std::this_thread::yield();
  require(handled == is_command(name), "a name handled that is not a command, or the reverse");
  if (!handled) {
    require(responder->answers() == 0, "an unhandled request was answered");
    return 0;
  }
  const auto error = responder->wait();

  std::lock_guard lock(seen().mutex);
  if (name == "system_audio_start") {
    const auto channel = expected_channel(payload);
    require(channel.has_value() == !error.has_value(), "a channel argument taken or refused against the rules");
    if (channel) {
      require(seen().command == name && seen().channel == *channel, "the wrong channel reached the command");
    } else {
      require(seen().command.empty(), "the command ran without its channel");
      require(error->rfind("invalid args `onChunk` for command `system_audio_start`: ", 0) == 0,
              "a channel refusal without the argument error");
    }
  } else {
    require(seen().command == name, "the command did not run");
    require(name == "offline_whisper_transcribe" || !error.has_value(), "a command without arguments failed");
  }
  if (name == "offline_whisper_transcribe") {
    const auto want = expected_bytes(payload);
    require(seen().bytes.has_value(), "the body was not read");
    require(want.has_value() == seen().bytes->has_value(), "a body taken or refused against the rules");
    require(want.has_value() == !error.has_value(), "the answer does not follow the body");
    if (want) {
      require(**seen().bytes == *want, "the body's bytes differ from the rule");
    } else {
      require(seen().bytes->error() == tn::offline_whisper::kExpectedWavBodyError, "a body refusal with another text");
    }
    require(seen().language == expected_header(headers, "x-language"), "x-language read against the rules");
    require(seen().prompt == expected_header(headers, "x-prompt"), "x-prompt read against the rules");
  }
  require(responder->answers() == 1, "a request answered more than once");
  return 0;
}
