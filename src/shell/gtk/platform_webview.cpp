#include "shell/gtk/platform_webview.h"

#include <cstring>

#include "shell/gtk/shell_impl.h"

namespace tn::shell {

namespace {

// WebKit preferences that slow a page down once the page counts as hidden (its window unmapped or
// minimised; on some desktops also fully covered). The first is the one that matters for timers:
// with it, setInterval/setTimeout of a hidden page are aligned to one second.
constexpr const char* kHiddenPageSlowdowns[] = {
    "HiddenPageDOMTimerThrottling",
    "HiddenPageDOMTimerThrottlingAutoIncreases",
    "DOMTimersThrottling",
    "HiddenPageCSSAnimationSuspension",
    "PageVisibilityBasedProcessSuppression",
    "RequiresPageVisibilityToPlayAudio",
    "InterruptAudioOnPageVisibilityChange",
    "InterruptVideoOnPageVisibilityChange",
};

}  // namespace

bool with_platform_webview(ShellContext& shell, const std::string& label,
                           const std::function<void(WebKitWebView*)>& fn) {
  auto* impl = dynamic_cast<ShellImpl*>(&shell);
  if (impl == nullptr) return false;
  ShellWindow* w = impl->window(label);
  if (w == nullptr || w->view == nullptr) return false;
  fn(w->view);
  return true;
}

std::vector<std::string> keep_web_view_at_full_pace(WebKitWebView* view) {
  std::vector<std::string> changed;
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  if (settings == nullptr) return changed;
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    const char* id = webkit_feature_get_identifier(feature);
    for (const char* wanted : kHiddenPageSlowdowns) {
      if (std::strcmp(id, wanted) != 0) continue;
      if (webkit_settings_get_feature_enabled(settings, feature)) {
        webkit_settings_set_feature_enabled(settings, feature, FALSE);
        changed.emplace_back(id);
      }
    }
  }
  webkit_feature_list_unref(features);
  return changed;
}

}  // namespace tn::shell
