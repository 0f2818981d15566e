/*
 * Routes the pages' "store" calls to shared settings stores. Each call names a store by a path,
 * which is first checked against the data folder and then opened through SettingsStores with
 * damaged files set aside; the operation then runs on that store. Reads answer at once. Writes
 * emit the store change event for each key change before answering. Save runs on the blocking pool
 * and answers from there, so run gives back an empty optional for it. on_exit flushes every store
 * so that late changes reach disk.
 */
#include "shell/services/store_service.h"

#include <cstdio>
#include <functional>
#include <set>
#include <utility>

#include "shell/shell_context.h"

namespace tn::shell {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// True when `inner` names something strictly inside the folder `outer` (both normalised).
bool strictly_inside(const fs::path& outer, const fs::path& inner) {
  // lexically_relative gives an empty path when the two cannot be related. It gives "." when inner
  // equals outer, and a first element ".." when inner lies above or beside outer. Example: outer
  // /data with inner /data/a.json gives "a.json", so true; inner /etc/x gives "../etc/x", so
  // false.
  const fs::path relative = inner.lexically_relative(outer);
  if (relative.empty() || relative == ".") return false;
  return *relative.begin() != "..";
}

// weakly_canonical follows symbolic links for the part of the path that exists and keeps the rest
// as written, so a store file not yet created still resolves. If it fails, the lexically normal
// path is used instead.
fs::path resolved(const fs::path& p) {
  std::error_code ec;
  fs::path out = fs::weakly_canonical(p, ec);
  return ec ? p.lexically_normal() : out;
}

// An absent or null argument and a non-string argument give different messages, each naming the
// operation and the key.
Expected<std::string> text_arg(const ServiceCall& call, const char* key) {
  auto it = call.args.find(key);
  if (it == call.args.end() || it->is_null()) {
    return unexpected("store." + call.operation + ": missing argument `" + key + "`");
  }
  if (!it->is_string()) return unexpected("store." + call.operation + ": the argument `" + key + "` must be a text");
  return it->get<std::string>();
}

class StoreService final : public Service {
 public:
  StoreService(std::shared_ptr<settings::SettingsStores> stores, Expected<fs::path> data_dir)
      : stores_(std::move(stores)), data_dir_(std::move(data_dir)) {}

  std::string name() const override { return "store"; }

  void call(ShellContext& shell, ServiceCall call) override {
    // run has three outcomes. An error answers with the error. A value answers with that value. An
    // empty optional means the answer is owned elsewhere, which only save uses.
    auto answer = run(shell, call);
    if (!answer) {
      call.responder->error(answer.error());
    } else if (answer->has_value()) {
      call.responder->ok_json(std::move(**answer));
    }
    // else: answered later (save runs on the blocking pool).
  }

  // Changes made less than the automatic-save delay before the end would be lost otherwise.
  void on_exit(ShellContext&) override {
    // flush_all gives one message per store that failed. These are only logged, because the
    // process is ending.
    for (const auto& error : stores_->flush_all()) std::fprintf(stderr, "[store] could not save: %s\n", error.c_str());
  }

 private:
  using Store = std::shared_ptr<settings::SettingsStore>;
  using Answer = Expected<std::optional<json>>;

  // Wraps a value as an answer given now, as opposed to the empty optional that means "answered
  // later".
  static Answer done(json value) { return std::optional<json>(std::move(value)); }

