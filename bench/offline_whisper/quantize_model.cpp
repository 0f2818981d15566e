// Bench helper: turns an f16 whisper.cpp model file into the 5-bit (q5_1) form the program ships,
// so kernel choices can be measured on the shipped weight format with generated models.
// Usage: tn_quantize_model <in-f16.bin> <out-q5_1.bin>
#include <ggml.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::int32_t i32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::int32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

void put_i32(std::vector<std::uint8_t>& out, std::int32_t v) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
  out.insert(out.end(), p, p + 4);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <in-f16.bin> <out-q5_1.bin>\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (b.size() < 48 || i32_at(b, 44) != GGML_FTYPE_MOSTLY_F16) {
    std::fprintf(stderr, "not an f16 model file\n");
    return 1;
  }
  // Header, mel filters and vocabulary are copied; only the file type changes.
  std::size_t at = 48;
  at += 8 + static_cast<std::size_t>(i32_at(b, at)) * static_cast<std::size_t>(i32_at(b, at + 4)) * 4;
  const std::int32_t tokens = i32_at(b, at);
  at += 4;
  for (std::int32_t i = 0; i < tokens; ++i) at += 4 + static_cast<std::size_t>(i32_at(b, at));
  std::vector<std::uint8_t> out(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(at));
  const std::int32_t ftype = GGML_QNT_VERSION * GGML_QNT_VERSION_FACTOR + GGML_FTYPE_MOSTLY_Q5_1;
  std::memcpy(out.data() + 44, &ftype, 4);

  std::vector<float> f32;
  std::vector<std::uint8_t> q;
  while (at < b.size()) {
    const std::int32_t n_dims = i32_at(b, at), name_len = i32_at(b, at + 4), ttype = i32_at(b, at + 8);
    std::int64_t ne[4] = {1, 1, 1, 1};
    for (std::int32_t d = 0; d < n_dims; ++d) ne[d] = i32_at(b, at + 12 + 4 * static_cast<std::size_t>(d));
    const std::size_t header = 12 + 4 * static_cast<std::size_t>(n_dims) + static_cast<std::size_t>(name_len);
    const std::int64_t n = ne[0] * ne[1] * ne[2] * ne[3];
    const std::size_t data = static_cast<std::size_t>(n) * (ttype == GGML_TYPE_F16 ? 2 : 4);
    const std::uint8_t* src = b.data() + at + header;
    // The weight matrices (2-D, f16) are quantised; convolutions, embeddings of positions and
    // norms keep their types, as whisper.cpp's own quantiser does.
    if (ttype == GGML_TYPE_F16 && n_dims == 2) {
      f32.resize(static_cast<std::size_t>(n));
      ggml_fp16_to_fp32_row(reinterpret_cast<const ggml_fp16_t*>(src), f32.data(), n);
      q.resize(ggml_row_size(GGML_TYPE_Q5_1, ne[0]) * static_cast<std::size_t>(ne[1]));
      ggml_quantize_chunk(GGML_TYPE_Q5_1, f32.data(), q.data(), 0, ne[1], ne[0], nullptr);
      out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(at),
                 b.begin() + static_cast<std::ptrdiff_t>(at + 8));
      put_i32(out, GGML_TYPE_Q5_1);
      out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(at + 12),
                 b.begin() + static_cast<std::ptrdiff_t>(at + header));
      out.insert(out.end(), q.begin(), q.end());
    } else {
      out.insert(out.end(), b.begin() + static_cast<std::ptrdiff_t>(at),
                 b.begin() + static_cast<std::ptrdiff_t>(at + header + data));
    }
    at += header + data;
  }
  std::ofstream(argv[2], std::ios::binary)
      .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  std::fprintf(stderr, "wrote %s: %zu bytes\n", argv[2], out.size());
  return 0;
}
