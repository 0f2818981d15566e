// The three on-device transcription commands. Status answers at once on the main thread; the
// router runs warm-up and transcription on the runtime's blocking pool, where they load the model
// and decode.
#include <string>
#include <utility>

#include "lib/commands.h"
#include "lib/guarded_work.h"
#include "offline_whisper/body_bytes.h"
#include "offline_whisper/offline_whisper.h"
#include "offline_whisper/request_headers.h"
#include "offline_whisper/wav_decoder.h"

namespace tn::commands {

namespace {

namespace ow = offline_whisper;

}  // namespace

Expected<CommandAnswer> offline_whisper_status(shell::AppHandle& app, ow::OfflineWhisper& whisper) {
  auto path = ow::model_path(app);
  if (!path) return unexpected(path.error());
  return CommandAnswer(ow::status(whisper, *path));
}

Expected<CommandAnswer> offline_whisper_warmup(shell::AppHandle& app, std::shared_ptr<ow::OfflineWhisper> whisper) {
  auto load = [&app, whisper]() -> Expected<bool> {
    auto model = ow::context(*whisper, app);
    if (!model) return unexpected(model.error());
    return true;  // the handle goes; the cache keeps the model
  };
  auto loaded = guarded_work(std::move(load), "warmup task failed: ", "unknown failure");
  if (!loaded) return unexpected(loaded.error());
  return CommandAnswer(nullptr);
}

Expected<CommandAnswer> offline_whisper_transcribe(shell::AppHandle& app, std::shared_ptr<ow::OfflineWhisper> whisper,
                                                   const shell::Payload& body, const shell::Headers& headers) {
  auto bytes = ow::wav_bytes_from_body(body);
  if (!bytes) return unexpected(bytes.error());
  std::string language = ow::header_value(headers, "x-language").value_or(ow::kDefaultLanguage);
  std::optional<std::string> prompt = ow::header_value(headers, "x-prompt");

  auto work = [&app, whisper, wav = std::move(*bytes), language = std::move(language),
               prompt = std::move(prompt)]() mutable -> Expected<ow::OfflineTranscript> {
    auto samples = ow::decode_wav(wav);
    shell::Bytes().swap(wav);  // the WAV bytes are not needed while the model works
    if (!samples) return unexpected(samples.error());
    auto model = ow::context(*whisper, app);
    if (!model) return unexpected(model.error());
    return ow::transcribe(*whisper, *model, *samples, language, prompt);
  };
  auto transcript = guarded_work(std::move(work), "transcription task failed: ", "unknown failure");
  if (!transcript) return unexpected(transcript.error());
  return CommandAnswer(*transcript);
}

}  // namespace tn::commands