  Answer run(ShellContext& shell, ServiceCall& call) {
    static const std::set<std::string> operations = {"load",    "get",    "set",   "delete", "has",  "keys",  "values",
                                                     "entries", "length", "clear", "reset",  "save", "reload"};
    // The operation is checked before any argument or path work, so an unknown name never opens or
    // creates a store.
    if (!operations.count(call.operation)) return unexpected("store: unknown operation `" + call.operation + "`");
    auto path = text_arg(call, "path");
    if (!path) return unexpected(path.error());
    // When the data folder could not be found, every known operation with a path argument fails
    // here with that error.
    if (!data_dir_) return unexpected("store: " + data_dir_.error());
    auto file = resolve_store_path(*data_dir_, *path);
    if (!file) return unexpected(file.error());
    auto opened = stores_->open(*file, settings::DamagedFilePolicy::kSetAside);
    if (!opened) return unexpected(opened.error());
    const Store& store = *opened;

    // The event carries the path text the page sent, not the resolved file, so listeners can match
    // it against their own path.
    auto announce = [&](const settings::KeyChange& change) {
      shell.emit_event(kStoreChangeEvent,
                       json{{"path", *path}, {"key", change.key}, {"value", change.value}, {"exists", change.exists}});
    };
    const std::string& op = call.operation;

    // The store was already opened above, so load only answers null; a page can use it to open a
    // store without reading it.
    if (op == "load") return done(json(nullptr));
    if (op == "keys") return done(json(store->keys()));
    if (op == "values") return done(json(store->values()));
    if (op == "length") return done(json(store->length()));
    if (op == "entries") {
      json rows = json::array();
      // Entries are answered as pairs; for example, {"a":1} becomes [["a",1]].
      for (auto& [key, value] : store->entries()) rows.push_back(json::array({key, value}));
      return done(rows);
    }
    if (op == "clear" || op == "reset") {
      // Nothing holds default values, so reset empties the store like clear.
      for (const auto& change : store->clear()) announce(change);
      return done(json(nullptr));
    }
    if (op == "reload") {
      auto changes = store->reload();
      if (!changes) return unexpected(changes.error());
      for (const auto& change : *changes) announce(change);
      return done(json(nullptr));
    }
    if (op == "save") {
      // The store and responder shared pointers are copied into the task, so both outlive run. The
      // pool task is the only one that answers a save.
      auto responder = call.responder;
      auto pending = shell.runtime().spawn_blocking([store, responder] {
        if (auto saved = store->save(); saved) {
          responder->ok_json(nullptr);
        } else {
          responder->error(saved.error());
        }
      });
      (void)pending;  // answered by the task itself
      return std::optional<json>{};
    }

    // Only get, has, set and delete get this far, so only they require a key.
    auto key = text_arg(call, "key");
    if (!key) return unexpected(key.error());
    if (op == "get") {
      auto value = store->get(*key);
      // The flag tells a stored null from an absent key: both give null as the value, but the
      // answers are [null,true] and [null,false].
      return done(json::array({value ? *value : json(nullptr), value.has_value()}));
    }
    if (op == "has") return done(json(store->has(*key)));
    if (op == "set") {
      // A page that passes `undefined` sends no value at all; it is stored as null. The value is
      // moved, never copied, before the store has checked its bounds.
      auto it = call.args.find("value");
      auto change = store->set(*key, it == call.args.end() ? json(nullptr) : std::move(*it));
      // A value the store refuses answers with the store's message and emits no event.
      if (!change) return unexpected("store.set: " + change.error());
      announce(*change);
      return done(json(nullptr));
    }
    if (op == "delete") {
      auto change = store->remove(*key);
      // remove yields a change only when the key existed. Deleting a missing key therefore answers
      // false and emits no event.
      if (change) announce(*change);
      return done(json(change.has_value()));
    }
    return unexpected("store: unknown operation `" + op + "`");  // not reached: checked above
  }

  std::shared_ptr<settings::SettingsStores> stores_;
  Expected<fs::path> data_dir_;
};

}  // namespace

// The path is refused in two passes. The first is lexical, so `..` cannot climb out even through
// parts that do not exist. The second runs after links are resolved on both the base and the
// candidate. Example: with data /d, "a/../../x" becomes /x and is refused, while "s.json" becomes
// /d/s.json and is accepted. An absolute path passes only if it lies inside the folder.
Expected<fs::path> resolve_store_path(const fs::path& data_dir, const std::string& path) {
  if (path.empty()) return unexpected(std::string("store: the store path is empty"));
  if (path.find('\0') != std::string::npos) return unexpected(std::string("store: the store path holds a NUL byte"));
  const fs::path base = data_dir.lexically_normal();
  const fs::path requested(path);
  // A path that normalises to the folder itself, such as ".", is refused, because strictly_inside
  // rejects ".".
  const fs::path candidate = (requested.is_absolute() ? requested : base / requested).lexically_normal();
  const std::string refusal = "store: the path \"" + path + "\" is outside the application data folder";
  if (!strictly_inside(base, candidate)) return unexpected(refusal);
  // A symbolic link inside the folder may still lead out of it.
  const fs::path real = resolved(candidate);
  if (!strictly_inside(resolved(base), real)) return unexpected(refusal);
  // The resolved path is returned, so a link inside the folder is opened at its real target.
  return real;
}

std::unique_ptr<Service> make_store_service(std::shared_ptr<settings::SettingsStores> stores,
                                            Expected<fs::path> data_dir) {
  return std::make_unique<StoreService>(std::move(stores), std::move(data_dir));
}

}  // namespace tn::shell
