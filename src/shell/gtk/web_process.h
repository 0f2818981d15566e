// The web process that runs the windows' pages: one for all windows, and what the shell does when
// it ends (a crash, the system's memory limit): the pages are reloaded and learn why.
#pragma once

#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>
#include <string>

namespace tn::shell {

class ShellImpl;
struct ShellWindow;

// The script every page of a window runs first: its window label, the test mode and, once the web
// process has ended under it, `webProcessEnded` {reason, count} (null before).
std::string page_init_script(const std::string& label, bool test_mode, const nlohmann::json& web_process_ended);

// "crashed", "exceeded-memory-limit" or "terminated-by-api".
const char* termination_reason_name(WebKitWebProcessTerminationReason reason);

// Logs the end of the window's web process, then reloads its start page with `webProcessEnded` set
// so that the page can tell the user and see what it lost.
void reload_after_web_process_ended(ShellImpl& shell, ShellWindow& window, WebKitWebProcessTerminationReason reason);

// Called when a window's page has finished loading; says so once after a reload of the above.
void report_reload_finished(ShellWindow& window);

}  // namespace tn::shell
