#include "lib/mac_install_reset.h"

#include <cstdio>

#include "shell/services/app_data_dir.h"

namespace tn {

namespace {

void report(const char* what, const std::string& error) {
  std::fprintf(stderr, "[install-reset] %s%s\n", what, error.c_str());
}

bool marked_signed_out(const settings::SettingsStore& store) {
  const auto mark = store.get(kSignedOutKey);
  return mark && *mark == true;
}

// Deletes the token; when that fails the mark keeps the token from signing anyone in, otherwise any
// old mark goes. True when the file changed.
bool delete_token(settings::SettingsStore& store, settings::CredentialStore& credentials) {
  if (auto removed = credentials.remove(); !removed) {
    report("could not delete the session token: ", removed.error());
    if (marked_signed_out(store)) return false;
    (void)store.set(kSignedOutKey, true);  // a bool always fits
    return true;
  }
  return store.remove(kSignedOutKey).has_value();
}

}  // namespace

void sign_out_after_version_change(settings::SettingsStores& stores, const std::filesystem::path& settings_file,
                                   settings::CredentialStore& credentials, const std::string& version) {
  auto opened = stores.open(settings_file, settings::DamagedFilePolicy::kFail);
  if (!opened) return report("could not open store, skipping: ", opened.error());
  std::shared_ptr<settings::SettingsStore> store = std::move(*opened);

  const auto last = store->get("lastRunVersion");
  const bool same_version = last && last->is_string() && last->get<std::string>() == version;
  if (same_version) {
    // A sign-out of an earlier run left its token behind: try again to delete it.
    if (!marked_signed_out(*store) || !delete_token(*store, credentials)) return;
  } else {
    // Signed out even when the secret service cannot be reached: the mark keeps the token unused.
    delete_token(*store, credentials);
    store->remove("user");
    if (auto set = store->set("lastRunVersion", version); !set) report("could not record the version: ", set.error());
  }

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
