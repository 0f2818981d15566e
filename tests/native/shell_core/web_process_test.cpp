// What the shell does when the pages' web process ends: how often it reloads, that a reloaded
// page runs every script its window had, on a real WebKitGTK web view, and that the ended page's
// files close.
#include "shell/gtk/web_process.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/gtk/shell_impl.h"
#include "shell/services/file_handles.h"
#include "shell/services/fs_service.h"

namespace tn::shell {
namespace {

using std::chrono::seconds;

// Ending times are seconds after a fixed start. In the last case, the ending at 130 is allowed
// because the one at 10 is exactly 120 s old and no longer counts, while 0 has aged out too. At
// 141, the endings at 130 and 140 are both recent, so a third is refused.
TEST(ReloadBackoff, GivesUpOnAPageThatKeepsEndingInAShortTime) {
  struct Case {
    const char* what;
    std::vector<int> endings_at;  // seconds
    std::vector<bool> reloads;
  };
  const Case cases[] = {
      {"three in a row", {0, 1, 2}, {true, true, false}},
      {"and every one after", {0, 1, 2, 3}, {true, true, false, false}},
      {"spread over time", {0, 120, 240, 360}, {true, true, true, true}},
      {"the third just inside the span", {0, 60, 119}, {true, true, false}},
      {"earlier endings age out", {0, 10, 130, 140, 141}, {true, true, true, true, false}},
  };
  // A fixed point 1000 s after the clock's epoch keeps the cases independent of the real clock.
  // Each case builds a fresh ReloadBackoff, so earlier endings don't carry over.
  const ReloadBackoff::Clock::time_point start{seconds(1000)};
  for (const auto& c : cases) {
    ReloadBackoff backoff;
    std::vector<bool> got;
    for (int at : c.endings_at) got.push_back(backoff.allow_reload(start + seconds(at)));
    EXPECT_EQ(got, c.reloads) << c.what;
  }
}

// JSON.stringify leaves out properties that are undefined, so a script that did not run leaves its
// key out of the result, as in {"init":"first"} before the second script is added.
constexpr const char* kPage =
    "<!doctype html><script>window.webkit.messageHandlers.result.postMessage("
    "JSON.stringify({init: window.__init, seen: window.__seen}));</script>";

// Answers every request on the "page" scheme with kPage; -1 takes the length up to the terminating
// NUL, and no destroy function is given because the string is static.
void serve_page(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, -1, nullptr);
  webkit_uri_scheme_request_finish(request, stream, -1, "text/html");
  g_object_unref(stream);
}

struct Result {
  std::string text;
  GMainLoop* loop = nullptr;
};

// Runs the main loop until the message handler quits it with the page's result, or until the 20 s
// timeout writes "timed out" and quits. The timeout source is removed only when it did not fire,
// since G_SOURCE_REMOVE has already removed it otherwise.
std::string wait_for_result(Result& result) {
  result.text.clear();
  const guint timeout = g_timeout_add_seconds(
      20,
      +[](gpointer data) -> gboolean {
        auto* r = static_cast<Result*>(data);
        r->text = "timed out";
        g_main_loop_quit(r->loop);
        return G_SOURCE_REMOVE;
      },
      &result);
  g_main_loop_run(result.loop);
  if (result.text != "timed out") g_source_remove(timeout);
  return result.text;
}

TEST(RestartPage, TheReloadedPageRunsEveryScriptOfItsWindowAfterTheNewInit) {
  if (std::getenv("DISPLAY") == nullptr || !gtk_init_check(nullptr, nullptr)) {
    GTEST_SKIP() << "needs the test environment (Xvfb): run inside tests/env/test-env.sh";
  }
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "page", serve_page, nullptr, nullptr);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, "result");
  Result result;
  result.loop = g_main_loop_new(nullptr, FALSE);
  // The "::result" detail matches the handler name registered above, so only that page's messages
  // reach this callback.
  g_signal_connect(content, "script-message-received::result",
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* r, gpointer data) {
                     auto* out = static_cast<Result*>(data);
                     gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(r));
                     out->text = text;
                     g_free(text);
                     g_main_loop_quit(out->loop);
                   }),
                   &result);
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

  // As at start: the window's init script first, then a script a service adds (the opener's).
  std::vector<std::string> scripts;
  // Starts with an empty script list, so the first load runs the init script alone.
  restart_page(view, "window.__init = 'first';", scripts, "page://x/");
  EXPECT_EQ(wait_for_result(result), R"({"init":"first"})");
  // Adds the script to the view and records it in `scripts`; the reload shows it runs after the
  // init and sees "first".
  add_page_script(view, scripts, "window.__seen = window.__init;");
  webkit_web_view_reload(view);
  EXPECT_EQ(wait_for_result(result), R"({"init":"first","seen":"first"})");

  // A second restart with a new init and the same list must run the init before the recorded
  // script, so "seen" takes the new value.
  restart_page(view, "window.__init = 'after the end';", scripts, "page://x/");
  EXPECT_EQ(wait_for_result(result), R"({"init":"after the end","seen":"after the end"})");

  gtk_widget_destroy(window);
  g_object_unref(content);
  g_object_unref(context);
  g_main_loop_unref(result.loop);
}

