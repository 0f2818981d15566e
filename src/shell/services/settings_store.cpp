/*
 * Keeps one JSON object per settings file in memory and writes it back to disk. Every change bumps
 * a generation counter under `mutex_` and restarts a delayed save on the scheduler. A save copies
 * the text and generation under `mutex_`, writes the file without holding it, and then records
 * that generation as saved. `write_mutex_` puts saves and reloads in a single line. `file_io`
 * checks loaded bytes before parsing, replaces files through a temporary file and rename, and
 * renames damaged files aside. `SettingsStores` maps each normalized path to one shared store, so
 * every opener of a path gets the same object.
 */
#include "shell/services/settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>

#include "common/unique_fd.h"
#include "shell/services/settings_value_bounds.h"

namespace tn::settings {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string errno_text(int err) { return std::strerror(err); }

using Fd = UniqueFd;

// Whether arrays and objects in `text` nest deeper than `limit` (brackets inside strings do not
// count). Only meaningful for valid JSON; anything else fails to parse anyway.
bool nests_deeper_than(const std::string& text, std::size_t limit) {
  // Counts open brackets outside strings. For example, "[[1]]" with limit 1 reaches depth 2 at the
  // second '[' and returns true at once, without reading further. The depth > 0 guard keeps a
  // stray closer from wrapping the unsigned count.
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        // Skips the escaped character, so an escaped quote inside a string does not end it.
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

}  // namespace

// ---- file access ----

namespace file_io {

Expected<LoadResult> load(const fs::path& file) {
  Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    // A missing file is an empty, undamaged result. Any other open error, such as a permission
    // error, is reported, and the caller keeps nothing from the file.
    if (errno == ENOENT) return LoadResult{};
    return unexpected("could not read " + file.string() + ": " + errno_text(errno));
  }
  std::string text;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      // A read interrupted by a signal is retried. A zero-length read above ends the file.
      if (errno == EINTR) continue;
      return unexpected("could not read " + file.string() + ": " + errno_text(errno));
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }

  LoadResult result;
  // The JSON parser stops at a NUL byte as at the end of the text, which would drop whatever follows.
  if (text.find('\0') != std::string::npos) {
    result.damaged = "it holds a NUL byte, which JSON does not allow";
    return result;
  }
  // Copying, comparing and writing a JSON value recurse once per level, so a file nested much deeper
  // would overflow the stack on its first save.
  if (nests_deeper_than(text, kMaxFileNesting)) {
    result.damaged = "it nests arrays or objects more than " + std::to_string(kMaxFileNesting) + " levels deep";
    return result;
  }
  try {
    // Throws on invalid JSON. The catch below turns that into a damage reason rather than an
    // error.
    json parsed = json::parse(text);
    if (parsed.is_object()) {
      result.content = std::move(parsed);
    } else {
      // For example, a file holding [1,2] gives "it holds a JSON array, not an object".
      result.damaged = std::string("it holds a JSON ") + parsed.type_name() + ", not an object";
    }
  } catch (const json::exception& e) {
    result.damaged = std::string("it is not valid JSON (") + e.what() + ")";
  }
  return result;
}

