// The settings store: one JSON object of values by key, kept in one file and shared by everything in
// the process that opens that file (both windows' pages and the native side), so no holder can save
// a stale copy over another holder's keys.
//
// Changes are saved automatically a fixed delay after the last change (a debounce), and on explicit
// save; every save replaces the file atomically (temporary file in the same folder, fsync, rename),
// so a crash or a kill mid-save leaves either the old or the new content, never a torn file.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/expected.h"
#include "shell/services/scheduler.h"

namespace tn::settings {

// The file the pages and the start-up sign-out share, in the application's data folder.
inline constexpr const char* kSettingsFileName = "zorvane-desktop.json";

// One change of a key, as the store service reports it to the pages.
struct KeyChange {
  std::string key;
  nlohmann::json value;  // null when the key is gone
  bool exists = false;
};

class SettingsStore : public std::enable_shared_from_this<SettingsStore> {
 public:
  // Use SettingsStores::open; public only for std::make_shared.
  SettingsStore(std::filesystem::path file, nlohmann::json content, std::shared_ptr<Scheduler> scheduler,
                std::chrono::milliseconds autosave_delay);
  // Saves changes that are still pending, so ending the process normally never drops a write.
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  const std::filesystem::path& file() const { return file_; }

  std::optional<nlohmann::json> get(const std::string& key) const;
  bool has(const std::string& key) const;
  std::vector<std::string> keys() const;
  std::vector<nlohmann::json> values() const;
  std::vector<std::pair<std::string, nlohmann::json>> entries() const;
  std::size_t length() const;

  // Stores the value under the key; refuses (storing nothing) a key or value that the file could not
  // hold and load again (see settings_value_bounds.h).
  Expected<KeyChange> set(const std::string& key, nlohmann::json value);
  // Removes the key; the change is empty (nullopt) when the key was missing.
  std::optional<KeyChange> remove(const std::string& key);
  // Removes every key; one change per removed key.
  std::vector<KeyChange> clear();

  // Writes the current content now (atomically) and cancels the pending automatic save.
  Status save();
  // Replaces the content with the file's (discarding unsaved changes); the changes are the keys whose
  // value differs. A missing file reads as empty; a file that cannot be read or parsed is an error and
  // the content stays as it was.
  Expected<std::vector<KeyChange>> reload();

  // True while a change has not reached the file.
  bool has_unsaved_changes() const;

 private:
  void schedule_save_locked();
  void autosave();

  const std::filesystem::path file_;
  const std::shared_ptr<Scheduler> scheduler_;
  const std::chrono::milliseconds autosave_delay_;

  mutable std::mutex mutex_;  // guards the fields below
  nlohmann::json content_;    // always an object
  std::uint64_t generation_ = 0;
  std::uint64_t saved_generation_ = 0;
  std::optional<Scheduler::TaskId> pending_save_;

  std::mutex write_mutex_;  // one save at a time, so an older snapshot never lands after a newer one
};

// What to do with a settings file whose content is not one JSON object.
enum class DamagedFilePolicy {
  kFail,      // opening fails with the parse error; the file stays as it is
  kSetAside,  // the file is renamed to "<name>.corrupt-<time>" (said on standard error) and the store starts empty
};

// The process's open stores, one per file. A store stays open for the life of the registry, so
// every opening of a file, by any window or by the native side, reaches the same content; what one
// holder releases another may still be changing.
class SettingsStores {
 public:
  explicit SettingsStores(std::shared_ptr<Scheduler> scheduler,
                          std::chrono::milliseconds autosave_delay = std::chrono::milliseconds(100));

  // The store of `file` (an absolute path), loaded on its first opening. A missing file is an empty
  // store; a file that cannot be read is an error (and a later opening tries again); a damaged one is
  // handled by `policy`.
  Expected<std::shared_ptr<SettingsStore>> open(const std::filesystem::path& file, DamagedFilePolicy policy);

  // Saves every store that has unsaved changes now (for the end of the process); the errors, one per
  // store that could not be saved.
  std::vector<std::string> flush_all();

 private:
  std::shared_ptr<Scheduler> scheduler_;
  std::chrono::milliseconds autosave_delay_;
  std::mutex mutex_;
  std::map<std::filesystem::path, std::shared_ptr<SettingsStore>> open_;
};

// Low-level file access, exposed for the tests and the store service.
namespace file_io {

// The content of a settings file: an empty object when it is missing; an error when it cannot be
// read. `damaged` is set (and the content left empty) when the bytes are not one JSON object, or
// nest arrays and objects too deeply for the store to copy and write them.
struct LoadResult {
  nlohmann::json content = nlohmann::json::object();
  std::optional<std::string> damaged;
};
Expected<LoadResult> load(const std::filesystem::path& file);

// Replaces `file` with `text`: "<file>.tmp" is written and fsynced, renamed over the file, and the
// folder is fsynced. Creates the folder when missing. Keeps the permission bits of an existing file.
Status write_atomically(const std::filesystem::path& file, const std::string& text);

// Renames a damaged file to "<file>.corrupt-<UTC time>" (with a suffix when that name is taken).
Expected<std::filesystem::path> set_aside(const std::filesystem::path& file);

}  // namespace file_io

}  // namespace tn::settings