// Every ending of the web process ends the window's page, also the one after which the page is
// given up: the files the page held are closed by the real file service.
TEST(WebProcessEnded, ThePageEndsAndItsFilesCloseWhetherItIsReloadedOrGivenUp) {
  if (std::getenv("DISPLAY") == nullptr || !gtk_init_check(nullptr, nullptr)) {
    GTEST_SKIP() << "needs the test environment (Xvfb): run inside tests/env/test-env.sh";
  }
  // The process id keeps parallel test runs from sharing the file; the few bytes written just give
  // the file service something to open.
  const auto file = std::filesystem::temp_directory_path() / ("tn-web-process-" + std::to_string(::getpid()));
  std::ofstream(file) << "RIFF";
  struct Case {
    const char* what;
    ReloadBackoff backoff;
    bool given_up;
  };
  // The first backoff is default-built and the page is reloaded; the second is built with 1 and
  // the first ending is expected to give up.
  const Case cases[] = {
      {"reloaded", ReloadBackoff(), false},
      {"given up", ReloadBackoff(1), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShellImpl shell;
    auto files = std::make_shared<FileHandleTable>();
    shell.services_.push_back(make_fs_service(files));
    ShellWindow window;
    window.shell = &shell;
    window.label = "main";
    // Sinking the floating reference keeps the view alive without a container; the reference is
    // released at the end of each case.
    window.view = WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new()));
    window.start_url = "about:blank";
    window.reload_backoff = c.backoff;
    // The file is tied to page "main" at its current generation, which is what an ending of that
    // page must close.
    ASSERT_TRUE(files->open_read(file.string(), PageRef{"main", window.page_generation->load()}));
    ASSERT_EQ(files->open_count(), 1u);

    // Reloaded or given up, the page's files must be closed; only the pending reload and the
    // given-up message differ between cases.
    reload_after_web_process_ended(shell, window, WEBKIT_WEB_PROCESS_CRASHED);
    EXPECT_EQ(window.reload_pending, !c.given_up);
    EXPECT_EQ(shell.web_process_given_up_told, c.given_up);
    EXPECT_EQ(files->open_count(), 0u);

    // The message that the pages were given up.
    GList* toplevels = gtk_window_list_toplevels();
    // The returned list holds no references of its own, so each window is referenced before it is
    // destroyed, and g_list_free_full drops those references; no toplevel, including the given-up
    // message, carries into the next case.
    for (GList* w = toplevels; w != nullptr; w = w->next) g_object_ref(w->data);
    for (GList* w = toplevels; w != nullptr; w = w->next) gtk_widget_destroy(GTK_WIDGET(w->data));
    g_list_free_full(toplevels, g_object_unref);
    g_object_unref(window.view);
  }
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace tn::shell
