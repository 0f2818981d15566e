/*
 * Checks a whisper.cpp model file before it is loaded. A bounds-checked Reader walks the magic,
 * eleven hyper-parameters, mel filters, vocabulary and tensor records in that order. The
 * hyper-parameters must fall in supported ranges and pick a weight type, from which each expected
 * tensor's name, type and shape is derived. Every tensor in the file must match one expected entry
 * exactly once, the bytes must end exactly after the last tensor, and every expected tensor must
 * appear. The result reports the hyper-parameters, whether the model is multilingual, and how many
 * tensors were seen.
 */
#include "offline_whisper/model_file.h"

#include <ggml.h>

#include <array>
#include <bit>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tn::offline_whisper {

namespace {

constexpr std::uint32_t kMagic = 0x67676d6c;  // "ggml"
// An ftype encodes a quantization version times 1000 plus a file type, and versions above 2 are
// refused. Example: 2003 splits into version 2 and file type 3, while 3001 is refused.
constexpr std::int32_t kQuantVersionFactor = 1000;
constexpr std::int32_t kMaxQuantVersion = 2;
constexpr std::int32_t kFilterBins = 201;  // 1 + 400-point FFT / 2
// Upper bounds that keep a corrupt length field from reaching far ahead: 1024 bytes per vocabulary
// token and 256 per tensor name.
constexpr std::uint32_t kMaxTokenBytes = 1024;
constexpr std::int32_t kMaxTensorNameBytes = 256;

// The file layout stores little-endian values; this code runs on little-endian machines only.
static_assert(std::endian::native == std::endian::little);

// Cursor over the file bytes. Every read first checks what remains and returns nullopt or false
// instead of moving past the end. pos_ never exceeds the size, so remaining() cannot wrap.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  template <typename T>
  std::optional<T> read() {
    if (remaining() < sizeof(T)) return std::nullopt;
    // memcpy copies the value out of a position that may be unaligned.
    T value;
    std::memcpy(&value, bytes_.data() + pos_, sizeof(T));
    pos_ += sizeof(T);
    return value;
  }

