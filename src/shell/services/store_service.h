// The "store" shell service: the pages' access to settings stores, files of JSON values by key in the
// application's data folder. Every window and the native side share one in-process store per file
// (SettingsStores), so the windows' writes never overwrite each other.
//
// Operations (arguments → answer): load {path} → null; get {path,key} → [value, exists];
// set {path,key,value} → null; delete {path,key} → bool; has {path,key} → bool; keys, values, entries,
// length {path}; clear, reset, save, reload {path} → null. Each change is announced to every window
// as the event "store://change" {path, key, value, exists}.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "common/expected.h"
#include "shell/services/service.h"
#include "shell/services/settings_store.h"

namespace tn::shell {

inline constexpr const char* kStoreChangeEvent = "store://change";

// `data_dir` is the application's data folder (settings::app_data_dir); store paths are taken
// relative to it and may not leave it. When it could not be found, every call answers that error.
// At the end of the process the service saves every store with unsaved changes.
std::unique_ptr<Service> make_store_service(std::shared_ptr<settings::SettingsStores> stores,
                                            Expected<std::filesystem::path> data_dir);

// The file a page's store path names: relative paths live in `data_dir`; the result must lie inside
// `data_dir` after `..` and symbolic links are resolved, or the path is refused.
Expected<std::filesystem::path> resolve_store_path(const std::filesystem::path& data_dir, const std::string& path);

}  // namespace tn::shell