Status write_atomically(const fs::path& file, const std::string& text) {
  const fs::path folder = file.parent_path();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return unexpected("could not create " + folder.string() + ": " + ec.message());

  // A new file gets 0600. An existing file keeps its permission bits, masked to 07777 so the
  // file-type bits are left out.
  mode_t mode = 0600;
  struct stat existing {};
  if (::stat(file.c_str(), &existing) == 0) mode = existing.st_mode & 07777;

  fs::path temp = file;
  temp += ".tmp";
  auto fail = [&](const std::string& what, int err) -> Status {
    ::unlink(temp.c_str());
    return unexpected("could not " + what + " " + temp.string() + ": " + errno_text(err));
  };

  // O_TRUNC clears a temporary file left by an earlier failed save. With O_NOFOLLOW, a symlink at
  // the temporary path makes the open fail instead of writing through it.
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode));
  if (fd.get() < 0) return fail("create", errno);
  // The mode given to open is reduced by the umask. Setting it again gives the new file exactly
  // the chosen bits.
  if (::fchmod(fd.get(), mode) != 0) return fail("set the mode of", errno);
  std::size_t written = 0;
  // Loops because write may write only part of the buffer. Interrupted writes are retried.
  while (written < text.size()) {
    const ssize_t n = ::write(fd.get(), text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("write", errno);
    }
    written += static_cast<std::size_t>(n);
  }
  // The data must be on disk before the rename makes the name point at it. Otherwise a crash could
  // leave the name on an empty or partial file.
  if (::fsync(fd.get()) != 0) return fail("flush", errno);
  if (fd.close_now() != 0) return fail("close", errno);

  // The temporary file sits in the same folder, so the rename swaps the file in one step. On
  // failure, the old file is left as it was.
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return unexpected("could not replace " + file.string() + ": " + errno_text(err));
  }
  // Make the rename itself durable.
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A failure to open or flush the folder is ignored, and the save still counts as done.
  if (dir.get() >= 0) ::fsync(dir.get());
  return {};
}

Expected<fs::path> set_aside(const fs::path& file) {
  // The stamp has the form YYYYMMDDTHHMMSSZ (16 characters and a NUL), which fits in 32 bytes.
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);

  fs::path base = file;
  base += std::string(".corrupt-") + stamp;
  fs::path target = base;
  // If the stamped name is taken, for example by a second set-aside in the same second, this tries
  // "-2", then "-3", and so on.
  for (int n = 2; fs::exists(target); ++n) {
    target = base;
    target += "-" + std::to_string(n);
  }
  if (::rename(file.c_str(), target.c_str()) != 0) {
    return unexpected("could not rename " + file.string() + " to " + target.string() + ": " + errno_text(errno));
  }
  return target;
}

}  // namespace file_io

// ---- one store ----

SettingsStore::SettingsStore(fs::path file, json content, std::shared_ptr<Scheduler> scheduler,
                             std::chrono::milliseconds autosave_delay)
    : file_(std::move(file)),
      scheduler_(std::move(scheduler)),
      autosave_delay_(autosave_delay),
      content_(content.is_object() ? std::move(content) : json::object()) {}

// Reads the pending task and the unsaved state under the lock, but cancels and saves after
// releasing it. `save` takes `mutex_` itself, and `std::mutex` cannot be locked twice by one
// thread.
SettingsStore::~SettingsStore() {
  std::optional<Scheduler::TaskId> pending;
  bool unsaved = false;
  {
    std::lock_guard lock(mutex_);
    pending = pending_save_;
    pending_save_.reset();
    unsaved = generation_ != saved_generation_;
  }
  if (pending) scheduler_->cancel(*pending);
  if (unsaved) {
    // A destructor cannot return the error, so a failed save is only reported on standard error.
    if (auto saved = save(); !saved) {
      std::fprintf(stderr, "[store] could not save %s: %s\n", file_.c_str(), saved.error().c_str());
    }
  }
}

std::optional<json> SettingsStore::get(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = content_.find(key);
  if (it == content_.end()) return std::nullopt;
  return *it;
}

bool SettingsStore::has(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return content_.contains(key);
}

std::vector<std::string> SettingsStore::keys() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  // A `nlohmann::json` object keeps its members in a std::map, so the keys come out sorted.
  for (auto it = content_.begin(); it != content_.end(); ++it) out.push_back(it.key());
  return out;
}

std::vector<json> SettingsStore::values() const {
  std::lock_guard lock(mutex_);
  std::vector<json> out;
  for (const auto& value : content_) out.push_back(value);
  return out;
}

std::vector<std::pair<std::string, json>> SettingsStore::entries() const {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<std::string, json>> out;
  for (auto it = content_.begin(); it != content_.end(); ++it) out.emplace_back(it.key(), it.value());
  return out;
}

