// Tray icons (StatusNotifierItem through libayatana-appindicator) with a page-made menu. Menu
// item clicks arrive as "menu://click" in the page that made the menu; a desktop without a tray
// host shows nothing and nothing fails.
#pragma once

#include <memory>

#include "shell/services/image_table.h"
#include "shell/services/menu_model.h"
#include "shell/services/service.h"

namespace tn::shell {

std::unique_ptr<Service> make_tray_service(std::shared_ptr<ImageTable> images, std::shared_ptr<MenuTable> menus);

}  // namespace tn::shell
