/*
 * Tests the menu model. tray_menu parses a JSON array of five items into a Menu owned by "main":
 * plain entries, a separator, a submenu holding a checked item, and a disabled entry. The tests
 * use it to check parsing, find through submenus, a JSON round trip via items_json, insert and
 * remove by id or index, refusal of malformed items, and MenuTable change notifications.
 */
#include "shell/services/menu_model.h"

#include <gtest/gtest.h>

namespace tn::shell {
namespace {

using nlohmann::json;

// {"item":"Separator"} marks a separator, "items" nests a submenu, and "checked" and "enabled" are
// optional booleans.
Menu tray_menu() {
  auto items = parse_menu_items(json::parse(R"([
    {"id":"show","text":"Show"},
    {"id":"toggle-floater","text":"Show/hide floating widget"},
    {"item":"Separator"},
    {"id":"more","text":"More","items":[{"id":"check","text":"Check","checked":true}]},
    {"id":"quit","text":"Quit","enabled":false}
  ])"));
  // EXPECT rather than ASSERT, since gtest's ASSERT macros cannot be used in a function that
  // returns a value.
  EXPECT_TRUE(items) << items.error();
  Menu menu;
  menu.owner = "main";
  menu.items = std::move(*items);
  return menu;
}

TEST(MenuModel, ParsesItemsSeparatorsAndSubmenus) {
  Menu menu = tray_menu();
  ASSERT_EQ(menu.items.size(), 5u);
  EXPECT_TRUE(menu.items[2].separator);
  // The separator gets a non-empty id even though its JSON gave none.
  EXPECT_FALSE(menu.items[2].id.empty());
  EXPECT_FALSE(menu.items[4].enabled);
  ASSERT_NE(menu.find("check"), nullptr);
  // find searches submenus too: "check" lives inside "more".
  EXPECT_EQ(menu.find("check")->checked, std::optional<bool>(true));
  EXPECT_EQ(menu.find("nothing"), nullptr);
}

TEST(MenuModel, RoundTripsThroughJson) {
  Menu menu = tray_menu();
  // Parsing the items_json output and serialising it again must give the same JSON, so neither
  // step loses or adds anything.
  auto again = parse_menu_items(menu.items_json());
  ASSERT_TRUE(again);
  Menu copy;
  copy.items = std::move(*again);
  EXPECT_EQ(copy.items_json(), menu.items_json());
}

TEST(MenuModel, InsertAndRemoveKeepOrder) {
  Menu menu = tray_menu();
  auto added = parse_menu_items(json::parse(R"([{"id":"first","text":"First"}])"));
  ASSERT_TRUE(added);
  // Inserting at 0 prepends, shifting the five tray items one place.
  ASSERT_TRUE(menu.insert(0, std::move(*added)));
  EXPECT_EQ(menu.items.front().id, "first");
  EXPECT_TRUE(menu.remove("check"));  // inside a submenu
  EXPECT_TRUE(menu.find("more")->submenu.empty());
  ASSERT_TRUE(menu.remove_at(0));
  EXPECT_EQ(menu.items.front().id, "show");
  // "first" was already taken out by remove_at(0), so removing it by id now fails.
  EXPECT_FALSE(menu.remove("first"));
  EXPECT_FALSE(menu.remove_at(99));
  // Index 99 is past the end, so insert refuses it just as remove_at does.
  EXPECT_FALSE(menu.insert(99, {}));
}

TEST(MenuModel, BadItemsAreRefused) {
  const char* cases[] = {
      R"({"id":"x"})",                             // no text
      R"({"id":"","text":"Empty id"})",            // empty id
      R"({"id":"x","text":"X","enabled":"yes"})",  // not a boolean
      R"({"id":"x","text":"X","items":{}})",       // submenu not an array
      R"("Show")",
  };
  // The single-item parser must reject each case; the last one is a bare string rather than an
  // object.
  for (const char* text : cases) EXPECT_FALSE(parse_menu_item(json::parse(text))) << text;
}

TEST(MenuTable, TellsListenersAboutChanges) {
  MenuTable table;
  std::vector<std::uint32_t> changed;
  table.on_change([&](std::uint32_t rid) { changed.push_back(rid); });
  const auto a = table.add(tray_menu());
  const auto b = table.add(Menu{});
  EXPECT_NE(a, b);
  // The recorded list holds only b, so the two adds before this produced no listener calls; only
  // the explicit changed(b) did.
  table.changed(b);
  EXPECT_EQ(changed, std::vector<std::uint32_t>{b});
  EXPECT_TRUE(table.remove(a));
  EXPECT_EQ(table.get(a), nullptr);
}

}  // namespace
}  // namespace tn::shell
