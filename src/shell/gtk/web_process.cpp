#include "shell/gtk/web_process.h"

#include <cstdio>

#include "shell/gtk/shell_impl.h"

namespace tn::shell {

std::string page_init_script(const std::string& label, bool test_mode, const nlohmann::json& web_process_ended) {
  nlohmann::json init = {{"label", label}, {"testMode", test_mode}, {"webProcessEnded", web_process_ended}};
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
  return "unknown";
}

void reload_after_web_process_ended(ShellImpl& shell, ShellWindow& window, WebKitWebProcessTerminationReason reason) {
  const char* why = termination_reason_name(reason);
  ++window.web_process_endings;
  window.reload_pending = true;
  shell.end_page(window);  // what the dead page held goes now, even if its reload waits
  std::fprintf(stderr, "[shell] the web process of window \"%s\" ended (%s); reloading its page\n",
               window.label.c_str(), why);

  // The new page finds why at its start, before any of its own code runs.
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(window.view);
  webkit_user_content_manager_remove_all_scripts(content);
  const nlohmann::json ended = {{"reason", why}, {"count", window.web_process_endings}};
  WebKitUserScript* script = webkit_user_script_new(
      page_init_script(window.label, shell.options().automation, ended).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  // The start page, not the route the page was on: that route may be what brought the process down.
  webkit_web_view_load_uri(window.view, window.start_url.c_str());
}

void report_reload_finished(ShellWindow& window) {
  if (!window.reload_pending) return;
  window.reload_pending = false;
  std::fprintf(stderr, "[shell] window \"%s\" reloaded its page after its web process ended\n", window.label.c_str());
}

}  // namespace tn::shell
