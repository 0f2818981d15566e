/*
 * Provides the "dialog" service. open and save show a GTK native file chooser, and message shows a
 * modal message dialog. Each is parented to the calling window when its label is found. Options
 * are read leniently: a missing or wrong-typed field falls back to a default. The answer comes
 * later from the dialog's response signal, and each dialog carries a heap object holding the
 * responder, which its handler frees.
 */
#include "shell/services/dialog_service.h"

#include <sys/stat.h>

#include "shell/gtk/shell_impl.h"

namespace tn::shell {

namespace {

using nlohmann::json;

std::string text_or(const json& object, const char* key, const std::string& fallback) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Only a JSON boolean true counts; the string "true" or the number 1 is false.
bool flag(const json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Entries that are not objects, and extensions that are not text, are skipped. "*" adds a
// match-all pattern; an extension "Md" adds *.md and *.MD, so *.Md files stay hidden.
void add_filters(GtkFileChooser* chooser, const json& options) {
  auto filters = options.find("filters");
  if (filters == options.end() || !filters->is_array()) return;
  for (const auto& f : *filters) {
    if (!f.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, text_or(f, "name", "").c_str());
    if (auto exts = f.find("extensions"); exts != f.end() && exts->is_array()) {
      for (const auto& e : *exts) {
        if (!e.is_string()) continue;
        const std::string ext = e.get<std::string>();
        if (ext == "*") {
          gtk_file_filter_add_pattern(filter, "*");
          continue;
        }
        // Patterns are case-sensitive; accept both spellings of the extension.
        gchar* down = g_ascii_strdown(ext.c_str(), -1);
        gchar* up = g_ascii_strup(ext.c_str(), -1);
        gtk_file_filter_add_pattern(filter, (std::string("*.") + down).c_str());
        gtk_file_filter_add_pattern(filter, (std::string("*.") + up).c_str());
        g_free(down);
        g_free(up);
      }
    }
    // gtk_file_chooser_add_filter takes the floating reference, so the filter needs no unref here.
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
}

// A folder path opens that folder. For any other path, its parent folder is used if it exists.
// Saving proposes the base name, and opening selects the file only if it already exists.
void set_default_path(GtkFileChooser* chooser, const std::string& path, bool saving) {
  if (path.empty()) return;
  if (is_directory(path)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  gchar* dir = g_path_get_dirname(path.c_str());
  gchar* base = g_path_get_basename(path.c_str());
  if (is_directory(dir)) gtk_file_chooser_set_current_folder(chooser, dir);
  if (saving) {
    gtk_file_chooser_set_current_name(chooser, base);
  } else if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
    gtk_file_chooser_set_filename(chooser, path.c_str());
  }
  g_free(dir);
  g_free(base);
}

struct ChooserCall {
  std::shared_ptr<Responder> responder;
  bool multiple = false;
};

void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Takes back ownership of the ChooserCall released in show_chooser, so it is freed whatever the
  // response.
  std::unique_ptr<ChooserCall> call(static_cast<ChooserCall*>(data));
  json answer = nullptr;
  // Any response but accept, cancel or close included, answers null.
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    json paths = json::array();
    for (GSList* f = files; f != nullptr; f = f->next) {
      paths.push_back(static_cast<const char*>(f->data));
      g_free(f->data);
    }
    g_slist_free(files);
    // In multiple mode the answer is always an array; otherwise it is the first path, or null when
    // there is none.
    if (call->multiple) {
      answer = std::move(paths);
    } else if (!paths.empty()) {
      answer = paths.front();
    }
  }
  call->responder->ok_json(std::move(answer));
  // Drops the reference made by gtk_file_chooser_native_new, after the answer is sent.
  g_object_unref(dialog);
}

void show_chooser(GtkWindow* parent, const ServiceCall& call, bool saving) {
  const json options =
      call.args.contains("options") && call.args["options"].is_object() ? call.args["options"] : json::object();
  // Folder and multiple selection are ignored when saving.
  const bool directory = !saving && flag(options, "directory");
  const bool multiple = !saving && flag(options, "multiple");
  const GtkFileChooserAction action = saving      ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                  : GTK_FILE_CHOOSER_ACTION_OPEN;
  const std::string title = text_or(options, "title", saving ? "Save" : "Open");
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(title.c_str(), parent, action, saving ? "_Save" : "_Open", "_Cancel");
  auto* fc = GTK_FILE_CHOOSER(chooser);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_file_chooser_set_select_multiple(fc, multiple);
  gtk_file_chooser_set_local_only(fc, TRUE);
  if (saving) gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
  // No filters are added in folder mode.
  if (!directory) add_filters(fc, options);
  set_default_path(fc, text_or(options, "defaultPath", ""), saving);
  // The ChooserCall is released here and freed only by on_chooser_response.
  g_signal_connect(chooser, "response", G_CALLBACK(on_chooser_response),
                   std::make_unique<ChooserCall>(ChooserCall{call.responder, multiple}).release());
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void show_message(GtkWindow* parent, const ServiceCall& call) {
  auto message = call.args.find("message");
  if (message == call.args.end() || !message->is_string()) {
    return call.responder->error("dialog.message: missing text argument `message`");
  }
  // Any kind other than "error" or "warning" gives an info dialog.
  const std::string kind = text_or(call.args, "kind", "info");
  const GtkMessageType type = kind == "error"     ? GTK_MESSAGE_ERROR
                              : kind == "warning" ? GTK_MESSAGE_WARNING
                                                  : GTK_MESSAGE_INFO;
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             type, GTK_BUTTONS_NONE, "%s", message->get<std::string>().c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), text_or(call.args, "okLabel", "OK").c_str(), GTK_RESPONSE_OK);
  gtk_window_set_title(GTK_WINDOW(dialog), text_or(call.args, "title", "").c_str());
  // A heap copy of the shared responder keeps it alive until the response handler frees it.
  auto* responder = std::make_unique<std::shared_ptr<Responder>>(call.responder).release();
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint, gpointer data) {
                     std::unique_ptr<std::shared_ptr<Responder>> r(static_cast<std::shared_ptr<Responder>*>(data));
                     (*r)->ok_json(nullptr);
                     // Whichever response arrives, the page gets null and the dialog is destroyed.
                     gtk_widget_destroy(GTK_WIDGET(d));
                   }),
                   responder);
  gtk_widget_show(dialog);
}

class DialogService final : public Service {
 public:
  std::string name() const override { return "dialog"; }

  void call(ShellContext& shell, ServiceCall call) override {
    // An unknown window label gives no parent, and the dialog then opens without one.
    ShellWindow* w = static_cast<ShellImpl&>(shell).window(call.window_label);
    GtkWindow* parent = w != nullptr ? GTK_WINDOW(w->window) : nullptr;
    if (call.operation == "open") return show_chooser(parent, call, false);
    if (call.operation == "save") return show_chooser(parent, call, true);
    if (call.operation == "message") return show_message(parent, call);
    call.responder->error("unknown operation dialog|" + call.operation);
  }
};

}  // namespace

std::unique_ptr<Service> make_dialog_service() { return std::make_unique<DialogService>(); }

}  // namespace tn::shell
