// The microphone handlers on a real WebKitGTK web view, with the real PulseAudio of the test
// environment: a page of the program's own origin gets the microphone, a foreign page does not.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string>

#include "shell/gtk/media_permissions.h"
#include "shell/gtk/page_origin.h"

namespace tn::shell {
namespace {

constexpr const char* kPage = R"(<!doctype html><script>
(async () => {
  const post = (m) => window.webkit.messageHandlers.result.postMessage(m);
  let query = "none";
  try { query = (await navigator.permissions.query({ name: "microphone" })).state; } catch (e) { query = e.name; }
  try {
    const s = await navigator.mediaDevices.getUserMedia({ audio: true });
    s.getTracks().forEach((t) => t.stop());
    post(query + " allowed");
  } catch (e) { post(query + " " + e.name); }
})();
</script>)";

void serve_page(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* stream = g_memory_input_stream_new_from_data(kPage, -1, nullptr);
  webkit_uri_scheme_request_finish(request, stream, -1, "text/html");
  g_object_unref(stream);
}

struct Outcome {
  std::string text;
  GMainLoop* loop = nullptr;
};

// Loads `uri` in a fresh web view with the shell's handlers and answers what the page reported.
std::string outcome_of(const std::string& uri) {
  WebKitWebContext* context = webkit_web_context_new();
  for (const char* scheme : {"app", "elsewhere"}) {
    webkit_web_context_register_uri_scheme(context, scheme, serve_page, nullptr, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), scheme);
  }
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, "result");
  Outcome outcome;
  outcome.loop = g_main_loop_new(nullptr, FALSE);
  g_signal_connect(content, "script-message-received::result",
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* r, gpointer data) {
                     auto* o = static_cast<Outcome*>(data);
                     gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(r));
                     o->text = text;
                     g_free(text);
                     g_main_loop_quit(o->loop);
                   }),
                   &outcome);
  WebKitSettings* settings = webkit_settings_new_with_settings("enable-media-stream", TRUE, nullptr);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "settings", settings, nullptr));
  // Capture needs a page that is shown.
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  // The shell's own check, as the program (not loading a development server) connects it.
  connect_media_permissions(view, [](const std::string& u) { return is_app_page_origin(page_origin_of(u)); });
  webkit_web_view_load_uri(view, uri.c_str());
  const guint timeout = g_timeout_add_seconds(
      20,
      +[](gpointer data) -> gboolean {
        auto* o = static_cast<Outcome*>(data);
        o->text = "timed out";
        g_main_loop_quit(o->loop);
        return G_SOURCE_REMOVE;
      },
      &outcome);
  g_main_loop_run(outcome.loop);
  if (outcome.text != "timed out") g_source_remove(timeout);
  gtk_widget_destroy(window);
  g_object_unref(settings);
  g_object_unref(content);
  g_object_unref(context);
  g_main_loop_unref(outcome.loop);
  return outcome.text;
}

class MediaPermissionsWebView : public ::testing::Test {
 protected:
  // Runs in the test environment; outside it the test fails unless skipping was asked for.
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr || std::getenv("PULSE_SERVER") == nullptr ||
        !gtk_init_check(nullptr, nullptr)) {
      const char* allow = std::getenv("TN_ALLOW_SKIP_REAL");
      if (allow != nullptr && std::string(allow) == "1") GTEST_SKIP() << "no display or PulseAudio server";
      FAIL() << "needs the test environment (Xvfb and PulseAudio): run inside tests/env/test-env.sh, or set "
                "TN_ALLOW_SKIP_REAL=1 to skip the real-component tests";
    }
  }
};

TEST_F(MediaPermissionsWebView, OwnPageGetsTheMicrophone) {
  EXPECT_EQ(outcome_of("app://localhost/index.html"), "granted allowed");
}

TEST_F(MediaPermissionsWebView, ForeignPagesAreRefused) {
  // Another scheme, and our scheme under a host that only begins like ours. WebKit may answer a
  // foreign page's permission query itself ("prompt"); the capture is refused.
  for (const char* uri : {"elsewhere://example/index.html", "app://localhost.example/index.html"}) {
    const std::string outcome = outcome_of(uri);
    EXPECT_NE(outcome.rfind(" NotAllowedError"), std::string::npos) << uri << ": " << outcome;
    EXPECT_EQ(outcome.find("granted"), std::string::npos) << uri << ": " << outcome;
  }
}

}  // namespace
}  // namespace tn::shell
