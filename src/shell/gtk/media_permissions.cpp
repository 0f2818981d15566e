/*
 * Answers a web view's microphone questions through two signal handlers that share one rule: a
 * request counts as the program's own only when the predicate given at connection accepts the
 * page's URI or the query's origin. decide_user_media allows capture only for an own page that
 * asks for audio without video. decide_permission_query reports granted or denied only for the
 * microphone and leaves every other permission to WebKit. connect_media_permissions gives each
 * handler its own heap copy of the predicate, freed when that signal connection is destroyed.
 */
#include "shell/gtk/media_permissions.h"

#include <cstdio>
#include <memory>

namespace tn::shell {

namespace {

using OwnPage = std::function<bool(const std::string&)>;

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
  // Any other kind of permission request returns FALSE, so later handlers or WebKit's default
  // decide it.
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return FALSE;
  auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
  const char* uri = webkit_web_view_get_uri(view);
  // A view with no URI yet counts as a foreign page and is refused.
  const bool own = uri != nullptr && (*static_cast<OwnPage*>(data))(uri);
  const MediaAnswer answer = decide_user_media(own, webkit_user_media_permission_is_for_audio_device(media),
                                               webkit_user_media_permission_is_for_video_device(media));
  if (answer == MediaAnswer::kAllow) {
    webkit_permission_request_allow(request);
  } else {
    std::fprintf(stderr, "[media] refused a capture request of %s\n", own ? "this page (not audio only)" : "a foreign page");
    webkit_permission_request_deny(request);
  }
  // TRUE: the request has been answered here and no further handler sees it.
  return TRUE;
}

gboolean on_query_permission_state(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer data) {
  WebKitSecurityOrigin* origin = webkit_permission_state_query_get_security_origin(query);
  gchar* text = origin != nullptr ? webkit_security_origin_to_string(origin) : nullptr;
  const bool own = text != nullptr && (*static_cast<OwnPage*>(data))(text);
  g_free(text);
  switch (decide_permission_query(webkit_permission_state_query_get_name(query), own)) {
    case QueryAnswer::kGranted:
      webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_GRANTED);
      return TRUE;
    case QueryAnswer::kDenied:
      webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_DENIED);
      return TRUE;
    case QueryAnswer::kDefault:
      break;
  }
  // kDefault falls through to FALSE, which lets WebKit answer the query itself.
  return FALSE;
}

}  // namespace

MediaAnswer decide_user_media(bool own_page, bool wants_audio, bool wants_video) {
  // E.g. an own page asking for audio and video gets kDeny; the same page asking for audio alone
  // gets kAllow; a foreign page always gets kDeny.
  return own_page && wants_audio && !wants_video ? MediaAnswer::kAllow : MediaAnswer::kDeny;
}

QueryAnswer decide_permission_query(const std::string& name, bool own_page) {
  if (name != "microphone") return QueryAnswer::kDefault;
  return own_page ? QueryAnswer::kGranted : QueryAnswer::kDenied;
}

void connect_media_permissions(WebKitWebView* view, OwnPage is_own_page) {
  // One copy of the predicate per handler, each owned by its signal connection.
  auto connect = [&](const char* signal, GCallback handler) {
    // Each connection gets its own copy because the destroy notify below deletes what it was
    // given; a shared pointer would be freed twice.
    auto owned = std::make_unique<OwnPage>(is_own_page);
    g_signal_connect_data(view, signal, handler, owned.release(),
                          [](gpointer data, GClosure*) { std::unique_ptr<OwnPage>(static_cast<OwnPage*>(data)); },
                          G_CONNECT_DEFAULT);
  };
  connect("permission-request", G_CALLBACK(on_permission_request));
  connect("query-permission-state", G_CALLBACK(on_query_permission_state));
}

}  // namespace tn::shell
