// Menus for the pages: build, change and pop up menus; the tray shows them. Clicks arrive as
// "menu://click" {menu, id} in the page that made the menu.
#pragma once

#include <memory>

#include "shell/services/menu_model.h"
#include "shell/services/service.h"

namespace tn::shell {

std::unique_ptr<Service> make_menu_service(std::shared_ptr<MenuTable> menus);

}  // namespace tn::shell
