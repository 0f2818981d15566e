// The web process that runs the windows' pages: one for all windows, and what the shell does when
// it ends (a crash, the system's memory limit): the pages are reloaded and learn why, unless it
// keeps ending, when the shell stops reloading and tells the user.
#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <deque>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tn::shell {

class ShellImpl;
struct ShellWindow;

// The script every page of a window runs first: its window label, the test mode and, once the web
// process has ended under it, `webProcessEnded` {reason, count} (null before).
std::string page_init_script(const std::string& label, bool test_mode, const nlohmann::json& web_process_ended);

// "crashed", "exceeded-memory-limit" or "terminated-by-api".
const char* termination_reason_name(WebKitWebProcessTerminationReason reason);

// Whether a page whose web process ended may be reloaded: a page that brings its process down
// again and again (a crash at start would respawn it forever) is given up after `max_endings`
// endings within `span`.
class ReloadBackoff {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kMaxEndings = 3;
  static constexpr std::chrono::seconds kSpan{120};

  explicit ReloadBackoff(int max_endings = kMaxEndings, Clock::duration span = kSpan)
      : max_endings_(max_endings), span_(span) {}

  // Records an ending at `now`; answers whether the page may be reloaded after it.
  bool allow_reload(Clock::time_point now);

 private:
  int max_endings_;
  Clock::duration span_;
  std::deque<Clock::time_point> endings_;
};

// Adds a script that every page of the view runs at its start, after the scripts added before it.
// The shell keeps the list so that a page reloaded after its web process ended runs them all again.
void add_page_script(WebKitWebView* view, std::vector<std::string>& scripts, const std::string& source);

// Loads `url` anew in `view` with `init_script` (the window's first script, replaced) followed by
// every script of `scripts`, in order.
void restart_page(WebKitWebView* view, const std::string& init_script, const std::vector<std::string>& scripts,
                  const std::string& url);

// Logs the end of the window's web process, then reloads its start page with `webProcessEnded` set
// so that the page can tell the user and see what it lost; after too many endings in a short time
// the page is left as it is and the user is told.
void reload_after_web_process_ended(ShellImpl& shell, ShellWindow& window, WebKitWebProcessTerminationReason reason);

// Called when a window's page has finished loading; says so once after a reload of the above.
void report_reload_finished(ShellWindow& window);

}  // namespace tn::shell
