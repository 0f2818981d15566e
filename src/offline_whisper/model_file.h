// Checks a whisper.cpp model file (the legacy ggml format) before whisper.cpp sees it.
//
// whisper.cpp trusts the file: some malformed files end the process (assertions, a model with no
// tensors that then throws inside decoding) or read past the buffer. The check accepts only files
// whose every field the loader can use as it is: known magic, hyper-parameters of a real whisper
// model, mel filters and vocabulary inside the file, and exactly the tensors the loader expects, each
// with its type and shape, filling the file to its end.
#pragma once

#include <cstdint>
#include <span>

#include "common/expected.h"

namespace tn::offline_whisper {

struct ModelHyperParameters {
  std::int32_t n_vocab = 0;
  std::int32_t n_audio_ctx = 0;
  std::int32_t n_audio_state = 0;
  std::int32_t n_audio_head = 0;
  std::int32_t n_audio_layer = 0;
  std::int32_t n_text_ctx = 0;
  std::int32_t n_text_state = 0;
  std::int32_t n_text_head = 0;
  std::int32_t n_text_layer = 0;
  std::int32_t n_mels = 0;
  std::int32_t ftype = 0;
};

struct ModelFileInfo {
  ModelHyperParameters hparams;
  bool multilingual = false;
  std::size_t tensor_count = 0;
};

// The error text says what is wrong ("the model file ends inside the vocabulary", ...).
Expected<ModelFileInfo> validate_model_file(std::span<const std::uint8_t> bytes);

}  // namespace tn::offline_whisper
