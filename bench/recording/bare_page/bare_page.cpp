// A bare WebKitGTK window doing the capture work of a recording and nothing else: the page takes
// the microphone through an AudioContext at 16 kHz and the program's own worklet (100 ms frames),
// sends each frame as 3200 bytes over a WebSocket, and receives a 6400-byte base64 chunk from
// native code 10 times a second. Its page reports the frames sent in the window title, which is
// printed on standard output.
//   tn_bench_bare_capture_page <page dir> <worklet file> <websocket port>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// State shared by the scheme handler and the timer. dir holds index.html, worklet is the file
// served for the worklet path, ws_port goes into the page query, view is set after creation, and
// chunk counts pushed chunks to carry the tone's phase.
struct Page {
  std::string dir;
  std::string worklet;
  std::string ws_port;
  WebKitWebView* view = nullptr;
  unsigned chunk = 0;
};

// Lets GText free the buffers from g_file_get_contents and g_base64_encode with g_free.
struct GFreeDeleter {
  void operator()(gchar* p) const { g_free(p); }
};
using GText = std::unique_ptr<gchar, GFreeDeleter>;

void finish(WebKitURISchemeRequest* request, const std::string& body, const char* type) {
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
  webkit_uri_scheme_response_set_content_type(response, type);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Only /pcm-worklet-processor.js maps to the worklet file; every other path gets dir/index.html. A
// read failure finishes the request with a not-found error naming the path.
void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto* page = static_cast<const Page*>(data);
  const std::string path = webkit_uri_scheme_request_get_path(request);
  const bool worklet = path == "/pcm-worklet-processor.js";
  const std::string file = worklet ? page->worklet : page->dir + "/index.html";
  gchar* text = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(file.c_str(), &text, &length, nullptr)) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", path.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // Takes ownership so the GLib buffer is freed after it is copied into the std::string.
  GText owned(text);
  finish(request, std::string(text, length), worklet ? "text/javascript" : "text/html");
}

// Grants only user-media requests; other permission kinds return FALSE and get the default
// handling.
gboolean allow_media(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return FALSE;
  webkit_permission_request_allow(request);
  return TRUE;
}

// Every permission-state query is answered granted, so the page's checks succeed without a prompt.
gboolean answer_granted(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer) {
  webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_GRANTED);
  return TRUE;
}

// 1600 float samples (6400 bytes) of a tone, as the native system-audio capture pushes them.
gboolean push_chunk(gpointer data) {
  auto* page = static_cast<Page*>(data);
  // The sample index runs on across chunks as chunk*1600+i, so consecutive chunks join without a
  // phase jump; chunk 2 starts at index 3200.
  std::vector<float> samples(1600);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = 0.25f * std::sin(static_cast<float>(page->chunk * samples.size() + i) * 0.17f);
  ++page->chunk;
  // 6400 bytes encode to 8536 base64 characters (2134 groups of 4).
  GText base64(g_base64_encode(reinterpret_cast<const guchar*>(samples.data()), samples.size() * sizeof(float)));
  // The script checks for __onChunk first, so chunks pushed before the page defines its hook are
  // ignored.
  const std::string script = std::string("window.__onChunk && window.__onChunk('") + base64.get() + "')";
  webkit_web_view_evaluate_javascript(page->view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
  // Returning G_SOURCE_CONTINUE keeps the 100 ms timer firing for as long as the main loop runs.
  return G_SOURCE_CONTINUE;
}

// Each title change is printed on its own line and flushed, so a process reading standard output
// sees the frame counts at once.
void print_title(GObject* view, GParamSpec*, gpointer) {
  const gchar* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(view));
  std::printf("%s\n", title ? title : "");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // gtk_init runs before the argument check and removes GTK's own options, so the count of 4
  // refers to what remains.
  gtk_init(&argc, &argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <page dir> <worklet file> <websocket port>\n", argv[0]);
    return 2;
  }
  Page page{argv[1], argv[2], argv[3]};

  WebKitWebContext* context = webkit_web_context_new();
  // The app scheme is served by serve with &page, which lives in main until gtk_main returns.
  webkit_web_context_register_uri_scheme(context, "app", serve, &page, nullptr);
  // Media streams and Web Audio are enabled for getUserMedia and AudioContext, and console
  // messages go to standard output.
  WebKitSettings* settings = webkit_settings_new_with_settings(
      "enable-media-stream", TRUE, "enable-webaudio", TRUE, "enable-write-console-messages-to-stdout", TRUE, nullptr);
  page.view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
  g_signal_connect(page.view, "permission-request", G_CALLBACK(allow_media), nullptr);
  g_signal_connect(page.view, "query-permission-state", G_CALLBACK(answer_granted), nullptr);
  g_signal_connect(page.view, "notify::title", G_CALLBACK(print_title), nullptr);
  // The main loop quits if the web process dies, so the run ends instead of hanging.
  g_signal_connect(page.view, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer) { gtk_main_quit(); }),
                   nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1000, 700);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(page.view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);

  const std::string uri = "app://localhost/index.html?ws=" + page.ws_port;
  webkit_web_view_load_uri(page.view, uri.c_str());
  // The push timer starts as soon as loading begins, not when the page is ready, so early chunks
  // meet the guard in the script.
  g_timeout_add(100, push_chunk, &page);
  gtk_main();
  g_object_unref(settings);
  g_object_unref(context);
  return 0;
}
