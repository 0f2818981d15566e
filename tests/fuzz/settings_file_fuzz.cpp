// libFuzzer entry for the settings store: any bytes as the settings file, or as a value a page sets.
//
// File mode (any input not starting with "set:"): the bytes are the settings file. Opened as the
// store service opens it (a damaged file is set aside), the store either holds the file's object,
// or starts empty with the file's bytes kept unchanged beside it; an empty store never replaces a
// file that held more than an empty object. Opened as the start-up sign-out opens it (a damaged
// file is an error), the file stays untouched. A loaded store saves and reloads to the same content.
//
// Set mode ("set:<key>=<value>"): the value (JSON, or else the text itself) is set over a file that
// holds other keys. Refused: nothing changes, in the store or in the file. Accepted: the store
// saves, and the next start (which refuses a damaged file) opens it with the value and the other
// keys intact.
//
// In both modes the byte 0xFF followed by two count bytes and one byte c stands for c repeated
// 4 * count times, so that inputs of a few bytes reach nesting far deeper than the input length.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "shell/services/settings_store.h"
#include "shell/services/settings_value_bounds.h"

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

// Expands the repeat escapes (see the top of the file), up to `limit` bytes of output.
std::string expand(const std::uint8_t* data, std::size_t size, std::size_t limit) {
  std::string out;
  for (std::size_t i = 0; i < size && out.size() < limit; ++i) {
    if (data[i] == 0xFF && i + 3 < size) {
      const std::size_t count = 4 * ((std::size_t{data[i + 1]} << 8) | data[i + 2]);
      out.append(std::min(count, limit - out.size()), static_cast<char>(data[i + 3]));
      i += 3;
    } else {
      out.push_back(static_cast<char>(data[i]));
    }
  }
  return out;
}

// Deep enough to have overflowed the stack when copied, small enough to keep runs quick.
constexpr std::size_t kSetValueLimit = 1024 * 1024;
// A file nesting 500 levels with many members is written with 1000 spaces before each: keep the
// files of file mode small enough that saving them stays within the fuzzer's memory limit.
constexpr std::size_t kFileLimit = 64 * 1024;

const char kOtherKeys[] =
    R"({"lastRunVersion":"1.0.2","pendingRecordingSync":[{"id":"r1","attempts":0}],"user":{"id":7}})";

void fuzz_set(const std::string& input) {
  using nlohmann::json;
  const fs::path file = scratch() / tn::settings::kSettingsFileName;
  const auto equal = input.find('=');
  const std::string key = equal == std::string::npos ? "user" : input.substr(0, equal);
  const std::string text = equal == std::string::npos ? input : input.substr(equal + 1);
  // The parser keeps its own stack, so any depth parses; a text that is not JSON is set as a text.
  auto parse = [&text] {
    json value = json::parse(text, nullptr, false);
    if (value.is_discarded()) return json(text);
    return value;  // moved: a copy would recurse once per level
  };

  write_file(file, reinterpret_cast<const std::uint8_t*>(kOtherKeys), sizeof kOtherKeys - 1);
  const json others = json::parse(kOtherKeys);
  auto scheduler = std::make_shared<NoScheduler>();
  {
    SettingsStores stores(scheduler);
    auto opened = stores.open(file, DamagedFilePolicy::kFail);
    require(opened.has_value(), "the file of other keys did not open");
    auto& store = **opened;
    auto set = store.set(key, parse());
    if (!set) {
      require(!set.error().empty(), "a refusal without a reason");
      require(!store.has_unsaved_changes(), "a refused value changed the store");
      require(store.length() == others.size(), "a refused value added a key");
      if (others.contains(key)) require(*store.get(key) == others[key], "a refused value replaced the old one");
      require(store.save().has_value(), "saving after a refusal failed");
      require(json::parse(read_file(file)) == others, "a refused value reached the file");
      return;
    }
    require(store.save().has_value(), "saving an accepted value failed");
    require(fs::file_size(file) <= sizeof kOtherKeys + tn::settings::kMaxEntryBytes, "the value outgrew its bound");
  }
  // The next start.
  SettingsStores stores(scheduler);
  auto reopened = stores.open(file, DamagedFilePolicy::kFail);
  require(reopened.has_value(), "an accepted value made the file unusable at the next start");
  const auto stored = (*reopened)->get(key);
  require(stored.has_value() && *stored == parse(), "the accepted value did not come back");
  for (auto it = others.begin(); it != others.end(); ++it) {
    if (it.key() != key) require((*reopened)->get(it.key()) == it.value(), "another key was lost");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  clear_scratch();
  static constexpr char kSetPrefix[] = "set:";
  if (size >= 4 && std::memcmp(data, kSetPrefix, 4) == 0) {
    fuzz_set(expand(data + 4, size - 4, kSetValueLimit));
    return 0;
  }
  const fs::path file = scratch() / tn::settings::kSettingsFileName;
  const std::string original = expand(data, size, kFileLimit);
  write_file(file, reinterpret_cast<const std::uint8_t*>(original.data()), original.size());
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
