// Malformed model files must give the load error and leave the process (and the engine) working.
// whisper.cpp alone aborts the process on several of these (a file cut after its vocabulary loads
// as an empty model that crashes decoding; a bad file type trips an assertion).
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>

#include "fixtures.h"
#include "offline_whisper/model_file.h"
#include "offline_whisper/offline_whisper.h"

namespace tn::offline_whisper {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::fixture;
using testing::read_bytes;

// Where the sections of the tiny model start, found by walking the file.
struct Layout {
  // Offset just past the mel filter values, where the 32-bit token count is read.
  std::size_t mel_end = 0;
  std::size_t space_token = 0;  // offset of the byte of the " " token
  std::size_t vocab_end = 0;    // = first tensor header
  std::size_t first_data = 0;   // first tensor's data
};

// Reads a 32-bit value at a byte offset in host byte order; memcpy lets the offset be unaligned.
// There is no bounds check, so callers must keep at + 4 within the buffer.
std::int32_t get_i32(const Bytes& b, std::size_t at) {
  std::int32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// Writes a 32-bit value in place the same way, so a corruption can overwrite a count or a
// dimension without changing the file's length.
void set_i32(Bytes& b, std::size_t at, std::int32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Walks the unmodified fixture in order: the 48 bytes of magic and hyper-parameters, two counts
// followed by their product of four-byte filter values, the token count with its length-prefixed
// tokens, then the tensor headers. It trusts every count it reads, so it is only run on the good
// model.
Layout layout_of(const Bytes& b) {
  Layout l;
  const std::size_t mel = 48;
  // For example, counts of 2 and 3 would put mel_end at 48 + 8 + 2 * 3 * 4 = 80.
  l.mel_end = mel + 8 + static_cast<std::size_t>(get_i32(b, mel)) * static_cast<std::size_t>(get_i32(b, mel + 4)) * 4;
  std::size_t at = l.mel_end + 4;
  for (std::int32_t i = 0; i < get_i32(b, l.mel_end); ++i) {
    const auto len = static_cast<std::size_t>(get_i32(b, at));
    // Records where the one-byte token holding a space sits, so the "no space token" case can
    // overwrite that byte; the field stays 0 if no such token exists.
    if (len == 1 && b[at + 4] == ' ') l.space_token = at + 4;
    at += 4 + len;
  }
  l.vocab_end = at;
  const auto n_dims = static_cast<std::size_t>(get_i32(b, at));
  // A tensor header holds three 32-bit values (dimension count, name length, type), then one
  // 32-bit size per dimension, then the name; the data follows the name.
  l.first_data = at + 12 + 4 * n_dims + static_cast<std::size_t>(get_i32(b, at + 4));
  return l;
}

// One malformed-file case: apply edits a copy of the good bytes, given the good file's layout, and
// reason is the exact text validate_model_file must return.
struct Corruption {
  std::string name;
  std::function<void(Bytes&, const Layout&)> apply;
  std::string reason;  // what the load error says after its prefix
};

void cut_at(Bytes& b, std::size_t n) { b.resize(n); }
// Hyper-parameter index i is the 32-bit value at 4 + 4 * i, right after the four-byte magic; index
// 10 sits at 44 and ends at 48, where the mel section begins.
void set_hparam(Bytes& b, int index, std::int32_t v) { set_i32(b, 4 + 4 * static_cast<std::size_t>(index), v); }

// Shared start of every truncation message; the rest of the message names the section the cut
// falls in.
const std::string kEnds = "the model file ends inside ";

// Each entry aims at one section. Cuts before the vocabulary use fixed offsets, and cuts after it
// use layout offsets, so each cut lands inside the intended section of this fixture. The other
// entries change one hyper-parameter, count or tensor-header field. The reasons naming the last
// tensor or a missing tensor depend on this fixture's tensor order.
std::vector<Corruption> corruptions() {
  return {
      {"zero bytes", [](Bytes& b, const Layout&) { b.clear(); }, "the model file is empty or shorter than its header"},
      {"wrong magic", [](Bytes& b, const Layout&) { b[0] ^= 0xFF; }, "not a whisper.cpp model file (bad magic)"},
      {"a WAV file", [](Bytes& b, const Layout&) { std::memcpy(b.data(), "RIFF", 4); },
       "not a whisper.cpp model file (bad magic)"},
      {"cut after magic", [](Bytes& b, const Layout&) { cut_at(b, 4); }, kEnds + "the hyper-parameters"},
      {"cut in hyper-parameters", [](Bytes& b, const Layout&) { cut_at(b, 30); }, kEnds + "the hyper-parameters"},
      {"cut after hyper-parameters", [](Bytes& b, const Layout&) { cut_at(b, 48); }, kEnds + "the mel filters"},
      {"cut in mel filters", [](Bytes& b, const Layout&) { cut_at(b, 48 + 8 + 1000); }, kEnds + "the mel filters"},
      {"cut after mel filters", [](Bytes& b, const Layout& l) { cut_at(b, l.mel_end); }, kEnds + "the vocabulary"},
      {"cut in vocabulary", [](Bytes& b, const Layout& l) { cut_at(b, l.mel_end + 5001); }, kEnds + "the vocabulary"},
      {"cut after vocabulary (no tensors)", [](Bytes& b, const Layout& l) { cut_at(b, l.vocab_end); },
       "tensor 'decoder.blocks.0.attn.key.weight' is missing"},
      {"cut in first tensor header", [](Bytes& b, const Layout& l) { cut_at(b, l.vocab_end + 6); },
       kEnds + "a tensor header"},
      {"cut in first tensor data", [](Bytes& b, const Layout& l) { cut_at(b, l.first_data + 100); },
       kEnds + "the data of tensor 'encoder.positional_embedding'"},
      {"one byte short", [](Bytes& b, const Layout&) { b.pop_back(); }, kEnds + "the data of tensor 'decoder.ln.bias'"},
      {"trailing zeros", [](Bytes& b, const Layout&) { b.resize(b.size() + 12, 0); }, "malformed tensor header"},
      {"trailing partial header", [](Bytes& b, const Layout&) { b.resize(b.size() + 3, 1); },
       kEnds + "a tensor header"},
      {"small vocabulary", [](Bytes& b, const Layout&) { set_hparam(b, 0, 1000); },
       "unsupported model dimensions: vocabulary of 1000 tokens"},
      {"audio context", [](Bytes& b, const Layout&) { set_hparam(b, 1, 3000); },
       "unsupported model dimensions: audio context of 3000"},
      {"heads do not divide state", [](Bytes& b, const Layout&) { set_hparam(b, 3, 3); },
       "unsupported model dimensions: attention head counts"},
      {"no audio layers", [](Bytes& b, const Layout&) { set_hparam(b, 4, 0); },
       "unsupported model dimensions: layer counts"},
      {"more layers than stored", [](Bytes& b, const Layout&) { set_hparam(b, 4, 2); },
       "tensor 'encoder.blocks.1.attn.key.weight' is missing"},
      {"text state differs", [](Bytes& b, const Layout&) { set_hparam(b, 6, 128); },
       "unsupported model dimensions: state sizes 64/128"},
      {"mel bands", [](Bytes& b, const Layout&) { set_hparam(b, 9, 81); },
       "unsupported model dimensions: 81 mel bands"},
      {"all-f32 file type", [](Bytes& b, const Layout&) { set_hparam(b, 10, 0); },
       "unsupported model dimensions: file type 0"},
      {"retired file type", [](Bytes& b, const Layout&) { set_hparam(b, 10, 5); },
       "unsupported model dimensions: file type 5"},
      {"negative file type", [](Bytes& b, const Layout&) { set_hparam(b, 10, -1); },
       "unsupported model dimensions: file type -1"},
      {"future quantisation version", [](Bytes& b, const Layout&) { set_hparam(b, 10, 3001); },
       "unsupported model dimensions: file type 3001"},
      {"file type the tensors do not have", [](Bytes& b, const Layout&) { set_hparam(b, 10, 1009); },
       "tensor 'encoder.blocks.0.attn.query.weight' has the wrong type"},
      {"state not a multiple of the quantisation block", [](Bytes& b, const Layout&) { set_hparam(b, 10, 1012); },
       "unsupported model dimensions: state size not a multiple of the weight block"},
      {"filter width", [](Bytes& b, const Layout&) { set_i32(b, 52, 200); }, "unsupported mel filter shape"},
      {"negative token count", [](Bytes& b, const Layout& l) { set_i32(b, l.mel_end, -1); },
       "vocabulary size out of range"},
      {"token count above vocabulary", [](Bytes& b, const Layout& l) { set_i32(b, l.mel_end, 60000); },
       "vocabulary size out of range"},
      {"huge token length", [](Bytes& b, const Layout& l) { set_i32(b, l.mel_end + 4, 0x7FFFFFFF); },
       "vocabulary token too long"},
      {"no space token", [](Bytes& b, const Layout& l) { b[l.space_token] = 'X'; },
       "the vocabulary has no space token"},
      {"unknown tensor", [](Bytes& b, const Layout& l) { b[l.first_data - 1] = 'X'; },
       "unknown tensor 'encoder.positional_embeddinX'"},
      {"tensor type", [](Bytes& b, const Layout& l) { set_i32(b, l.vocab_end + 8, 1); },
       "tensor 'encoder.positional_embedding' has the wrong type"},
      {"tensor shape", [](Bytes& b, const Layout& l) { set_i32(b, l.vocab_end + 12, 65); },
       "tensor 'encoder.positional_embedding' has the wrong shape"},
      {"tensor dimensions", [](Bytes& b, const Layout& l) { set_i32(b, l.vocab_end, 7); }, "malformed tensor header"},
      {"tensor twice",
       [](Bytes& b, const Layout& l) {
         // Takes the first tensor's data as 64 by 1500 four-byte values. The copy is its header
         // plus that data, appended after the last tensor so that the same name comes a second
         // time.
         const std::size_t data_bytes = 64 * 1500 * 4;
         Bytes first(b.begin() + static_cast<std::ptrdiff_t>(l.vocab_end),
                     b.begin() + static_cast<std::ptrdiff_t>(l.first_data + data_bytes));
         b.insert(b.end(), first.begin(), first.end());
       },
       "tensor 'encoder.positional_embedding' appears twice"},
  };
}

// Parameterised over the corruptions; the good fixture is read once for the whole suite and freed
// after it.
class BadModelFile : public ::testing::TestWithParam<Corruption> {
 protected:
  static void SetUpTestSuite() { good_ = new Bytes(read_bytes(fixture("tiny-en.bin"))); }
  static void TearDownTestSuite() {
    delete good_;
    good_ = nullptr;
  }
  static Bytes* good_;
};
Bytes* BadModelFile::good_ = nullptr;

TEST_P(BadModelFile, IsRefusedWithALoadErrorAndTheEngineStaysUsable) {
  // Each case edits its own copy, so the shared good bytes stay intact for the next case and for
  // the retry below.
  Bytes bytes = *good_;
  // The layout is taken from the good file, not the edited one, because walking edited bytes (for
  // example after clearing them) would read past their end.
  GetParam().apply(bytes, layout_of(*good_));

  // The validator is checked on its own first. The same bytes then go through a real load from
  // disk, whose error must be that same reason behind the loading prefix.
  auto checked = validate_model_file(bytes);
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error(), GetParam().reason);

  testing::TempDir dir;
  const auto path = dir.path() / "model.bin";
  testing::write_bytes(path, bytes);
  OfflineWhisper whisper;
  auto model = context(whisper, path);
  ASSERT_FALSE(model.has_value());
  EXPECT_EQ(model.error(), "could not load the offline transcription model: " + GetParam().reason);
  EXPECT_FALSE(whisper.is_loaded());

  // A failed load leaves nothing behind: the next call loads a good file into the same engine.
  testing::write_bytes(path, *good_);
  auto retried = context(whisper, path);
  ASSERT_TRUE(retried.has_value()) << retried.error();
  EXPECT_TRUE(whisper.is_loaded());
}

INSTANTIATE_TEST_SUITE_P(Corruptions, BadModelFile, ::testing::ValuesIn(corruptions()),
                         [](const ::testing::TestParamInfo<Corruption>& info) {
                           std::string name;
                           // Test names may hold only letters, digits and underscores, so every
                           // other character becomes an underscore: "cut after vocabulary (no
                           // tensors)" becomes cut_after_vocabulary__no_tensors_.
                           for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

TEST(ModelFile, TheTinyModelsPassWithEveryTensor) {
  struct Case {
    std::string file;
    bool multilingual;
  };
  // Both the English-only and the multilingual fixture must validate, and the multilingual flag
  // must follow the file.
  for (const Case& c : {Case{"tiny-en.bin", false}, Case{"tiny-multi.bin", true}}) {
    auto info = validate_model_file(read_bytes(fixture(c.file)));
    ASSERT_TRUE(info.has_value()) << c.file << ": " << info.error();
    EXPECT_EQ(info->multilingual, c.multilingual);
    // 7 encoder + 15 per encoder block + 4 decoder + 24 per decoder block
    EXPECT_EQ(info->tensor_count, 50u);
    // Both fixtures carry an audio state of 64, the size the tensor-twice case uses for the first
    // tensor's data.
    EXPECT_EQ(info->hparams.n_audio_state, 64);
  }
}

}  // namespace
}  // namespace tn::offline_whisper
