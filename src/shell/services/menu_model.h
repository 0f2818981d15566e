// Menus the pages build (for the tray and pop-ups): items with ids, text, enabled and checked
// state, separators and submenus. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/expected.h"

namespace tn::shell {

struct MenuItem {
  std::string id;
  std::string text;
  bool enabled = true;
  std::optional<bool> checked;  // set for check items
  bool separator = false;
  std::string accelerator;
  std::optional<std::uint32_t> icon;  // image resource id
  std::vector<MenuItem> submenu;
};

// {id?, text, enabled?, checked?, accelerator?, icon?, items?} or {item: "Separator"}.
// Items without an id get a generated one ("item-<n>").
Expected<MenuItem> parse_menu_item(const nlohmann::json& value);
Expected<std::vector<MenuItem>> parse_menu_items(const nlohmann::json& value);
nlohmann::json menu_item_json(const MenuItem& item);

struct Menu {
  std::string owner;  // label of the window whose page made the menu; its clicks go there
  std::vector<MenuItem> items;

  // Depth-first search through submenus.
  MenuItem* find(const std::string& id);
  bool remove(const std::string& id);
  Status insert(std::size_t position, std::vector<MenuItem> items);
  Status remove_at(std::size_t position);
  nlohmann::json items_json() const;
};

class MenuTable {
 public:
  std::uint32_t add(Menu menu);
  Menu* get(std::uint32_t rid);
  bool remove(std::uint32_t rid);
  // Called after a menu changed, so that whoever shows it (the tray) can rebuild.
  void changed(std::uint32_t rid);
  void on_change(std::function<void(std::uint32_t)> listener) { listeners_.push_back(std::move(listener)); }

 private:
  std::map<std::uint32_t, Menu> menus_;
  std::vector<std::function<void(std::uint32_t)>> listeners_;
};

}  // namespace tn::shell
