// Images for the pages (tray and menu icons): new, from_bytes, from_path, rgba, size.
#pragma once

#include <memory>

#include "config/permission_table.h"
#include "shell/services/image_table.h"
#include "shell/services/service.h"

namespace tn::shell {

// `file_scope` is the file service's scope: from_path reads only what the file service could read.
std::unique_ptr<Service> make_image_service(std::shared_ptr<ImageTable> images, config::ScopeValues file_scope);

}  // namespace tn::shell
