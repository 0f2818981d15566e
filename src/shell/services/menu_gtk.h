// GTK menus built from the pages' menu models; item activations become "menu://click" events
// ({menu: <rid>, id: <item id>}) for the page that made the menu.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>

#include "shell/services/menu_model.h"

namespace tn::shell {

class ShellContext;

// A new floating GtkMenu for the menu `rid` (nullptr when there is no such menu).
GtkWidget* build_gtk_menu(ShellContext& shell, MenuTable& menus, std::uint32_t rid);

}  // namespace tn::shell
