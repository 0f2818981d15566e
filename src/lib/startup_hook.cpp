#include "lib/startup_hook.h"

#include <cstdio>

#include "config/app_config.h"
#include "lib/mac_install_reset.h"
#include "shell/gtk/platform_webview.h"
#include "shell/services/credential_store.h"
#include "shell/services/settings_store.h"

namespace tn {

void startup_hook(shell::ShellContext& app) {
  settings::SecretServiceOptions options;
  options.timeout = kSignOutTokenTimeout;
  startup_hook_with_credentials(app, settings::make_secret_service_credential_store(options));
}

void startup_hook_with_credentials(shell::ShellContext& app, std::shared_ptr<settings::CredentialStore> credentials) {
  // 1. Sign out when the installed version changed since the last run. It reports its own
  //    failures and never stops start-up. The keyring may take seconds to answer, so this runs on
  //    the blocking pool while the pages load; their requests wait until it is done.
  auto stores = app.state().get<settings::SettingsStores>("SettingsStores");
  if (!stores) {
    std::fprintf(stderr, "[install-reset] could not open store, skipping: %s\n", stores.error().c_str());
  } else {
    app.runtime().spawn_blocking_detached([stores = std::move(*stores), hold = app.hold_requests(),
                                           credentials = std::move(credentials), identifier = app.config().identifier,
                                           version = app.config().version] {
      sign_out_after_version_change(*stores, *credentials, identifier, version);
    });
  }

  // 2. Keep the main web view running at full pace while its window is hidden, minimised or
  //    covered (a recording runs in that page). No main window: nothing to do. The floater keeps
  //    WebKit's defaults.
  shell::with_platform_webview(app, "main", [](WebKitWebView* view) { shell::keep_web_view_at_full_pace(view); });
}

}  // namespace tn
