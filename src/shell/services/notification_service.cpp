/*
 * Serves the "notification" IPC operations over libnotify. call answers permission queries from a
 * NotificationPermissionState and validates notify, show and batch requests into
 * NotificationOptions on the calling thread. It hands showing and closing to detached blocking
 * tasks, which answer the responder when done. Shown is shared with those tasks through a
 * shared_ptr and holds one reference per on-screen notification, keyed by id, dropping it when the
 * desktop closes the notification or a cancel arrives. Operations that belong to mobile
 * notification centres answer empty results.
 */
#include "shell/services/notification_service.h"

#include <libnotify/notify.h>

#include <map>
#include <mutex>

#include "config/app_config.h"
#include "shell/shell_context.h"

namespace tn::shell {

namespace {

using nlohmann::json;

// Limits are in bytes and are checked after parsing; for example, a 1025-byte title is refused.
constexpr std::size_t kMaxTitle = 1024;
constexpr std::size_t kMaxBody = 16 * 1024;

struct NotificationOptions {
  std::int64_t id = 0;
  std::string title;
  std::string body;
};

// fallback_id is used only when options has no integer id. The caller passes next_id_++ for every
// entry, so the counter advances even for entries that carry their own id.
Expected<NotificationOptions> parse_options(const json& options, std::int64_t fallback_id) {
  if (!options.is_object()) return unexpected(std::string("expected \"options\" {title, body}"));
  NotificationOptions out;
  if (!options.contains("title") || !options.at("title").is_string() ||
      options.at("title").get<std::string>().empty()) {
    return unexpected(std::string("a notification needs a non-empty \"title\""));
  }
  out.title = options.at("title").get<std::string>();
  if (options.contains("body") && options.at("body").is_string()) out.body = options.at("body").get<std::string>();
  if (out.title.size() > kMaxTitle || out.body.size() > kMaxBody) {
    return unexpected(std::string("the notification's title or body is too long"));
  }
  out.id = options.contains("id") && options.at("id").is_number_integer() ? options.at("id").get<std::int64_t>()
                                                                          : fallback_id;
  return out;
}

// Notifications on screen, by id; libnotify's D-Bus calls are serialised here.
class Shown {
 public:
  // Releases the references still held for notifications on screen.
  ~Shown() {
    for (auto& [id, n] : active_) g_object_unref(n.object);
  }

  Status show(const NotificationOptions& options, const std::string& app_name) {
    std::lock_guard lock(mutex_);
    // libnotify is initialised on the first show with the product name, under the lock.
    if (!notify_is_initted()) notify_init(app_name.c_str());
    NotifyNotification* n = notify_notification_new(options.title.c_str(), options.body.c_str(), nullptr);
    GError* error = nullptr;
    if (!notify_notification_show(n, &error)) {
      std::string why = error ? error->message : "unknown error";
      g_clear_error(&error);
      g_object_unref(n);
      return unexpected("the desktop did not show the notification: " + why);
    }
    // Showing under an id already in the map replaces the entry and drops the old object's
    // reference, without closing the old notification on the desktop.
    if (auto it = active_.find(options.id); it != active_.end()) g_object_unref(it->second.object);
    active_[options.id] = Active{n, options.title, options.body};
    // Dismissed or expired on the desktop: no longer active.
    g_signal_connect(n, "closed", G_CALLBACK(+[](NotifyNotification* closed, gpointer self) {
                       static_cast<Shown*>(self)->forget(closed);
                     }),
                     this);
    return {};
  }

  // An object already replaced or closed is not found, and nothing happens.
  void forget(NotifyNotification* closed) {
    std::lock_guard lock(mutex_);
    for (auto it = active_.begin(); it != active_.end(); ++it) {
      if (it->second.object == closed) {
        g_object_unref(it->second.object);
        active_.erase(it);
        return;
      }
    }
  }

  // Unknown ids are ignored, so cancelling an id that was never shown still answers ok.
  void close(std::int64_t id) {
    std::lock_guard lock(mutex_);
    auto it = active_.find(id);
    if (it == active_.end()) return;
    notify_notification_close(it->second.object, nullptr);
    g_object_unref(it->second.object);
    active_.erase(it);
  }

  json list() const {
    std::lock_guard lock(mutex_);
    json out = json::array();
    for (const auto& [id, n] : active_) out.push_back({{"id", id}, {"title", n.title}, {"body", n.body}});
    return out;
  }

