/*
 * Test helpers that find the build's fixture files under the TN_OW_FIXTURES directory and read and
 * write whole files as bytes. Read and write failures throw std::runtime_error rather than return
 * an empty result. TempDir makes a unique folder with mkdtemp and deletes it, with its contents,
 * when the object is destroyed.
 */
#include "fixtures.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tn::offline_whisper::testing {

std::filesystem::path fixture(const std::string& name) { return std::filesystem::path(TN_OW_FIXTURES) / name; }

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read fixture " + path.string());
  // The istreambuf_iterator pair reads every byte unformatted, so whitespace and zero bytes in
  // model or WAV files come through unchanged.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  // Missing parent folders are created first, and trunc makes a second write to the same path
  // replace the old bytes rather than append.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tn-offline-whisper-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place inside the string's buffer, so after it succeeds tmpl
  // holds the real folder name.
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // The error_code overload keeps the destructor from throwing if removal fails.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace tn::offline_whisper::testing
