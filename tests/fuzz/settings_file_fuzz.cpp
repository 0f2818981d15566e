// libFuzzer entry for the settings file loader: any bytes as the settings file.
//
// Opened as the store service opens it (a damaged file is set aside), the store either holds the
// file's object, or starts empty with the file's bytes kept unchanged beside it; an empty store
// never replaces a file that held more than an empty object. Opened as the start-up sign-out
// opens it (a damaged file is an error), the file stays untouched. A loaded store saves and
// reloads to the same content.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "shell/services/settings_store.h"

namespace {

namespace fs = std::filesystem;
using tn::settings::DamagedFilePolicy;
using tn::settings::SettingsStores;

void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "settings loader invariant broken: %s\n", what);
  std::abort();
}

// Runs nothing: the fuzz target saves explicitly.
class NoScheduler final : public tn::settings::Scheduler {
 public:
  TaskId schedule_after(std::chrono::milliseconds, std::function<void()>) override { return ++last_; }
  void cancel(TaskId) override {}

 private:
  TaskId last_ = 0;
};

// A private folder for the file, removed when the fuzzer ends normally.
class ScratchDir {
 public:
  ScratchDir() {
    std::string templ = (fs::temp_directory_path() / "tn-fuzz-settings-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) std::abort();
    path_ = templ;
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

const fs::path& scratch() {
  static const ScratchDir dir;
  return dir.path();
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& file, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) std::abort();
}

std::vector<fs::path> set_aside_files() {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(scratch())) {
    if (entry.path().filename().string().find(".corrupt-") != std::string::npos) out.push_back(entry.path());
  }
  return out;
}

void clear_scratch() {
  for (const auto& entry : fs::directory_iterator(scratch())) fs::remove_all(entry.path());
}

// Whether the bytes are an empty JSON object: optional UTF-8 byte-order mark, white space, "{",
// white space, "}", white space.
bool is_empty_object_text(const std::string& text) {
  std::size_t i = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  auto skip_space = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  };
  skip_space();
  if (i >= text.size() || text[i++] != '{') return false;
  skip_space();
  if (i >= text.size() || text[i++] != '}') return false;
  skip_space();
  return i == text.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  clear_scratch();
  const fs::path file = scratch() / tn::settings::kSettingsFileName;
  const std::string original(reinterpret_cast<const char*>(data), size);
  write_file(file, data, size);
  auto scheduler = std::make_shared<NoScheduler>();

  // The start-up sign-out's way: a damaged file is an error and nothing is touched.
  bool damaged = false;
  {
    SettingsStores stores(scheduler);
    auto strict = stores.open(file, DamagedFilePolicy::kFail);
    damaged = !strict.has_value();
    require(read_file(file) == original, "opening changed the file");
    require(set_aside_files().empty(), "a refusing opening set the file aside");
    if (strict) require((*strict)->length() > 0 || is_empty_object_text(original), "a file with content opened empty");
  }

  // The store service's way.
  SettingsStores stores(scheduler);
  auto opened = stores.open(file, DamagedFilePolicy::kSetAside);
  require(opened.has_value(), "a damaged file could not be set aside");
  auto& store = **opened;
  const auto aside = set_aside_files();
  if (damaged) {
    require(aside.size() == 1, "a damaged file was not set aside");
    require(read_file(aside.front()) == original, "the set-aside file differs from the damaged one");
    require(!fs::exists(file), "the damaged file is still in place");
    require(store.length() == 0, "a store over a damaged file is not empty");
    return 0;
  }
  require(aside.empty(), "a readable file was set aside");
  require(store.length() > 0 || is_empty_object_text(original), "a file with content opened empty");

  // What was loaded survives a save and a reload.
  const auto before = store.entries();
  require(store.save().has_value(), "saving the loaded content failed");
  auto reloaded = tn::settings::file_io::load(file);
  require(reloaded && !reloaded->damaged, "the saved file does not load");
  require(reloaded->content.size() == before.size(), "the saved file lost keys");
  for (const auto& [key, value] : before) {
    require(reloaded->content.contains(key) && reloaded->content[key] == value, "the saved file changed a value");
  }
  return 0;
}
