// Access to a window's WebKitGTK web view for native start-up code.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/shell_context.h"

namespace tn::shell {

// Runs `fn` at once (main thread) with the web view of the window `label`. False, without calling
// `fn`, when there is no such window or its web view is gone.
bool with_platform_webview(ShellContext& shell, const std::string& label,
                           const std::function<void(WebKitWebView*)>& fn);

// Keeps a web view's page running at full pace while its window is hidden, minimised or covered:
// turns off WebKit's hidden-page timer throttling and the related visibility-based suspensions.
// Preferences this WebKit does not know are skipped. Returns the identifiers it changed.
std::vector<std::string> keep_web_view_at_full_pace(WebKitWebView* view);

}  // namespace tn::shell