std::size_t SettingsStore::length() const {
  std::lock_guard lock(mutex_);
  return content_.size();
}

Expected<KeyChange> SettingsStore::set(const std::string& key, json value) {
  // Checked before anything copies the value: a value the file could not hold would be refused at
  // the next start (and the whole file with it), and one nested deep enough overflows the stack.
  if (auto refusal = entry_refusal(key, value)) {
    return unexpected("settings: " + *refusal + "; nothing was stored");
  }
  std::lock_guard lock(mutex_);
  // operator[] inserts a null entry for a new key, which is replaced at once. The returned change
  // carries a copy of the stored value.
  json& stored = content_[key];
  stored = std::move(value);
  // `generation_` counts changes, and `saved_generation_` is the count last written. They differ
  // exactly while changes are unsaved.
  ++generation_;
  schedule_save_locked();
  return KeyChange{key, stored, true};
}

std::optional<KeyChange> SettingsStore::remove(const std::string& key) {
  std::lock_guard lock(mutex_);
  if (content_.erase(key) == 0) return std::nullopt;
  ++generation_;
  schedule_save_locked();
  return KeyChange{key, nullptr, false};
}

std::vector<KeyChange> SettingsStore::clear() {
  std::lock_guard lock(mutex_);
  std::vector<KeyChange> changes;
  for (auto it = content_.begin(); it != content_.end(); ++it) changes.push_back({it.key(), nullptr, false});
  // Clearing an empty store changes nothing, so it neither bumps the generation nor schedules a
  // save.
  if (changes.empty()) return changes;
  content_ = json::object();
  ++generation_;
  schedule_save_locked();
  return changes;
}

bool SettingsStore::has_unsaved_changes() const {
  std::lock_guard lock(mutex_);
  return generation_ != saved_generation_;
}

// The caller holds `mutex_`. Each change cancels the previous timer, so a burst of changes gets
// one save. With the 100 ms default, three sets 30 ms apart save once, 100 ms after the third. The
// task holds only a weak pointer, so it does not keep the store alive and does nothing once the
// store is gone.
void SettingsStore::schedule_save_locked() {
  if (pending_save_) scheduler_->cancel(*pending_save_);
  std::weak_ptr<SettingsStore> weak = weak_from_this();
  pending_save_ = scheduler_->schedule_after(autosave_delay_, [weak] {
    if (auto self = weak.lock()) self->autosave();
  });
}

void SettingsStore::autosave() {
  {
    std::lock_guard lock(mutex_);
    pending_save_.reset();
    // The task has fired, so its id is dropped. If an explicit save already wrote everything,
    // nothing more is done.
    if (generation_ == saved_generation_) return;
  }
  // A failed automatic save keeps the changes pending: the next change, an explicit save or the
  // release of the store tries again.
  if (auto saved = save(); !saved) {
    std::fprintf(stderr, "[store] could not save %s: %s\n", file_.c_str(), saved.error().c_str());
  }
}

// `write_mutex_` is held for the whole save. The snapshot is taken under `mutex_`, but the file is
// written without it, so readers and setters are not blocked by disk writes.
Status SettingsStore::save() {
  std::lock_guard write_lock(write_mutex_);
  std::string text;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    if (pending_save_) {
      scheduler_->cancel(*pending_save_);
      pending_save_.reset();
    }
    // Two-space indentation with the file's members at level 1 is the layout that `written_size`
    // and `entry_refusal` measure.
    text = content_.dump(2) + "\n";
    generation = generation_;
  }
  if (auto written = file_io::write_atomically(file_, text); !written) return written;
  std::lock_guard lock(mutex_);
  // A change made during the write leaves `generation_` above the saved value. For example, if
  // generation 5 is saved while a set raises it to 6, the store stays unsaved. The comparison
  // keeps the saved value from moving backwards.
  if (generation > saved_generation_) saved_generation_ = generation;
  return {};
}

