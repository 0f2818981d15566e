// Releases resources a page created (images, menus, open files) by their id.
#pragma once

#include <memory>

#include "shell/services/file_handles.h"
#include "shell/services/image_table.h"
#include "shell/services/menu_model.h"
#include "shell/services/service.h"

namespace tn::shell {

std::unique_ptr<Service> make_resources_service(std::shared_ptr<ImageTable> images, std::shared_ptr<MenuTable> menus,
                                               std::shared_ptr<FileHandleTable> files);

}  // namespace tn::shell
