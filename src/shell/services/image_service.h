// Images for the pages (tray and menu icons): new, from_bytes, from_path, rgba, size.
#pragma once

#include <memory>

#include "shell/services/image_table.h"
#include "shell/services/service.h"

namespace tn::shell {

std::unique_ptr<Service> make_image_service(std::shared_ptr<ImageTable> images);

}  // namespace tn::shell
