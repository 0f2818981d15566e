#include "shell/gtk/ipc_responder.h"

#include <libsoup/soup.h>

#include "shell/shell_context.h"

namespace tn::shell {

IpcResponder::IpcResponder(ShellContext& shell, WebKitURISchemeRequest* request)
    : shell_(shell), request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}

IpcResponder::~IpcResponder() {
  WebKitURISchemeRequest* request = request_;
  // The exchange marks the responder answered, so an answer() racing with destruction cannot also
  // reply; unanswered is true only if no answer came before.
  const bool unanswered = !answered_.exchange(true);
  // A body that dropped its responder without answering must not leave the page waiting.
  shell_.post_to_main([request, unanswered] {
    if (unanswered) {
      const std::string text = "the request ended without an answer";
      finish(request, false, "text/plain; charset=utf-8", Bytes(text.begin(), text.end()));
    }
    g_object_unref(request);
  });
}

void IpcResponder::ok_json(nlohmann::json value) {
  const std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  answer(true, "application/json", Bytes(text.begin(), text.end()));
}

void IpcResponder::ok_json_text(std::string text) {
  answer(true, "application/json", Bytes(text.begin(), text.end()));
}

void IpcResponder::ok_bytes(Bytes bytes) { answer(true, "application/octet-stream", std::move(bytes)); }

void IpcResponder::error(std::string message) {
  answer(false, "text/plain; charset=utf-8", Bytes(message.begin(), message.end()));
}

void IpcResponder::answer(bool ok, std::string content_type, Bytes body) {
  if (answered_.exchange(true)) return;
  // The posted task takes its own reference, because the destructor may release request_ before
  // the main loop runs this task.
  WebKitURISchemeRequest* request = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request_));
  shell_.post_to_main([request, ok, content_type = std::move(content_type), body = std::move(body)]() mutable {
    finish(request, ok, content_type, std::move(body));
    g_object_unref(request);
  });
}

// Main thread only. The body is copied into an in-memory stream with its exact length; errors also
// get status 200, and the page tells them apart by x-tn-ipc.
void IpcResponder::finish(WebKitURISchemeRequest* request, bool ok, const std::string& content_type, Bytes body) {
  const gsize size = body.size();
  GBytes* bytes = g_bytes_new(body.data(), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "x-tn-ipc", ok ? "ok" : "error");
  // no-store keeps an IPC answer from ever being served again from the page's cache.
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  soup_message_headers_replace(headers, "Content-Type", content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

}  // namespace tn::shell