  std::optional<std::string_view> read_bytes(std::size_t n) {
    if (remaining() < n) return std::nullopt;
    std::string_view out(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
    pos_ += n;
    return out;
  }

  bool skip(std::size_t n) {
    if (remaining() < n) return false;
    pos_ += n;
    return true;
  }

  std::size_t remaining() const { return bytes_.size() - pos_; }
  bool at_end() const { return pos_ == bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// One tensor the file must contain: its type, its four dimensions with unused ones set to 1, and
// seen, which catches duplicates and omissions.
struct ExpectedTensor {
  ggml_type type;
  std::array<std::int64_t, 4> ne;
  bool seen = false;
};

// Weight types whisper.cpp can run on the CPU from these file types. All-F32 files are left out:
// whisper.cpp 1.9.1 stops the process in its convolution with them.
std::optional<ggml_type> weight_type(std::int32_t ftype) {
  switch (ftype) {
    case GGML_FTYPE_MOSTLY_F16:
      return GGML_TYPE_F16;
    case GGML_FTYPE_MOSTLY_Q4_0:
      return GGML_TYPE_Q4_0;
    case GGML_FTYPE_MOSTLY_Q4_1:
      return GGML_TYPE_Q4_1;
    case GGML_FTYPE_MOSTLY_Q8_0:
      return GGML_TYPE_Q8_0;
    case GGML_FTYPE_MOSTLY_Q5_0:
      return GGML_TYPE_Q5_0;
    case GGML_FTYPE_MOSTLY_Q5_1:
      return GGML_TYPE_Q5_1;
    case GGML_FTYPE_MOSTLY_Q2_K:
      return GGML_TYPE_Q2_K;
    case GGML_FTYPE_MOSTLY_Q3_K:
      return GGML_TYPE_Q3_K;
    case GGML_FTYPE_MOSTLY_Q4_K:
      return GGML_TYPE_Q4_K;
    case GGML_FTYPE_MOSTLY_Q5_K:
      return GGML_TYPE_Q5_K;
    case GGML_FTYPE_MOSTLY_Q6_K:
      return GGML_TYPE_Q6_K;
    default:
      return std::nullopt;
  }
}

bool in_range(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v >= lo && v <= hi; }

Expected<ggml_type> check_hparams(const ModelHyperParameters& h) {
  auto bad = [](const std::string& what) -> Expected<ggml_type> {
    return unexpected("unsupported model dimensions: " + what);
  };
  // Only these three vocabulary sizes, an audio context of 1500 and a text context of 448 pass;
  // any other value is refused with its number in the message.
  if (h.n_vocab != 51864 && h.n_vocab != 51865 && h.n_vocab != 51866) {
    return bad("vocabulary of " + std::to_string(h.n_vocab) + " tokens");
  }
  if (h.n_audio_ctx != 1500) return bad("audio context of " + std::to_string(h.n_audio_ctx));
  if (h.n_text_ctx != 448) return bad("text context of " + std::to_string(h.n_text_ctx));
  if (h.n_mels != 80 && h.n_mels != 128) return bad(std::to_string(h.n_mels) + " mel bands");
  // Encoder and decoder widths must be equal because expected_tensors sizes both sides from
  // n_audio_state alone. Each width must also split evenly over its heads.
  if (h.n_audio_state != h.n_text_state || !in_range(h.n_audio_state, 1, 4096)) {
    return bad("state sizes " + std::to_string(h.n_audio_state) + "/" + std::to_string(h.n_text_state));
  }
  if (!in_range(h.n_audio_layer, 1, 64) || !in_range(h.n_text_layer, 1, 64)) return bad("layer counts");
  if (!in_range(h.n_audio_head, 1, 64) || !in_range(h.n_text_head, 1, 64) || h.n_audio_state % h.n_audio_head != 0 ||
      h.n_text_state % h.n_text_head != 0) {
    return bad("attention head counts");
  }
  if (h.ftype < 0 || h.ftype / kQuantVersionFactor > kMaxQuantVersion)
    return bad("file type " + std::to_string(h.ftype));
  auto wtype = weight_type(h.ftype % kQuantVersionFactor);
  if (!wtype) return bad("file type " + std::to_string(h.ftype));
  // Quantized rows are stored as whole blocks, so a row of n_audio_state weights must divide into
  // them. With a block of 32, a state of 384 passes and 400 does not.
  if (h.n_audio_state % ggml_blck_size(*wtype) != 0) return bad("state size not a multiple of the weight block");
  return *wtype;
}

// Builds the name-to-shape map the file is checked against, with shapes in ggml order, ne0 first.
// Each encoder block adds 15 tensors and each decoder block 24, besides 7 encoder and 4 decoder
// tensors outside the blocks. With 4 layers on each side that is 7 + 60 + 4 + 96 = 167 entries.
// The key projection has no bias, unlike query, value and out.
std::map<std::string, ExpectedTensor> expected_tensors(const ModelHyperParameters& h, ggml_type wtype) {
  const ggml_type conv = wtype == GGML_TYPE_F32 ? GGML_TYPE_F32 : GGML_TYPE_F16;
  const std::int64_t s = h.n_audio_state;
  std::map<std::string, ExpectedTensor> t;
  auto add = [&](const std::string& name, ggml_type type, std::int64_t ne0, std::int64_t ne1 = 1,
                 std::int64_t ne2 = 1) {
    t[name] = ExpectedTensor{type, {ne0, ne1, ne2, 1}};
  };
  auto attention = [&](const std::string& p, const std::string& att, const std::string& ln) {
    add(p + ln + ".weight", GGML_TYPE_F32, s);
    add(p + ln + ".bias", GGML_TYPE_F32, s);
    add(p + att + ".query.weight", wtype, s, s);
    add(p + att + ".query.bias", GGML_TYPE_F32, s);
    add(p + att + ".key.weight", wtype, s, s);
    add(p + att + ".value.weight", wtype, s, s);
    add(p + att + ".value.bias", GGML_TYPE_F32, s);
    add(p + att + ".out.weight", wtype, s, s);
    add(p + att + ".out.bias", GGML_TYPE_F32, s);
  };
  auto mlp = [&](const std::string& p) {
    add(p + "mlp_ln.weight", GGML_TYPE_F32, s);
    add(p + "mlp_ln.bias", GGML_TYPE_F32, s);
    add(p + "mlp.0.weight", wtype, s, 4 * s);
    add(p + "mlp.0.bias", GGML_TYPE_F32, 4 * s);
    add(p + "mlp.2.weight", wtype, 4 * s, s);
    add(p + "mlp.2.bias", GGML_TYPE_F32, s);
  };

  add("encoder.positional_embedding", GGML_TYPE_F32, s, h.n_audio_ctx);
  add("encoder.conv1.weight", conv, 3, h.n_mels, s);
  add("encoder.conv1.bias", GGML_TYPE_F32, 1, s);
  add("encoder.conv2.weight", conv, 3, s, s);
  add("encoder.conv2.bias", GGML_TYPE_F32, 1, s);
  add("encoder.ln_post.weight", GGML_TYPE_F32, s);
  add("encoder.ln_post.bias", GGML_TYPE_F32, s);
  for (int i = 0; i < h.n_audio_layer; ++i) {
    const std::string p = "encoder.blocks." + std::to_string(i) + ".";
    attention(p, "attn", "attn_ln");
    mlp(p);
  }
  add("decoder.positional_embedding", GGML_TYPE_F32, s, h.n_text_ctx);
  add("decoder.token_embedding.weight", wtype, s, h.n_vocab);
  add("decoder.ln.weight", GGML_TYPE_F32, s);
  add("decoder.ln.bias", GGML_TYPE_F32, s);
  for (int i = 0; i < h.n_text_layer; ++i) {
    const std::string p = "decoder.blocks." + std::to_string(i) + ".";
    attention(p, "attn", "attn_ln");
    attention(p, "cross_attn", "cross_attn_ln");
    mlp(p);
  }
  return t;
}

// Bytes of a tensor's data: the row size of ne0 elements of its type, times the remaining
// dimensions. An F32 vector of 384 is 1536 bytes; a quantized row is counted in whole blocks.
std::size_t tensor_bytes(const ExpectedTensor& want) {
  return ggml_row_size(want.type, want.ne[0]) * static_cast<std::size_t>(want.ne[1] * want.ne[2] * want.ne[3]);
}

}  // namespace

Expected<ModelFileInfo> validate_model_file(std::span<const std::uint8_t> bytes) {
  using Error = Expected<ModelFileInfo>;
  auto cut = [](const std::string& where) -> Error { return unexpected("the model file ends inside " + where); };
  Reader in(bytes);

  auto magic = in.read<std::uint32_t>();
  if (!magic) return unexpected(std::string("the model file is empty or shorter than its header"));
  if (*magic != kMagic) return unexpected(std::string("not a whisper.cpp model file (bad magic)"));

  ModelFileInfo info;
  ModelHyperParameters& h = info.hparams;
  // The eleven hyper-parameters are read in the file's order, which this list must follow.
  for (std::int32_t* field : {&h.n_vocab, &h.n_audio_ctx, &h.n_audio_state, &h.n_audio_head, &h.n_audio_layer,
                              &h.n_text_ctx, &h.n_text_state, &h.n_text_head, &h.n_text_layer, &h.n_mels, &h.ftype}) {
    auto v = in.read<std::int32_t>();
    if (!v) return cut("the hyper-parameters");
    *field = *v;
  }
  auto wtype = check_hparams(h);
  if (!wtype) return unexpected(wtype.error());
  // Vocabularies of 51865 or 51866 tokens mark a multilingual model; 51864 does not.
  info.multilingual = h.n_vocab >= 51865;

  auto n_mel = in.read<std::int32_t>();
  auto n_fft = in.read<std::int32_t>();
  if (!n_mel || !n_fft) return cut("the mel filters");
  if (*n_mel != h.n_mels || *n_fft != kFilterBins) return unexpected(std::string("unsupported mel filter shape"));
  // n_mel already equals 80 or 128 here, so the skipped length stays small; with 80 bands it is 80
  // × 201 × 4 = 64320 bytes.
  if (!in.skip(static_cast<std::size_t>(*n_mel) * static_cast<std::size_t>(*n_fft) * sizeof(float))) {
    return cut("the mel filters");
  }

  auto n_tokens = in.read<std::int32_t>();
  if (!n_tokens) return cut("the vocabulary");
  // The stored vocabulary may be shorter than n_vocab, but never longer or negative.
  if (*n_tokens < 0 || *n_tokens > h.n_vocab) return unexpected(std::string("vocabulary size out of range"));
  bool has_space = false;
  for (std::int32_t i = 0; i < *n_tokens; ++i) {
    auto len = in.read<std::uint32_t>();
    if (!len) return cut("the vocabulary");
    if (*len > kMaxTokenBytes) return unexpected(std::string("vocabulary token too long"));
    auto token = in.read_bytes(*len);
    if (!token) return cut("the vocabulary");
    if (*token == " ") has_space = true;
  }
  // Decoding looks the token " " up unconditionally.
  if (!has_space) return unexpected(std::string("the vocabulary has no space token"));

  auto tensors = expected_tensors(h, *wtype);
  // Tensor records run until the exact end of the bytes. A partial record at the end is reported
  // as a cut header or cut data.
  while (!in.at_end()) {
    auto n_dims = in.read<std::int32_t>();
    auto name_len = in.read<std::int32_t>();
    auto ttype = in.read<std::int32_t>();
    if (!n_dims || !name_len || !ttype) return cut("a tensor header");
    if (!in_range(*n_dims, 1, 4) || !in_range(*name_len, 1, kMaxTensorNameBytes)) {
      return unexpected(std::string("malformed tensor header"));
    }
    std::array<std::int64_t, 4> ne{1, 1, 1, 1};
    for (std::int32_t d = 0; d < *n_dims; ++d) {
      auto v = in.read<std::int32_t>();
      if (!v) return cut("a tensor header");
      // Dimensions beyond n_dims stay 1, so the record must list exactly the leading sizes the map
      // expects.
      ne[static_cast<std::size_t>(d)] = *v;
    }
    auto name = in.read_bytes(static_cast<std::size_t>(*name_len));
    if (!name) return cut("a tensor header");
    auto it = tensors.find(std::string(*name));
    if (it == tensors.end()) return unexpected("unknown tensor '" + std::string(*name) + "'");
    ExpectedTensor& want = it->second;
    if (want.seen) return unexpected("tensor '" + it->first + "' appears twice");
    // The type field is compared with the ggml type number, so a weight stored in another type
    // than the ftype implies is refused.
    if (*ttype != static_cast<std::int32_t>(want.type))
      return unexpected("tensor '" + it->first + "' has the wrong type");
    if (ne != want.ne) return unexpected("tensor '" + it->first + "' has the wrong shape");
    // The data is only skipped, not inspected. Its length comes from the expected shape, which
    // already equals the header's.
    if (!in.skip(tensor_bytes(want))) return cut("the data of tensor '" + it->first + "'");
    want.seen = true;
    ++info.tensor_count;
  }
  // After the loop every expected tensor must have appeared, so tensor_count then equals the size
  // of the map.
  for (const auto& [name, want] : tensors) {
    if (!want.seen) return unexpected("tensor '" + name + "' is missing");
  }
  return info;
}

}  // namespace tn::offline_whisper
