// The "path" shell service: the user's and the application's folders, and POSIX path arithmetic
// for the pages.
//
// Operations: resolve_directory {directory} → string, where directory is one of Audio, Cache,
// Config, Data, LocalData, Desktop, Document, Download, Font, Home, Picture, Public, Runtime,
// Template, Video, Resource, AppConfig, AppData, AppLocalData, AppCache, AppLog, Temp;
// join {paths} / resolve {paths} → string; dirname, extname, normalize {path} → string;
// basename {path, ext?} → string; is_absolute {path} → bool.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/expected.h"
#include "shell/services/service.h"

namespace tn::shell {

std::unique_ptr<Service> make_path_service();

// Path arithmetic on '/'-separated text, without touching the disk.
namespace posix_path {
std::string normalize(const std::string& path);
std::string join(const std::vector<std::string>& parts);
// Absolute: the parts from the right until one is absolute, then `cwd`.
std::string resolve(const std::vector<std::string>& parts, const std::string& cwd);
std::string dirname(const std::string& path);
std::string basename(const std::string& path, const std::string& ext = {});
std::string extname(const std::string& path);
}  // namespace posix_path

}  // namespace tn::shell
