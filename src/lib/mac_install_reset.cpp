#include "lib/mac_install_reset.h"

#include <cstdio>

#include "shell/services/app_data_dir.h"

namespace tn {

namespace {

void report(const char* what, const std::string& error) {
  std::fprintf(stderr, "[install-reset] %s%s\n", what, error.c_str());
}

}  // namespace

void sign_out_after_version_change(settings::SettingsStores& stores, const std::filesystem::path& settings_file,
                                   settings::CredentialStore& credentials, const std::string& version) {
  auto opened = stores.open(settings_file, settings::DamagedFilePolicy::kFail);
  if (!opened) return report("could not open store, skipping: ", opened.error());
  std::shared_ptr<settings::SettingsStore> store = std::move(*opened);

  const auto last = store->get("lastRunVersion");
  if (last && last->is_string() && last->get<std::string>() == version) return;

  // Signed out even when the secret service cannot be reached: without "user" the pages show sign-in.
  if (auto removed = credentials.remove(); !removed) {
    report("could not delete the session token: ", removed.error());
  }
  store->remove("user");
  store->set("lastRunVersion", version);

  if (auto saved = store->save(); !saved) report("could not save store: ", saved.error());
  // Our handle goes here; the store itself stays shared with the pages.
}

void sign_out_after_version_change(settings::SettingsStores& stores, settings::CredentialStore& credentials,
                                   const std::string& identifier, const std::string& version) {
  auto folder = settings::app_data_dir(identifier);
  if (!folder) return report("could not open store, skipping: ", folder.error());
  sign_out_after_version_change(stores, *folder / settings::kSettingsFileName, credentials, version);
}

}  // namespace tn
