/*
 * Reloads a window's page when its web process ends, and stops reloading after too many endings in
 * a short span. Once it stops, it shows a single error dialog for the whole program. Each page
 * script is kept in the window's page_scripts as well as installed, so that restart_page can clear
 * the content manager and install the init script followed by the same page scripts.
 * reload_after_web_process_ended sets reload_pending, and report_reload_finished clears it and
 * logs the finished reload once. page_init_script builds a small script that fills
 * window.__TN_IPC__ with the label, test mode and ending details, keeping any queue already there.
 */
#include "shell/gtk/web_process.h"

#include <cstdio>

#include "shell/gtk/shell_impl.h"
#include "shell/gtk/window_parking.h"

namespace tn::shell {

namespace {

// Injected into the top frame only, at document start, so it runs before the page's own code; the
// content manager keeps the script, so our reference is dropped here.
void add_script(WebKitUserContentManager* content, const std::string& source) {
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

// Told once for the whole program, on the main window: the pages keep ending, so they are left
// blank; the only way on is to start the program again.
void tell_pages_given_up(ShellImpl& shell) {
  // The flag is shared by all windows, so repeated give-ups show only one dialog.
  if (shell.web_process_given_up_told) return;
  shell.web_process_given_up_told = true;
  ShellWindow* main = shell.window("main");
  // A missing or destroyed main window leaves the dialog without a parent.
  GtkWindow* parent = main != nullptr && !main->destroyed ? GTK_WINDOW(main->window) : nullptr;
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_NONE, "TavroNotes stopped working");
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(dialog),
      "Its window closed unexpectedly several times in a short time, so it was not opened again. "
      "Recordings already saved on this device are kept. Quit and start TavroNotes again.");
  gtk_window_set_title(GTK_WINDOW(dialog), "TavroNotes stopped working");
  gtk_dialog_add_button(GTK_DIALOG(dialog), "Quit", GTK_RESPONSE_CLOSE);
  // The unary plus turns the captureless lambda into a plain function pointer for G_CALLBACK. Any
  // response destroys the dialog, but only Quit exits.
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                     gtk_widget_destroy(GTK_WIDGET(d));
                     if (response == GTK_RESPONSE_CLOSE) static_cast<ShellImpl*>(data)->exit(0);
                   }),
                   &shell);
  // The main window is brought back from any parked position and shown, so the dialog is not left
  // alone.
  if (main != nullptr && !main->destroyed) {
    bring_on_screen(*main);
    gtk_widget_show(main->window);
  }
  gtk_widget_show(dialog);
}

}  // namespace

std::string page_init_script(const std::string& label, bool test_mode, const nlohmann::json& web_process_ended) {
  nlohmann::json init = {{"label", label}, {"testMode", test_mode}, {"webProcessEnded", web_process_ended}};
  // dump() writes the values as JSON, so the label arrives as an escaped literal; an existing
  // queue is kept so earlier queued messages survive.
  return "(function(){var i=window.__TN_IPC__||{};var init=" + init.dump() +
         ";i.label=init.label;i.testMode=init.testMode;i.webProcessEnded=init.webProcessEnded;"
         "i.queue=i.queue||[];window.__TN_IPC__=i;})();";
}

const char* termination_reason_name(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "exceeded-memory-limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "terminated-by-api";
  }
  // Any value outside the three known cases falls through to here.
  return "unknown";
}

// Records the ending and drops endings at least span_ old; a reload is allowed while fewer than
// max_endings_ remain. For example, with max_endings_ 3, a third ending inside the span leaves 3
// entries, 3 < 3 is false, so it is refused.
bool ReloadBackoff::allow_reload(Clock::time_point now) {
  endings_.push_back(now);
  while (!endings_.empty() && now - endings_.front() >= span_) endings_.pop_front();
  return static_cast<int>(endings_.size()) < max_endings_;
}

void add_page_script(WebKitWebView* view, std::vector<std::string>& scripts, const std::string& source) {
  scripts.push_back(source);
  add_script(webkit_web_view_get_user_content_manager(view), source);
}

void restart_page(WebKitWebView* view, const std::string& init_script, const std::vector<std::string>& scripts,
                  const std::string& url) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  // Clearing first avoids installing scripts twice. The init script goes first, so later scripts
  // find __TN_IPC__ ready.
  webkit_user_content_manager_remove_all_scripts(content);
  add_script(content, init_script);
  for (const auto& source : scripts) add_script(content, source);
  webkit_web_view_load_uri(view, url.c_str());
}

void reload_after_web_process_ended(ShellImpl& shell, ShellWindow& window, WebKitWebProcessTerminationReason reason) {
  const char* why = termination_reason_name(reason);
  ++window.web_process_endings;
  // The count grows even when the reload is refused, so the log shows every ending.
  if (!window.reload_backoff.allow_reload(ReloadBackoff::Clock::now())) {
    std::fprintf(stderr,
                 "[shell] the web process of window \"%s\" ended (%s), %d times in a short time; not reloading "
                 "its page again\n",
                 window.label.c_str(), why, window.web_process_endings);
    window.reload_pending = false;
    shell.end_page(window);
    // No page listens any more: a close or terminate request then takes the default way out.
    window.page_listens.clear();
    tell_pages_given_up(shell);
    return;
  }
  window.reload_pending = true;
  shell.end_page(window);  // what the dead page held goes now, even if its reload waits
  std::fprintf(stderr, "[shell] the web process of window \"%s\" ended (%s); reloading its page\n",
               window.label.c_str(), why);

  // The new page finds why at its start, before any of its own code runs. The start page, not the
  // route the page was on: that route may be what brought the process down.
  const nlohmann::json ended = {{"reason", why}, {"count", window.web_process_endings}};
  restart_page(window.view, page_init_script(window.label, shell.options().automation, ended), window.page_scripts,
               window.start_url);
}

void report_reload_finished(ShellWindow& window) {
  // Logs once per reload: the first call clears the flag that reload_after_web_process_ended set.
  if (!window.reload_pending) return;
  window.reload_pending = false;
  std::fprintf(stderr, "[shell] window \"%s\" reloaded its page after its web process ended\n", window.label.c_str());
}

}  // namespace tn::shell