// Holds `write_mutex_` so that no save in flight can write its older snapshot after the reload.
// Removed keys are reported first, then added or changed ones. For example, content {a:1,b:2} and
// file {b:3,c:4} give a removed, b as 3 and c as 4.
Expected<std::vector<KeyChange>> SettingsStore::reload() {
  std::lock_guard write_lock(write_mutex_);
  auto loaded = file_io::load(file_);
  if (!loaded) return unexpected(loaded.error());
  if (loaded->damaged) return unexpected(file_.string() + " cannot be used: " + *loaded->damaged);

  std::lock_guard lock(mutex_);
  std::vector<KeyChange> changes;
  for (auto it = content_.begin(); it != content_.end(); ++it) {
    if (!loaded->content.contains(it.key())) changes.push_back({it.key(), nullptr, false});
  }
  for (auto it = loaded->content.begin(); it != loaded->content.end(); ++it) {
    auto old = content_.find(it.key());
    if (old == content_.end() || *old != it.value()) changes.push_back({it.key(), it.value(), true});
  }
  content_ = std::move(loaded->content);
  // Cancels the pending save, so discarded changes are not written back over the file just read.
  if (pending_save_) {
    scheduler_->cancel(*pending_save_);
    pending_save_.reset();
  }
  // The content now matches the file, so the new generation is recorded as already saved.
  ++generation_;
  saved_generation_ = generation_;
  return changes;
}

// ---- the process's stores ----

SettingsStores::SettingsStores(std::shared_ptr<Scheduler> scheduler, std::chrono::milliseconds autosave_delay)
    : scheduler_(std::move(scheduler)), autosave_delay_(autosave_delay) {}

Expected<std::shared_ptr<SettingsStore>> SettingsStores::open(const fs::path& file, DamagedFilePolicy policy) {
  std::error_code ec;
  // Paths that name the same file, such as "dir/../s.json" and "s.json", become one key. If
  // canonicalizing fails, lexical normalization is used instead.
  fs::path key = fs::weakly_canonical(fs::absolute(file), ec);
  if (ec) key = fs::absolute(file).lexically_normal();

  std::lock_guard lock(mutex_);
  // A store that is already open is returned as it is, and `policy` does not apply to it.
  if (auto it = open_.find(key); it != open_.end()) return it->second;

  // Loads while holding the registry lock, so two first openings of one file cannot build two
  // stores.
  auto loaded = file_io::load(key);
  // Nothing is recorded on a read error, so a later `open` reads the file again.
  if (!loaded) return unexpected(loaded.error());
  if (loaded->damaged) {
    const std::string why = key.string() + " cannot be used: " + *loaded->damaged;
    if (policy == DamagedFilePolicy::kFail) return unexpected(why);
    // Never save an empty store over a file we could not read: keep the bad file for the user.
    auto aside = file_io::set_aside(key);
    // If the rename fails, the store is not created and the damaged file stays in place.
    if (!aside) return unexpected(why + "; " + aside.error());
    std::fprintf(stderr, "[store] %s; kept it as %s and started an empty store\n", why.c_str(), aside->c_str());
  }
  // For a damaged file, the content is the empty object that `load` left in the result.
  auto store = std::make_shared<SettingsStore>(key, std::move(loaded->content), scheduler_, autosave_delay_);
  open_[key] = store;
  return store;
}

std::vector<std::string> SettingsStores::flush_all() {
  std::vector<std::shared_ptr<SettingsStore>> stores;
  {
    std::lock_guard lock(mutex_);
    // Copies the store pointers under the lock and saves after releasing it, so slow disk writes
    // do not hold up `open`.
    for (const auto& [path, store] : open_) stores.push_back(store);
  }
  std::vector<std::string> errors;
  for (const auto& store : stores) {
    if (!store->has_unsaved_changes()) continue;
    if (auto saved = store->save(); !saved) errors.push_back(saved.error());
  }
  return errors;
}

}  // namespace tn::settings
