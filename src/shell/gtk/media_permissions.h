// The web view's microphone questions: getUserMedia's permission request and the page's
// permission query. Linux has no per-application microphone switch, so the shell decides: our own
// pages get the microphone (audio only), anything else is refused.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace tn::shell {

enum class MediaAnswer { kAllow, kDeny };

// The answer to a user-media request: audio only, and only for the program's own pages.
MediaAnswer decide_user_media(bool own_page, bool wants_audio, bool wants_video);

// The state a permission query reads, or nothing when the shell leaves the query to WebKit
// (permissions other than the microphone).
enum class QueryAnswer { kDefault, kGranted, kDenied };
QueryAnswer decide_permission_query(const std::string& name, bool own_page);

// Connects both handlers to `view`. `is_own_page` gets a page or origin URI ("app://localhost/...").
void connect_media_permissions(WebKitWebView* view, std::function<bool(const std::string&)> is_own_page);

}  // namespace tn::shell
