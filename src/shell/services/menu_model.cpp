/*
 * Parses, edits and serialises the menu models that pages build, and keeps them in a table keyed
 * by resource id. parse_menu_items and parse_menu_item turn JSON into MenuItem trees, checking
 * field types and generating ids where none are given; menu_item_json goes the other way. Menu's
 * find and remove search the whole tree depth first, while insert and remove_at work on top-level
 * positions only. MenuTable stores menus under ids from next_resource_id, and its listeners hear
 * of a change only when changed is called.
 */
#include "shell/services/menu_model.h"

#include <atomic>

#include "shell/services/image_table.h"

namespace tn::shell {

namespace {

using nlohmann::json;

std::string generated_id() {
  // Process-wide counter starting at 1, so generated ids read item-1, item-2 and so on. A
  // page-supplied id is not checked against them.
  static std::atomic<unsigned> next{1};
  return "item-" + std::to_string(next.fetch_add(1));
}

// Removes the first match, checking each item before descending into its submenu. It returns
// straight after erase, so the invalidated iterator is never advanced.
bool remove_from(std::vector<MenuItem>& items, const std::string& id) {
  for (auto it = items.begin(); it != items.end(); ++it) {
    if (it->id == id) {
      items.erase(it);
      return true;
    }
    if (remove_from(it->submenu, id)) return true;
  }
  return false;
}

// The returned pointer points into the vector and stays valid only until that vector is changed.
MenuItem* find_in(std::vector<MenuItem>& items, const std::string& id) {
  for (auto& item : items) {
    if (item.id == id) return &item;
    if (MenuItem* found = find_in(item.submenu, id)) return found;
  }
  return nullptr;
}

}  // namespace

Expected<MenuItem> parse_menu_item(const json& value) {
  if (!value.is_object()) return unexpected(std::string("a menu item must be an object"));
  MenuItem item;
  // A given id must be a non-empty string. Duplicates are not rejected, so find returns the first
  // one in depth-first order.
  if (value.contains("id")) {
    if (!value.at("id").is_string() || value.at("id").get<std::string>().empty()) {
      return unexpected(std::string("a menu item id must be a non-empty string"));
    }
    item.id = value.at("id").get<std::string>();
  } else {
    item.id = generated_id();
  }
  // A separator keeps its id, skips every other field including text, and is always disabled.
  if (value.value("item", std::string()) == "Separator") {
    item.separator = true;
    item.enabled = false;
    return item;
  }
  if (!value.contains("text") || !value.at("text").is_string()) {
    return unexpected("the menu item \"" + item.id + "\" needs a \"text\"");
  }
  item.text = value.at("text").get<std::string>();
  if (value.contains("enabled")) {
    if (!value.at("enabled").is_boolean()) return unexpected(std::string("\"enabled\" must be a boolean"));
    item.enabled = value.at("enabled").get<bool>();
  }
  // An absent or null checked leaves a plain item; true or false makes a check item.
  if (value.contains("checked") && !value.at("checked").is_null()) {
    if (!value.at("checked").is_boolean()) return unexpected(std::string("\"checked\" must be a boolean"));
    item.checked = value.at("checked").get<bool>();
  }
  // An accelerator or icon of the wrong type is ignored rather than rejected.
  if (value.contains("accelerator") && value.at("accelerator").is_string()) {
    item.accelerator = value.at("accelerator").get<std::string>();
  }
  if (value.contains("icon") && value.at("icon").is_number_unsigned())
    item.icon = value.at("icon").get<std::uint32_t>();
  // Submenus parse recursively, and the first error at any depth fails the whole item.
  if (value.contains("items")) {
    auto sub = parse_menu_items(value.at("items"));
    if (!sub) return unexpected(sub.error());
    item.submenu = std::move(*sub);
  }
  return item;
}

Expected<std::vector<MenuItem>> parse_menu_items(const json& value) {
  if (!value.is_array()) return unexpected(std::string("menu items must be an array"));
  std::vector<MenuItem> items;
  for (const auto& v : value) {
    auto item = parse_menu_item(v);
    if (!item) return unexpected(item.error());
    items.push_back(std::move(*item));
  }
  return items;
}

json menu_item_json(const MenuItem& item) {
  if (item.separator) return {{"id", item.id}, {"item", "Separator"}};
  json out = {{"id", item.id}, {"text", item.text}, {"enabled", item.enabled}};
  // checked is always written, as null for plain items, so the output parses back through
  // parse_menu_item.
  out["checked"] = item.checked ? json(*item.checked) : json(nullptr);
  if (!item.accelerator.empty()) out["accelerator"] = item.accelerator;
  if (item.icon) out["icon"] = *item.icon;
  if (!item.submenu.empty()) {
    json sub = json::array();
    for (const auto& s : item.submenu) sub.push_back(menu_item_json(s));
    out["items"] = std::move(sub);
  }
  return out;
}

MenuItem* Menu::find(const std::string& id) { return find_in(items, id); }

bool Menu::remove(const std::string& id) { return remove_from(items, id); }

Status Menu::insert(std::size_t position, std::vector<MenuItem> added) {
  // position may equal size, which appends. For example, with 3 items a position of 3 is accepted
  // and 4 is refused.
  if (position > items.size()) {
    return unexpected("position " + std::to_string(position) + " is past the end of the menu (" +
                      std::to_string(items.size()) + " items)");
  }
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(position), std::make_move_iterator(added.begin()),
               std::make_move_iterator(added.end()));
  return {};
}

Status Menu::remove_at(std::size_t position) {
  if (position >= items.size()) return unexpected("no menu item at position " + std::to_string(position));
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(position));
  return {};
}

json Menu::items_json() const {
  json out = json::array();
  for (const auto& item : items) out.push_back(menu_item_json(item));
  return out;
}

std::uint32_t MenuTable::add(Menu menu) {
  const auto rid = next_resource_id();
  menus_.emplace(rid, std::move(menu));
  return rid;
}

Menu* MenuTable::get(std::uint32_t rid) {
  auto it = menus_.find(rid);
  return it == menus_.end() ? nullptr : &it->second;
}

bool MenuTable::remove(std::uint32_t rid) { return menus_.erase(rid) > 0; }

void MenuTable::changed(std::uint32_t rid) {
  for (auto& listener : listeners_) listener(rid);
}

}  // namespace tn::shell