 private:
  struct Active {
    NotifyNotification* object;
    std::string title;
    std::string body;
  };
  mutable std::mutex mutex_;
  std::map<std::int64_t, Active> active_;
};

// Accepts plain integer ids or objects with an integer id, and skips other entries. A missing or
// non-array "notifications" gives no ids.
std::vector<std::int64_t> ids_argument(const json& args) {
  std::vector<std::int64_t> ids;
  const auto& list = args.contains("notifications") ? args.at("notifications") : json::array();
  if (!list.is_array()) return ids;
  for (const auto& v : list) {
    if (v.is_number_integer()) ids.push_back(v.get<std::int64_t>());
    if (v.is_object() && v.contains("id") && v.at("id").is_number_integer())
      ids.push_back(v.at("id").get<std::int64_t>());
  }
  return ids;
}

class NotificationService final : public Service {
 public:
  std::string name() const override { return "notification"; }

  void call(ShellContext& shell, ServiceCall call) override {
    const auto& op = call.operation;
    const auto& args = call.args;
    if (op == "is_permission_granted") return call.responder->ok_json(permission_.is_granted());
    if (op == "request_permission") return call.responder->ok_json(permission_name(permission_.request()));
    if (op == "permission_state") return call.responder->ok_json(permission_name(permission_.state()));
    if (op == "check_permissions") {
      return call.responder->ok_json({{"display", permission_name(permission_.state())}});
    }
    if (op == "notify" || op == "show" || op == "batch") {
      // Every show path needs a granted state, so request_permission must have run earlier in this
      // process.
      if (permission_.state() != NotificationPermission::kGranted) {
        return call.responder->error(std::string("notifications are not allowed (permission ") +
                                     permission_name(permission_.state()) + "): ask with request_permission first");
      }
      std::vector<NotificationOptions> batch;
      // notify and show wrap their one options value in an array so all three operations share the
      // loop. For example, notify without options gives [null], which parse_options rejects.
      const json list =
          op == "batch" ? args.value("notifications", json::array()) : json::array({args.value("options", json())});
      if (!list.is_array() || list.empty())
        return call.responder->error("notification|batch: expected \"notifications\"");
      for (const auto& options : list) {
        // Parsing stops at the first bad entry, and nothing is shown.
        auto parsed = parse_options(options, next_id_++);
        if (!parsed) return call.responder->error("notification|" + op + ": " + parsed.error());
        batch.push_back(std::move(*parsed));
      }
      // A D-Bus round trip to the notification daemon: off the main thread.
      shell.runtime().spawn_blocking_detached(
          [shown = shown_, batch = std::move(batch), app = shell.config().product_name, responder = call.responder] {
            // Shows in order and stops at the first failure. Earlier notifications of the batch
            // stay on screen while the reply is an error.
            for (const auto& n : batch) {
              if (auto ok = shown->show(n, app); !ok) return responder->error(ok.error());
            }
            responder->ok_json(nullptr);
          });
      return;
    }
    if (op == "cancel" || op == "remove_active") {
      auto ids = ids_argument(args);
      shell.runtime().spawn_blocking_detached([shown = shown_, ids = std::move(ids), responder = call.responder] {
        for (auto id : ids) shown->close(id);
        responder->ok_json(nullptr);
      });
      return;
    }
    // Read on the calling thread; Shown's mutex orders it with the background tasks.
    if (op == "get_active") return call.responder->ok_json(shown_->list());
    // Scheduling, channels and actions belong to mobile notification centres; the desktop has
    // none of them, so these answer with nothing to list and nothing to do.
    if (op == "get_pending" || op == "list_channels") return call.responder->ok_json(json::array());
    if (op == "register_action_types" || op == "register_listener" || op == "create_channel" ||
        op == "delete_channel") {
      return call.responder->ok_json(nullptr);
    }
    call.responder->error("unknown operation notification|" + op);
  }

  void on_exit(ShellContext&) override {
    if (notify_is_initted()) notify_uninit();
  }

 private:
  NotificationPermissionState permission_{notifications_allowed_by_environment()};
  std::shared_ptr<Shown> shown_ = std::make_shared<Shown>();
  // Source of ids for notifications the page gives no id; starts at 1.
  std::int64_t next_id_ = 1;
};

}  // namespace

std::unique_ptr<Service> make_notification_service() { return std::make_unique<NotificationService>(); }

}  // namespace tn::shell
